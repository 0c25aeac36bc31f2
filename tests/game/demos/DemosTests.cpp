// The hittable target, the two keyboard characters and the saved spawner in this process.
#include "actors/ShotTestWorld.h"
#include "flow/FlowTestWorld.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "api/input/Input.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/CharacterController2D.h"
#include "game/demos/HittableTarget.h"
#include "game/demos/KeyboardCharacter.h"
#include "game/demos/SavedSpawner.h"
#include "game/demos/SpriteSheetWalker.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "core/math/Random.h"
#include "input/InputTestNatives.h"
#include "api/rendering/Material.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/shader/Shader.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;
using TolvaEngine::KeyCode;

// These tests use the hit world of ShotTest and drive the target by direct calls, so each
// expectation follows from the calls just above it.
class TargetTest : public ShotTest
{
protected:
    // The references are filled before SetActive(true), so code that runs on activation finds them
    // set. The body starts kinematic because the hit test checks that OnHit turns that off; a body
    // that was dynamic from the start would prove nothing.
    Ref<Game::HittableTarget> NewHittable(Vector3 position)
    {
        Ref<GameObject> go = NewBody("Target");
        go->get_transform()->set_position(position);
        Ref<Game::HittableTarget> target = go->AddComponent<Game::HittableTarget>();
        target->animator = go->GetComponent<TolvaEngine::Animator>();
        target->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        target->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        target->body->set_isKinematic(true);
        target->debrisPrefab = NewPrefab("TargetDebris");
        target->burstPrefab = NewPrefab("TargetBurst");
        target->hitClip = NewClip();
        go->SetActive(true);
        return target;
    }
};

TEST_F(TargetTest, AHitPushesTheTargetOffTheHittersSideOnce)
{
    // The target stands at x = 10. A hitter at -5 is on its left, so the push is to the right and
    // the x scale becomes -1; hitters at 10 and 15 give a push to the left and a scale of 1. The z
    // scale ends as 0 in all three cases.
    const struct
    {
        float hitterX;
        Vector3 scale;
        float push;  // the side the knock drives the target to; a hitter level with it pushes left
    } cases[] = {{-5.0f, Vector3(-1, 1, 0), 1.0f}, {10.0f, Vector3(1, 1, 0), -1.0f}, {15.0f, Vector3(1, 1, 0), -1.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::HittableTarget> target = NewHittable(Vector3(10, 0, 0));
        target->OnHit(c.hitterX);
        EXPECT_FALSE(target->hittable);
        EXPECT_FALSE(target->body->get_isKinematic());
        EXPECT_EQ(target->get_transform()->get_localScale(), c.scale) << c.hitterX;
        // One physics step runs before the velocity is read, so a push given as a force has had
        // time to show in it. Multiplying by the expected side lets one comparison serve both
        // directions.
        GetPhysicsManager2D()->Simulate(0.02f);
        const Vector2 v = target->body->get_velocity();
        EXPECT_GT(v.x * c.push, 0.0f) << c.hitterX;
        EXPECT_EQ(v.y, 0.0f) << c.hitterX;
        // These are exact counts in every case, so they hold only if nothing spawned by the case
        // before is still there.
        EXPECT_EQ(Clones("TargetBurst"), 2);
        EXPECT_EQ(Clones("TargetDebris"), 1);
        EXPECT_EQ(StatesOf(target->animator), (std::vector<int32_t>{Hash("TargetHit")}));
        // A second hit changes nothing.
        target->get_transform()->set_localScale(Vector3(2, 2, 2));
        // The scale of (2, 2, 2) is a marker: a hit that was handled again would write x = 1 or -1
        // and z = 0 over it. The hitter is moved 100 units to the right, so in the first case it
        // is also on the other side, 95 against 10.
        target->OnHit(c.hitterX + 100.0f);
        EXPECT_EQ(target->get_transform()->get_localScale(), Vector3(2, 2, 2));
        EXPECT_EQ(Clones("TargetBurst"), 2);
        EXPECT_EQ(StatesOf(target->animator).size(), 1u);
    });
}

