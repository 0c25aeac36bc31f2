// Breakable blocks, the spring pad, pressure platforms and arena locks in this process.
#include "actors/ShotTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "game/camera/ShakeEffect.h"
#include "game/level/BreakableBlock.h"
#include "game/level/PressurePlatform.h"
#include "game/level/SpringPad.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/shader/Shader.h"

namespace GameTests
{
namespace
{
using Game::BreakableBlock;
using TolvaEngine::GameObject;

// Fixture shared by the tests below. It builds on ShotTest's object makers and adds blocks with
// known shaders, a camera that can shake, and a way to run a coroutine without frames passing.
class BlockTest : public ShotTest
{
protected:
    // Creates the native shader directly and names it, then returns its scripting wrapper. Its
    // instance ID goes into m_Made, as the material's does in NewBlock.
    Ref<TolvaEngine::Shader> NewShader(const char* name)
    {
        auto* shader = static_cast<::Shader*>(::Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(shader->GetInstanceID());
        shader->SetName(name);
        return Ref<TolvaEngine::Shader>(reinterpret_cast<TolvaEngine::Shader*>(GetScriptingWrapper(shader)));
    }

    // A woken block with debris prefabs "DebrisA", "DebrisB" and "DebrisC", its own renderer
    // on a material, and the two shaders of its flash.
    Ref<BreakableBlock> NewBlock(Vector3 position)
    {
        // The prefabs, sound and renderer are set before SetActive(true), so waking already finds
        // them in place.
        Ref<GameObject> go = NewBody("Block");
        go->get_transform()->set_position(position);
        Ref<BreakableBlock> block = go->AddComponent<BreakableBlock>();
        block->debrisPrefabA = NewPrefab("DebrisA");
        block->debrisPrefabB = NewPrefab("DebrisB");
        block->debrisPrefabC = NewPrefab("DebrisC");
        block->breakSound = NewClip();
        Ref<TolvaEngine::SpriteRenderer> renderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
        // The material starts on a third shader, neither the flash nor the normal one, so Flashing
        // stays false until the block really switches to its flash shader.
        Ref<TolvaEngine::Material> material = cilnat::NewObject<TolvaEngine::Material>(NewShader("Sprites/Default"));
        m_Made.push_back(material->GetInstanceID());
        renderer->set_material(material);
        block->blockRenderer = renderer;
        go->SetActive(true);
        // Both shaders are assigned after activation, so these two hold whatever waking did to the
        // fields. Flashing compares against flashShader, so a test needs this known object there.
        block->flashShader = NewShader("Flash");
        block->normalShader = NewShader("Normal");
        return block;
    }

    // Break needs a camera with this component: without it the call raises, as
    // ABreakWithoutTheCameraShakeStopsBeforeTheDebrisAndTheSound shows. The component is added
    // before the camera is activated.
    Ref<Game::ShakeEffect> NewShakenCamera()
    {
        Ref<GameObject> camera = NewCameraObject(Vector3(0, 0, -10));
        Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
        camera->SetActive(true);
        return shake;
    }

    // Compares shader objects by identity, not by name. False means any other shader, so it
    // doesn't tell the normal shader from the one the material started with.
    static bool Flashing(const Ref<BreakableBlock>& block)
    {
        return block->blockRenderer->get_material()->get_shader().Get() == block->flashShader.Get();
    }


    // Steps the coroutine by hand; after each step calls back with the seconds waited so far.
    static float Walk(const Ref<System::Collections::IEnumerator>& routine, const std::function<void(float waited)>& after)
    {
        float waited = 0.0f;
        // The callback runs once per yield. The code after the last yield runs in the MoveNext
        // that returns false, so its effects show only after Walk has returned.
        while (routine->MoveNext())
        {
            // Any yield other than a WaitForSeconds gives null here. It adds no time but still
            // counts as a step for the callback.
            Ref<TolvaEngine::WaitForSeconds> wait = cilnat::As<TolvaEngine::WaitForSeconds>(routine->get_Current());
            if (wait != nullptr)
                waited += wait->m_Seconds;
            after(waited);
        }
        return waited;
    }
};
} // namespace

TEST_F(BlockTest, AShakeMovesTheBlockTwoLeftAndBackPerTimeAfterStartingTheFlash)
{
    // One time lasts 0.06 seconds, so four last 0.24. Zero and negative counts must both end
    // without a wait or a move.
    const struct
    {
        int32_t times;
        float lasts;
    } cases[] = {{0, 0.0f}, {-3, 0.0f}, {1, 0.06f}, {4, 0.24f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<BreakableBlock> block = NewBlock(Vector3(10, 0, 0));
        int displaced = 0;
        // The block starts at x = 10, so 8 is its place two units to the left. The comparison adds
        // 1 for a step seen there and 0 otherwise, which makes displaced the number of shakes.
        const float lasts = Walk(block->ShakeBlock(c.times), [&](float) { displaced += block->get_transform()->get_position().x == 8.0f; });
        EXPECT_NEAR(lasts, c.lasts, 1e-5f) << c.times;
        // A count of -3 is expected to behave as 0, hence the clamp.
        EXPECT_EQ(displaced, std::max(c.times, 0)) << c.times;
        // Checked after the coroutine has finished, so it also covers a move back made after the
        // last yield.
        EXPECT_EQ(block->get_transform()->get_position().x, 10.0f) << c.times;
        // The flash began at the start, even without a shake, and no frame has ended it yet.
        EXPECT_TRUE(Flashing(block)) << c.times;
    });
}

TEST_F(BlockTest, ABreakDuringAShakeStopsItButTheFlashGoesOn)
{
    // Break would raise without a shaking main camera and the rest of this test would not be
    // reached.
    NewShakenCamera();
    // Twenty frames of 0.005 seconds make 0.1 seconds. One shake takes 0.06, so a shake still
    // running would bring the block back within the loop and fail the position check.
    TestTime::Delta() = 0.005f;
    Ref<BreakableBlock> block = NewBlock(Vector3(0, 0, 0));
    // Starting a coroutine runs it up to its first yield at once, so the block is already at -2
    // and flashing before any frame. It is started by name, with its count boxed as the argument.
    block->StartCoroutine(Str("ShakeBlock"), cilnat::Box(int32_t(4)));
    EXPECT_EQ(block->get_transform()->get_position().x, -2.0f);
    EXPECT_TRUE(Flashing(block));
    block->Break();
    // Holds changes only, not one entry per frame: true, true, false, false, true, false would be
    // stored as true, false, true, false. The check therefore depends on the order of the passes,
    // not on how many frames each takes.
    std::vector<bool> flash;
    for (int frame = 0; frame < 20; ++frame)
    {
        Step();
        // The shake stopped between its moves: the block stays where it was left.
        EXPECT_EQ(block->get_transform()->get_position().x, -2.0f) << frame;
        if (flash.empty() || flash.back() != Flashing(block))
            flash.push_back(Flashing(block));
    }
    // Flash, normal, flash, normal: both passes of the flash ran to their end.
    EXPECT_EQ(flash, (std::vector<bool>{true, false, true, false}));
    // The interrupted shake adds no sound of its own: the one heard is the break's, at half
    // volume.
    EXPECT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
}

TEST_F(BlockTest, ABreakShakesTheCameraAndScattersThirteenPiecesInFiveWaves)
{
    Ref<Game::ShakeEffect> shake = NewShakenCamera();
    const Vector3 rest = At(shake);
    // An update before any break must leave the camera at rest. Without this baseline, the later
    // check that it moved would prove nothing about Break.
    shake->Update();
    ASSERT_EQ(At(shake).x, rest.x);
    // Positions are random, so the ranges are checked under eight seeds, while the wave counts
    // must be the same for each.
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        Seed(seed);
        Ref<BreakableBlock> block = NewBlock(Vector3(100, 50, 0));
        std::vector<std::vector<int>> waves;
        // ScatterDebris is walked directly rather than through Break, so neither the camera nor
        // the break sound is involved in the loop.
        Walk(block->ScatterDebris(), [&](float) {
            waves.push_back({int(ClonesMadeAt("DebrisA").size()), int(ClonesMadeAt("DebrisB").size()),
                             int(ClonesMadeAt("DebrisC").size())});
        });
        // Counts are running totals. A and B gain one piece in each wave, C in the first, third
        // and fifth, which gives 5 + 5 + 3 = 13.
        const std::vector<std::vector<int>> expected = {{1, 1, 1}, {2, 2, 1}, {3, 3, 2}, {4, 4, 2}, {5, 5, 3}};
        EXPECT_EQ(waves, expected) << seed;
        for (const char* name : {"DebrisA", "DebrisB", "DebrisC"})
            for (const Vector3& p : ClonesMadeAt(name))
            {
                // The lower bound is included and the upper is not. For a block at (100, 50), x
                // runs from 84 to below 116 and y from 50 to below 82, so no piece starts below
                // the block.
                EXPECT_GE(p.x - 100.0f, -16.0f) << name;
                EXPECT_LT(p.x - 100.0f, 16.0f) << name;
                EXPECT_GE(p.y - 50.0f, 0.0f) << name;
                EXPECT_LT(p.y - 50.0f, 32.0f) << name;
                // The block stands at a whole x, so a whole piece position means a whole
                // horizontal offset. No such check is made for y.
                EXPECT_EQ(p.x, std::floor(p.x)) << name;
            }
        // A fresh world per seed keeps clones from adding up: otherwise the second seed's first
        // wave would read 6, 6, 4 instead of 1, 1, 1. Each TearDown is paired with a SetUp, so the
        // test framework's own closing TearDown still finds a world set up.
        TearDown();
        SetUp();
        // The earlier camera belonged to the world just torn down, so shake must point to a new
        // one before the next use, including the break after the loop.
        shake = NewShakenCamera();
    }
    // The break itself shakes the main camera and sounds once.
    Ref<BreakableBlock> block = NewBlock(Vector3(0, 0, 0));
    block->Break();
    // The camera's displacement is looked for after an update of the effect, the same call that
    // left it at rest earlier.
    shake->Update();
    EXPECT_NE(At(shake), rest);
    EXPECT_EQ(OneShots().size(), 1u);
}

// A main camera without its shake stops the break at its first step: no debris and no sound.
TEST_F(BlockTest, ABreakWithoutTheCameraShakeStopsBeforeTheDebrisAndTheSound)
{
    Ref<GameObject> camera = NewCameraObject(Vector3(0, 0, -10));
    camera->SetActive(true);
    Ref<BreakableBlock> block = NewBlock(Vector3(0, 0, 0));
    const std::string raised = EngineTests::Catch([&] { block->Break(); }).className;
    EXPECT_EQ(raised, "System.NullReferenceException");
    // Debris comes from a coroutine, so a few frames are run to show that none was started before
    // the exception, rather than merely not yet due.
    for (int frame = 0; frame < 5; ++frame)
        Step();
    EXPECT_EQ(ClonesMadeAt("DebrisA").size() + ClonesMadeAt("DebrisB").size() + ClonesMadeAt("DebrisC").size(), 0u);
    EXPECT_TRUE(OneShots().empty());
}

// A split makes two halves, plays one state and one sound, switches the collider off and makes the
// body kinematic. The crate itself is removed a little later.
TEST_F(BlockTest, ASplitBreakableSplitsOnThePlayerAndTheGroundOnly)
{
    const struct
    {
        const char* tag;
        bool splits;
    } cases[] = {{"Player", true}, {"Ground", true}, {"Enemy", false}, {"Untagged", false}, {"Platform", false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<GameObject> go = NewBody("Crate");
        go->get_transform()->set_position(Vector3(5, 7, 0));
        Ref<Game::SplitBreakable> crate = go->AddComponent<Game::SplitBreakable>();
        crate->piecePrefab = NewPrefab("Half");
        crate->breakSound = NewClip();
        go->SetActive(true);
        // Set after activation, so the states are read from this animator whatever waking put in
        // the field.
        crate->animator = NewAnimator();
        // Kept because the crate may be destroyed below: Gone can be asked by ID without going
        // through the object.
        const int32_t id = go->GetInstanceID();
        crate->OnTriggerEnter2D(NewTagged("Toucher", c.tag, Vector3(5, 0, 0)));
        EXPECT_EQ(Clones("Half"), c.splits ? 2 : 0) << c.tag;
        EXPECT_EQ(StatesOf(crate->animator), c.splits ? std::vector<int32_t>{Hash("Split")} : std::vector<int32_t>{}) << c.tag;
        EXPECT_EQ(ColliderEnabled(crate), !c.splits) << c.tag;
        EXPECT_EQ(go->GetComponent<TolvaEngine::Rigidbody2D>()->get_isKinematic(), c.splits) << c.tag;
        // An assertion rather than an expectation, because the next block indexes the first sound
        // and must not run on an empty list.
        ASSERT_EQ(OneShots().size(), c.splits ? 1u : 0u) << c.tag;
        if (c.splits)
        {
            EXPECT_EQ(OneShots()[0].volumeScale, 1.0f);
            // The second half is the mirror image of the first.
            EXPECT_EQ(crate->mirroredPiece->get_transform()->get_localScale().x, -1.0f);
            EXPECT_EQ(crate->mirroredPiece->get_transform()->get_position(), Vector3(5, 7, 0));
        }
        // Brackets the removal: a split crate still exists at 0.1 seconds and is gone by 0.14. An
        // unsplit one outlasts both.
        RunUntil(0.1f);
        EXPECT_FALSE(Gone(id)) << c.tag;
        RunUntil(0.14f);
        EXPECT_EQ(Gone(id), c.splits) << c.tag;
        // The recorded sounds and states are shared by the cases, so they are emptied for the next
        // one's counts to start at zero.
        OneShots().clear();
        PlayedStates().clear();
    });
}

TEST_F(BlockTest, TheSpringPadFollowsThePlayerUntilItsFirstBounce)
{
    struct Case
    {
        const char* name;
        const char* calls;  // E entered, L left, B bounce
        const char* tag;
        std::vector<const char*> states;
        int sounds;
    };
    // In "EBL" the bounce marks the pad as used, so the leave that follows adds no SpringRelease.
    // In "BB" being used doesn't stop a second bounce from sounding and playing again.
    const Case cases[] = {
        {"a leave before any bounce releases", "EL", "Player", {"SpringPress", "SpringRelease"}, 0},
        {"a leave after a bounce plays nothing", "EBL", "Player", {"SpringPress", "SpringBounce"}, 1},
        {"another tag changes nothing", "ELEL", "Enemy", {}, 0},
        {"two bounces sound and bounce twice", "BB", "Player", {"SpringBounce", "SpringBounce"}, 2},
    };
    ForEachCase(cases, [&](const Case& c) {
        Ref<GameObject> go = NewBody("Spring");
        Ref<Game::SpringPad> pad = go->AddComponent<Game::SpringPad>();
        pad->bounceSound = NewClip();
        go->SetActive(true);
        pad->animator = NewAnimator();
        // The object's name stays "Player" in every case and only the tag varies, so the "Enemy"
        // case shows that the pad goes by tag.
        Ref<TolvaEngine::BoxCollider2D> player = NewTagged("Player", c.tag, Vector3(0, 8, 0));
        for (const char* call = c.calls; *call != '\0'; ++call)
        {
            if (*call == 'E')
                pad->PlayerEntered(player);
            else if (*call == 'L')
                pad->PlayerLeft(player);
            else
                pad->Bounce();
        }
        std::vector<int32_t> expected;
        for (const char* state : c.states)
            expected.push_back(Hash(state));
        EXPECT_EQ(StatesOf(pad->animator), expected);
        ASSERT_EQ(int(OneShots().size()), c.sounds);
        for (const OneShot& played : OneShots())
            EXPECT_EQ(played.volumeScale, 0.5f);
        // Only a bounce sets used: "EL" and "ELEL" must leave it false.
        EXPECT_EQ(pad->used, std::string(c.calls).find('B') != std::string::npos);
        OneShots().clear();
        PlayedStates().clear();
    });
}

TEST_F(BlockTest, TheSpringPadWakesWithItsOwnAnimatorAndFailsOnMissingParts)
{
    // Woken on a body that carries an animator, the pad plays on that one.
    {
        Ref<GameObject> go = NewBody("Spring");
        Ref<Game::SpringPad> pad = go->AddComponent<Game::SpringPad>();
        go->SetActive(true);
        ASSERT_NE(pad->animator.Get(), nullptr);
        EXPECT_EQ(pad->animator.Get(), go->GetComponent<TolvaEngine::Animator>().Get());
    }
    // The used and sounds columns show how far a call got before it raised. For a bounce they pin
    // the order: mark as used, sound, then play the state. With no audio source used is true and
    // no sound is heard; with no animator the sound has already played.
    struct Case
    {
        const char* name;
        char call;           // E entered, L left, B bounce
        bool withCollider;   // the player's collider is passed
        bool withAnimator;
        bool withSource;     // the pad's object keeps its audio source
        bool used;           // after the failed call
        int sounds;
    };
    const Case cases[] = {
        {"entered with no collider", 'E', false, true, true, false, 0},
        {"left with no collider", 'L', false, true, true, false, 0},
        {"a bounce with no animator has sounded and is used", 'B', true, false, true, true, 1},
        {"a bounce with no audio source is used and plays no state", 'B', true, true, false, true, 0},
        {"entered with no animator", 'E', true, false, true, false, 0},
    };
    ForEachCase(cases, [&](const Case& c) {
        Ref<GameObject> go = NewBody("Spring");
        Ref<Game::SpringPad> pad = go->AddComponent<Game::SpringPad>();
        pad->bounceSound = NewClip();
        go->SetActive(true);
        // Replaces the animator found on waking. Without the explicit null, the cases without an
        // animator would play on the body's own and not raise.
        pad->animator = c.withAnimator ? NewAnimator() : Ref<TolvaEngine::Animator>();
        // Removed at once, since an ordinary Destroy would leave the source usable until the end
        // of the frame.
        if (!c.withSource)
            TolvaEngine::Object::DestroyImmediate(go->GetComponent<TolvaEngine::AudioSource>());
        Ref<TolvaEngine::BoxCollider2D> player =
            c.withCollider ? NewTagged("Player", "Player", Vector3(0, 8, 0)) : Ref<TolvaEngine::BoxCollider2D>();
        const std::string raised = EngineTests::Catch([&] {
                                       if (c.call == 'E')
                                           pad->PlayerEntered(player);
                                       else if (c.call == 'L')
                                           pad->PlayerLeft(player);
                                       else
                                           pad->Bounce();
                                   }).className;
        EXPECT_EQ(raised, "System.NullReferenceException");
        EXPECT_EQ(pad->used, c.used);
        EXPECT_EQ(int(OneShots().size()), c.sounds);
        // The states are looked up by animator, so this is asked only where there is one.
        if (c.withAnimator)
        {
            EXPECT_TRUE(StatesOf(pad->animator).empty());
        }
        OneShots().clear();
        PlayedStates().clear();
    });
}

TEST_F(BlockTest, APlatformPlaysTheLastOfItsCallsAndItsEventsSetPressed)
{
    Ref<GameObject> go = NewBody("Platform");
    Ref<Game::PressurePlatform> platform = go->AddComponent<Game::PressurePlatform>();
    platform->pressSound = NewClip();
    platform->releaseSound = NewClip();
    go->SetActive(true);
    platform->animator = NewAnimator();
    Ref<TolvaEngine::BoxCollider2D> player = NewTagged("Player", "Player", Vector3(0, 8, 0));
    Ref<TolvaEngine::BoxCollider2D> stranger = NewTagged("Stranger", "Enemy", Vector3(0, 8, 0));
    platform->PlayerEntered(player);
    // The stranger's tag is "Enemy". Its entry and its later leave must change neither playerOn
    // nor the list of states.
    platform->PlayerEntered(stranger);
    EXPECT_TRUE(platform->playerOn);
    // Off and on again within one frame.
    platform->PlayerLeft(player);
    platform->PlayerLeft(stranger);
    platform->PlayerEntered(player);
    EXPECT_TRUE(platform->playerOn);
    // Five calls give three states, because the two from the stranger add none.
    EXPECT_EQ(StatesOf(platform->animator), (std::vector<int32_t>{Hash("PlatformPressed"), Hash("PlatformReleased"), Hash("PlatformPressed")}));
    // Playing a state doesn't set pressed: it changes when the pressed and released events are
    // called.
    EXPECT_FALSE(platform->pressed);
    platform->OnPressedEvent();
    EXPECT_TRUE(platform->pressed);
    platform->OnReleasedEvent();
    EXPECT_FALSE(platform->pressed);
    // Three states were asked for but two sounds were heard, a press and then a release. That
    // matches the two events, not the calls for entering and leaving.
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0].clip, platform->pressSound.Object());
    EXPECT_EQ(OneShots()[1].clip, platform->releaseSound.Object());
}

