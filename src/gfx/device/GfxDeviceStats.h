#pragma once
// The device's frame statistics: counters the back ends, the batching code and the renderers
// increment, the time of the frame, and seven settings values whose meaning the back ends and
// the statistics display define.
#include <cstdint>

struct GfxDeviceDrawStats
{
    int32_t batches = 0;
    int32_t drawCalls = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;

    int32_t dynamicBatches = 0;
    int32_t dynamicBatchedDrawCalls = 0;
    int32_t dynamicBatchedTriangles = 0;
    int32_t dynamicBatchedVertices = 0;
    // Machine absolute time units.
    uint64_t dynamicBatchingTime = 0;

    int32_t staticBatches = 0;
    int32_t staticBatchedDrawCalls = 0;
    int32_t staticBatchedTriangles = 0;
    int32_t staticBatchedVertices = 0;

    int32_t setPassCalls = 0;
    // Caster parts drawn into shadow maps.
    int32_t shadowCasters = 0;
    uint64_t cullingTime = 0;
    // Seconds between BeginFrameStats and EndFrameStats.
    float frameTime = 0.0f;
};

// Buffer data handed to the GPU, counted by the buffers' target flags.
struct GfxDeviceUploadStats
{
    int32_t vertexBufferCount = 0;
    uint64_t vertexBufferBytes = 0;
    int32_t indexBufferCount = 0;
    uint64_t indexBufferBytes = 0;

    // Bit 0 of targetFlags counts a vertex buffer upload, bit 1 an index buffer upload (both
    // when both are set).
    void AddBufferUpload(uint32_t targetFlags, uint64_t bytes)
    {
        if (targetFlags & 0x1u)
        {
            ++vertexBufferCount;
            vertexBufferBytes += bytes;
        }
        if (targetFlags & 0x2u)
        {
            ++indexBufferCount;
            indexBufferBytes += bytes;
        }
    }
};

struct GfxDeviceStats
{
    static constexpr int kSettingsValueCount = 7;
    static constexpr int32_t kDefaultSettingsValues[kSettingsValueCount] = {64, 64, 4, 4, 4, 49152, 0};

    GfxDeviceStats()
    {
        for (int i = 0; i < kSettingsValueCount; ++i)
            settingsValues[i] = kDefaultSettingsValues[i];
    }

    int32_t settingsValues[kSettingsValueCount];
    GfxDeviceDrawStats draw;
    GfxDeviceUploadStats upload;
};