TEST_F(TargetTest, SoundOffAfterTheHitRemovesItAndTheHitSoundNeedsSoundOn)
{
    // The order of calls carries the test. SoundOff before any hit must leave the object active,
    // and the same call after OnHit must deactivate it, so the hit is what decides whether
    // SoundOff removes the target.
    Ref<Game::HittableTarget> target = NewHittable(Vector3(0, 0, 0));
    target->PlayHitSound();
    EXPECT_TRUE(OneShots().empty());
    target->SoundOn();
    target->PlayHitSound();
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].volumeScale, 0.05f);
    target->SoundOff();
    EXPECT_TRUE(target->get_gameObject()->get_activeSelf());
    target->SpawnBurst();
    EXPECT_EQ(Clones("TargetBurst"), 1);
    target->OnHit(-1.0f);
    target->SoundOn();
    target->SoundOff();
    EXPECT_FALSE(target->get_gameObject()->get_activeSelf());
}

// The test checks PickIdle from outside: it notes the last index and the repeat count, picks once,
// and works out from the change in the count whether the draw was a repeat. A plain draw gives 1
// to 3. A raised one gives the last index plus one, so a repeated 3 becomes 4.
TEST_F(TargetTest, RepeatedIdlePicksMoveUpOnceMoreThanFourRepeatsWereSeen)
{
    Ref<Game::HittableTarget> target = NewHittable(Vector3(0, 0, 0));
    int raised = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        // Seeding before each pick makes the 200 draws the same on every run, so the two checks
        // after the loop can't fail by chance.
        Seed(seed);
        const int32_t last = target->lastIdleIndex;
        const int32_t repeats = target->repeatCount;
        target->PickIdle();
        const int32_t set = AnimatorRecordOf(target->animator.Get()).integers["IdleVariant"];
        EXPECT_EQ(set, target->lastIdleIndex);
        // The count going up by exactly one is the sign of a repeat. It has to be compared with
        // the value read before PickIdle, because the call changes it.
        const bool repeated = target->repeatCount == repeats + 1;
        if (repeated && target->repeatCount > 4)
        {
            // The draw repeated the last pick and was raised by one.
            EXPECT_EQ(set, last + 1) << seed;
            EXPECT_GE(set, 2);
            EXPECT_LE(set, 4);
            // Only picks of 4 are counted, since a draw that was not raised stops at 3.
            raised += set == 4;
        }
        else
        {
            EXPECT_GE(set, 1);
            EXPECT_LE(set, 3);
        }
    }
    // Without these two checks the loop could pass without ever entering the raised branch.
    EXPECT_GT(target->repeatCount, 4);
    EXPECT_GT(raised, 0);
}

constexpr int32_t kDemoGroundLayer = 8;

class DemoTest : public ShotTest
{
protected:
    // The floor is 1 unit high and centred at y = -0.5, so its top is at y = 0. Both time steps
    // are fixed at 0.02 s, which the distances and step counts in the tests are worked out from.
    void SetUp() override
    {
        ShotTest::SetUp();
        TestTime::Delta() = 0.02f;
        TestTime::FixedDelta() = 0.02f;
        NewBox("Floor", kDemoGroundLayer, Vector3(0.0f, -0.5f, 0.0f), Vector2(200.0f, 1.0f));
    }

    template<class T>
    Ref<T> NewCharacter()
    {
        // The box is 1 unit high, so with its centre at 0.52 its lower edge starts 0.02 above the
        // floor. The downward move of 0.2 at the end is longer than that gap, so the character
        // meets the floor.
        Ref<GameObject> go = NewInactive("Walker", 0, Vector3(0.0f, 0.52f, 0.0f));
        go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1.0f, 1.0f));
        go->AddComponent<TolvaEngine::Animator>();
        Ref<Game::CharacterController2D> controller = go->AddComponent<Game::CharacterController2D>();
        // The field holds a bit mask and not a layer number: layer 8 becomes 1 << 8 = 256. With
        // the plain number 8 the mask would select layer 3 and the floor would not be hit.
        controller->collisionLayers.m_Mask = 1 << kDemoGroundLayer;
        // The character is added after the collider, animator and controller and before
        // activation, so all three are there for any startup code that looks for them.
        Ref<T> character = go->AddComponent<T>();
        go->SetActive(true);
        // Settled on the floor before the first step.
        controller->Move(Vector3(0.0f, -0.2f, 0.0f));
        return character;
    }

    static std::vector<int32_t> DemoStates(const Ref<TolvaEngine::Animator>& animator) { return StatesOf(animator); }
};

