#pragma once
// The particle queries of the ray-cast interface: packets of four particles swept against the
// colliders of the scene (world collision), the forces those hits put on rigid bodies, and
// packets tested against a given list of colliders (trigger volumes). Bounds are compared four
// particles at a time before any kit call; the kit is only read.
#include "objects/modules/ModuleInterfaces.h"

namespace ParticleCollision
{
// Added to every extent these queries compute.
inline constexpr float kMargin = 0.00001f;
// Floats per packet: eight vectors of four (world collision), nine (trigger test).
inline constexpr int kWorldPacketFloats = 32;
inline constexpr int kTriggerPacketFloats = 36;

void WorldCollision(const float* time, const ParticlePacketList& packets, int32_t liveCount,
                    const ParticleCollisionParameters& parameters, dynamic_array<ParticleCollisionRecord>& collisions,
                    dynamic_array<ParticleForceRecord>& forces);
void ApplyForces(const dynamic_array<ParticleForceRecord>& forces);
void TriggerTest(const ParticlePacketList& packets, Tolva::Component* const* colliders, int32_t count);
} // namespace ParticleCollision
