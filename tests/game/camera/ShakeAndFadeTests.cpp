// The shake and the screen fade overlay in this process, at 0.02 s frames unless a test sets
// another frame time; coroutine waits come due as the test clock passes them.
#include "CameraTestWorld.h"

#include <cmath>

#include "api/math/Color.h"
#include "api/transforms/Transform.h"
#include "api/ui/GUIElement.h"
#include "game/camera/ShakeEffect.h"
#include "game/level/ScreenFadeOverlay.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Transform;
using TolvaEngine::Color;

class ShakeFadeTest : public CameraTest
{
};
} // namespace

TEST_F(ShakeFadeTest, AShakeWalksWithinItsMagnitudeAndRestoresOnTime)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Shaken");
    go->get_transform()->set_position(Vector3(3, 4, -10));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    // At 0.02 s frames a shake of 0.12 s covers about six of the 20 frames below; the rest check
    // that the object stays at rest afterwards.
    shake->Shake(1.0f, 0.12f);
    // A frame with no time in it (the game paused) takes no step.
    TestTime::Delta() = 0.0f;
    shake->Update();
    EXPECT_EQ(At(shake), Vector3(3, 4, -10));
    TestTime::Delta() = 0.02f;
    Vector3 last = At(shake);
    bool moved = false;
    for (int frame = 0; frame < 20; ++frame)
    {
        // The clock moves before the update, so a restore that has come due is in the position
        // read below.
        Step();
        shake->Update();
        const Vector3 now = At(shake);
        EXPECT_EQ(now.z, -10.0f);
        // Guards against a shake that never moves anything, which would pass each of the bounds
        // below.
        moved = moved || now.x != 3.0f || now.y != 4.0f;
        if (AtOrAfter(0.12f))
        {
            // The restore jumps back to rest however far the walk went.
            EXPECT_EQ(now.x, 3.0f) << CameraTestTime::Now();
            EXPECT_EQ(now.y, 4.0f) << CameraTestTime::Now();
            EXPECT_FALSE(shake->Shaking());
        }
        else
        {
            // While shaking, each frame's step is within the magnitude.
            EXPECT_LE(std::fabs(now.x - last.x), 1.0f) << frame;
            EXPECT_LE(std::fabs(now.y - last.y), 1.0f) << frame;
            EXPECT_TRUE(shake->Shaking()) << CameraTestTime::Now();
        }
        // The bound is on the step from the previous frame, not on the distance from rest, so the
        // walk may stray further than 1 in total.
        last = now;
    }
    EXPECT_TRUE(moved);
}

TEST_F(ShakeFadeTest, AShakeDuringAShakeStopsAtTheFirstEndAndRestoresAgainAtTheSecond)
{
    // The first shake ends at 0.12 s; the second starts at about 0.05 s and ends at 0.05 + 0.5 =
    // 0.55 s. The first end sets the magnitude to 0 and so stops the second shake too, but the
    // second's own restore still comes.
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
            shake->Shake(2.0f, 0.5f);
            EXPECT_EQ(shake->Magnitude(), 2.0f);
        }
        shake->Update();
        const Vector3 now = At(shake);
        if (!AtOrAfter(0.12f))
        {
            EXPECT_LE(std::fabs(now.x - last.x), 2.0f);
            // 2 bounds the steps both before and after the second call; a step above 1 can come
            // only from the second magnitude.
            sawBigStep = sawBigStep || std::fabs(now.x - last.x) > 1.0f || std::fabs(now.y - last.y) > 1.0f;
        }
        // Within a frame of 0.55 s (the two clocks step in floats).
        if (stopped && !AtOrAfter(0.54f))
        {
            EXPECT_EQ(now.x, 7.0f) << CameraTestTime::Now();
        }
        if (AtOrAfter(0.12f) && !stopped)
        {
            stopped = true;
            EXPECT_EQ(shake->Magnitude(), 0.0f);
            EXPECT_EQ(now.x, 3.0f);
            EXPECT_EQ(now.y, 4.0f);
            // Moved by another script meanwhile: the second end puts it back once more.
            go->get_transform()->set_position(Vector3(7, 7, -10));
        }
        if (AtOrAfter(0.56f) && !restoredAgain)
        {
            restoredAgain = true;
            // Both ends return to the place held before the first shake. Neither the displaced
            // position at the second call nor (7, 7) becomes the new rest.
            EXPECT_EQ(now.x, 3.0f);
            EXPECT_EQ(now.y, 4.0f);
        }
        // Read again instead of reusing now, which is out of date once the block above has moved
        // the object.
        last = At(shake);
    }
    EXPECT_TRUE(sawBigStep) << "the second shake's magnitude of 2";
    EXPECT_TRUE(stopped && restoredAgain);
}

