// The camera's effects and helpers in this process: the shake, the screen fade overlay, the
// player camera rig, the focus trigger's slide, the teleporter, the shake relay's sound and the
// target zoom fitter, on the camera world's 800 x 400 screen at 0.02 s frames.
#include "CameraTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "api/ui/GUIElement.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/PlayerController.h"
#include "game/camera/CameraEffectTriggers.h"
#include "game/camera/CameraFocusTrigger.h"
#include "game/camera/CameraSpawnAndZoom.h"
#include "game/camera/PlayerCameraRig.h"
#include "game/camera/ShakeEffect.h"
#include "game/level/ScreenFadeOverlay.h"
#include "game/util/GameText.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Transform;

// Shared base for the tests below; the rig and zoom fitter fixtures extend it. Start, Update and
// trigger handlers are called by hand, so the order of those calls in a test body is the frame
// order, usually Step() to advance the clock and then the component's Update().
class CameraEffectsTest : public CameraTest
{
protected:
    Vector3 At(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position(); }
    // The first frame time at or after `seconds`, within the clock's float steps.
    static bool AtOrAfter(float seconds) { return CameraTestTime::Now() >= seconds - 1e-5f; }
};
} // namespace

// ---- Shake --------------------------------------------------------------------------------------
TEST_F(CameraEffectsTest, AShakeWalksWithinItsMagnitudeAndRestoresOnTime)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Shaken");
    go->get_transform()->set_position(Vector3(3, 4, -10));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    // The shake ends at 0.12 s, which is the sixth frame at 0.02 s. The 20 frames below run on to
    // 0.4 s, so they also show that the object stays put once restored.
    shake->Shake(1.0f, 0.12f);
    // The position of the frame before. The magnitude bounds the step between two frames, not the
    // distance from the start, and the frame that puts the object back is held to the same bound.
    Vector3 last = At(shake);
    bool moved = false;
    for (int frame = 0; frame < 20; ++frame)
    {
        Step();
        shake->Update();
        const Vector3 now = At(shake);
        EXPECT_LE(std::fabs(now.x - last.x), 1.0f) << frame;
        EXPECT_LE(std::fabs(now.y - last.y), 1.0f) << frame;
        // The shake moves x and y alone. An exact comparison works because z must not be touched
        // at all.
        EXPECT_EQ(now.z, -10.0f);
        // Remembers any movement away from the start. Without it a shake that did nothing would
        // pass all the bounds in this loop.
        moved = moved || now.x != 3.0f || now.y != 4.0f;
        if (AtOrAfter(0.12f))
        {
            // Compared exactly: the end has to write back the saved position, since undoing the
            // steps by arithmetic could leave a rounding error. It must happen in the same frame
            // that reaches the end time.
            EXPECT_EQ(now.x, 3.0f) << CameraTestTime::Now();
            EXPECT_EQ(now.y, 4.0f) << CameraTestTime::Now();
            EXPECT_FALSE(shake->Shaking());
        }
        else
            EXPECT_TRUE(shake->Shaking()) << CameraTestTime::Now();
        last = now;
    }
    EXPECT_TRUE(moved);
}

