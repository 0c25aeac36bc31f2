#pragma once
// The 2D world's services for a particle system: particles swept as circles against the
// fixtures near them (the first impact of each, and the push it gives a dynamic body), those
// pushes applied, and particles tested against a given list of colliders. Particles come in
// batches of four, one lane per particle, each group of a batch holding one value per lane.
#include <cstdint>

#include "objects/modules/ModuleInterfaces.h"

class PhysicsManager2D;

namespace ParticleCollisions2D
{
// Floats per batch: eight groups of four (collisions), nine (the inside test).
inline constexpr int kCollisionBatchFloats = 32;
inline constexpr int kInsideBatchFloats = 36;
// Groups of the collision batch.
inline constexpr int kIndexGroup = 0;
inline constexpr int kStartXGroup = 1;
inline constexpr int kStartYGroup = 2;
inline constexpr int kStartZGroup = 3;
inline constexpr int kEndXGroup = 4;
inline constexpr int kEndYGroup = 5;
inline constexpr int kRadiusGroup = 7;
// Groups of the inside-test batch.
inline constexpr int kFirstXGroup = 1;
inline constexpr int kFirstYGroup = 2;
inline constexpr int kSecondXGroup = 4;
inline constexpr int kSecondYGroup = 5;
inline constexpr int kResultGroup = 8;
// A particle this small or smaller never collides.
inline constexpr float kSmallestRadius = 0.0001f;

// The first impact of each live particle (index below particleCount) against the fixtures
// the parameters accept; at most parameters.maxCollisionShapes fixtures are considered. The
// first float of stepInformation is the particle time step; a step that is not positive
// still records collisions but no forces.
void FindParticleCollisions(PhysicsManager2D& manager, const float* stepInformation, const ParticlePacketList& batches,
                            int32_t particleCount, const ParticleCollisionParameters& parameters,
                            dynamic_array<ParticleCollisionRecord>& collisions,
                            dynamic_array<ParticleForceRecord>& forces);

// Each record's force at its point on its body, when that body is dynamic; sleeping bodies wake.
void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces);

// Sets a lane's result to 1 when any of the colliders contains its first position or its
// segment to the second position crosses one; results are never cleared.
void FindParticlesInColliders(PhysicsManager2D& manager, const ParticlePacketList& batches,
                              Tolva::Component* const* colliders, int32_t count);
} // namespace ParticleCollisions2D
