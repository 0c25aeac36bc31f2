/*
 * Replaces the engine's time, input, audio, debug line and animator calls with functions that
 * answer from, or write to, process-wide records, so a test can set what scripts read and check
 * what they did. The file's global objects hand over the script images, classes and native calls;
 * each test then runs between SetUp, which empties the records and installs the physics world and
 * managers, and TearDown, which takes them out again. The records outlive a test, so whatever is
 * added to them needs a matching reset in SetUp.
 */
#include "GameTestWorld.h"

#include <algorithm>

#include "api/transforms/Transform.h"
#include "api/input/Input.h"
#include "api/math/Quaternion.h"
#include "animation/module/AnimationModule.h"
#include "game/GameImage.h"
#include "game/actors/PlayerController.h"
#include "game/actors/WeaponShot.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/messages/MessageHandler.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "shaders/material/Material.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "ui/UIImage.h"

namespace GameTests
{
// Like the other records here, this is a function-local static: it exists from its first use,
// whatever order the globals of different files are constructed in. The returned reference lets a
// test assign the value directly.
float& TestTime::Delta()
{
    static float delta = 0.02f;
    return delta;
}
float& TestTime::FixedDelta()
{
    static float delta = 0.02f;
    return delta;
}

// Nothing here advances this clock, not even EndFrame, which steps the delayed calls' clock alone.
// A test whose scripts wait on Time.time has to move it itself.
float& TestTime::Now()
{
    static float now = 0.0f;
    return now;
}

float& TestTime::Scale()
{
    static float scale = 1.0f;
    return scale;
}

std::set<int32_t>& TestKeys::Held()
{
    static std::set<int32_t> keys;
    return keys;
}
std::set<int32_t>& TestKeys::Down()
{
    static std::set<int32_t> keys;
    return keys;
}
std::set<int32_t>& TestKeys::Up()
{
    static std::set<int32_t> keys;
    return keys;
}

std::vector<OneShot>& OneShots()
{
    static std::vector<OneShot> played;
    return played;
}

std::vector<DrawnLine>& DrawnLines()
{
    static std::vector<DrawnLine> drawn;
    return drawn;
}

std::map<System::Object*, float>& ClipLengths()
{
    static std::map<System::Object*, float> lengths;
    return lengths;
}

std::vector<SourceCall>& SourceCalls()
{
    static std::vector<SourceCall> calls;
    return calls;
}

std::vector<PlayedState>& PlayedStates()
{
    static std::vector<PlayedState> played;
    return played;
}

namespace
{
// Keyed by the wrapper's address. A std::map keeps references to its entries valid while others
// are added, so a test may hold one record while scripts touch further animators; the clear in
// SetUp ends that.
std::map<const void*, AnimatorRecord>& AnimatorRecords()
{
    static std::map<const void*, AnimatorRecord> records;
    return records;
}
} // namespace

AnimatorRecord& AnimatorRecordOf(const void* animator) { return AnimatorRecords()[animator]; }

namespace
{
// The source is not kept, so equal clips played by two sources can be told apart only by their
// order or volume.
void RecordOneShot(System::Object*, System::Object* clip, float volumeScale) { OneShots().push_back(OneShot{clip, volumeScale}); }
// Copies the values out of the caller's pointers, since the record outlives the call. Duration and
// depth test are not recorded.
void RecordLine(TolvaEngine::Vector3* start, TolvaEngine::Vector3* end, TolvaEngine::Color* color, float, bool)
{
    DrawnLines().push_back(DrawnLine{*start, *end, *color});
}
void RecordStop(System::Object* source) { SourceCalls().push_back(SourceCall{source, "Stop"}); }
void RecordPause(System::Object* source) { SourceCalls().push_back(SourceCall{source, "Pause"}); }
// Writes to two places: the list keeps the order of plays across all animators, and the animator's
// record keeps the latest state for later queries. Layer and start time are ignored, so a play on
// any layer replaces the one state.
void RecordPlay(System::Object* animator, int32_t stateHash, int32_t, float)
{
    PlayedStates().push_back(PlayedState{animator, stateHash});
    AnimatorRecordOf(animator).state = stateHash;
}

// The animator's parameters, speed and state query, answered from its record.
std::string ParameterName(System::Object* name) { return Text(Ref<System::String>::FromObject(name)); }
float GetAnimatorFloat(System::Object* animator, System::Object* name)
{
    const std::map<std::string, float>& floats = AnimatorRecordOf(animator).floats;
    // Looks the name up instead of indexing, so reading a parameter that was never set gives 0
    // without adding it to the floats a test may compare.
    const auto found = floats.find(ParameterName(name));
    return found != floats.end() ? found->second : 0.0f;
}
void SetAnimatorFloat(System::Object* animator, System::Object* name, float value) { AnimatorRecordOf(animator).floats[ParameterName(name)] = value; }
void SetAnimatorBool(System::Object* animator, System::Object* name, bool value) { AnimatorRecordOf(animator).bools[ParameterName(name)] = value; }
void SetAnimatorInteger(System::Object* animator, System::Object* name, int32_t value)
{
    AnimatorRecordOf(animator).integers[ParameterName(name)] = value;
}
// Appends without checking for the name, so a trigger set twice is listed twice and a test can
// count the calls.
void SetAnimatorTrigger(System::Object* animator, System::Object* name) { AnimatorRecordOf(animator).triggers.push_back(ParameterName(name)); }
void ResetAnimatorTrigger(System::Object* animator, System::Object* name)
{
    std::vector<std::string>& triggers = AnimatorRecordOf(animator).triggers;
    // Removes every entry of that name: "a", "b", "a" with "a" reset leaves just "b". A name that
    // is not listed changes nothing.
    std::erase(triggers, ParameterName(name));
}
void SetAnimatorSpeed(System::Object* animator, float speed) { AnimatorRecordOf(animator).speed = speed; }
void StopAnimatorPlayback(System::Object* animator) { AnimatorRecordOf(animator).stopped = true; }
// Answers the same for any layer. The one recorded hash fills all three arguments, so it is
// reported whichever of them a script compares; before the first Play it is 0.
void GetAnimatorState(System::Object* animator, int32_t, TolvaEngine::AnimatorStateInfo* info)
{
    const int32_t state = AnimatorRecordOf(animator).state;
    *info = TolvaEngine::AnimatorStateInfo::Make(state, state, state);
}

float ClipLength(System::Object* clip)
{
    const auto found = ClipLengths().find(clip);
    return found != ClipLengths().end() ? found->second : 0.0f;
}

bool KeyHeld(int32_t key) { return TestKeys::Held().contains(key); }
bool KeyDown(int32_t key) { return TestKeys::Down().contains(key); }
bool KeyUp(int32_t key) { return TestKeys::Up().contains(key); }
bool MouseButtonDown(int32_t button) { return TestKeys::Down().contains(int32_t(TolvaEngine::KeyCode::Mouse0) + button); }

float DeltaTime() { return TestTime::Delta(); }
float FixedDeltaTime() { return TestTime::FixedDelta(); }
float Now() { return TestTime::Now(); }
float TimeScale() { return TestTime::Scale(); }
// Only stores the value: a script that sets the scale to 0 still reads the same deltaTime until
// the test changes that as well.
void SetTimeScale(float value) { TestTime::Scale() = value; }

// The game's on-screen controls take the UI library's pointer events: its image comes first.
const EngineTests::TestImage gUIImage(ui::kUIImageName, &ui::RegisterUIImage);
// Globals within one file are constructed in the order they are declared, so moving this line
// above the UI image would reverse the two.
const EngineTests::TestImage gGameImage(Game::kGameScriptsImageName, &Game::RegisterGameScriptsImage);

// The animation classes' managed classes are in the animation module's assembly, as the
// module's registration says; without it an animator's wrapper would be a plain Behaviour
// that no GetComponent<Animator> finds.
const EngineTests::TestClasses gAnimationModuleClasses([] {
    ModuleCallbacks unused;
    RegisterAnimationModule(unused);
});

// Script fields transfer as in the player, so that a script's clones keep its settings and
// references (an enemy's spawned children); installed before the script manager starts.
const EngineTests::TestClasses gScriptFields([] { InstallScriptFieldSerialization(); });

// The casts to void pointers drop the signatures, so the compiler cannot check them. Each function
// must take what the managed call passes, for an instance method the object itself first, and the
// name must be spelled as the call is looked up.
const EngineTests::TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_deltaTime", reinterpret_cast<void*>(&DeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_fixedDeltaTime", reinterpret_cast<void*>(&FixedDeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_time", reinterpret_cast<void*>(&Now));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_timeScale()", reinterpret_cast<void*>(&TimeScale));
    ScriptingRegisterInternalCall("TolvaEngine.Time::set_timeScale(System.Single)", reinterpret_cast<void*>(&SetTimeScale));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetKeyInt", reinterpret_cast<void*>(&KeyHeld));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetKeyDownInt", reinterpret_cast<void*>(&KeyDown));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetKeyUpInt", reinterpret_cast<void*>(&KeyUp));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetMouseButtonDown(System.Int32)", reinterpret_cast<void*>(&MouseButtonDown));
    ScriptingRegisterInternalCall("TolvaEngine.AudioClip::get_length()", reinterpret_cast<void*>(&ClipLength));
    ScriptingRegisterInternalCall("TolvaEngine.AudioSource::PlayOneShotHelper(TolvaEngine.AudioClip,System.Single)",
                                  reinterpret_cast<void*>(&RecordOneShot));
    ScriptingRegisterInternalCall("TolvaEngine.AudioSource::Stop()", reinterpret_cast<void*>(&RecordStop));
    ScriptingRegisterInternalCall("TolvaEngine.Debug::INTERNAL_CALL_DrawLine(TolvaEngine.Vector3&,TolvaEngine.Vector3&,TolvaEngine.Color&,"
                                  "System.Single,System.Boolean)",
                                  reinterpret_cast<void*>(&RecordLine));
    ScriptingRegisterInternalCall("TolvaEngine.AudioSource::INTERNAL_CALL_Pause(TolvaEngine.AudioSource)", reinterpret_cast<void*>(&RecordPause));
    ScriptingRegisterInternalCall("TolvaEngine.Animator::Play(System.Int32,System.Int32,System.Single)", reinterpret_cast<void*>(&RecordPlay));
    // Void pointers let functions of different signatures share one table; a new animator call
    // needs one row here and its function above.
    const std::pair<const char*, void*> animatorCalls[] = {
        {"TolvaEngine.Animator::GetFloatString(System.String)", reinterpret_cast<void*>(&GetAnimatorFloat)},
        {"TolvaEngine.Animator::SetFloatString(System.String,System.Single)", reinterpret_cast<void*>(&SetAnimatorFloat)},
        {"TolvaEngine.Animator::SetBoolString(System.String,System.Boolean)", reinterpret_cast<void*>(&SetAnimatorBool)},
        {"TolvaEngine.Animator::SetIntegerString(System.String,System.Int32)", reinterpret_cast<void*>(&SetAnimatorInteger)},
        {"TolvaEngine.Animator::SetTriggerString(System.String)", reinterpret_cast<void*>(&SetAnimatorTrigger)},
        {"TolvaEngine.Animator::ResetTriggerString(System.String)", reinterpret_cast<void*>(&ResetAnimatorTrigger)},
        {"TolvaEngine.Animator::set_speed(System.Single)", reinterpret_cast<void*>(&SetAnimatorSpeed)},
        {"TolvaEngine.Animator::StopPlayback()", reinterpret_cast<void*>(&StopAnimatorPlayback)},
        {"TolvaEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", reinterpret_cast<void*>(&GetAnimatorState)},
    };
    for (const auto& [name, call] : animatorCalls)
        ScriptingRegisterInternalCall(name, call);
    // Engine messages (Awake, OnDestroy, ...) reach their receivers as in the player.
    GetMessageHandler().ResolveCallbacks();
});
} // namespace