TEST_F(CameraEffectsTest, AShakeDuringAShakeStopsAtTheFirstEndAndRestoresAgainAtTheSecond)
{
    // Half the usual frame time, so that several frames fall between the second start at 0.05 s
    // and the first end at 0.12 s. The 70 frames reach 0.7 s, past the second end.
    TestTime::Delta() = 0.01f;
    Ref<TolvaEngine::GameObject> go = NewGameObject("Shaken");
    go->get_transform()->set_position(Vector3(3, 4, -10));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    shake->Shake(1.0f, 0.12f);
    bool second = false, sawBigStep = false, stopped = false, restoredAgain = false;
    Vector3 last = At(shake);
    for (int frame = 0; frame < 70; ++frame)
    {
        Step();
        if (!second && AtOrAfter(0.05f))
        {
            second = true;
            // The object is normally displaced by now. Both restores below still expect (3, 4), so
            // the second call must not take the displaced position as the one to return to.
            shake->Shake(2.0f, 0.5f);
            EXPECT_EQ(shake->Magnitude(), 2.0f);
        }
        shake->Update();
        const Vector3 now = At(shake);
        if (!AtOrAfter(0.12f))
        {
            EXPECT_LE(std::fabs(now.x - last.x), 2.0f);
            // A step above 1 on either axis is out of reach for the first magnitude of 1, so
            // seeing one proves that the second magnitude took over at once and not at the first
            // end.
            sawBigStep = sawBigStep || std::fabs(now.x - last.x) > 1.0f || std::fabs(now.y - last.y) > 1.0f;
        }
        // Within a frame of 0.55 s (the two clocks step in floats).
        if (stopped && !AtOrAfter(0.54f))
            EXPECT_EQ(now.x, 7.0f) << CameraTestTime::Now();
        // Runs once, at the first end. It stands after the check for x 7 because the object is
        // moved to 7 in here, so that check first applies in the next frame.
        if (AtOrAfter(0.12f) && !stopped)
        {
            stopped = true;
            EXPECT_EQ(shake->Magnitude(), 0.0f);
            EXPECT_EQ(now.x, 3.0f);
            EXPECT_EQ(now.y, 4.0f);
            // Moved by another script meanwhile: the second end puts it back once more.
            go->get_transform()->set_position(Vector3(7, 7, -10));
        }
        // One frame past 0.55 s, to leave room for float steps in the clock. The object was left
        // at (7, 7), so reading (3, 4) here can only come from a second restore.
        if (AtOrAfter(0.56f) && !restoredAgain)
        {
            restoredAgain = true;
            EXPECT_EQ(now.x, 3.0f);
            EXPECT_EQ(now.y, 4.0f);
        }
        // Read again instead of reusing now, because the block for the first end may have moved
        // the object within this frame.
        last = At(shake);
    }
    EXPECT_TRUE(sawBigStep) << "the second shake's magnitude of 2";
    EXPECT_TRUE(stopped && restoredAgain);
}

// With magnitude 0 the steps have no size, yet the end must still fire. The object is moved to (5,
// 5, 5) during the shake, and the 0.1 s end has to bring back all three coordinates, z included.
TEST_F(CameraEffectsTest, AShakeOfMagnitudeZeroStillRestores)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Still");
    go->get_transform()->set_position(Vector3(1, 2, 3));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    shake->Shake(0.0f, 0.1f);
    Step();
    shake->Update();
    EXPECT_EQ(At(shake).x, 1.0f);
    go->get_transform()->set_position(Vector3(5, 5, 5));
    // Ten more frames of 0.02 s bring the clock to 0.22 s, well past the end at 0.1 s.
    for (int frame = 0; frame < 10; ++frame)
    {
        Step();
        shake->Update();
    }
    EXPECT_EQ(At(shake).x, 1.0f);
    EXPECT_EQ(At(shake).y, 2.0f);
    EXPECT_EQ(At(shake).z, 3.0f);
}

