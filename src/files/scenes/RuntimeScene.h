#pragma once
// One loaded scene: its handle, paths, build index, load state, its four per-scene managers
// and the list of its root transforms. Shared by reference count.
#include <atomic>
#include <cstdint>

#include "core/memory/MemoryManager.h"
#include "core/strings/String.h"
#include "objects/transform/Transform.h"

enum RuntimeSceneLoadState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

inline constexpr int kLevelManagerCount = 4;

class RuntimeScene
{
public:
    RuntimeScene(MemLabelId label, const char* path, const char* sharedAssetsPath, int32_t buildIndex);
    RuntimeScene(const RuntimeScene&) = delete;
    RuntimeScene& operator=(const RuntimeScene&) = delete;
    ~RuntimeScene();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference frees the scene with its own label. A scene held by value (the
    // "DontDestroyOnLoad" scene) is never released to zero.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadState() const { return m_LoadState; }
    void SetLoadState(int32_t state) { m_LoadState = state; }
    // The scene file's load error when it could not be opened (empty otherwise): such a scene
    // goes on loaded but empty, and this tells it from a scene with nothing in it.
    const core::string& GetLoadError() const { return m_LoadError; }
    void SetLoadError(const core::string& error) { m_LoadError = error; }
    int32_t GetLevelManager(int index) const { return m_LevelManagers[index]; }
    void SetLevelManager(int index, int32_t instanceID) { m_LevelManagers[index] = instanceID; }

    void AddRootTransform(Transform& transform);
    void RemoveRootTransform(Transform& transform);
    TransformRootList& GetRoots() { return m_Roots; }
    size_t GetRootCount() const;

    // The 64-bit mask of the scene that renderers under its roots carry into their scene
    // nodes (culling compares it with the camera's scene mask).
    uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    void SetSceneCullingMask(uint64_t mask) { m_SceneCullingMask = mask; }

    uint8_t m_Identifier[16] = {};

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    int32_t m_BuildIndex;
    int32_t m_LoadState = kSceneNotLoaded;
    core::string m_LoadError;
    int32_t m_LevelManagers[kLevelManagerCount] = {0, 0, 0, 0};
    TransformRootList m_Roots;
    uint64_t m_SceneCullingMask = 0x8000000000000000ull;
};
