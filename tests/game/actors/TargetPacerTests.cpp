// The target pacer on scenes built in this process: following the target's x until an exact
// match, pacing between walls with its drops, attacking while it follows without a drop prefab,
// standing still with neither, and the camera shake and sound of its animation events.
#include "EnemyTestWorld.h"

#include "game/actors/TargetPacer.h"
#include "game/camera/ShakeEffect.h"

namespace GameTests
{
namespace
{
using Game::TargetPacer;

const std::vector<const char*> kTargetPacerStates = {"TargetPacerAttack"};

// Whether a drop prefab is given decides which behaviour is tested: with one the pacer follows and
// then paces, without one it follows and attacks.
class TargetPacerTest : public EnemyTest
{
protected:
    // A pacer at (0, 5, 3), 100 units a second, a drop interval of 0.5 s over 0.25 s frames.
    Ref<TargetPacer> NewTargetPacer(bool withDrop, const std::function<void(TargetPacer&)>& setUp = {})
    {
        // Sets the frame time for the whole scene, so a test that needs another one must change it
        // after calling this.
        TestTime::Delta() = 0.25f;
        Ref<TolvaEngine::GameObject> drop = withDrop ? NewPrefab("Drop") : nullptr;
        return NewEnemy<TargetPacer>("TargetPacer", Vector3(0.0f, 5.0f, 3.0f), [&](TargetPacer& p) {
            p.speed = 100.0f;
            p.dropInterval = 0.5f;
            p.dropPrefab = drop;
            // The audio source and the animator are wired here because the tests go straight to
            // Update() without calling Start().
            p.audioSource = p.GetComponent<TolvaEngine::AudioSource>();
            p.animator = p.GetComponent<TolvaEngine::Animator>();
            // Runs last, so a test can add a target or a probe or replace any of the values above.
            if (setUp)
                setUp(p);
        });
    }
};
} // namespace

TEST_F(TargetPacerTest, WithADropPrefabFollowingEndsOnTheExactXReachedWithinOneStep)
{
    // 25 units a frame; the target stands at y 40, which the pacer never takes.
    const struct
    {
        float targetX;
        // Following steps 25 until the rest is no more than one step, then lands on the target: 90
        // gives 25, 50, 75 and 90. Exactly 25 away still takes one frame, 25.001 takes two, and a
        // target at the pacer's own x needs one frame to be noticed.
        int framesToArrive;
    } cases[] = {{100.0f, 4}, {90.0f, 4}, {-60.0f, 3}, {0.1f, 1}, {0.0f, 1}, {-25.0f, 1}, {25.001f, 2}, {-50.01f, 3}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::Transform> target = NewTarget("Target", Vector3(c.targetX, 40.0f, 0.0f));
        Ref<TargetPacer> pacer = NewTargetPacer(true, [&](TargetPacer& p) { p.chaseTarget = target; });
        // All frames but the last must keep the target, which shows that it is not given up early.
        for (int frame = 1; frame < c.framesToArrive; ++frame)
        {
            pacer->Update();
            EXPECT_NE(pacer->chaseTarget, nullptr) << c.targetX << " frame " << frame;
        }
        pacer->Update();
        EXPECT_EQ(pacer->chaseTarget, nullptr) << c.targetX;
        // Compared exactly: the last step has to take over the target's x, not stop near it.
        EXPECT_EQ(Position(pacer).x, c.targetX) << c.targetX;
        EXPECT_EQ(Position(pacer).y, 5.0f) << c.targetX;
        EXPECT_EQ(Position(pacer).z, 3.0f) << c.targetX;
        // Four frames are a full second, twice the drop interval, so a timer running during the
        // chase would have dropped something.
        EXPECT_EQ(pacer->dropTimer, 0.0f) << c.targetX << ": following drops nothing";
        EXPECT_EQ(Clones("Drop"), 0) << c.targetX;
    });
    // A target that keeps ahead of the pacer is followed for good.
    Ref<TolvaEngine::Transform> target = NewTarget("Target", Vector3(30.0f, 0.0f, 0.0f));
    Ref<TargetPacer> pacer = NewTargetPacer(true, [&](TargetPacer& p) { p.chaseTarget = target; });
    for (int frame = 0; frame < 8; ++frame)
    {
        // The pacer moves before the target does. The gap is 30 in the first frame and grows by 5
        // in each later one, so it is never within the 25 of one step.
        pacer->Update();
        target->set_position(target->get_position() + Vector3(30.0f, 0.0f, 0.0f));
    }
    EXPECT_NE(pacer->chaseTarget, nullptr);
    EXPECT_EQ(Position(pacer).x, 200.0f);
}

