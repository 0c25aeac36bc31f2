// The camera's trigger components in this process: the focus trigger's slide and pan, the
// teleporter, the shake relay with its sound, the zoom pulse, spawn-and-follow and the retarget
// trigger.
#include "CameraTestWorld.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "game/camera/CameraEffectTriggers.h"
#include "game/camera/CameraFocusTrigger.h"
#include "game/camera/CameraSpawnAndZoom.h"
#include "game/camera/ShakeEffect.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Transform;

// Shared by the trigger tests. Scripts here are driven by hand: a test calls Start, Update,
// LateUpdate or the trigger method itself, so their order in the test body is the order of the
// frame.
class CameraTriggerTest : public CameraTest
{
protected:
    // A follow camera that arrives within a frame, settled on a base target at the origin.
    Ref<Game::FollowCamera2D> NewSettledCamera()
    {
        Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), [](Game::FollowCamera2D& f) {
            f.smoothTime = 0.0001f;
            f.followSpeed = 1e5f;
        });
        // The base target gives the target stack a depth of 1. A focus then raises it to 2, and a
        // return shows as a drop from 2.
        camera->PushTargets(NewTarget("Base", Vector3(0, 0, 0)));
        camera->LateUpdate();
        return camera;
    }
};
} // namespace

// The slide's factor is elapsed time over duration, times the offset of 10. With 0.05 s and frames
// of 0.02 s, the factors 0.4 and 0.8 give y = 4 and 8. A zero duration must reach 10 inside
// StartMove, without any frame passing.
TEST_F(CameraTriggerTest, TheFocusSlideJumpsOrClampsAndEndsExactly)
{
    struct Case
    {
        float duration;
        // Entry 0 is read before any Step, so it proves that the first slice of the slide runs
        // inside StartMove. A list of n entries takes n - 1 Steps.
        std::vector<float> ys;  // after the start and after each frame's end
    };
    const Case cases[] = {
        {0.0f, {10.0f}},
        // 0.02, 0.04, 0.06 of 0.05: the third step's factor 1.2 is clamped; the next sets the end.
        {0.05f, {4.0f, 8.0f, 10.0f, 10.0f}},
    };
    NewFollowCamera(Vector3(0, 0, -10));
    for (const Case& c : cases)
    {
        // A new trigger and door for each case, so the offset applied by the previous slide
        // doesn't add to this one.
        Ref<Game::CameraFocusTrigger> trigger = NewGameObject("Focus")->AddComponent<Game::CameraFocusTrigger>();
        Ref<TolvaEngine::GameObject> door = NewGameObject("Door");
        trigger->movedObject = door;
        trigger->moveOffset = Vector3(0, 10, 0);
        trigger->moveDuration = c.duration;
        trigger->StartMove();
        EXPECT_NEAR(door->get_transform()->get_position().y, c.ys[0], 1e-4f) << c.duration;
        for (size_t i = 1; i < c.ys.size(); ++i)
        {
            Step();
            EXPECT_NEAR(door->get_transform()->get_position().y, c.ys[i], 1e-4f) << c.duration << " step " << i;
        }
    }
}

// The slide lasts 20 s and the hold 5 s, so the return has to come while the door is still moving.
// A focus that waited for the slide would keep the stack at 2 far too long.
TEST_F(CameraTriggerTest, APanAndReturnFocusReturnsAfterItsHoldWhetherOrNotTheSlideEnded)
{
    Ref<Game::FollowCamera2D> camera = NewSettledCamera();
    Ref<Game::CameraFocusTrigger> trigger = NewGameObject("Focus")->AddComponent<Game::CameraFocusTrigger>();
    // Start looks up the follow camera, so the camera has to exist before this call.
    trigger->Start();
    ASSERT_EQ(trigger->followCamera.Get(), camera.Get());
    trigger->focusTargets = Game::FollowCamera2D::TargetArray::New(1);
    (*trigger->focusTargets)[0] = NewTarget("DoorView", Vector3(8, 0, 0));
    Ref<TolvaEngine::GameObject> door = NewGameObject("Door");
    trigger->panAndReturn = true;
    trigger->moveOnArrival = true;
    trigger->movedObject = door;
    trigger->moveOffset = Vector3(0, 10, 0);
    trigger->moveDuration = 20.0f;
    trigger->Focus();
    ASSERT_EQ(camera->StackDepth(), 2);
    int frames = 0;
    // The door's first movement marks the arrival. One frame of 0.02 s out of 20 s moves it by 10
    // x 0.001 = 0.01, enough to leave exactly 0. The frame limit turns a camera that never arrives
    // into a failed assertion instead of an endless loop.
    while (door->get_transform()->get_position().y == 0.0f && frames++ < 100)
    {
        // The camera moves first and the waiting coroutines run after it, as within one frame of
        // the game.
        camera->LateUpdate();
        Step();
    }
    ASSERT_GT(door->get_transform()->get_position().y, 0.0f) << "the slide starts at the arrival";
    const float arrivedAt = CameraTestTime::Now();
    // The frame count carries on from the first loop. A hold of 5 s needs about 250 frames, so the
    // limit of 1000 is reached only if the return fails to come, and the time check below then
    // fails.
    while (camera->StackDepth() == 2 && frames++ < 1000)
    {
        camera->LateUpdate();
        Step();
    }
    // The return can only be noticed at a frame's end, hence the tolerance of one 0.02 s frame
    // plus a little for float sums.
    EXPECT_NEAR(CameraTestTime::Now() - arrivedAt, 5.0f, 0.02f + 1e-3f);
    // About 5 of 20 s have passed, so the door should be near 2.5.
    EXPECT_LT(door->get_transform()->get_position().y, 10.0f) << "the slide still runs";
}

