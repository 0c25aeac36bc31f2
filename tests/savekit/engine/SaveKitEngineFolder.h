#pragma once
// What the kit's engine-world tests share: the built-in tags ("Player" among them), the type
// registry by its static start, and a persistent data folder of the test's own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestWorld.h"
#include "api/objects/GameObject.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "support/FrameClock.h"

namespace EngineTests
{
struct SaveKitEngineFolder
{
    // False when no folder could be made.
    bool Open()
    {
        tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tags->Reset();
        SetGameManagerByIndex(kTagManagerIndex, tags);
        savekit::SaveKitInit::Init();
        char pattern[] = "/tmp/tolva-savekit-world-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        path = pattern;
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(path);
        return true;
    }
    // After the engine world's own tear-down.
    void Close()
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
        SetGameManagerByIndex(kTagManagerIndex, nullptr);
        DestroySingleObject(tags);
    }

    std::string path;
    TagManager* tags = nullptr;
};

// Delayed calls (coroutine waits, deferred destruction) on a test clock of 0.02 s frames.
struct SaveKitEngineFrames
{
    void Open()
    {
        delayed = static_cast<DelayedCallManager*>(
            ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerByIndex(kDelayedCallManagerIndex, delayed);
        SetDelayedCallTimeSource(&clock);
    }
    // Before the engine world's own tear-down: nothing waiting runs on into it.
    void Clear() { delayed->ClearAll(); }
    // After it.
    void Close()
    {
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
        DestroySingleObject(delayed);
    }
    // One frame: the clock steps, then the calls due run.
    void EndFrame()
    {
        ++clock.frame;
        clock.time += 0.02;
        delayed->Update(kRunDynamicFrameRate);
    }

    FrameClock clock;
    DelayedCallManager* delayed = nullptr;
};

// The texts of the errors logged so far.
inline std::vector<std::string> SaveKitLoggedErrors()
{
    std::vector<std::string> errors;
    for (const Recorded::LogCall& call : Record().logs)
        if (call.type == 0)
            errors.push_back(call.text);
    return errors;
}

// How many live game objects have the name.
inline int32_t SaveKitLiveObjects(const char* name)
{
    Ref<System::Array> found = TolvaEngine::Object::FindObjectsOfType(System::TypeOps::Of<TolvaEngine::GameObject>());
    int32_t count = 0;
    for (int32_t i = 0; i < found->Length(); ++i)
        count += Text(cilnat::Cast<TolvaEngine::GameObject>(Ref<System::Object>::FromObject(found->At<System::Object*>(i)))->get_name()) == name ? 1 : 0;
    return count;
}
} // namespace EngineTests
