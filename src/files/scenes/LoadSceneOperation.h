#pragma once
// The load of a whole scene: the loading thread reads the shared assets and the scene
// objects; the main thread integrates them and runs the scene's load steps by mode.
#include "core/threads/Mutex.h"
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
    // Main thread.
    LoadedObjectQueues& GetAwakeQueue()
    {
        TakeHandedOverObjects();
        return m_AwakeQueue;
    }

private:
    // Main thread: moves what the loading thread has handed over into the awake queue.
    void TakeHandedOverObjects();
    // Loading thread: logs the error and, when it is the first, makes it the scene's.
    void FailLoad(const core::string& error);

    RuntimeScene* m_Scene;
    core::string m_SceneFileName;
    // The loading thread builds its batch apart and appends it to the hand-over under the
    // lock; the main thread takes everything there under the same lock into the awake queue,
    // which is its own. Neither thread ever reads storage the other may be growing.
    Mutex m_HandOverLock;
    LoadedObjectQueues m_HandOver;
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