// ---- Screen fade ----------------------------------------------------------------------------------
TEST_F(CameraEffectsTest, TheFadeOverlaysSteps)
{
    // One starting state of the overlay and what it looks like after some steps. There is no
    // expected value for fadingOut, since the steps must leave that flag as it was set.
    struct Case
    {
        const char* name;
        float frameTime;
        float alpha;
        bool fadingIn, fadingOut;
        int steps;
        float alphaAfter;
        bool enabledAfter, fadingInAfter;
    };
    // A frame time of 0 keeps the fade itself from changing the alpha, so those rows test the end
    // thresholds alone: 0.005 ends a fade-in and 0.0051 does not, 0.95 snaps to black and 0.949
    // does not. With 0.02 s a fade-in from alpha 1 loses 0.03 in its first step, giving 0.97.
    const Case cases[] = {
        {"frame time 0 leaves the colour", 0.0f, 1.0f, true, false, 3, 1.0f, true, true},
        {"already clear ends in one step", 0.02f, 0.0f, true, false, 1, 0.0f, false, false},
        {"alpha 0.005 ends the fade-in", 0.0f, 0.005f, true, false, 1, 0.0f, false, false},
        {"alpha 0.0051 goes on", 0.0f, 0.0051f, true, false, 1, 0.0051f, true, true},
        {"alpha 0.95 snaps to black", 0.0f, 0.95f, false, true, 1, 1.0f, true, false},
        {"alpha 0.949 stays", 0.0f, 0.949f, false, true, 1, 0.949f, true, false},
        {"a fade-out during a fade-in wins", 0.02f, 1.0f, true, true, 50, 1.0f, true, true},
        {"a fade-in from black", 0.02f, 1.0f, true, false, 1, 0.97f, true, true},
    };
    for (const Case& c : cases)
    {
        TestTime::Delta() = c.frameTime;
        ::GameObject* native = CreateGameObjectWithComponents("Fade", false, {"Transform", "GUITexture"});
        m_Made.push_back(native->GetInstanceID());
        // The object is built on the native side to get its GUITexture, so the script-side
        // reference has to be taken from the native object's scripting wrapper.
        Ref<TolvaEngine::GameObject> go =
            Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
        Ref<TolvaEngine::GUITexture> texture = go->GetComponent<TolvaEngine::GUITexture>();
        ASSERT_NE(texture.Get(), nullptr);
        texture->set_color(Color(0, 0, 0, c.alpha));
        Ref<Game::ScreenFadeOverlay> fade = go->AddComponent<Game::ScreenFadeOverlay>();
        fade->fadingIn = c.fadingIn;
        fade->fadingOut = c.fadingOut;
        // Activated after the colour and both flags are set, so the overlay wakes with the state
        // of the case already in place.
        go->SetActive(true);
        for (int i = 0; i < c.steps; ++i)
            fade->Update();
        // The tolerance of 1e-6 is far finer than the 0.0001 between 0.005 and 0.0051, so a row on
        // the wrong side of a threshold can't slip through.
        EXPECT_NEAR(texture->get_color().a, c.alphaAfter, 1e-6f) << c.name;
        EXPECT_EQ(texture->get_enabled(), c.enabledAfter) << c.name;
        EXPECT_EQ(fade->fadingIn, c.fadingInAfter) << c.name;
        EXPECT_EQ(fade->fadingOut, c.fadingOut) << c.name;
        // Fitted to the screen once, at wake-up.
        EXPECT_EQ(texture->get_pixelInset().get_width(), 800.0f) << c.name;
        EXPECT_EQ(texture->get_pixelInset().get_height(), 400.0f) << c.name;
    }
}

// ---- Player camera rig ----------------------------------------------------------------------------
namespace
{
// Builds a player, two anchors and a camera rig, then drives the rig one frame at a time. MakeRig
// must run before PlayerAt, which uses the player and rig it stores.
class RigTest : public CameraEffectsTest
{
protected:
    // Takes a plain function pointer, so a lambda passed here can't capture anything. It is called
    // before Start, so the rig starts with its follow flags set; null leaves the defaults.
    void MakeRig(void (*setUp)(Game::PlayerCameraRig&))
    {
        // One player and its anchors per case.
        for (Ref<TolvaEngine::GameObject>& go : made)
            TolvaEngine::Object::DestroyImmediate(go);
        // Emptied after the destruction, so that the next call doesn't destroy the same objects
        // twice.
        made.clear();
        made.push_back(NewGameObject("Anchor"));
        made.back()->set_tag(Str(Game::Text::kCameraAnchorTag));
        // A second anchor with the same tag, 500 units away. The targets expected in these tests
        // are measured from the anchor at the origin, so a rig that settled on this one would fail
        // them.
        Ref<TolvaEngine::GameObject> far = NewGameObject("FarAnchor");
        made.push_back(far);
        far->set_tag(Str(Game::Text::kCameraAnchorTag));
        far->get_transform()->set_position(Vector3(500, 0, 0));
        Ref<TolvaEngine::GameObject> go = NewGameObject("Player");
        made.push_back(go);
        go->set_tag(Str(Game::Text::kPlayerTag));
        go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1, 1));
        go->AddComponent<Game::CharacterController2D>();
        controller = go->AddComponent<Game::PlayerController>();
        player = go->get_transform();
        rig = NewGameObject("Camera")->AddComponent<Game::PlayerCameraRig>();
        if (setUp != nullptr)
            setUp(*rig);
        // Start comes last, when the player and both anchors exist and carry their tags.
        rig->Start();
    }
    // Plays one frame: the player is moved first, so the Update that follows sees the new
    // position. Calling it twice with the same position lets state from the first frame take
    // effect in the second.
    void PlayerAt(float x, float y)
    {
        player->set_position(Vector3(x, y, 0));
        rig->Update();
    }
    std::vector<Ref<TolvaEngine::GameObject>> made;
    Ref<Game::PlayerCameraRig> rig;
    Ref<Game::PlayerController> controller;
    Ref<Transform> player;
};
} // namespace

