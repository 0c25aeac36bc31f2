#include "GameTestWorld.h"

#include "api/transforms/Transform.h"
#include "api/math/Quaternion.h"
#include "game/GameImage.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/messages/MessageHandler.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingRuntime.h"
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

std::vector<PlayedOneShot>& PlayedOneShots()
{
    static std::vector<PlayedOneShot> played;
    return played;
}

namespace
{
void RecordOneShot(System::Object*, System::Object* clip, float volumeScale) { PlayedOneShots().push_back({clip, volumeScale}); }

float DeltaTime() { return TestTime::Delta(); }
float FixedDeltaTime() { return TestTime::FixedDelta(); }

// The game's HUD holds UI images: the UI library's image comes first.
const EngineTests::TestImage gUIImage(ui::kUIImageName, &ui::RegisterUIImage);
const EngineTests::TestImage gGameImage(Game::kGameScriptsImageName, &Game::RegisterGameScriptsImage);

const EngineTests::TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_deltaTime", reinterpret_cast<void*>(&DeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_fixedDeltaTime", reinterpret_cast<void*>(&FixedDeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.AudioSource::PlayOneShotHelper(TolvaEngine.AudioClip,System.Single)",
                                  reinterpret_cast<void*>(&RecordOneShot));
    // Engine messages (Awake, OnDestroy, ...) reach their receivers as in the player.
    GetMessageHandler().ResolveCallbacks();
});
} // namespace

void GameTest::SetUp()
{
    EngineTest::SetUp();
    TestTime::Delta() = 0.02f;
    TestTime::FixedDelta() = 0.02f;
    PlayedOneShots().clear();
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