TEST_F(DemoTest, TheKeyboardCharacterJumpsRunsRightOnBothArrowsAndKeepsItsStateInTheAir)
{
    Ref<Game::KeyboardCharacter> c = NewCharacter<Game::KeyboardCharacter>();
    c->Update();
    ASSERT_TRUE(c->controller->get_isGrounded());
    // With both arrows held the right one wins, which shows as an input of 1 and not 0.
    TestKeys::Held() = {int32_t(KeyCode::RightArrow), int32_t(KeyCode::LeftArrow)};
    c->Update();
    EXPECT_EQ(c->moveInput, 1.0f);
    EXPECT_GT(c->get_transform()->get_localScale().x, 0.0f);
    EXPECT_EQ(DemoStates(c->animator).back(), Hash("DemoRun"));
    TestKeys::Held() = {int32_t(KeyCode::LeftArrow)};
    c->Update();
    EXPECT_EQ(c->moveInput, -1.0f);
    EXPECT_LT(c->get_transform()->get_localScale().x, 0.0f);
    TestKeys::Held().clear();
    // The jump key goes into Down, the keys pressed in this frame, while the arrows are read from
    // Held. The test has to clear Down itself, or the next Update would see another press.
    TestKeys::Down() = {int32_t(KeyCode::UpArrow)};
    c->Update();
    // sqrt(2 x 3 x 25), less one frame of gravity.
    EXPECT_NEAR(c->velocity.y, std::sqrt(150.0f) - 25.0f * 0.02f, 1e-4f);
    const std::vector<int32_t> grounded = DemoStates(c->animator);
    EXPECT_EQ(grounded.back(), Hash("DemoJump"));
    // Both states come from the same Update: with no arrow held it plays idle first and then the
    // jump. That is why idle is the last state but one.
    EXPECT_EQ(grounded[grounded.size() - 2], Hash("DemoIdle"));
    TestKeys::Down().clear();
    TestKeys::Held() = {int32_t(KeyCode::RightArrow)};
    // Five frames are 0.1 s. The rise starts near 11.7 units a second and loses 25 x 0.1 = 2.5, so
    // the character is still going up and can't have landed. The right arrow is held all the
    // while, yet the list of states must not grow.
    for (int frame = 0; frame < 5; ++frame)
    {
        c->Update();
        ASSERT_FALSE(c->controller->get_isGrounded()) << frame;
    }
    EXPECT_EQ(DemoStates(c->animator).size(), grounded.size());
}

TEST_F(DemoTest, HeldSpaceChainsDashesAndOnePressGivesOne)
{
    // The two cases differ only in whether Space is released after the first Update. In both,
    // Update runs before FixedUpdate, as the key is read in the first and the move is made in the
    // second.
    ForEachCase({true, false}, [&](bool held) {
        Ref<Game::ArrowKeyController> c = NewCharacter<Game::ArrowKeyController>();
        // This is a value the dash does not restore. Once a dash has ended the test expects -25,
        // so the end of a dash writes its own gravity and does not bring back the one from before.
        c->gravity = -40.0f;
        c->FixedUpdate();
        ASSERT_TRUE(c->controller->get_isGrounded());
        const float startX = c->get_transform()->get_position().x;
        TestKeys::Held() = {int32_t(KeyCode::Space)};
        int dashingSteps = 0;
        int ended = 0;
        for (int step = 0; step < 60; ++step)
        {
            const float before = c->get_transform()->get_position().x;
            c->Update();
            // The key is released between Update and FixedUpdate, so the dash can start only if
            // Update has stored the press for the physics step.
            if (!held)
                TestKeys::Held().clear();
            c->FixedUpdate();
            dashingSteps += c->dashing;
            // A dash that ends within a step leaves dashing false and the timer at 0, which is
            // also how an idle step looks. The distance tells them apart: the ending step still
            // moves about 0.12, an idle one moves nothing.
            ended += !c->dashing && c->dashTimer == 0.0f && c->get_transform()->get_position().x - before > 0.1f;
            if (held)
            {
                // No pause: every step dashes 6 x 0.02 at least, the one that ends a dash too.
                ASSERT_GE(c->get_transform()->get_position().x - before, 0.12f - 1e-4f) << step;
                ASSERT_TRUE(c->dashing || c->dashTimer == 0.0f) << step;
            }
        }
        if (held)
        {
            // The 60 steps make 1.2 s, and a dash lasts about 0.5 s, so at least two dashes end
            // and a third may be under way. The gravity expected afterwards therefore depends on
            // whether one is still running.
            EXPECT_GE(ended, 2);
            EXPECT_EQ(c->gravity, c->dashing ? 0.0f : -25.0f);
        }
        else
        {
            // 0.5 s of 0.02 s steps: 24 steps still dashing, the 25th (or, by float steps, the
            // 26th) ends it.
            EXPECT_TRUE(dashingSteps == 24 || dashingSteps == 25) << dashingSteps;
            EXPECT_EQ(ended, 1);
            EXPECT_FALSE(c->dashing);
            EXPECT_EQ(c->gravity, -25.0f);
            // The bound is the 24 full steps, 24 x 0.12 = 2.88 units; the step that ends the dash
            // adds to it.
            EXPECT_GT(c->get_transform()->get_position().x - startX, 24 * 0.12f - 1e-3f);
        }
        // The held case leaves Space down, and the next case would otherwise start with the key
        // already pressed.
        TestKeys::Held().clear();
    });
}

