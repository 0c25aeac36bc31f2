#pragma once
// The runtime scene manager: the list of scenes, the active scene, the scenes being loaded
// and the built-in "DontDestroyOnLoad" scene. It resolves scenes against the build list,
// creates scene load operations, runs their main-thread part by loading mode and unloads
// scenes.
#include <cstdint>
#include <string>
#include <vector>

#include "files/scenes/RuntimeScene.h"

class GameObject;
class LoadedObjectQueues;
class LoadSceneOperation;
class Object;
struct RuntimeTypeInfo;

enum SceneLoadingMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
    kSceneLoadMode3 = 3,
    kSceneLoadMode4 = 4,
    kSceneLoadAdditiveAlt = 5,
};

// What scene loading asks of the player (build settings, world destroy, after-load steps)
// and of the script side. The defaults serve a headless engine without scripts.
class SceneServices
{
public:
    virtual ~SceneServices() = default;
    // The build settings' scene list.
    virtual int32_t GetSceneCount() { return int32_t(m_Scenes.size()); }
    virtual core::string GetScenePath(int32_t index) { return core::string(m_Scenes[size_t(index)].c_str()); }
    // The level file name of a build index ("level%d" of the index); empty outside the list.
    virtual core::string GetLevelPathName(int32_t index);
    // The index of a scene by path or by name (the path's last component without extension);
    // -1 when absent.
    virtual int32_t GetSceneIndex(const char* name);
    // Destroys every game object that is neither persistent nor hidden with flag 4, roots
    // first. The object model's destroy replaces the default.
    virtual void DestroyWorldObjects();
    // A single-mode load's unload of the world: DestroyWorldObjects, the loaded scenes
    // unloaded, then "UnloadTime: %f ms\n" logged. The player replaces the whole step.
    virtual void DestroyWorld();
    virtual void DestroyGameObject(GameObject& gameObject);
    virtual void HideKeyboard() {}
    virtual void RunAfterSceneLoadSteps() {}
    virtual void TimeDidFinishLoadingLevel() {}
    virtual void RunInitializeOnLoadAfterSceneLoad() {}
    virtual void NotifySceneLoaded(int32_t, int32_t) {}
    virtual void NotifySceneUnloaded(int32_t) {}
    virtual void NotifyActiveSceneChanged(int32_t, int32_t) {}

    std::vector<std::string> m_Scenes;
};
SceneServices& GetSceneServices();
// Null restores the defaults.
void SetSceneServices(SceneServices* services);

// The class names of the four per-scene managers (manager table slots 24 to 27).
extern const char* const kLevelManagerClassNames[kLevelManagerCount];
// The class of level-manager slot `index` (0 to 3): the class registered under its name, or
// a stand-in class set here (tools and tests); null removes the stand-in.
void SetLevelManagerClassOverride(int index, const RuntimeTypeInfo* type);
const RuntimeTypeInfo* GetLevelManagerClass(int index);

class RuntimeSceneManager : public TransformSceneServices
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();

    virtual RuntimeScene* GetSceneByHandle(int32_t handle);
    virtual void MergeScenes(RuntimeScene* source, RuntimeScene* destination);

    LoadSceneOperation* LoadSceneAsync(const char* sceneName, int32_t buildIndex, bool additive, bool mustCompleteNextFrame);
    LoadSceneOperation* LoadSceneAsyncInternal(const char* scenePath, const char* sceneFileName, const char* sharedAssetsPath,
                                               const uint8_t* identifier, int32_t buildIndex, int32_t mode,
                                               bool mustCompleteNextFrame, RuntimeScene** outScene);
    RuntimeScene* LoadScene(const char* scenePath, const char* sceneFileName, const char* sharedAssetsPath,
                            const uint8_t* identifier, int32_t buildIndex, int32_t mode);
    // Finds the scene's path, level file name and shared-assets path; false when unknown.
    bool ResolveScene(const char* name, int32_t buildIndex, core::string& path, core::string& fileName,
                      core::string& sharedAssetsPath, int32_t& outBuildIndex);

    RuntimeScene* CreateScene();
    RuntimeScene* CreateAndActivateEmptyScene();
    bool SetActiveScene(RuntimeScene* scene);
    RuntimeScene* GetActiveScene() override;
    void GetLoadedScenes(std::vector<RuntimeScene*>& out);
    int32_t GetSceneCount() const { return int32_t(m_Scenes.size()); }
    RuntimeScene* GetSceneAt(int32_t index) const { return m_Scenes[size_t(index)]; }
    size_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }
    RuntimeScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoad; }

    bool CanUnloadScene(RuntimeScene* scene);
    bool UnloadScene(RuntimeScene* scene);
    void UnloadAllLoadedScenes();
    void UnloadLoadingScenes();
    bool DontDestroyOnLoad(Object* object);

    void PushIntegratingScene(RuntimeScene* scene);
    void FinishSceneLoad(RuntimeScene* scene, int32_t mode);
    // The main-thread part of a scene load, by mode.
    void IntegrateSceneLoad(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode);
    void LoadLevelManagers(RuntimeScene* scene, LoadedObjectQueues& awakeQueue);

    // TransformSceneServices.
    RuntimeScene* GetLoadingOrActiveScene() override;
    void AddRootTransform(RuntimeScene* scene, Transform& transform) override;
    void RemoveRootTransform(RuntimeScene* scene, Transform& transform) override;
    int32_t GetSceneHandle(RuntimeScene* scene) override { return scene != nullptr ? scene->GetHandle() : 0; }

private:
    bool IsInList(RuntimeScene* scene) const;
    void DestroyLevelManagers(RuntimeScene* scene);
    void LevelManagerStep(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode);
    void SingleLoad(RuntimeScene* scene, LoadedObjectQueues& awakeQueue, int32_t mode);
    void RunUnloadSteps(RuntimeScene* scene);
    static void MarkLevelManagers(const void* self, class UnusedAssetCollector& collector);
    static void OnSceneUnloaded(const void* self, int32_t handle);
    static void OnActiveSceneChanged(const void* self, int32_t previous, int32_t current);

    std::vector<RuntimeScene*> m_Scenes;
    std::vector<RuntimeScene*> m_LoadingScenes;
    RuntimeScene* m_ActiveScene = nullptr;
    std::vector<RuntimeScene*> m_IntegratingScenes;
    RuntimeScene m_DontDestroyOnLoad;
};

RuntimeSceneManager& GetRuntimeSceneManager();
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
// Creates the manager (and installs it as the transforms' scene services) / destroys it.
void CreateRuntimeSceneManager();
void ReleaseRuntimeSceneManager();

extern class MessageIdentifier kOnLevelWasLoaded;
