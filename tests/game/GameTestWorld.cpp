#include "GameTestWorld.h"

#include "api/transforms/Transform.h"
#include "api/math/Quaternion.h"
#include "game/GameImage.h"
#include "ui/UIImage.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/messages/MessageHandler.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "ui/UIImage.h"

namespace GameTests
{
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

float& TestTime::Now()
{
    static float now = 0.0f;
    return now;
}

std::vector<OneShot>& OneShots()
{
    static std::vector<OneShot> played;
    return played;
}

std::vector<PlayedState>& PlayedStates()
{
    static std::vector<PlayedState> played;
    return played;
}

namespace
{
void RecordOneShot(System::Object*, System::Object* clip, float volumeScale) { OneShots().push_back(OneShot{clip, volumeScale}); }
void RecordPlay(System::Object* animator, int32_t stateHash, int32_t, float) { PlayedStates().push_back(PlayedState{animator, stateHash}); }

float DeltaTime() { return TestTime::Delta(); }
float FixedDeltaTime() { return TestTime::FixedDelta(); }
float Now() { return TestTime::Now(); }

// The game's on-screen controls take the UI library's pointer events: its image comes first.
const EngineTests::TestImage gUIImage(ui::kUIImageName, &ui::RegisterUIImage);
const EngineTests::TestImage gGameImage(Game::kGameScriptsImageName, &Game::RegisterGameScriptsImage);

// Script fields transfer as in the player, so that a script's clones keep its settings and
// references (an enemy's spawned children); installed before the script manager starts.
const EngineTests::TestClasses gScriptFields([] { InstallScriptFieldSerialization(); });

const EngineTests::TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_deltaTime", reinterpret_cast<void*>(&DeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_fixedDeltaTime", reinterpret_cast<void*>(&FixedDeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_time", reinterpret_cast<void*>(&Now));
    ScriptingRegisterInternalCall("TolvaEngine.AudioSource::PlayOneShotHelper(TolvaEngine.AudioClip,System.Single)",
                                  reinterpret_cast<void*>(&RecordOneShot));
    ScriptingRegisterInternalCall("TolvaEngine.Animator::Play(System.Int32,System.Int32,System.Single)", reinterpret_cast<void*>(&RecordPlay));
    // Engine messages (Awake, OnDestroy, ...) reach their receivers as in the player.
    GetMessageHandler().ResolveCallbacks();
});
} // namespace

void GameTest::SetUp()
{
    EngineTest::SetUp();
    TestTime::Delta() = 0.02f;
    TestTime::FixedDelta() = 0.02f;
    TestTime::Now() = 0.0f;
    OneShots().clear();
    PlayedStates().clear();
    // Scripts build objects with components (the trigger companion): the engine adds them.
    Record().addsComponents = true;
    CreatePhysicsManager2D();
    GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
    m_Delayed = static_cast<DelayedCallManager*>(
        ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
    SetDelayedCallTimeSource(&m_Clock);
    // The built-in tags ("Player" among them).
    m_Tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Tags->Reset();
    SetGameManagerByIndex(kTagManagerIndex, m_Tags);
}

void GameTest::TearDown()
{
    m_Delayed->ClearAll();
    EngineTest::TearDown();
    SetDelayedCallTimeSource(nullptr);
    SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
    DestroySingleObject(m_Delayed);
    SetGameManagerByIndex(kTagManagerIndex, nullptr);
    DestroySingleObject(m_Tags);
    DestroyPhysicsManager2D();
}

Ref<TolvaEngine::GameObject> GameTest::NewInactive(const char* name, int32_t layer, Vector3 position)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->SetActive(false);
    go->set_layer(layer);
    go->get_transform()->set_position(position);
    return go;
}

Ref<TolvaEngine::BoxCollider2D> GameTest::NewBox(const char* name, int32_t layer, Vector3 position, Vector2 size, float angle)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->set_layer(layer);
    go->get_transform()->set_position(position);
    go->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, angle));
    Ref<TolvaEngine::BoxCollider2D> box = go->AddComponent<TolvaEngine::BoxCollider2D>();
    box->set_size(size);
    return box;
}

void GameTest::EndFrame()
{
    ++m_Clock.frame;
    m_Clock.time += TestTime::Delta();
    m_Delayed->Update(kRunDynamicFrameRate);
}

std::vector<std::string> GameTest::Logged(int32_t type)
{
    std::vector<std::string> texts;
    for (const auto& log : Record().logs)
        if (log.type == type)
            texts.push_back(log.text);
    return texts;
}
} // namespace GameTests