// Following up alone starts at a player y of 40, following down alone at -55, both values
// included. Short of these the target stays at the anchor's 0. With both flags there is no
// threshold, so even -3 is followed, and with neither the target stays at 0 for a player at 100.
TEST_F(RigTest, VerticalFollowingStartsAtItsThresholdsInclusive)
{
    struct Case
    {
        bool up, down;
        float playerY, targetY;
    };
    // In the first frame the vertical offset is still 0.
    const Case cases[] = {
        {true, false, 40.0f, 40.0f}, {true, false, 39.99f, 0.0f}, {false, true, -55.0f, -55.0f},
        {false, true, -54.99f, 0.0f}, {false, false, 100.0f, 0.0f}, {true, true, -3.0f, -3.0f},
    };
    for (const Case& c : cases)
    {
        // Static so that the lambda below can read them without a capture, as MakeRig's function
        // pointer requires. They are assigned anew in each case.
        static bool up, down;
        up = c.up;
        down = c.down;
        MakeRig([](Game::PlayerCameraRig& r) {
            r.followUp = up;
            r.followDown = down;
        });
        PlayerAt(0.0f, c.playerY);
        EXPECT_FLOAT_EQ(rig->TargetY(), c.targetY) << c.up << c.down << c.playerY;
        // From the second frame the offset applies: 45 one way, 20 both ways.
        PlayerAt(0.0f, c.playerY);
        // The offset is added upwards in both directions and is absent while the rig isn't
        // following. For example 40 becomes 85, -55 becomes -10 and, with both flags, -3 becomes
        // 17, while 39.99 keeps its target of 0.
        const float offset = c.targetY == 0.0f && !(c.up && c.down) ? 0.0f : (c.up && c.down ? 20.0f : 45.0f);
        EXPECT_FLOAT_EQ(rig->TargetY(), c.targetY + offset) << c.up << c.down << c.playerY;
    }
}

TEST_F(RigTest, FollowingRightAloneNeverGoesLeftOfTheAnchor)
{
    MakeRig([](Game::PlayerCameraRig& r) { r.followRight = true; });
    // Pairs of player x and expected target x. Left of the anchor at 0 the target is held there,
    // so -100 and -0.5 both give 0; to the right it equals the player's x.
    const float xs[][2] = {{-100.0f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 0.0f}, {12.0f, 12.0f}, {300.0f, 300.0f}};
    for (const auto& x : xs)
    {
        PlayerAt(x[0], 0.0f);
        EXPECT_FLOAT_EQ(rig->TargetX(), x[1]) << x[0];
    }
    // The camera eases toward the target behind the player.
    const Vector3 camera = rig->get_transform()->get_position();
    // The last two positions pull the camera right of 0. How far it gets in those frames depends
    // on the easing, so only the side is checked.
    EXPECT_GT(camera.x, 0.0f);
    EXPECT_LT(camera.z, 0.0f);
}