// The base world comes first, since the steps below use its record and produce engine objects in
// it. The fixture owns both managers it makes here through plain pointers, and TearDown must
// unregister and destroy them.
void GameTest::SetUp()
{
    EngineTest::SetUp();
    TestTime::Delta() = 0.02f;
    TestTime::FixedDelta() = 0.02f;
    TestTime::Now() = 0.0f;
    TestTime::Scale() = 1.0f;
    OneShots().clear();
    DrawnLines().clear();
    SourceCalls().clear();
    PlayedStates().clear();
    TestKeys::Held().clear();
    TestKeys::Down().clear();
    // Clip lengths and animator records are keyed by address. A later test's object may be given
    // an address used before, and without these clears it would inherit the old length or state.
    ClipLengths().clear();
    TestKeys::Up().clear();
    AnimatorRecords().clear();
    // Scripts build objects with components (the trigger companion): the engine adds them.
    Record().addsComponents = true;
    CreatePhysicsManager2D();
    GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
    m_Delayed = static_cast<DelayedCallManager*>(
        ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
    // The time source is a pointer to a member of this fixture, so TearDown has to take it back
    // before the fixture goes.
    SetDelayedCallTimeSource(&m_Clock);
    // The built-in tags ("Player" among them).
    m_Tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Tags->Reset();
    SetGameManagerByIndex(kTagManagerIndex, m_Tags);
}

// The order matters. Pending delayed calls are dropped first, so none is left to run on objects
// the base then destroys. The managers go after those objects, and each is taken out of its index
// before it is destroyed, so the index never holds a dead pointer.
void GameTest::TearDown()
{
    m_Delayed->ClearAll();
    EngineTest::TearDown();
    // The default material the renderers' copies were made from would outlive them (nothing
    // here unloads unused assets).
    Material::DestroyCachedMaterials();
    SetDelayedCallTimeSource(nullptr);
    SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
    DestroySingleObject(m_Delayed);
    SetGameManagerByIndex(kTagManagerIndex, nullptr);
    DestroySingleObject(m_Tags);
    // Present only when the test asked for the settings. Clearing the pointer lets the next case
    // of a ForEachCase table, which runs on this same fixture, create them anew.
    if (m_Physics2DSettings != nullptr)
    {
        SetGameManagerByIndex(kPhysics2DSettingsIndex, nullptr);
        DestroySingleObject(m_Physics2DSettings);
        m_Physics2DSettings = nullptr;
    }
    DestroyPhysicsManager2D();
}

void GameTest::UseDefaultPhysics2DSettings()
{
    // A repeated call keeps the existing object, along with any values the test has changed on it
    // since.
    if (m_Physics2DSettings != nullptr)
        return;
    m_Physics2DSettings = static_cast<Physics2DSettings*>(
        ::Object::Produce(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Physics2DSettings->Reset();
    SetGameManagerByIndex(kPhysics2DSettingsIndex, m_Physics2DSettings);
}

// The object is switched off while it has no scripts yet, so one added later does not wake at
// once. Layer and position are in place by the time it is activated.
Ref<TolvaEngine::GameObject> GameTest::NewInactive(const char* name, int32_t layer, Vector3 position)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->SetActive(false);
    go->set_layer(layer);
    go->get_transform()->set_position(position);
    return go;
}

// Adding a script to an active object wakes it inside AddComponent, before the caller could assign
// a field. The object is therefore switched off until the weapon prefab is set; restoring its flag
// then wakes the controller, or leaves it asleep if the object was inactive to begin with.
Ref<Game::PlayerController> GameTest::AddPlayerController(const Ref<TolvaEngine::GameObject>& go)
{
    // The object's own flag, not its state in the hierarchy: under an inactive parent the latter
    // would be false, and restoring it would switch the object off for good.
    const bool active = go->get_activeSelf();
    go->SetActive(false);
    Ref<Game::PlayerController> controller = go->AddComponent<Game::PlayerController>();
    controller->weaponPrefab = NewInactive("SceneWeapon", 0, Vector3(0, 0, 0));
    controller->weaponPrefab->AddComponent<Game::WeaponShot>();
    go->SetActive(active);
    return controller;
}

Ref<TolvaEngine::BoxCollider2D> GameTest::NewBox(const char* name, int32_t layer, Vector3 position, Vector2 size, float angle)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->set_layer(layer);
    go->get_transform()->set_position(position);
    go->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, angle));
    // Added after the transform is set, so the collider starts at its final place and angle
    // instead of being moved there.
    Ref<TolvaEngine::BoxCollider2D> box = go->AddComponent<TolvaEngine::BoxCollider2D>();
    box->set_size(size);
    return box;
}

Ref<TolvaEngine::Animator> GameTest::NewAnimated(const char* name)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    return go->AddComponent<TolvaEngine::Animator>();
}

// The clock steps before the calls run, so a call that falls due at the new time runs in this same
// EndFrame. With the default delta of 0.02, three calls move the clock on by 0.06. Changing
// TestTime::Delta changes the step from the next call on.
void GameTest::EndFrame()
{
    ++m_Clock.frame;
    m_Clock.time += TestTime::Delta();
    m_Delayed->Update(kRunDynamicFrameRate);
}

// Matches the level exactly, so asking for warnings leaves errors out. The result is a copy in
// logging order; texts logged later need a new call.
std::vector<std::string> GameTest::Logged(int32_t type)
{
    std::vector<std::string> texts;
    for (const auto& log : Record().logs)
        if (log.type == type)
            texts.push_back(log.text);
    return texts;
}
} // namespace GameTests