TEST_F(BlockTest, AnArenaWakesItsEnemiesOnEachEntryUntilItIsCleared)
{
    Ref<GameObject> go = NewGameObject("Arena");
    Ref<Game::ArenaLock> arena = go->AddComponent<Game::ArenaLock>();
    using Objects = Game::ArenaLock::Objects;
    // Builds an array of inactive objects, so any that is active later was raised by the arena.
    auto group = [&](const char* name, int count) {
        Ref<Objects> objects = Objects::New(count);
        for (int i = 0; i < count; ++i)
            (*objects)[i] = NewInactive(name, 0, Vector3(0, 0, 0));
        return objects;
    };
    arena->barriers = group("Barrier", 2);
    arena->arenaObjects = group("Prop", 1);
    arena->revealedObjects = group("Sign", 1);
    arena->enemies = Objects::New(2);
    // These must be damageable objects: an enemy without a health component makes EnterArena
    // raise.
    for (int i = 0; i < 2; ++i)
        (*arena->enemies)[i] = NewDamageable()->get_gameObject();
    // Counts OnWake messages sent with RequireReceiver. One sent with another option is left out
    // and would make the totals fall short.
    auto wakes = [] {
        int n = 0;
        for (const auto& [name, options] : Record().messages)
            n += name == "OnWake" && options == int32_t(TolvaEngine::SendMessageOptions::RequireReceiver);
        return n;
    };
    // Looks at each object's own active flag, not its parents'. An empty array passes for either
    // value.
    auto allActive = [](const Ref<Objects>& objects, bool active) {
        for (int i = 0; i < objects->Length(); ++i)
            if ((*objects)[i]->get_activeSelf() != active)
                return false;
        return true;
    };
    // Drops messages recorded during setup. The log isn't cleared again, so the totals accumulate:
    // two enemies give 2 after one entry and 4 after two.
    ClearMessages();
    arena->EnterArena();
    EXPECT_EQ(wakes(), 2);
    arena->EnterArena();
    EXPECT_EQ(wakes(), 4);
    EXPECT_TRUE(allActive(arena->barriers, true));
    EXPECT_TRUE(allActive(arena->arenaObjects, true));
    EXPECT_TRUE(allActive(arena->revealedObjects, true));
    arena->ClearArena();
    EXPECT_TRUE(arena->cleared);
    EXPECT_TRUE(allActive(arena->barriers, false));
    EXPECT_TRUE(allActive(arena->arenaObjects, false));
    // Clearing lowers the barriers and props but leaves the revealed objects showing.
    EXPECT_TRUE(allActive(arena->revealedObjects, true));
    // Cleared for good: a later entry wakes nobody and raises nothing.
    arena->EnterArena();
    EXPECT_EQ(wakes(), 4);
    EXPECT_TRUE(allActive(arena->barriers, false));
    EXPECT_TRUE(allActive(arena->arenaObjects, false));
    EXPECT_TRUE(arena->cleared);
}
TEST_F(BlockTest, AMissingPartStopsTheArenaOrPlatformAtThatStep)
{
    using Objects = Game::ArenaLock::Objects;
    // An enemy without a health component stops the entry before any barrier rises.
    Ref<Game::ArenaLock> arena = NewGameObject("Arena")->AddComponent<Game::ArenaLock>();
    // The valid enemy comes first and the faulty one second, so the entry fails partway through
    // the enemies. The barrier still being down shows that enemies are handled before barriers.
    arena->enemies = Objects::New(2);
    (*arena->enemies)[0] = NewDamageable()->get_gameObject();
    (*arena->enemies)[1] = NewGameObject("NotAnEnemy");
    arena->barriers = Objects::New(1);
    (*arena->barriers)[0] = NewInactive("Barrier", 0, Vector3(0, 0, 0));
    // Empty arrays rather than null ones, so the part under test is the only thing that can raise.
    arena->arenaObjects = Objects::New(0);
    arena->revealedObjects = Objects::New(0);
    EXPECT_EQ(EngineTests::Catch([&] { arena->EnterArena(); }).className, "System.NullReferenceException");
    EXPECT_FALSE((*arena->barriers)[0]->get_activeSelf());
    // An absent barrier stops the clearing, which then is not final.
    (*arena->enemies)[1] = NewDamageable()->get_gameObject();
    // The failed entry didn't lock the arena: with the enemy replaced, the same arena can be
    // entered and raises its barrier.
    arena->EnterArena();
    ASSERT_TRUE((*arena->barriers)[0]->get_activeSelf());
    arena->barriers = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { arena->ClearArena(); }).className, "System.NullReferenceException");
    // The cleared flag is set after the barrier step, so a clearing that fails there leaves the
    // arena uncleared.
    EXPECT_FALSE(arena->cleared);

    // A platform told of nobody raises; one without an animator raises after it knows the player is on.
    Ref<Game::PressurePlatform> platform = NewGameObject("Platform")->AddComponent<Game::PressurePlatform>();
    EXPECT_EQ(EngineTests::Catch([&] { platform->PlayerEntered(nullptr); }).className, "System.NullReferenceException");
    EXPECT_FALSE(platform->playerOn);
    Ref<TolvaEngine::BoxCollider2D> player = NewTagged("Player", "Player", Vector3(0, 8, 0));
    EXPECT_EQ(EngineTests::Catch([&] { platform->PlayerEntered(player); }).className, "System.NullReferenceException");
    // Here playerOn was set before the animator was needed, while the null collider above failed
    // before it was set.
    EXPECT_TRUE(platform->playerOn);
}

