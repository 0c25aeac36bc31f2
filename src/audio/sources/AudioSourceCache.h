#pragma once
// The parameters a source computes once per update (from its settings, its Transform, the
// listener and the AudioManager) and then writes to each of its live channels.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"

struct AudioSourceCache
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    // To the listener; 0 without one.
    float distance = 0.0f;
    // Source velocity minus listener velocity; zero without a listener.
    Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
    // Source position minus listener position; (0, 0, 1) without a listener.
    Vector3f listenerToSource{0.0f, 0.0f, 0.0f};
    float spatialBlendLevel = 0.0f;  // 0 (2D) to 1 (3D)
    float spread = 0.0f;             // degrees
    float stereoPan = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float reverbZoneMix = 0.0f;      // 0 to 1.1
    int32_t reverbRoomLevel = 0;     // millibels
    float dopplerPitch = 0.0f;
    float dopplerLevel = 0.0f;
    Matrix4x4f sourceMatrix;
    Matrix4x4f listenerMatrix;
    int32_t outputChannelCount = 0;
    float distanceAttenuation = 0.0f;
    int32_t spatializeChangeCount = 0;
    float volume = 0.0f;
    bool mute = false;
    int32_t priority = 0;
};