TEST_F(TargetPacerTest, WithoutADropPrefabItFollowsAndAttacksAfterEachInterval)
{
    Ref<TolvaEngine::Transform> target = NewTarget("Target", Vector3(10.0f, 0.0f, 0.0f));
    Ref<TargetPacer> pacer = NewTargetPacer(false, [&](TargetPacer& p) { p.chaseTarget = target; });
    // 0.25 s frames against 0.5 s: only a timer beyond the interval attacks.
    const int attacksAfter[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    // The timer reads 0.25, 0.5 and then 0.75, which is the first value beyond 0.5, and starts
    // again from 0. An attack therefore comes each third frame, not each second one.
    for (int frame = 0; frame < 9; ++frame)
    {
        pacer->Update();
        EXPECT_EQ(StatesOf(pacer, kTargetPacerStates).size(), static_cast<size_t>(attacksAfter[frame])) << "frame " << frame;
    }
    EXPECT_EQ(StatesOf(pacer, kTargetPacerStates), std::vector<std::string>(3, "TargetPacerAttack"));
    EXPECT_NE(pacer->chaseTarget, nullptr) << "it keeps following";
    // The target's x was reached in the first frame. Unlike the pacer with a drop prefab, this one
    // stays there and keeps its target.
    EXPECT_EQ(Position(pacer).x, 10.0f);
    target->set_position(Vector3(-40.0f, 0.0f, 0.0f));
    pacer->Update();
    // One step of 25 from 10 toward -40; a pacer that had dropped its target on arrival would
    // still be at 10.
    EXPECT_EQ(Position(pacer).x, -15.0f);
    // Told to ignore the target, it has nothing to do.
    pacer->ignoreTarget = true;
    PlayedStates().clear();
    // Six frames would be enough for two attacks if the timer still ran.
    for (int frame = 0; frame < 6; ++frame)
        pacer->Update();
    EXPECT_EQ(Position(pacer).x, -15.0f);
    EXPECT_TRUE(StatesOf(pacer, kTargetPacerStates).empty());
}

TEST_F(TargetPacerTest, WithNeitherDropPrefabNorTargetItDoesNothing)
{
    // The ground lies under the probe, so a pacer that walked or looked for walls here would show
    // it by a new position or a turned scale.
    NewGround(Vector3(-25.0f, 5.0f, 0.0f), Vector2(4.0f, 4.0f));
    Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(-25.0f, 5.0f, 0.0f));
    Ref<TargetPacer> pacer = NewTargetPacer(false, [&](TargetPacer& p) { p.turnProbe = probe; });
    for (int frame = 0; frame < 10; ++frame)
        pacer->Update();
    EXPECT_EQ(Position(pacer), Vector3(0.0f, 5.0f, 3.0f));
    EXPECT_EQ(ScaleXOf(pacer), 1.0f);
    EXPECT_EQ(pacer->dropTimer, 0.0f);
    EXPECT_TRUE(StatesOf(pacer, kTargetPacerStates).empty());
}