TEST_F(CameraTriggerTest, APlainFocusPushesItsTargetsAndTheCameraStaysThere)
{
    Ref<Game::FollowCamera2D> camera = NewSettledCamera();
    Ref<Game::CameraFocusTrigger> trigger = NewGameObject("Focus")->AddComponent<Game::CameraFocusTrigger>();
    trigger->Start();
    trigger->focusTargets = Game::FollowCamera2D::TargetArray::New(1);
    (*trigger->focusTargets)[0] = NewTarget("Ledge", Vector3(8, 0, 0));
    // Without the slide on arrival the moved object never moves.
    Ref<TolvaEngine::GameObject> door = NewGameObject("Door");
    trigger->movedObject = door;
    trigger->moveOffset = Vector3(0, 10, 0);
    trigger->Focus();
    ASSERT_EQ(camera->StackDepth(), 2);
    // 400 frames are 8 s, longer than the 5 s hold of a pan-and-return focus, so an unwanted
    // return would show up here.
    for (int frame = 0; frame < 400; ++frame)
    {
        camera->LateUpdate();
        Step();
    }
    EXPECT_EQ(camera->StackDepth(), 2) << "a push is never popped by the camera";
    EXPECT_NEAR(At(camera).x, 8.0f, 0.01f);
    EXPECT_EQ(door->get_transform()->get_position().y, 0.0f);

    // A target set with a missing entry is refused by the camera, which keeps what it had.
    (*trigger->focusTargets)[0] = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { trigger->Focus(); }).className, "System.ArgumentException");
    EXPECT_EQ(camera->StackDepth(), 2);
    // Without a follow camera on the main camera the focus fails and nothing happens.
    Ref<Game::CameraFocusTrigger> lost = NewGameObject("LostFocus")->AddComponent<Game::CameraFocusTrigger>();
    // Only the component goes; the main camera object stays. Start then finds a camera without a
    // follow script and doesn't throw, so the failure appears first in Focus.
    TolvaEngine::Object::DestroyImmediate(camera);
    lost->Start();
    EXPECT_EQ(EngineTests::Catch([&] { lost->Focus(); }).className, "System.NullReferenceException");
}

// The untagged case asks for the snap as well, so it shows that the tag check guards both the move
// and the snap. The destination is turned by 30 degrees to show that the player takes over its
// rotation along with its position.
TEST_F(CameraTriggerTest, TheTeleporterMovesOnlyThePlayerAndSnapsTheCamera)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::PlayerTeleporter> teleporter = NewGameObject("Teleporter")->AddComponent<Game::PlayerTeleporter>();
    teleporter->destination = NewTarget("Exit", Vector3(40, 12, 0));
    teleporter->destination->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    teleporter->Start();
    struct Case
    {
        const char* tag;
        bool snap, moves;
    };
    // Without the snap the camera stays for its usual smoothing to catch up.
    const Case cases[] = {{"Untagged", true, false}, {"Player", true, true}, {"Player", false, true}};
    for (const Case& c : cases)
    {
        // Undoes the snap of the previous case, which would otherwise leave the camera at the
        // exit.
        camera->get_transform()->set_position(Vector3(0, 0, -10));
        teleporter->snapCamera = c.snap;
        Ref<TolvaEngine::BoxCollider2D> body = NewBox(c.tag, 0, Vector3(1, 1, 0), Vector2(1, 1));
        body->get_gameObject()->set_tag(Str(c.tag));
        // The camera must follow this case's body, since each case makes a new one and the snap
        // goes to where the followed target now stands.
        camera->ReplaceTargets(body->get_transform());
        teleporter->OnTriggerEnter2D(body);
        const Vector3 p = body->get_transform()->get_position();
        EXPECT_EQ(p.x, c.moves ? 40.0f : 1.0f) << c.tag << c.snap;
        EXPECT_EQ(p.y, c.moves ? 12.0f : 1.0f) << c.tag << c.snap;
        EXPECT_NEAR(body->get_transform()->get_eulerAngles().z, c.moves ? 30.0f : 0.0f, 1e-3f) << c.tag << c.snap;
        const Vector3 view = camera->get_transform()->get_position();
        // No LateUpdate has run since the trigger, so a view at (40, 12) can only come from the
        // snap itself.
        EXPECT_EQ(view.x, c.moves && c.snap ? 40.0f : 0.0f) << c.tag << c.snap;
        EXPECT_EQ(view.y, c.moves && c.snap ? 12.0f : 0.0f) << c.tag << c.snap;
        EXPECT_FALSE(camera->get_ManualFollow()) << c.tag << c.snap;
    }
}

