#pragma once
// The player controller's test world: a flat ground built in this process, the player on it
// with its ray-cast mover, and frames of held keys stepped at the test clock's 0.02 s.
#include "camera/CameraTestWorld.h"
#include "input/InputTestNatives.h"

#include <cmath>
#include <functional>
#include <set>

#include "api/audio/AudioSource.h"
#include "game/actors/PlayerController.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/level/SpringPad.h"
#include "game/level/parts/BulletMover.h"
#include "game/util/GameText.h"
#include "inputmap/InputMap.h"
#include "audio/clips/AudioClip.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ObjectServices.h"
#include "ui/controls/Button.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace GameTests
{
namespace
{
using Game::PlayerController;
using Keys = std::set<int32_t>;

constexpr int32_t kPcGroundLayer = 8;
constexpr int32_t kPcPadLayer = 9;
constexpr int32_t kPcCameraWallLayer = 12;
constexpr int32_t kPcSpringProbeLayer = 16;
// The levels' player layer: one the spring probe's mask takes in.
constexpr int32_t kPcPlayerLayer = 10;
// The player stands on the ground's top (y 0) with its 1 x 1 box.
constexpr float kPcStandY = 0.5f;

constexpr int32_t kLeftKey = 276;
constexpr int32_t kRightKey = 275;
constexpr int32_t kUpKey = 273;
constexpr int32_t kSpaceKey = 32;
constexpr int32_t kReturnKey = 13;
constexpr int32_t kQKey = 113;
constexpr int32_t kEKey = 101;

class PlayerControllerTest : public CameraTest
{
public:
    // The rows of the tables build their scenes through these.
    using CameraTest::NewBoundary;
    using CameraTest::NewFollowCamera;
    using CameraTest::NewTarget;
    using GameTest::NewAnimated;
    using GameTest::NewBox;
    using GameTest::NewInactive;
    using EngineTest::NewGameObject;
    using GameTest::Logged;
    using GameTest::EndFrame;
    using GameTest::UseDefaultPhysics2DSettings;
    using CameraTest::NewCameraObject;
    using CameraTest::Step;

    void SetUp() override
    {
        CameraTest::SetUp();
        TestInput::Reset();
        inputmap::Kit::Shutdown();
        Game::GameFlowManager::Instance = nullptr;
        GetTagManager()->RegisterTag(kFirstProjectTagID + 1, Game::Text::kSpringTag);
        GetTagManager()->RegisterLayer(kPcCameraWallLayer, Game::Text::kCameraWallLayer);
        GetTagManager()->RegisterLayer(kPcSpringProbeLayer, Game::Text::kSpringProbeLayer);
        NewBox("Ground", kPcGroundLayer, Vector3(0.0f, -0.5f, 0.0f), Vector2(400.0f, 1.0f));
    }
    void TearDown() override
    {
        player = nullptr;
        level = nullptr;
        Game::GameFlowManager::Instance = nullptr;
        inputmap::Kit::Shutdown();
        // The clips go with the test; the engine test world destroys every object it made.
        for (int32_t id : MadeClips())
            if (::Object* clip = InstanceIDToLoadedObject(id))
                DestroySingleObject(clip);
        MadeClips().clear();
        CameraTest::TearDown();
    }

    // The clips PcNewClip made during the test.
    static std::vector<int32_t>& MadeClips()
    {
        static std::vector<int32_t> ids;
        return ids;
    }

    // A weapon prefab (inactive) with `copies` as its pool size, with the body, sprite, sound
    // and animator a shot's start takes from its object.
    Ref<TolvaEngine::GameObject> NewWeapon(const char* name, int32_t copies = 1)
    {
        Ref<TolvaEngine::GameObject> go = NewInactive(name, 0, Vector3());
        go->AddComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(0.0f);
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        go->AddComponent<TolvaEngine::AudioSource>();
        go->AddComponent<TolvaEngine::Animator>();
        go->AddComponent<Game::WeaponShot>()->poolSize = copies;
        return go;
    }
    // A flow manager that never woke (no save is looked for), owning three weapons, the first
    // selected; it is the scene's instance.
    Ref<Game::GameFlowManager> NewFlow()
    {
        Ref<Game::GameFlowManager> flow = NewInactive("Flow", 0, Vector3())->AddComponent<Game::GameFlowManager>();
        if (flow->weapons == nullptr)
            flow->weapons = Game::GameFlowManager::ObjectList::New();
        for (const char* name : {"Blaster", "Spread", "Rocket"})
            flow->weapons->Add(NewWeapon(name));
        flow->selectedWeapon = (*flow->weapons)[0];
        Game::GameFlowManager::Instance = flow;
        return flow;
    }
    // The player at rest on the ground at x, facing right, its entrance run off, woken and
    // started; `setUp` runs before it wakes.
    Ref<PlayerController> NewPlayer(float x, const std::function<void(PlayerController&)>& setUp = {}, float y = kPcStandY)
    {
        Ref<TolvaEngine::Animator> animator = NewAnimated("Player");
        Ref<TolvaEngine::GameObject> go = animator->get_gameObject();
        go->SetActive(false);
        go->set_layer(kPcPlayerLayer);
        go->get_transform()->set_position(Vector3(x, y + 0.02f, 0.0f));
        go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1.0f, 1.0f));
        Ref<Game::CharacterController2D> mover = go->AddComponent<Game::CharacterController2D>();
        mover->collisionLayers.m_Mask = 1 << kPcGroundLayer;
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<PlayerController> made = go->AddComponent<PlayerController>();
        made->cameraTarget = NewTarget("CameraTarget", Vector3(x, y, 0.0f));
        // Scene data gives every player a weapon prefab; the wake-up arms another.
        made->weaponPrefab = NewWeapon("SceneWeapon");
        made->introRun = false;
        made->introJump = false;
        made->sprintDelay = 0.5f;
        made->skidPrefab = NewGameObject("Skid");
        made->skidPrefab->AddComponent<Game::BulletMover>();
        made->spriteRenderer = go->AddComponent<TolvaEngine::SpriteRenderer>();
        level = FurnishLevel();
        if (setUp)
            setUp(*made);
        go->SetActive(true);
        EXPECT_EQ(CallMessage(made.Get(), "Start"), "");
        level->playerController = made;
        player = made;
        return made;
    }
    // The level manager on the level object (made when the scene has none) with what the
    // player's calls into it use: the mixer's snapshots, the music, the health bar and face,
    // the controls and the results panel.
    Ref<Game::LevelManager> FurnishLevel()
    {
        Ref<TolvaEngine::GameObject> hud = TolvaEngine::GameObject::Find(Str(Game::Text::kLevelManagerName));
        Ref<Game::LevelManager> made = hud != nullptr ? hud->GetComponent<Game::LevelManager>()
                                                      : NewGameObject(Game::Text::kLevelManagerName)->AddComponent<Game::LevelManager>();
        // The player calls into it directly; its own start and frames would want a whole level.
        if (hud == nullptr)
            made->set_enabled(false);
        for (Ref<TolvaEngine::Audio::AudioMixerSnapshot>* mix : {&made->pausedMix, &made->runningMix, &made->normalMix, &made->alternateMix})
            if (*mix == nullptr)
                *mix = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        if (made->musicSource == nullptr)
            made->musicSource = NewGameObject("Music")->AddComponent<TolvaEngine::AudioSource>();
        if (made->healthBar != nullptr)
            return made;
        made->effectsSource = made->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
        made->healthBar = NewGameObject("HealthBar")->AddComponent<TolvaEngine::UI::Image>();
        made->faceAnimator = NewAnimated("Face");
        made->flashShader = TolvaEngine::Shader::Find(Str(Game::Text::kFlashShaderName));
        made->normalShader = TolvaEngine::Shader::Find(Str(Game::Text::kSpriteShaderName));
        made->controlA = NewGameObject("ControlA")->AddComponent<TolvaEngine::UI::Image>();
        made->controlB = NewGameObject("ControlB")->AddComponent<TolvaEngine::UI::Image>();
        made->controlC = NewGameObject("ControlC")->AddComponent<TolvaEngine::UI::Image>();
        made->controlPad = NewGameObject("Pad");
        made->controlPad->AddComponent<TolvaEngine::UI::Button>();
        Ref<TolvaEngine::GameObject> resultsRoot = NewGameObject("ResultsRoot");
        made->resultsPanel = NewGameObject("Results");
        made->resultsPanel->get_transform()->SetParent(resultsRoot->get_transform());
        resultsRoot->SetActive(false);
        NewAnimated(Game::Text::kResultsTitleName);
        for (Ref<TolvaEngine::UI::Text>* text : {&made->statusText, &made->scoreText, &made->bonusText, &made->totalText})
            *text = NewGameObject("ResultsText")->AddComponent<TolvaEngine::UI::Text>();
        for (Ref<TolvaEngine::Animator>* bump : {&made->scoreAnimator, &made->bonusAnimator, &made->totalAnimator})
            *bump = NewAnimated("Bump");
        made->flow = Game::GameFlowManager::Instance;
        return made;
    }
    // One frame: the keys held (those not held before go down, those no longer held come up),
    // Update, one fixed step, the end of the frame.
    void Frame(const Keys& keys = {})
    {
        Keys& held = TestKeys::Held();
        TestKeys::Down().clear();
        TestKeys::Up().clear();
        for (int32_t key : keys)
            if (!held.contains(key))
                TestKeys::Down().insert(key);
        for (int32_t key : held)
            if (!keys.contains(key))
                TestKeys::Up().insert(key);
        held = keys;
        ++TestInput::frameCount;
        EXPECT_EQ(CallMessage(player.Get(), "Update"), "");
        EXPECT_EQ(CallMessage(player.Get(), "FixedUpdate"), "");
        Step();
    }
    void Frames(int32_t count, const Keys& keys = {})
    {
        for (int32_t i = 0; i < count; ++i)
            Frame(keys);
    }
    // Frames without keys until the start lock has run out on the ground.
    void Settle()
    {
        for (int32_t i = 0; i < 60 && (player->inputLocked || !player->controller->get_isGrounded()); ++i)
            Frame();
        ASSERT_FALSE(player->inputLocked);
        ASSERT_TRUE(player->controller->get_isGrounded());
    }
    Vector3 Position() const { return player->get_transform()->get_position(); }
    void FaceLeft()
    {
        player->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    }
    static int32_t Plays(const char* state)
    {
        int32_t count = 0;
        for (const PlayedState& played : PlayedStates())
            count += played.stateHash == TestInput::HashOf(state) ? 1 : 0;
        return count;
    }
    bool InState(const char* state) const
    {
        return AnimatorRecordOf(player->animator.Get()).state == TestInput::HashOf(state);
    }

    Ref<PlayerController> player;
    Ref<Game::LevelManager> level;
};

// Inactive copies of the named object in the scene.
inline int PcInactiveCopies(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    int count = 0;
    for (::Object* object : objects)
        count += std::string(object->GetName()) == name && !static_cast<::GameObject*>(object)->IsSelfActive() ? 1 : 0;
    return count;
}

// A new clip, told apart from others by its object; destroyed when the test ends.
Ref<TolvaEngine::AudioClip> PcNewClip()
{
    auto* clip = static_cast<::AudioClip*>(::Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
    PlayerControllerTest::MadeClips().push_back(clip->GetInstanceID());
    return Ref<TolvaEngine::AudioClip>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(clip)));
}

// A row of one table: it builds its player (or more), plays its frames and checks what they left.
struct PcRow
{
    const char* id;
    std::function<void(PlayerControllerTest&)> run;
};
inline std::string PcRowName(const testing::TestParamInfo<PcRow>& info) { return info.param.id; }
} // namespace
} // namespace GameTests