// Both horizontal flags are on, so the target isn't clamped at the anchor and the look-ahead of 32
// shows in full on either side.
TEST_F(RigTest, TheLookAheadTurnsOnlyBeyondTwentyFiveUnitsJudgedOnThePreviousFrame)
{
    MakeRig([](Game::PlayerCameraRig& r) {
        r.followRight = true;
        r.followLeft = true;
    });
    struct Frame
    {
        float x;
        bool rightHeld, rightKey, leftKey;
        float lookAhead;
    };
    // The rows are consecutive frames of one rig and can't be reordered: the distance comes from
    // the row before, while the side comes from the current x. So at -10 the distance is the
    // previous 31, the side is left, and the target becomes -10 - 32 = -42. When both keys are
    // held the left one wins.
    const Frame frames[] = {
        {0.0f, false, false, false, 0.0f},    // no input: the rest point
        {20.0f, true, false, false, 0.0f},    // 20 from rest
        {30.0f, true, false, false, 0.0f},    // 30 now, but 20 in the previous frame
        {31.0f, true, false, false, 32.0f},   // 30 in the previous frame
        {-10.0f, true, false, false, -32.0f}, // left of rest, 31 away in the previous frame
        {5.0f, true, false, false, -32.0f},   // 10 away in the previous frame: kept
        {5.0f, true, true, false, 32.0f},     // the keys decide before the distance
        {5.0f, true, true, true, -32.0f},
    };
    for (const Frame& f : frames)
    {
        // The input is set before PlayerAt, whose Update reads it in the same frame.
        controller->moveRightHeld = f.rightHeld;
        controller->rightKeyHeld = f.rightKey;
        controller->leftKeyHeld = f.leftKey;
        PlayerAt(f.x, 0.0f);
        EXPECT_EQ(rig->LookAhead(), f.lookAhead) << f.x;
        EXPECT_FLOAT_EQ(rig->TargetX(), f.x + f.lookAhead) << f.x;
    }
}

// ---- Focus trigger, teleporter, relay ---------------------------------------------------------
TEST_F(CameraEffectsTest, TheFocusSlideJumpsOrClampsAndEndsExactly)
{
    struct Case
    {
        float duration;
        std::vector<float> ys;  // after the start and after each frame's end
    };
    // The start already performs the first step, so the first value is due before any Step(). Over
    // 10 units in 0.05 s, a frame of 0.02 s gives a factor of 0.4 and so y 4, then 0.8 and y 8. A
    // duration of 0 puts the object at 10 straight away.
    const Case cases[] = {
        {0.0f, {10.0f}},
        // 0.02, 0.04, 0.06 of 0.05: the third step's factor 1.2 is clamped; the next sets the end.
        {0.05f, {4.0f, 8.0f, 10.0f, 10.0f}},
    };
    NewFollowCamera(Vector3(0, 0, -10));
    for (const Case& c : cases)
    {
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

TEST_F(CameraEffectsTest, APanAndReturnFocusReturnsAfterItsHoldWhetherOrNotTheSlideEnded)
{
    // A tiny smoothing time and a huge speed bring the camera to a new target within a few frames,
    // which keeps the wait for the arrival short.
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), [](Game::FollowCamera2D& f) {
        f.smoothTime = 0.0001f;
        f.followSpeed = 1e5f;
    });
    camera->PushTargets(NewTarget("Base", Vector3(0, 0, 0)));
    camera->LateUpdate();
    Ref<Game::CameraFocusTrigger> trigger = NewGameObject("Focus")->AddComponent<Game::CameraFocusTrigger>();
    trigger->Start();
    ASSERT_EQ(trigger->followCamera.Get(), camera.Get());
    trigger->focusTargets = Game::FollowCamera2D::TargetArray::New(1);
    (*trigger->focusTargets)[0] = NewTarget("DoorView", Vector3(8, 0, 0));
    Ref<TolvaEngine::GameObject> door = NewGameObject("Door");
    trigger->panAndReturn = true;
    trigger->moveOnArrival = true;
    trigger->movedObject = door;
    trigger->moveOffset = Vector3(0, 10, 0);
    // Much longer than the hold of 5 s, so the return can't be mistaken for one triggered by the
    // end of the slide.
    trigger->moveDuration = 20.0f;
    trigger->Focus();
    // The base target and the focus target are both stacked now. The return shows later as the
    // depth dropping from 2.
    ASSERT_EQ(camera->StackDepth(), 2);
    int frames = 0;
    // The door leaving y 0 marks the arrival, because the slide is set to begin there. The frame
    // limit turns a slide that never starts into a failed assertion instead of an endless loop.
    while (door->get_transform()->get_position().y == 0.0f && frames++ < 100)
    {
        camera->LateUpdate();
        Step();
    }
    ASSERT_GT(door->get_transform()->get_position().y, 0.0f) << "the slide starts at the arrival";
    const float arrivedAt = CameraTestTime::Now();
    // The count goes on from the first loop. A limit of 1000 frames is about 20 s of game time,
    // ample for a hold of 5 s.
    while (camera->StackDepth() == 2 && frames++ < 1000)
    {
        camera->LateUpdate();
        Step();
    }
    // The hold is measured from the arrival, not from the call to Focus. The return is noticed on
    // a frame boundary, hence the tolerance of one frame plus some float error.
    EXPECT_NEAR(CameraTestTime::Now() - arrivedAt, 5.0f, 0.02f + 1e-3f);
    EXPECT_LT(door->get_transform()->get_position().y, 10.0f) << "the slide still runs";
}