// The shake effect sits on the camera's object and the relay on another, so ShakeCamera has to
// reach it through the main camera. The sound is scaled by half the source volume: 0.8 x 0.5 =
// 0.4.
TEST_F(CameraTriggerTest, TheRelayShakesTheMainCameraAndPlaysAtHalfTheSourceVolume)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::ShakeEffect> shake = camera->get_gameObject()->AddComponent<Game::ShakeEffect>();
    Ref<TolvaEngine::GameObject> go = NewGameObject("Relay");
    Ref<TolvaEngine::AudioSource> source = go->AddComponent<TolvaEngine::AudioSource>();
    ASSERT_NE(source.Get(), nullptr);
    source->set_volume(0.8f);
    Ref<Game::CameraShakeRelay> relay = go->AddComponent<Game::CameraShakeRelay>();
    relay->Start();
    // Drops sounds recorded earlier, so that entry 0 below is the relay's.
    OneShots().clear();
    relay->PlayRelaySound();
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_FLOAT_EQ(OneShots()[0].volumeScale, 0.4f);
    relay->ShakeCamera();
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    EXPECT_TRUE(shake->Shaking());
}

// With a peak of 2 and a duration of 0.1 s, the first frame at 0.02 s has a factor of 0.2 and a
// zoom of 1 + 0.2 x (2 - 1) = 1.2. The 40 frames cover 0.8 s, enough for the pulse to rise, fall
// and rest, but too short for a second pulse after the three-second wait.
TEST_F(CameraTriggerTest, AZoomPulseBreathesOutAndBackThenWaitsThreeSeconds)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::ZoomPulse> pulse = NewGameObject("Pulse")->AddComponent<Game::ZoomPulse>();
    pulse->zoomAmount = 2.0f;
    pulse->pulseDuration = 0.1f;
    pulse->Start();
    // The clock is still 0 here, and a pulse starts only once the time is greater than that.
    pulse->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.0f) << "not before the game time passes 0";
    std::vector<float> zooms;
    for (int frame = 0; frame < 40; ++frame)
    {
        Step();
        pulse->Update();
        zooms.push_back(camera->get_Zoom());
    }
    EXPECT_NEAR(zooms.front(), 1.2f, 1e-5f);
    const auto peak = std::max_element(zooms.begin(), zooms.end());
    EXPECT_EQ(*peak, 2.0f) << "the lerp reaches the peak exactly";
    // The peak belongs to both ranges. Equal neighbours pass both checks, so the rest at 1 is
    // allowed, while a second rise after the peak would fail the falling check.
    EXPECT_TRUE(std::is_sorted(zooms.begin(), peak + 1));
    EXPECT_TRUE(std::is_sorted(peak, zooms.end(), std::greater<float>()));
    EXPECT_EQ(zooms.back(), 1.0f);
    // A zoom of 1 has to give back the camera's original size, with no drift left from the pulse.
    EXPECT_FLOAT_EQ(camera->targetCamera->get_orthographicSize(), 5.0f);
}