// Covers an arena destroyed in the middle of its own EnterArena: the loop over the barriers must
// end there, and the props must not be reached.
TEST_F(BlockTest, AnArenaRemovedByABarrierWakingStopsRaisingTheRest)
{
    Ref<GameObject> go = NewGameObject("Arena");
    Ref<Game::ArenaLock> arena = go->AddComponent<Game::ArenaLock>();
    using Objects = Game::ArenaLock::Objects;
    arena->enemies = Objects::New(0);
    arena->barriers = Objects::New(2);
    Ref<GameObject> first = NewInactive("Barrier", 0, Vector3(0, 0, 0));
    // This script removes the object held in Victim when it wakes, which happens as the arena
    // activates the first barrier.
    first->AddComponent<RemoverTestScript>();
    (*arena->barriers)[0] = first;
    (*arena->barriers)[1] = NewInactive("Barrier", 0, Vector3(0, 0, 0));
    arena->arenaObjects = Objects::New(1);
    (*arena->arenaObjects)[0] = NewInactive("Prop", 0, Vector3(0, 0, 0));
    arena->revealedObjects = Objects::New(0);
    // The arena will be gone when the results are read, so the arrays are held through references
    // of their own.
    Ref<Objects> barriers = arena->barriers;
    Ref<Objects> props = arena->arenaObjects;
    const int32_t id = go->GetInstanceID();
    // Victim is shared static state. It is set just before the entry and reset right after, so no
    // remover woken later acts on this arena.
    RemoverTestScript::Victim() = go;
    arena->EnterArena();
    RemoverTestScript::Victim() = nullptr;
    EXPECT_TRUE(Gone(id));
    EXPECT_TRUE((*barriers)[0]->get_activeSelf());
    EXPECT_FALSE((*barriers)[1]->get_activeSelf());
    EXPECT_FALSE((*props)[0]->get_activeSelf());
    // The streamed message is evaluated only when the expectation fails, so front() isn't called
    // on an empty log.
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}
} // namespace GameTests
