#pragma once
// How the real-time lights reach the GI kit: each light is known to the kit under a key made
// from its GI fingerprint and bake settings, so any change of what GI sees gives a new key.
// A light record carries the light's bounced colour, its position, direction, range, cone
// and the falloff of the runtime's shared table.
#include <cstdint>

#include "core/hash/Hash128.h"
#include "core/math/Color.h"
#include "gi/UpdateManager.h"

struct SharedLightData;

// SpookyHash of the effective bake type and mixed mode, used as seeds over the GI hash.
Hash128 ComputeLightKey(SharedLightData& light);
// The colour the kit bounces: with linear intensity the final colour × bounce intensity, else
// each of red, green and blue taken to linear after intensity × bounce (alpha not converted).
ColorRGBAf GetLightGIColor(const SharedLightData& light);
// 2 × atan(tan(half the spot angle) × 0.71875), in radians.
float GetSpotInnerAngle(float spotAngleDegrees);
// The kit record of the light; false for a type the kit has none for, or without bounce.
bool BuildInputLight(const SharedLightData& light, Enlighten::InputLight& out);
// Entries 0 and 1 are 0, 2 to 14 the engine's light falloff at the table's sample distances,
// entry 15 keeps the kit's default.
void BuildInputLightFalloffTable(Enlighten::InputLightFalloffTable& table);