TEST_F(CameraEffectsTest, TheTeleporterMovesOnlyThePlayerAndSnapsTheCamera)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::PlayerTeleporter> teleporter = NewGameObject("Teleporter")->AddComponent<Game::PlayerTeleporter>();
    teleporter->destination = NewTarget("Exit", Vector3(40, 12, 0));
    teleporter->Start();
    struct Case
    {
        const char* tag;
        bool moves;
    };
    // The untagged body comes first, while the camera is still at the origin. After the player's
    // turn the camera stands at the exit, and an expected view of 0 would no longer hold.
    const Case cases[] = {{"Untagged", false}, {"Player", true}};
    for (const Case& c : cases)
    {
        Ref<TolvaEngine::BoxCollider2D> body = NewBox(c.tag, 0, Vector3(1, 1, 0), Vector2(1, 1));
        body->get_gameObject()->set_tag(Str(c.tag));
        // The camera follows the body under test, so a snap has to land on the place the body was
        // moved to. LateUpdate isn't called here, which means any change of view comes from the
        // teleporter.
        camera->ReplaceTargets(body->get_transform());
        teleporter->OnTriggerEnter2D(body);
        const Vector3 p = body->get_transform()->get_position();
        EXPECT_EQ(p.x, c.moves ? 40.0f : 1.0f) << c.tag;
        EXPECT_EQ(p.y, c.moves ? 12.0f : 1.0f) << c.tag;
        const Vector3 view = camera->get_transform()->get_position();
        EXPECT_EQ(view.x, c.moves ? 40.0f : 0.0f) << c.tag;
        EXPECT_EQ(view.y, c.moves ? 12.0f : 0.0f) << c.tag;
        EXPECT_FALSE(camera->get_ManualFollow()) << c.tag;
    }
}

TEST_F(CameraEffectsTest, TheRelayShakesTheMainCameraAndPlaysAtHalfTheSourceVolume)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    // Added before the relay's Start, so the effect is already on the camera when the relay sets
    // itself up.
    Ref<Game::ShakeEffect> shake = camera->get_gameObject()->AddComponent<Game::ShakeEffect>();
    Ref<TolvaEngine::GameObject> go = NewGameObject("Relay");
    Ref<TolvaEngine::AudioSource> source = go->AddComponent<TolvaEngine::AudioSource>();
    ASSERT_NE(source.Get(), nullptr);
    source->set_volume(0.8f);
    Ref<Game::CameraShakeRelay> relay = go->AddComponent<Game::CameraShakeRelay>();
    relay->Start();
    // The record of played sounds is shared, so earlier entries are dropped before counting. One
    // sound is then expected, at 0.8 x 0.5 = 0.4.
    PlayedOneShots().clear();
    relay->PlayRelaySound();
    ASSERT_EQ(PlayedOneShots().size(), 1u);
    EXPECT_FLOAT_EQ(PlayedOneShots()[0].volume, 0.4f);
    relay->ShakeCamera();
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    EXPECT_TRUE(shake->Shaking());
}