// Start does the whole job: it copies the prefab to the spawn point and makes the copy the
// camera's only target. The camera gets no LateUpdate, so its position afterwards shows the snap
// alone.
TEST_F(CameraTriggerTest, SpawnAndFollowHandsTheCopyToTheCamera)
{
    for (const bool snap : {false, true})
    {
        Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
        Ref<TolvaEngine::GameObject> prefab = NewGameObject("Spark");
        Ref<Game::SpawnAndFollow> spawner = NewGameObject("Spawner")->AddComponent<Game::SpawnAndFollow>();
        spawner->spawnPrefab = prefab;
        spawner->spawnPoint = NewTarget("SpawnPoint", Vector3(5, 3, 0));
        spawner->followCamera = camera;
        spawner->snapCamera = snap;
        spawner->Start();
        ASSERT_NE(camera->get_CurrentTargets().Get(), nullptr);
        int followed = 0;
        Ref<TolvaEngine::GameObject> copy;
        for (Ref<Transform> target : *camera->get_CurrentTargets())
        {
            ++followed;
            // Kept so that the copy can be destroyed at the end of the pass.
            copy = target->get_gameObject();
            EXPECT_NE(target->get_gameObject().Get(), prefab.Get()) << "the copy, not the prefab";
            EXPECT_EQ(target->get_position().x, 5.0f);
            EXPECT_EQ(target->get_position().y, 3.0f);
        }
        EXPECT_EQ(followed, 1);
        const Vector3 view = camera->get_transform()->get_position();
        EXPECT_EQ(view.x, snap ? 5.0f : 0.0f) << snap;
        EXPECT_EQ(view.y, snap ? 3.0f : 0.0f) << snap;
        // Holds in both passes: even a snapped camera still counts as moving until it is updated.
        EXPECT_TRUE(camera->get_IsMoving());
        // The next pass builds its own main camera, so this one must not remain beside it.
        TolvaEngine::Object::DestroyImmediate(camera->get_gameObject());
        // The copy is a scene object of its own.
        TolvaEngine::Object::DestroyImmediate(copy);
    }
}


// A missing part doesn't stop Start in any of these scripts. The null reference surfaces only when
// the action needs the part, so each Start is called outside the catch.
TEST_F(CameraTriggerTest, WithoutTheirCameraPartsOrTargetsTheEffectTriggersFailAtTheStep)
{
    // A main camera with neither a follow camera nor a shake effect.
    NewCameraObject(Vector3(0, 0, -10))->SetActive(true);
    Ref<Game::CameraRetargetTrigger> retarget = NewGameObject("Retarget")->AddComponent<Game::CameraRetargetTrigger>();
    // The target is set, which leaves the missing follow camera as the cause of the failure.
    retarget->newTarget = NewTarget("Cart", Vector3(30, 4, 0));
    retarget->Start();
    EXPECT_EQ(retarget->followCamera, nullptr);
    EXPECT_EQ(EngineTests::Catch([&] { retarget->Retarget(); }).className, "System.NullReferenceException");
    Ref<Game::CameraShakeRelay> relay = NewGameObject("Relay")->AddComponent<Game::CameraShakeRelay>();
    relay->Start();
    EXPECT_EQ(EngineTests::Catch([&] { relay->ShakeCamera(); }).className, "System.NullReferenceException");
    // The relay's own object has no audio source either.
    EXPECT_EQ(EngineTests::Catch([&] { relay->PlayRelaySound(); }).className, "System.NullReferenceException");
    // A teleporter without a destination fails before it moves the player.
    Ref<Game::PlayerTeleporter> teleporter = NewGameObject("Teleporter")->AddComponent<Game::PlayerTeleporter>();
    teleporter->Start();
    Ref<TolvaEngine::BoxCollider2D> player = NewBox("Player", 0, Vector3(1, 1, 0), Vector2(1, 1));
    // Without the player tag the teleporter would ignore the body and nothing would be thrown.
    player->get_gameObject()->set_tag(Str("Player"));
    EXPECT_EQ(EngineTests::Catch([&] { teleporter->OnTriggerEnter2D(player); }).className, "System.NullReferenceException");
    EXPECT_EQ(player->get_transform()->get_position().x, 1.0f);
}

// Retargeting replaces the current target instead of pushing onto it: afterwards the list holds
// the cart alone and the earlier player target is gone.
TEST_F(CameraTriggerTest, TheRetargetTriggerHandsTheMainCameraItsNewTarget)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    camera->ReplaceTargets(NewTarget("Player", Vector3(0, 0, 0)));
    Ref<Game::CameraRetargetTrigger> trigger = NewGameObject("Retarget")->AddComponent<Game::CameraRetargetTrigger>();
    trigger->newTarget = NewTarget("Cart", Vector3(30, 4, 0));
    trigger->transitionSpeed = 2.0f;
    trigger->Start();
    ASSERT_EQ(trigger->followCamera.Get(), camera.Get()) << "found on the main camera";
    trigger->Retarget();
    ASSERT_NE(camera->get_CurrentTargets().Get(), nullptr);
    // Raw pointers are collected so that the comparison checks identity, count and order at once.
    std::vector<Transform*> followed;
    for (Ref<Transform> target : *camera->get_CurrentTargets())
        followed.push_back(target.Get());
    EXPECT_EQ(followed, std::vector<Transform*>{trigger->newTarget.Get()});
    EXPECT_TRUE(camera->get_IsMoving()) << "the camera travels to it rather than jumping";
    // Retarget only starts the journey. Without a LateUpdate the camera is still at x = 0.
    EXPECT_EQ(camera->get_transform()->get_position().x, 0.0f);
}
} // namespace GameTests
