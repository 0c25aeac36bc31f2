#pragma once
// The engine's GI update manager: the kit's multithreaded CPU update manager whose systems are
// all AtlasedSystems, so each system's output can be bound to its place in an atlas.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "gi/UpdateManager.h"

// The atlas textures of one system atlas: slot 0 irradiance, 1 directionality, 2 the copy of
// its systems' RGBX textures. The reference count is two per bound system (one per output),
// 1 at creation. The kit's worker commits output texels and marks; the main thread uploads:
// both hold the lock meanwhile, so an upload never reads half-written texels.
struct AtlasTextures
{
    int32_t textures[3] = {0, 0, 0}; // instance IDs
    std::atomic<uint8_t> needsUpload[3] = {0, 0, 0};
    std::atomic<uint8_t> valid[3] = {0, 0, 0};
    std::atomic<int32_t> referenceCount{1};
    std::mutex texelLock;
};

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    // A bound system gives back both of its references.
    ~AtlasedSystem() override;
    // With output pending, commits it into the atlas and marks the irradiance and
    // directionality slots for upload, each valid as the kit judged its output.
    void CommitOutput() override;

    AtlasTextures* atlasBinding = nullptr;
};

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties);

    // Every system the kit allocates is an AtlasedSystem, not yet bound.
    Enlighten::CpuSystem* CreateSystemObject() override;
};