// The dash moves along the ground and keeps the character grounded: a jump pressed during it
// plays the jump, but with the dash's gravity of 0 it gives no rise, and the dash has already
// made the step's move.
TEST_F(DemoTest, AJumpPressedDuringADashPlaysJumpAndMovesNothing)
{
    Ref<Game::ArrowKeyController> c = NewCharacter<Game::ArrowKeyController>();
    c->FixedUpdate();
    ASSERT_TRUE(c->controller->get_isGrounded());
    // Space stays held for the whole test, while the jump key is down for one Update only.
    TestKeys::Held() = {int32_t(KeyCode::Space)};
    c->Update();
    c->FixedUpdate();
    ASSERT_TRUE(c->dashing);
    ASSERT_TRUE(c->controller->get_isGrounded());
    const Vector3 before = c->get_transform()->get_position();
    TestKeys::Down() = {int32_t(KeyCode::UpArrow)};
    c->Update();
    TestKeys::Down().clear();
    c->FixedUpdate();
    EXPECT_EQ(DemoStates(c->animator).back(), Hash("DemoJump"));
    // The press is used up although it gives no rise, so it can't fire as a late jump once the
    // dash is over.
    EXPECT_FALSE(c->jumpPressed);
    EXPECT_TRUE(c->dashing);
    EXPECT_EQ(c->velocity.y, 0.0f);
    // Only the dash's own move: 6 units a second along x.
    EXPECT_NEAR(c->get_transform()->get_position().x - before.x, 6.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(c->get_transform()->get_position().y, before.y, 1e-4f);
    // One more step is taken to show that the jump was not merely delayed by a frame.
    c->Update();
    c->FixedUpdate();
    EXPECT_NEAR(c->get_transform()->get_position().y, before.y, 1e-4f);
    EXPECT_EQ(c->velocity.y, 0.0f);
}

// The events are raised by hand on each controller. The door stands at (50, 50), far from both
// characters, so no real contact with it adds to the log, and a count of exactly 1 also fails a
// handler that was attached twice.
TEST_F(DemoTest, BothCharactersLogTheirTriggerContactsByTheOthersName)
{
    Ref<Game::KeyboardCharacter> k = NewCharacter<Game::KeyboardCharacter>();
    Ref<Game::ArrowKeyController> a = NewCharacter<Game::ArrowKeyController>();
    Ref<TolvaEngine::BoxCollider2D> door = NewBox("Door", 0, Vector3(50, 50, 0), Vector2(1, 1));
    k->controller->notifyTriggerEntered(door);
    a->controller->notifyTriggerExited(door);
    const std::vector<std::string> logged = Logged(3);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Enter Door"), 1);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Exit Door"), 1);
}