TEST_F(CameraEffectsTest, AZoomPulseBreathesOutAndBackThenWaitsThreeSeconds)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::ZoomPulse> pulse = NewGameObject("Pulse")->AddComponent<Game::ZoomPulse>();
    pulse->zoomAmount = 2.0f;
    pulse->pulseDuration = 0.1f;
    pulse->Start();
    // The clock still reads 0 here, and the pulse must not begin until it has moved on.
    pulse->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.0f) << "not before the game time passes 0";
    std::vector<float> zooms;
    // Forty frames make 0.8 s: enough to go out and come back at 0.1 s a way, and too short for
    // the three-second wait to end. The last zoom is therefore the resting 1.
    for (int frame = 0; frame < 40; ++frame)
    {
        Step();
        pulse->Update();
        zooms.push_back(camera->get_Zoom());
    }
    // The first frame covers 0.02 of 0.1 s, a fifth of the way from 1 to 2.
    EXPECT_NEAR(zooms.front(), 1.2f, 1e-5f);
    const auto peak = std::max_element(zooms.begin(), zooms.end());
    EXPECT_EQ(*peak, 2.0f) << "the lerp reaches the peak exactly";
    // The range ends at peak + 1 so that it includes the peak. The falling check starts from the
    // peak and accepts equal neighbours, which the flat stretch at 1 during the wait needs.
    EXPECT_TRUE(std::is_sorted(zooms.begin(), peak + 1));
    EXPECT_TRUE(std::is_sorted(peak, zooms.end(), std::greater<float>()));
    EXPECT_EQ(zooms.back(), 1.0f);
    EXPECT_FLOAT_EQ(camera->targetCamera->get_orthographicSize(), 5.0f);
}

TEST_F(CameraEffectsTest, SpawnAndFollowHandsTheCopyToTheCamera)
{
    // Runs once without and once with the snap. Each round has its own camera, destroyed at the
    // end so that the next round doesn't find two.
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
        // Counted while iterating, so a target list that is empty or holds an extra entry fails
        // the check for exactly one.
        int followed = 0;
        for (Ref<Transform> target : *camera->get_CurrentTargets())
        {
            ++followed;
            EXPECT_NE(target->get_gameObject().Get(), prefab.Get()) << "the copy, not the prefab";
            EXPECT_EQ(target->get_position().x, 5.0f);
            EXPECT_EQ(target->get_position().y, 3.0f);
        }
        EXPECT_EQ(followed, 1);
        const Vector3 view = camera->get_transform()->get_position();
        // No LateUpdate runs, so without the snap the view is still at the origin. With it the
        // view is on the spawn point at once, and the camera nevertheless counts as moving in both
        // rounds.
        EXPECT_EQ(view.x, snap ? 5.0f : 0.0f) << snap;
        EXPECT_EQ(view.y, snap ? 3.0f : 0.0f) << snap;
        EXPECT_TRUE(camera->get_IsMoving());
        TolvaEngine::Object::DestroyImmediate(camera->get_gameObject());
    }
}