TEST_F(ShakeFadeTest, AShakeOfMagnitudeZeroStillRestores)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Still");
    go->get_transform()->set_position(Vector3(1, 2, 3));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    shake->Shake(0.0f, 0.1f);
    Step();
    shake->Update();
    EXPECT_EQ(At(shake).x, 1.0f);
    // Moves all three axes, since the restore writes z back as well: 5 becomes 3 again, although
    // the walk itself leaves z alone.
    go->get_transform()->set_position(Vector3(5, 5, 5));
    for (int frame = 0; frame < 10; ++frame)
    {
        Step();
        shake->Update();
    }
    EXPECT_EQ(At(shake).x, 1.0f);
    EXPECT_EQ(At(shake).y, 2.0f);
    EXPECT_EQ(At(shake).z, 3.0f);
}

// A camera carried by a target that moves on through the shake ends where it was under the
// target, wherever the target went.
TEST_F(ShakeFadeTest, AShakenCameraUnderAMovingTargetEndsInItsPlaceUnderTheTarget)
{
    Ref<TolvaEngine::GameObject> target = NewGameObject("CameraTarget");
    target->get_transform()->set_position(Vector3(0, 24, 0));
    Ref<TolvaEngine::GameObject> go = NewGameObject("Main Camera");
    go->get_transform()->SetParent(target->get_transform());
    go->get_transform()->set_localPosition(Vector3(0, 0, -10));
    Ref<Game::ShakeEffect> shake = go->AddComponent<Game::ShakeEffect>();
    shake->Shake(2.0f, 0.12f);
    for (int frame = 0; frame < 10; ++frame)
    {
        // The target moves on each frame, before and after the restore at 0.12 s, so a restore to
        // a stored world position would leave the camera away from its target.
        target->get_transform()->set_position(Vector3(10.0f * float(frame), 24.0f - 10.0f * float(frame), 0));
        Step();
        shake->Update();
    }
    EXPECT_FALSE(shake->Shaking());
    // On the last frame, 9, the target is at x = 10 * 9 = 90 and y = 24 - 90 = -66; the restored
    // local offset (0, 0, -10) adds only the depth.
    EXPECT_EQ(At(shake).x, 90.0f);
    EXPECT_EQ(At(shake).y, -66.0f);
    EXPECT_EQ(At(shake).z, -10.0f);
}

// ---- Screen fade ----------------------------------------------------------------------------------
TEST_F(ShakeFadeTest, TheFadeOverlaysSteps)
{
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
    // A frame time of 0 takes out the fade step, so those rows test the end thresholds alone, and
    // both are inclusive: 0.005 ends a fade-in and 0.95 ends a fade-out. With time, one 0.02 s
    // frame takes black from 1 to 0.97. When both flags are set the overlay is still black after
    // 50 updates and the fade-in flag stays set.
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
    TraceEachCase(cases, [&](const Case& c) {
        TestTime::Delta() = c.frameTime;
        ::GameObject* native = CreateGameObjectWithComponents("Fade", false, {"Transform", "GUITexture"});
        m_Made.push_back(native->GetInstanceID());
        Ref<TolvaEngine::GameObject> go =
            Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
        Ref<TolvaEngine::GUITexture> texture = go->GetComponent<TolvaEngine::GUITexture>();
        ASSERT_NE(texture.Get(), nullptr);
        // The colour and both flags are set before the object is activated, so the first update
        // already starts from the case's state.
        texture->set_color(Color(0, 0, 0, c.alpha));
        Ref<Game::ScreenFadeOverlay> fade = go->AddComponent<Game::ScreenFadeOverlay>();
        fade->fadingIn = c.fadingIn;
        fade->fadingOut = c.fadingOut;
        go->SetActive(true);
        for (int i = 0; i < c.steps; ++i)
            fade->Update();
        EXPECT_NEAR(texture->get_color().a, c.alphaAfter, 1e-6f);
        // The end of a fade-in also disables the texture and clears its flag; a finished fade-out
        // leaves the texture enabled, since it has to go on covering the screen.
        EXPECT_EQ(texture->get_enabled(), c.enabledAfter);
        EXPECT_EQ(fade->fadingIn, c.fadingInAfter);
        // Compared with the starting value: the fade-out flag is not cleared in any case, not even
        // on reaching black.
        EXPECT_EQ(fade->fadingOut, c.fadingOut);
        // Fitted to the screen once, at wake-up.
        EXPECT_EQ(texture->get_pixelInset().get_width(), 800.0f);
        EXPECT_EQ(texture->get_pixelInset().get_height(), 400.0f);
    });
}

} // namespace GameTests