// The axes and the clock are shared by the whole process, so the input is reset on both sides of
// each test; an axis left at 1 would make the next walker move.
class WalkerTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        TestInput::Reset();
        TestTime::Delta() = 0.02f;
    }
    void TearDown() override
    {
        TestInput::Reset();
        ShotTest::TearDown();
    }

    // A walker on a 4 x 4 sheet, a frame every 0.1 s, with a follower holding an offset object.
    Ref<Game::SpriteSheetWalker> NewWalker(int32_t rightCells, bool mirrorLeft)
    {
        Ref<GameObject> go = NewBody("Walker");
        go->AddComponent<TolvaEngine::CharacterController>();
        Ref<Game::SpriteSheetWalker> walker = go->AddComponent<Game::SpriteSheetWalker>();
        // The material needs a shader behind it. The native shader is made directly, and the
        // material is constructed from its scripting wrapper.
        auto* shader = static_cast<::Shader*>(::Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(shader->GetInstanceID());
        Ref<TolvaEngine::Material> material = cilnat::NewObject<TolvaEngine::Material>(
            Ref<TolvaEngine::Shader>(reinterpret_cast<TolvaEngine::Shader*>(GetScriptingWrapper(shader))));
        m_Made.push_back(material->GetInstanceID());
        Ref<TolvaEngine::SpriteRenderer> renderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
        renderer->set_material(material);
        walker->sheetRenderer = renderer;
        // The sheet size is set before the object is activated and started, because the cell size
        // comes from it: 1 / 4 = 0.25 in each direction.
        walker->sheetColumns = 4;
        walker->sheetRows = 4;
        walker->frameInterval = 0.1f;
        walker->speed = 3.0f;
        walker->lookAhead = 2.0f;
        walker->smoothTime = 0.3f;
        walker->mirrorLeft = mirrorLeft;
        // A cell is (column, row). The right cells are (0, 0), (1, 0) and so on along row 0, and
        // the left cells lie on row 2, so the vertical texture offset tells which array is in use.
        // A count of 0 gives an array that exists but is empty.
        walker->rightFrames = cilnat::Array<Vector2>::New(rightCells);
        for (int32_t i = 0; i < rightCells; ++i)
            (*walker->rightFrames)[i] = Vector2(float(i), 0.0f);
        walker->leftFrames = cilnat::Array<Vector2>::New(2);
        (*walker->leftFrames)[0] = Vector2(1, 2);
        (*walker->leftFrames)[1] = Vector2(2, 2);
        walker->awayFrames = cilnat::Array<Vector2>::New(1);
        walker->towardFrames = cilnat::Array<Vector2>::New(1);
        Ref<GameObject> camera = NewGameObject("Follower");
        walker->cameraFollower = camera->AddComponent<Game::CameraOffsetFollower>();
        // The offset object starts at (9, 9, 9), far from any look-ahead of up to 2 units, so the
        // test can see that the walker has written to it.
        walker->cameraFollower->offsetTransform = NewTarget("Offset", Vector3(9, 9, 9));
        go->SetActive(true);
        // Start is called by hand, as Update is in WalkFrame, so the tests decide exactly when
        // each one runs.
        walker->Start();
        return walker;
    }
    static Vector2 Offset(const Ref<Game::SpriteSheetWalker>& w) { return w->sheetRenderer->get_material()->GetTextureOffset(Str("_MainTex")); }
    static Vector2 Scale(const Ref<Game::SpriteSheetWalker>& w) { return w->sheetRenderer->get_material()->get_mainTextureScale(); }
    // One frame of the walker, the clock moved on after it.
    static void WalkFrame(const Ref<Game::SpriteSheetWalker>& w)
    {
        // The clock moves after Update, so the first frame is seen at the starting time itself.
        w->Update();
        TestTime::Now() += 0.02f;
    }
};