// ---- Target zoom fitter -----------------------------------------------------------------------
namespace
{
// Places targets by where they appear in the view instead of by world position, since the fitter's
// margins are fractions of the view. MakeFitter can be called repeatedly and replaces the camera
// each time.
class ZoomFitterTest : public CameraEffectsTest
{
protected:
    // A camera held still by manual follow, its targets pushed and arrived, and the fitter.
    void MakeFitter(const std::vector<float>& viewportXs, float zoom)
    {
        // One main camera per case.
        if (camera.Get() != nullptr)
            TolvaEngine::Object::DestroyImmediate(camera->get_gameObject());
        camera = NewFollowCamera(Vector3(0, 0, -10), [](Game::FollowCamera2D& f) { f.manualFollow = true; });
        // Manual follow with a fixed position keeps the view centred on the origin. Otherwise the
        // camera would move to its targets and shift them away from the viewport positions asked
        // for.
        camera->set_FollowPosition(Vector3(0, 0, -10));
        // The zoom first: it changes where the targets project.
        camera->set_Zoom(zoom);
        targets.clear();
        Ref<Game::FollowCamera2D::TargetArray> set = Game::FollowCamera2D::TargetArray::New(int32_t(viewportXs.size()));
        for (size_t i = 0; i < viewportXs.size(); ++i)
        {
            targets.push_back(NewTarget("Target", WorldAtViewportX(viewportXs[i])));
            (*set)[int32_t(i)] = targets.back();
        }
        // With no positions given nothing is pushed, which leaves the camera without targets.
        if (!viewportXs.empty())
        {
            camera->PushTargets(set);
            camera->LateUpdate();
        }
        // The fitter leaves the zoom alone during a transition, so the cases are meaningful only
        // once the pushed targets count as reached.
        ASSERT_FALSE(camera->get_IsMoving());
        fitter = NewGameObject("Fitter")->AddComponent<Game::TargetZoomFitter>();
        fitter->Start();
        ASSERT_EQ(fitter->followCamera.Get(), camera.Get()) << "the main camera's";
    }
    // A point on the target plane at viewport x vx (to the float steps of the conversion).
    Vector3 WorldAtViewportX(float vx) { return camera->targetCamera->ViewportToWorldPoint(Vector3(vx, 0.5f, 10.0f)); }
    float ViewportXOf(Vector3 p) { return camera->targetCamera->WorldToViewportPoint(p).x; }
    Ref<Game::FollowCamera2D> camera;
    std::vector<Ref<Transform>> targets;
    Ref<Game::TargetZoomFitter> fitter;
};
} // namespace

TEST_F(ZoomFitterTest, ZoomsOutNearTheEdgeInWhenInsideWithinItsLimits)
{
    struct Case
    {
        const char* name;
        std::vector<float> viewportXs;
        float zoom, zoomAfter;
        // The margin is set to where the first target projects: a point on it is inside.
        bool marginAtTarget = false;
    };
    const Case cases[] = {
        {"on the outer margin", {0.05f}, 1.0f, 1.0f, true},
        {"just beyond it", {0.049f}, 1.0f, 1.02f},
        {"beyond it on the right", {0.5f, 0.951f}, 1.5f, 1.52f},
        {"never past the maximum", {0.049f}, 1.99f, 2.0f},
        {"inside the inner box", {0.5f}, 1.5f, 1.48f},
        {"never below 1", {0.6f}, 1.01f, 1.0f},
        {"no targets", {}, 1.5f, 1.48f},
    };
    for (const Case& c : cases)
    {
        MakeFitter(c.viewportXs, c.zoom);
        if (c.marginAtTarget)
        {
            // Converting 0.05 to a world point and back may miss it by a float step, which would
            // decide the case by chance. Taking the margin from the projected target makes the two
            // equal, so the boundary itself is tested.
            fitter->outerMargin = ViewportXOf(targets[0]->get_position());
            ASSERT_NEAR(fitter->outerMargin, 0.05f, 1e-6f);
        }
        fitter->Update();
        EXPECT_NEAR(camera->get_Zoom(), c.zoomAfter, 1e-5f) << c.name;
    }
}

TEST_F(ZoomFitterTest, NoZoomDuringATransitionAndEdgeRaysRebuiltAtRest)
{
    // A target at 0.049 would zoom out to 1.02 at rest, as in the cases above. A zoom that stays
    // at 1 is therefore due to the transition started by the next push.
    MakeFitter({0.049f}, 1.0f);
    camera->PushTargets(NewTarget("Elsewhere", Vector3(30, 0, 0)));
    ASSERT_TRUE(camera->get_IsMoving());
    fitter->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.0f);

    // Between the margins at rest, the edge rays follow the size the zoom left.
    MakeFitter({0.2f}, 1.5f);
    // Setting the zoom to 1.5 hasn't touched the rays yet: the length is still the half width of
    // 10 at zoom 1. The fitter's Update rebuilds it to 10 x 1.5 = 15 without changing the zoom.
    EXPECT_NEAR(camera->EdgeRay(0)->get_length(), 10.0f, 1e-4f);
    fitter->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.5f);
    EXPECT_NEAR(camera->EdgeRay(0)->get_length(), 15.0f, 1e-4f);
}
} // namespace GameTests
