#pragma once
// The load of a whole scene: the loading thread reads the shared assets and the scene
// objects; the main thread integrates them and runs the scene's load steps by mode.
#include "files/persistent/PersistentManager.h"
#include "files/preload/AsyncOperation.h"
#include "files/scenes/RuntimeScene.h"

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(MemLabelId label, RuntimeScene* scene, const char* sceneFileName, int32_t mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    void ReportLoadTimes(float threadMs, float mainThreadMs, float integrationMs, float totalMs) override;
    core::string GetDebugName() const override { return m_SceneFileName; }

    RuntimeScene* GetScene() const { return m_Scene; }
    int32_t GetMode() const { return m_Mode; }
    LoadedObjectQueues& GetAwakeQueue() { return m_AwakeQueue; }

private:
    RuntimeScene* m_Scene;
    core::string m_SceneFileName;
    LoadedObjectQueues m_AwakeQueue;
    int32_t m_Mode;
    bool m_AllowSceneActivation = true;
    bool m_IntegrationDelayed = false;
    bool m_MustCompleteNextFrame;
};

// The scene-load timing list: (build index, scene name, thread ms, main-thread ms,
// integration ms, total ms).
typedef void (*SceneLoadTimingCallback)(int32_t, const char*, float, float, float, float);
void RegisterSceneLoadTimingCallback(SceneLoadTimingCallback callback);
void UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback callback);