TEST_F(WalkerTest, WalkingRightShowsTheRightCellsInTurnAndStandingStillKeepsTheFrame)
{
    Ref<Game::SpriteSheetWalker> w = NewWalker(3, true);
    EXPECT_EQ(w->cellSize, Vector2(0.25f, 0.25f));
    TestInput::deviceAxes["Horizontal"] = 1.0f;
    const float start = TestTime::Now();
    // The first change of cell is made due at once. The 31 frames then run from 0 to 0.6 s, both
    // ends included.
    w->nextFrameTime = start;
    std::vector<int32_t> counters;
    for (int frame = 0; frame < 31; ++frame)
    {
        WalkFrame(w);
        // Row 0 is the top row: y = 1 - 0.25; the column follows the counter.
        const Vector2 offset = Offset(w);
        EXPECT_NEAR(offset.y, 0.75f, 1e-6f) << frame;
        // The counter is taken modulo the 3 cells: counter 1 shows column 1 at offset 0.25, and
        // counter 3 is back at column 0.
        EXPECT_NEAR(offset.x, 0.25f * float(w->frameCounter % 3), 1e-6f) << frame;
        if (counters.empty() || counters.back() != w->frameCounter)
            counters.push_back(w->frameCounter);
    }
    // A frame every 0.1 s of 0.02 s frames, the first at once: 7 in 0.6 s (float steps may
    // push the last one past the end), one at a time.
    ASSERT_TRUE(counters.size() == 6u || counters.size() == 7u) << counters.size();
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i], int32_t(i) + 1);
    EXPECT_FALSE(w->mirrored);
    // The look-ahead eases towards (2, 0, 0) and reaches the follower.
    EXPECT_GT(w->lookOffset.x, 0.0f);
    EXPECT_LT(w->lookOffset.x, 2.0f);
    EXPECT_EQ(w->cameraFollower->offsetTransform->get_localPosition(), w->lookOffset);

    TestInput::deviceAxes.clear();
    const Vector2 kept = Offset(w);
    const int32_t counter = w->frameCounter;
    // Twenty frames are 0.4 s, four times the frame interval, so a counter that went on while
    // standing still would show.
    for (int frame = 0; frame < 20; ++frame)
        WalkFrame(w);
    EXPECT_EQ(w->frameCounter, counter);
    EXPECT_EQ(Offset(w), kept);
}

TEST_F(WalkerTest, LeftWithMirroringNegatesTheScaleAndAnEmptyArrayRaisesTheRangeError)
{
    ForEachCase({true, false}, [&](bool mirrorLeft) {
        Ref<Game::SpriteSheetWalker> w = NewWalker(2, mirrorLeft);
        // The scale is set to one cell here, so the expected result differs from it only in the
        // sign of x.
        w->sheetRenderer->get_material()->set_mainTextureScale(Vector2(0.25f, 0.25f));
        TestInput::deviceAxes["Horizontal"] = -1.0f;
        WalkFrame(w);
        EXPECT_EQ(w->mirrored, mirrorLeft);
        // Row 2 gives 1 - 3 x 0.25 = 0.25 in both cases, so mirroring leaves the left cells in use
        // and changes only the scale.
        EXPECT_NEAR(Offset(w).y, 1.0f - 3.0f * 0.25f, 1e-6f);
        // Putting the due time back to 0 makes the next frame change the cell without waiting for
        // the interval; the scale is checked after that change.
        w->nextFrameTime = 0.0f;
        WalkFrame(w);
        EXPECT_EQ(Scale(w), Vector2(mirrorLeft ? -0.25f : 0.25f, 0.25f)) << mirrorLeft;
    });
    Ref<Game::SpriteSheetWalker> w = NewWalker(0, false);
    TestInput::deviceAxes["Horizontal"] = 1.0f;
    // CallMessage hands back the name of the exception raised, so the test can compare it as text.
    EXPECT_EQ(CallMessage(w.Get(), "Update"), "System.IndexOutOfRangeException");
}

class SavedSpawnerTest : public FlowTest
{
protected:
    // The prefab is called "Copy", so its instances are found as "Copy(Clone)". Each call makes a
    // new spawner with an empty list, but the spawners of one test share the save file, which is
    // how a second one stands in for the next run.
    Ref<Game::SavedSpawner> NewSpawner()
    {
        Ref<GameObject> prefab = NewInactive("Copy", 0, Vector3(0, 0, 0));
        Ref<GameObject> go = NewInactive("Spawner", 0, Vector3(0, 0, 0));
        Ref<Game::SavedSpawner> spawner = go->AddComponent<Game::SavedSpawner>();
        spawner->prefab = prefab;
        go->SetActive(true);
        return spawner;
    }
};