TEST_F(TargetPacerTest, PacingTurnsOnceForEachWallUnderTheProbeAndDropsAfterEachInterval)
{
    const struct
    {
        const char* name;
        float scaleX;
        std::vector<const char*> tags; // boxes over the probe
        // The step is taken with the scale from before the turn: with ground under the probe the
        // pacer still moves -25 and then has scale -1. Two walls flip it twice, back to 1.
        float dx, scaleAfter;
    } cases[] = {
        {"nothing under the probe walks toward -x", 1.0f, {}, -25.0f, 1.0f},
        {"mirrored it walks toward +x", -1.0f, {}, 25.0f, -1.0f},
        {"another scale walks toward +x", 2.0f, {}, 25.0f, 2.0f},
        {"ground turns it after the step", 1.0f, {"Ground"}, -25.0f, -1.0f},
        {"a platform turns it", -1.0f, {"Platform"}, 25.0f, 1.0f},
        {"two walls turn it twice", 1.0f, {"Ground", "Platform"}, -25.0f, 1.0f},
        {"an untagged box does not", 1.0f, {"Untagged"}, -25.0f, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The boxes all lie on the same spot, so the probe touches each of them in the one frame
        // that is run.
        for (const char* tag : c.tags)
            NewGround(Vector3(50.0f, 50.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        // Kept away from the pacer and not attached to it, so the walls meet the probe and never
        // the pacer's own box.
        Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(50.0f, 50.0f, 0.0f));
        Ref<TargetPacer> pacer = NewTargetPacer(true, [&](TargetPacer& p) { p.turnProbe = probe; });
        SetScaleX(pacer, c.scaleX);
        pacer->Update();
        EXPECT_EQ(Position(pacer).x, c.dx);
        EXPECT_EQ(Position(pacer).y, 5.0f);
        EXPECT_EQ(ScaleXOf(pacer), c.scaleAfter);
    });
    // Drops come where the pacer stands once the timer passes the interval.
    Ref<TargetPacer> pacer = NewTargetPacer(true);
    // The timer passes 0.5 in the third frame and starts again from 0, so drops come at frames 2
    // and 5, counted from 0. Without a probe the pacer keeps walking toward -x.
    const int dropsAfter[] = {0, 0, 1, 1, 1, 2};
    for (int frame = 0; frame < 6; ++frame)
    {
        pacer->Update();
        EXPECT_EQ(Clones("Drop"), dropsAfter[frame]) << "frame " << frame;
    }
    const std::vector<Vector3> drops = ClonePositions("Drop");
    ASSERT_EQ(drops.size(), 2u);
    // The later drop is listed first: the pacer stood at -75 after three frames and at -150 after
    // six.
    EXPECT_EQ(drops[0], Vector3(-150.0f, 5.0f, 3.0f));
    EXPECT_EQ(drops[1], Vector3(-75.0f, 5.0f, 3.0f));
}

TEST_F(TargetPacerTest, AnimationEventsPlayTheClipAndShakeTheCamera)
{
    Ref<TolvaEngine::GameObject> camera = NewCameraObject(Vector3(0.0f, 0.0f, -10.0f));
    // Added before the camera object is activated; ShakeCamera() has to find this component
    // without being handed it.
    Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
    camera->SetActive(true);
    Ref<TargetPacer> pacer = NewTargetPacer(false);
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    pacer->PlayClip(clip);
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.5f});
    // Replaces the 0.25 s frames of NewTargetPacer(), one of which would outlast the whole shake
    // of 0.12 s.
    TestTime::Delta() = 0.02f;
    pacer->ShakeCamera();
    EXPECT_TRUE(shake->Shaking());
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    // The two times lie on either side of 0.12 s, so they check that the shake lasts and that it
    // ends.
    RunUntil(0.1f);
    EXPECT_TRUE(shake->Shaking()) << "0.12 s of shake";
    RunUntil(0.16f);
    EXPECT_FALSE(shake->Shaking());
}
} // namespace GameTests
