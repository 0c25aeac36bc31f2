#pragma once
// A Data folder with scene files written by the serialized-file writer, the runtime scene
// manager and a preload manager, and helpers that build scene game objects and pump frames.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/preload/PreloadData.h"
#include "files/preload/PreloadManager.h"
#include "files/scenes/LoadSceneOperation.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "files/vfs/FileSystem.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

class RecordingSceneServices : public SceneServices
{
public:
    void DestroyGameObject(GameObject& gameObject) override
    {
        ++destroyRequests;
        if (!refuseDestroy)
            SceneServices::DestroyGameObject(gameObject);
    }
    void NotifySceneLoaded(int32_t handle, int32_t mode) override { loaded.emplace_back(handle, mode); }
    void NotifySceneUnloaded(int32_t handle) override { unloaded.push_back(handle); }
    void TimeDidFinishLoadingLevel() override { ++levelLoadsFinished; }
    void HideKeyboard() override { ++keyboardHides; }
    int destroyRequests = 0;
    int levelLoadsFinished = 0;
    int keyboardHides = 0;
    bool refuseDestroy = false;
    std::vector<std::pair<int32_t, int32_t>> loaded;
    std::vector<int32_t> unloaded;
};

class SceneTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        std::filesystem::create_directories(P("Data"));
        GetFileSystem()->SetCurrentDirectory(P("Data").c_str());
        m_Services.m_Scenes = {"Assets/Scenes/Intro.scene", "Assets/Scenes/Level.scene"};
        SetSceneServices(&m_Services);
        CreateRuntimeSceneManager();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        m_Services.refuseDestroy = false;
        // Scene game objects go with the world; loaded assets with the persistent manager.
        GetSceneServices().DestroyWorldObjects();
        ReleaseRuntimeSceneManager();
        for (int i = 0; i < kLevelManagerCount; ++i)
            SetLevelManagerClassOverride(i, nullptr);
        SetSceneServices(nullptr);
        PersistentManagerTest::TearDown();
    }

    // A file of SerTestNode objects with the given values (local IDs 1, 2, ...). With a
    // preload list, a PreloadData at local ID 1 lists the nodes at those positions, in that
    // order, and the nodes follow from local ID 2.
    void WriteNodes(const char* name, const std::vector<int32_t>& values, const std::vector<size_t>& preloadList = {})
    {
        SerializedFileBuilder builder;
        std::vector<SerTestNode*> made;
        for (int32_t value : values)
        {
            made.push_back(MakeTestObject<SerTestNode>());
            made.back()->m_Value = value;
        }
        PreloadData* preload = nullptr;
        if (!preloadList.empty())
        {
            preload = MakeTestObject<PreloadData>();
            for (size_t position : preloadList)
                preload->GetAssets().push_back(made[position]->GetInstanceID());
            builder.AddObject(preload, 1);
        }
        const int64_t first = preload != nullptr ? 2 : 1;
        for (size_t i = 0; i < made.size(); ++i)
            builder.AddObject(made[i], first + int64_t(i));
        WriteBytes(std::string("Data/") + name, BuildFileBytes(builder));
        for (SerTestNode* n : made)
            DestroySingleObject(n);
        if (preload != nullptr)
            DestroySingleObject(preload);
    }

    // A root game object with a Transform and one child, linked into the scene being loaded
    // (or the active one).
    static GameObject& MakeSceneObject(const char* name, bool withChild = true)
    {
        GameObject& go = MakeGameObject(name);
        if (withChild)
        {
            GameObject& child = MakeGameObject("child");
            child.QueryTransform()->SetParent(go.QueryTransform(), kLocalPositionStays);
        }
        return go;
    }
    static GameObject& MakeGameObject(const char* name)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        go->SetActive(true);
        return *go;
    }

    // Runs player frames until the operation is done; returns the number of frames.
    static int RunFramesUntilDone(AsyncOperation& op, int maxFrames = 2000)
    {
        int frames = 0;
        while (!op.IsDone() && frames < maxFrames)
        {
            GetPreloadManager().UpdatePreloadingPerFrame();
            ++frames;
            if (!op.IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    static void RunFramesUntilIdle()
    {
        for (int i = 0; i < 2000 && GetPreloadManager().IsLoading(); ++i)
        {
            GetPreloadManager().UpdatePreloadingPerFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Operations queued or taken by the loading thread and not finished yet.
    static size_t PendingCount()
    {
        return GetPreloadManager().GetQueuedCount() + GetPreloadManager().GetInProgressCount();
    }

    static std::vector<int32_t> NodeValues()
    {
        std::vector<Object*> nodes;
        Object::FindObjectsOfType(TypeOf<SerTestNode>(), nodes, true);
        std::vector<int32_t> values;
        for (Object* o : nodes)
            if (o->GetType() == TypeOf<SerTestNode>())
                values.push_back(static_cast<SerTestNode*>(o)->m_Value);
        std::sort(values.begin(), values.end());
        return values;
    }

    RecordingSceneServices m_Services;
};