TEST_F(SavedSpawnerTest, WithoutASaveStartMakesNothing)
{
    Ref<Game::SavedSpawner> spawner = NewSpawner();
    EXPECT_EQ(Text(spawner->saveBase), "spawner.sav");
    spawner->Start();
    EXPECT_EQ(spawner->instances->Count(), 0);
    EXPECT_EQ(GameObject::Find(Str("Copy(Clone)")), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SavedSpawnerTest, PausingSavesTheCopiesAndTheNextStartBringsThemBackInOrder)
{
    Ref<Game::SavedSpawner> first = NewSpawner();
    // Each copy's place is drawn first, then its rotation.
    const RandomState saved = GetGlobalRandomState();
    GetGlobalRandomState().SetSeed(7);
    std::vector<Vector3> drawnPlaces;
    std::vector<TolvaEngine::Quaternion> drawnTurns;
    for (int i = 0; i < 3; ++i)
    {
        drawnPlaces.push_back(TolvaEngine::Random::get_insideUnitSphere() * 5.0f);
        drawnTurns.push_back(TolvaEngine::Random::get_rotation());
    }
    // The same seed is set again so that Spawn gets the draws just recorded. If Spawn drew the
    // rotation before the place, the sequence would be read differently and the comparison would
    // fail.
    GetGlobalRandomState().SetSeed(7);
    for (int i = 0; i < 3; ++i)
        first->Spawn();
    GetGlobalRandomState() = saved;
    ASSERT_EQ(first->instances->Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<TolvaEngine::Transform> t = (*first->instances)[i]->get_transform();
        EXPECT_NEAR((t->get_position() - drawnPlaces[size_t(i)]).get_magnitude(), 0.0f, 1e-5f) << i;
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(TolvaEngine::Quaternion::Dot(t->get_rotation(), drawnTurns[size_t(i)])), 1.0f, 1e-5f) << i;
    }
    std::vector<Vector3> positions;
    std::vector<TolvaEngine::Quaternion> rotations;
    for (int i = 0; i < 3; ++i)
    {
        Ref<TolvaEngine::Transform> t = (*first->instances)[i]->get_transform();
        EXPECT_LE(t->get_position().get_magnitude(), 5.0f + 1e-4f);
        // The x scales become 1, 2 and 3, so a load that mixed up the order of the copies would be
        // noticed.
        t->set_localScale(Vector3(1.0f + float(i), 2.0f, 3.0f));
        positions.push_back(t->get_position());
        rotations.push_back(t->get_rotation());
    }
    // Resuming is tried first, while no file exists, so a save made on the wrong event can't go
    // unseen.
    first->OnApplicationPause(false);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/spawner.sav"));
    first->OnApplicationPause(true);
    ASSERT_TRUE(std::filesystem::exists(DataFolder() + "/spawner.sav"));
    // The first copies are destroyed, so what the second spawner lists must come from the file.
    for (int i = 0; i < 3; ++i)
        TolvaEngine::Object::DestroyImmediate((*first->instances)[i]);

    Ref<Game::SavedSpawner> second = NewSpawner();
    second->Start();
    ASSERT_EQ(second->instances->Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<TolvaEngine::Transform> t = (*second->instances)[i]->get_transform();
        EXPECT_NEAR((t->get_position() - positions[i]).get_magnitude(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(TolvaEngine::Quaternion::Dot(t->get_rotation(), rotations[i])), 1.0f, 1e-4f) << i;
        EXPECT_EQ(t->get_localScale(), Vector3(1.0f + float(i), 2.0f, 3.0f)) << i;
    }
    EXPECT_TRUE(Errors().empty());
}

// A count above the stored copies stops the load at the first missing record: the copies before
// it stay listed, the copy made for it stays unlisted at its default place.
TEST_F(SavedSpawnerTest, ACountAboveTheStoredCopiesStopsAtTheFirstMissingRecord)
{
    Ref<Game::SavedSpawner> first = NewSpawner();
    first->Spawn();
    Ref<TolvaEngine::Transform> kept = (*first->instances)[0]->get_transform();
    kept->set_position(Vector3(1, 2, 3));
    first->SaveAll();
    TolvaEngine::Object::DestroyImmediate((*first->instances)[0]);
    // Only the count is overwritten: the file now claims 3 copies and holds the record of one.
    // Loading restores copy 0, makes copy 1, fails on its record and never gets to copy 2.
    savekit::SaveKit::Save(3, Str("spawner.sav?tag=count"));

    Ref<Game::SavedSpawner> second = NewSpawner();
    EXPECT_EQ(CallMessage(second.Get(), "Start"), "SaveKitFormatException");
    ASSERT_EQ(second->instances->Count(), 1);
    EXPECT_EQ((*second->instances)[0]->get_transform()->get_position(), Vector3(1, 2, 3));
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    // The two are the restored copy and the one whose record was missing. The copy that was saved
    // does not count, as it was destroyed before the load.
    const auto copies = std::count_if(objects.begin(), objects.end(), [](::Object* o) { return std::string(o->GetName()) == "Copy(Clone)"; });
    EXPECT_EQ(copies, 2);
}
} // namespace
} // namespace GameTests
