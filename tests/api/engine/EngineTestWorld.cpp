/*
 * Starts one engine and script runtime for the whole test program and cleans up after every test.
 * Static objects in the test files queue their natives, classes, scripts and images before the
 * program's main begins, and the global environment runs those queues while it starts the runtime.
 * It then puts recording functions in place of some engine bindings, and these write to the one
 * record that Record() returns. Each test starts with that record empty and with a list of the
 * objects that already exist, so its end can destroy whatever is new.
 */
#include "EngineTestWorld.h"
#include "support/EngineClasses.h"
#include "support/ScriptingTestWorld.h"
#include "cilnat/RuntimeApi.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "api/modules/ScriptApiModules.h"
#include "api/runtime/RuntimeServices.h"
#include "api/transforms/RectTransform.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "audio/clips/AudioClip.h"
#include "audio/init/RegisterAudioClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "camera/init/RegisterCameraClasses.h"
#include "cilnat/Registration.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ObjectServices.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "text/init/RegisterTextClasses.h"

namespace EngineTests
{
// Assigning a fresh value resets every field to its default, so a field added later needs no line
// here.
void Recorded::Clear() { *this = Recorded{}; }

Recorded& Record()
{
    // The bindings below are plain functions with no state of their own, so they all share this
    // one object.
    static Recorded recorded;
    return recorded;
}

std::string Text(Ref<System::String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }
Ref<System::String> Str(const char* text) { return System::String::New(text); }

namespace
{
// Each queue is a static inside a function because static objects in other files fill it, and the
// order in which files are initialised is not fixed. The first call builds the vector, whoever
// makes it.
std::vector<void (*)()>& ExtraNatives()
{
    static std::vector<void (*)()> natives;
    return natives;
}
std::vector<void (*)()>& ExtraClasses()
{
    static std::vector<void (*)()> classes;
    return classes;
}
std::vector<void (*)(cilnat::ImageBuilder&)>& ExtraScripts()
{
    static std::vector<void (*)(cilnat::ImageBuilder&)> scripts;
    return scripts;
}
std::vector<std::pair<const char*, void (*)()>>& ExtraImages()
{
    static std::vector<std::pair<const char*, void (*)()>> images;
    return images;
}
} // namespace

// These constructors only queue the function. They run before the runtime exists, so nothing may
// be registered yet.
TestNatives::TestNatives(void (*registerNatives)()) { ExtraNatives().push_back(registerNatives); }
TestScripts::TestScripts(void (*registerScripts)(cilnat::ImageBuilder&)) { ExtraScripts().push_back(registerScripts); }
TestClasses::TestClasses(void (*registerClasses)()) { ExtraClasses().push_back(registerClasses); }
// The name is kept as a pointer and read again when the environment starts, so it has to stay
// valid until then, as a string literal does.
TestImage::TestImage(const char* assembly, void (*registerImage)()) { ExtraImages().emplace_back(assembly, registerImage); }

namespace
{
// The cast is unchecked: the object must be a string or null.
std::string Utf8(System::Object* s) { return s != nullptr ? reinterpret_cast<System::String*>(s)->ToUtf8() : "<null>"; }

// ---- Stand-ins for the bindings no family registers yet --------------------------------------
void InternalLog(int32_t type, System::Object* text, System::Object* context)
{
    Record().logs.push_back({type, Utf8(text), context});
}
void InternalLogException(System::Object* exception, System::Object*)
{
    auto* e = static_cast<System::Exception*>(exception);
    // Gives the full class name and the message, such as "System.FormatException: bad".
    Record().loggedExceptions.push_back(e->GetClass()->fullName + ": " + e->get_Message()->ToUtf8());
}
void DrawLine(float* start, float* end, float*, float, bool depthTest)
{
    // Both points arrive as three floats in the caller's memory, so the values are copied out
    // during the call.
    for (int i = 0; i < 3; ++i)
    {
        Record().lineStart[i] = start[i];
        Record().lineEnd[i] = end[i];
    }
    Record().lineDepthTest = depthTest;
}
void WriteToLog(System::Object* text) { Record().console.push_back(Utf8(text)); }
void NativeUnhandled(System::Object* type, System::Object* message, System::Object* trace)
{
    Record().unhandled.push_back({Utf8(type), Utf8(message), Utf8(trace)});
}
// Adds nothing: answers every type with the game object's first component (its transform),
// so the managed side's handling of a result of another type shows. With addsComponents the
// engine's own binding adds the component.
using AddFunction = System::Object* (*)(System::Object*, System::Object*);
// Holds the engine's own binding, saved before its name is taken over; the other gReal pointers
// work the same way. Each function type must match its binding's signature, because registration
// goes through void* and the compiler cannot compare them.
AddFunction gRealAdd = nullptr;
System::Object* RecordingAddComponent(System::Object* self, System::Object* type)
{
    // Recorded before the choice below, so the requested type is noted whether or not a component
    // is really added.
    Record().addedTypes.push_back(static_cast<System::Type*>(type)->m_Impl->fullName);
    if (Record().addsComponents)
        return gRealAdd(self, type);
    auto* go = static_cast<TolvaEngine::GameObject*>(self);
    return go->GetComponent(System::TypeOps::Of<TolvaEngine::Component>()).Object();
}

// ---- Counting wrappers around registered bindings ----------------------------------------------
using OffsetFunction = int32_t (*)();
OffsetFunction gRealOffset = nullptr;
int32_t CountingOffset()
{
    ++Record().instanceIDOffsetCalls;
    return gRealOffset();
}
using FastPathFunction = void (*)(System::Object*, System::Object*, void*);
FastPathFunction gRealFastPath = nullptr;
void CountingFastPath(System::Object* self, System::Object* type, void* pastSlot)
{
    ++Record().fastPathCalls;
    gRealFastPath(self, type, pastSlot);
}

using QueryFunction = System::Object* (*)(System::Object*, System::Object*, bool, bool, bool, bool, System::Object*);
QueryFunction gRealQuery = nullptr;
System::Object* RecordingQuery(System::Object* self, System::Object* type, bool typed, bool recursive,
                                  bool includeInactive, bool upwards, System::Object* list)
{
    // Notes the four flags and whether the caller passed a list, then lets the engine answer, so
    // tests see real results.
    Record().queries.push_back({typed, recursive, includeInactive, upwards, list != nullptr});
    return gRealQuery(self, type, typed, recursive, includeInactive, upwards, list);
}
// Serves both SendMessage and BroadcastMessage and passes nothing on: no handler runs, and the
// record does not tell which of the two was called.
void RecordingMessage(System::Object*, System::Object* name, System::Object*, int32_t options)
{
    Record().messages.emplace_back(Utf8(name), options);
}

void RegisterTestNatives()
{
    // Each engine binding must be resolved before its name is registered again. The other way
    // round, the lookup would return the recording function, which would then call itself without
    // end.
    gRealAdd = reinterpret_cast<AddFunction>(RuntimeResolveInternalCall("TolvaEngine.GameObject::Internal_AddComponentWithType"));
    ASSERT_NE(gRealAdd, nullptr);
    gRealQuery = reinterpret_cast<QueryFunction>(RuntimeResolveInternalCall("TolvaEngine.GameObject::GetComponentsInternal"));
    ASSERT_NE(gRealQuery, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::GetComponentsInternal", reinterpret_cast<void*>(&RecordingQuery));
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::SendMessage", reinterpret_cast<void*>(&RecordingMessage));
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::BroadcastMessage", reinterpret_cast<void*>(&RecordingMessage));
    gRealOffset = reinterpret_cast<OffsetFunction>(RuntimeResolveInternalCall("TolvaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject"));
    gRealFastPath = reinterpret_cast<FastPathFunction>(RuntimeResolveInternalCall("TolvaEngine.GameObject::GetComponentFastPath"));
    ASSERT_NE(gRealOffset, nullptr);
    ASSERT_NE(gRealFastPath, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", reinterpret_cast<void*>(&CountingOffset));
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::GetComponentFastPath", reinterpret_cast<void*>(&CountingFastPath));
    ScriptingRegisterInternalCall("TolvaEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&InternalLog));
    ScriptingRegisterInternalCall("TolvaEngine.DebugLogHandler::Internal_LogException", reinterpret_cast<void*>(&InternalLogException));
    ScriptingRegisterInternalCall("TolvaEngine.Debug::INTERNAL_CALL_DrawLine", reinterpret_cast<void*>(&DrawLine));
    ScriptingRegisterInternalCall("TolvaEngine.TolvaLogWriter::WriteStringToTolvaLog", reinterpret_cast<void*>(&WriteToLog));
    ScriptingRegisterInternalCall("TolvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                                  reinterpret_cast<void*>(&NativeUnhandled));
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::Internal_AddComponentWithType", reinterpret_cast<void*>(&RecordingAddComponent));
    // These run last, so natives from the test files are registered after the ones above.
    for (void (*registerNatives)() : ExtraNatives())
        registerNatives();
}

void RegisterImages()
{
    api::RegisterScriptApiImages();
    for (const auto& [assembly, registerImage] : ExtraImages())
        registerImage();
    // The main engine assembly, which the bridge looks engine classes up through.
    {
        cilnat::ImageBuilder image("TolvaEngine.dll");
    }
    // The scripts of all test files share this one image.
    cilnat::ImageBuilder scripts("TestScripts.dll");
    for (void (*registerScripts)(cilnat::ImageBuilder&) : ExtraScripts())
        registerScripts(scripts);
}

void RegisterNatives()
{
    // The engine's classes come first, so classes added by test files can build on them.
    RegisterEngineClassesForTests();
    for (void (*registerClasses)() : ExtraClasses())
        registerClasses();
}

std::string gDataDir;
MonoManager* gManager = nullptr;

class EngineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // A runtime that did not start ends the set-up here, since everything below needs it.
        ASSERT_TRUE(StartScriptingTestRuntime(&RegisterNatives, &RegisterImages, "/tmp/tolva-api-engine-XXXXXX", gDataDir));
        // What the "Physics" module's initialise callback installs after the classes started.
        InstallPhysicsModuleInterfaces();
        std::vector<core::string> assemblies = {"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.SharedInternalsModule.dll",
                                                "TolvaEngine.PhysicsModule.dll",
                                                "TolvaEngine.Physics2DModule.dll", "TolvaEngine.TolvaConnectModule.dll",
                                                "TolvaEngine.AudioModule.dll", "TolvaEngine.AnimationModule.dll", "TolvaEngine.IMGUIModule.dll",
                                                "TolvaEngine.TextRenderingModule.dll", "TolvaEngine.UIModule.dll"};
        // Images queued by test files must be named here as well, or the manager would not be told
        // of their assemblies.
        for (const auto& [assembly, registerImage] : ExtraImages())
            assemblies.emplace_back(assembly);
        gManager = NewTestMonoManager(assemblies);
        gManager->AwakeAfterLoad(kDidLoadFromDisk);
        // Comes after the start of the runtime because it looks up bindings that must already be
        // registered.
        RegisterTestNatives();
    }
    void TearDown() override
    {
        // Coroutine records go with their handles' finalizers.
        RuntimeApiGcCollect(0);
        // The collection has to come first, since it finds the objects whose finalizers are then
        // due. Both need the runtime, so they run before it is shut down.
        RuntimeApiRunFinalizers();
        // Script objects go before the manager, and the manager before the runtime they all depend
        // on.
        DestroyLeftoverScriptObjects();
        DestroySingleObject(gManager);
        gManager = nullptr;
        ShutdownScriptingRuntime();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not break the shutdown.
        std::filesystem::remove_all(gDataDir, ignored);
        RemovePhysicsModuleInterfaces();
        CleanupObjectModel();
    }
};
// Runs during static initialisation, so the environment is known before the tests start.
// GoogleTest takes ownership of it and deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new EngineEnvironment());
} // namespace

namespace
{
// The instance IDs of the live objects of the kinds a test and its scripts make, sorted: game
// objects (with their components) first, then materials, which their renderers use, and the
// audio clips tests give the scripts to play.
std::vector<int32_t> EngineMadeKindIDs()
{
    std::vector<int32_t> ids;
    for (const RuntimeTypeInfo* type : {TypeOf<::GameObject>(), TypeOf<Material>(), TypeOf<::AudioClip>()})
    {
        std::vector<::Object*> objects;
        ::Object::FindObjectsOfType(type, objects, true);
        for (::Object* object : objects)
            ids.push_back(object->GetInstanceID());
    }
    return ids;
}
} // namespace

void EngineTest::SetUp()
{
    Record().Clear();
    SetIsGameWorldRunning(true);
    // Whatever exists now, such as objects that outlive single tests, is spared by TearDown.
    m_Before = EngineMadeKindIDs();
    // The IDs come grouped by kind, not in number order, and the binary search in TearDown needs
    // them in number order.
    std::sort(m_Before.begin(), m_Before.end());
}

void EngineTest::TearDown()
{
    // Objects are remembered by ID, so one that the test already destroyed is simply not found and
    // is skipped.
    for (int32_t id : m_Made)
        if (::Object* object = InstanceIDToLoadedObject(id))
            DestroyImmediateChecked(object, false);
    // What else the test made goes too. Each object is looked up again by ID: destroying one
    // destroys others (its children, what OnDestroy handlers destroy), and a handler may make
    // new ones, which the next round finds.
    for (int round = 0; round < 4; ++round)
    {
        // A round that destroys nothing ends the loop. The limit of four rounds stops handlers
        // that keep making new objects from holding up the test run for ever.
        bool destroyed = false;
        for (int32_t id : EngineMadeKindIDs())
        {
            // The ID was there before the test, so the object is not this test's to destroy.
            if (std::binary_search(m_Before.begin(), m_Before.end(), id))
                continue;
            if (::Object* object = InstanceIDToLoadedObject(id))
            {
                // A game object takes its components and children with it, so it goes through the
                // full destruction; materials and audio clips stand alone.
                if (object->Is<::GameObject>())
                    DestroyImmediateChecked(object, false);
                else
                    DestroySingleObject(object);
                destroyed = true;
            }
        }
        if (!destroyed)
            break;
    }
    // Switched off only now, so the destruction above still happens with the game world running.
    SetIsGameWorldRunning(false);
}

Ref<TolvaEngine::GameObject> EngineTest::NewGameObject(const char* name)
{
    Ref<TolvaEngine::GameObject> go = cilnat::NewObject<TolvaEngine::GameObject>(Str(name));
    // Keeping the ID and not the reference means that the fixture does not hold the managed object
    // alive.
    m_Made.push_back(go->GetInstanceID());
    return go;
}

Ref<TolvaEngine::RectTransform> EngineTest::NewRectTransform(const char* name)
{
    ::GameObject* go = CreateGameObjectWithComponents(name, true, {"RectTransform"});
    // Noted before the wrapper is fetched, so the object is destroyed at the end even if a later
    // step raises.
    m_Made.push_back(go->GetInstanceID());
    Ref<TolvaEngine::GameObject> managed =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
    // get_transform returns the general transform type. The cast fits because the object was
    // created with a RectTransform.
    return cilnat::Cast<TolvaEngine::RectTransform>(managed->get_transform());
}
} // namespace EngineTests
