// The player controller on a flat scene built in this process and stepped frame by frame at
// 0.02 s: its start-up, the input step (keys through the input-mapping kit), the camera target
// it leads, and the movement step (jumps, springs, wall jumps, dashes, steering, sprint, skid,
// knockback, a dead landing and wall pushes).
#include "actors/PlayerTestWorld.h"

#include "support/LogCapture.h"

namespace GameTests
{
namespace
{

// Each table has a fixture class of its own because googletest ties a TEST_P body and its
// instantiation to the class name. The four classes add no state; the parameter is a PcRow, a name
// with the function to run.
class PlayerStartUp : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
class PlayerInputStep : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
class PlayerCameraTarget : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
class PlayerMovement : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
// Takes no PcRow: its one test walks a table of its own, with columns for the expected outcome.
class PlayerWakeUp : public PlayerControllerTest
{
};
} // namespace

// The row's function gets the fixture and does its own checks. An ASSERT that fails in there
// returns from that function alone, so the log check still runs afterwards, here and in the three
// suites below.
TEST_P(PlayerStartUp, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }
TEST_P(PlayerInputStep, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }
TEST_P(PlayerCameraTarget, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }
TEST_P(PlayerMovement, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }

namespace
{
// Height of the camera target above a grounded player. Firing up adds 16 to it, giving 53.7, and
// falling replaces it with -16.
constexpr float kGroundCamera = 37.7f;
// Launch speed of a plain jump, about 12.25. Against a gravity of 25 it would rise 150 / (2 * 25)
// = 3 in continuous motion; stepped at 0.02 s it reaches a little less.
const float kPlainJump = std::sqrt(150.0f);
// Speed lost to gravity in one step, 0.5. The step that launches a jump takes it off too, so a
// launch is expected as its speed minus this value.
constexpr float kFrameGravity = 25.0f * 0.02f;

// Start-up with or without a flow manager, the pool, the lead direction and the camera follow.
void StartUp(PlayerControllerTest& t, bool withFlow, float scaleX, float lookX, const char* weapon)
{
    Ref<Game::FollowCamera2D> camera = t.NewFollowCamera(Vector3(0.0f, 0.0f, -10.0f));
    Ref<TolvaEngine::GameObject> flowPrefab;
    if (withFlow)
        t.NewFlow();
    else
    {
        // The prefab stays inactive and serves as a template: the checks below demand that the
        // player's manager be a different object from the one on it.
        flowPrefab = t.NewInactive("FlowPrefab", 0, Vector3());
        Ref<Game::GameFlowManager> prefabFlow = flowPrefab->AddComponent<Game::GameFlowManager>();
        prefabFlow->weaponSet0 = Game::GameFlowManager::Objects::New(3);
        const char* names[] = {"Set0A", "Set0B", "Set0C"};
        for (int32_t i = 0; i < 3; ++i)
            (*prefabFlow->weaponSet0)[i] = t.NewWeapon(names[i]);
    }
    Ref<TolvaEngine::GameObject> pooled = t.NewWeapon("Pooled", 3);
    // Taken before the player exists, so the check below counts just the copies this start-up
    // adds. The expected 3 matches the number given to NewWeapon for the pooled object.
    const int copiesBefore = PcInactiveCopies("Pooled(Clone)");
    // The callback fills the player before its start-up runs. The pool list and the scale must be
    // set in it, since start-up reads both: the pool is filled and the lead direction chosen by
    // the time NewPlayer returns.
    Ref<PlayerController> made = t.NewPlayer(0.0f, [&](PlayerController& p) {
        p.flowManagerPrefab = flowPrefab;
        p.poolPrefabs = PlayerController::Prefabs::New(1);
        (*p.poolPrefabs)[0] = pooled;
        p.get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    });
    // Guards the dereferences in both branches; on failure the rest of the row is skipped.
    ASSERT_NE(made->flowManager.Get(), nullptr);
    if (withFlow)
    {
        ASSERT_NE(made->weaponPrefab.Get(), nullptr);
        EXPECT_EQ(Text(made->weaponPrefab->get_name()), weapon);
        EXPECT_EQ(made->weapon.Get(), made->weaponPrefab->GetComponent<Game::WeaponShot>().Get());
    }
    else
    {
        // The field now holds the new manager's object. Copies made in this world do not keep
        // their references to other objects, so the armed entry is the copy's own (empty) one.
        EXPECT_NE(made->flowManagerPrefab.Get(), flowPrefab.Get());
        EXPECT_EQ(made->flowManagerPrefab->GetComponent<Game::GameFlowManager>().Get(), made->flowManager.Get());
        EXPECT_NE(made->flowManager.Get(), flowPrefab->GetComponent<Game::GameFlowManager>().Get());
        // Entry two of the new manager's set is the one armed. The comparison goes through the
        // made manager, not through the prefab's set.
        EXPECT_EQ(made->weaponPrefab.Get(), (*made->flowManager->weaponSet0)[2].Get());
    }
    // The lead does not follow the sign of the scale alone: the rows expect 1.0 to lead right, but
    // 0.5 as well as -1.0 to lead left.
    EXPECT_EQ(made->lookDirection.x, lookX);
    EXPECT_TRUE(made->inputLocked);
    // Start-up leaves the list entry pointing at the prefab itself; the copies are kept elsewhere.
    EXPECT_EQ((*made->poolPrefabs)[0].Get(), pooled.Get());
    EXPECT_EQ(PcInactiveCopies("Pooled(Clone)") - copiesBefore, 3);
    ASSERT_NE(camera->get_CurrentTargets().Get(), nullptr);
    // The camera may hold other targets too, so the list is searched for the player's transform
    // and neither its length nor its order is fixed.
    bool followsPlayer = false;
    for (Ref<TolvaEngine::Transform> target : *camera->get_CurrentTargets())
        followsPlayer = followsPlayer || target.Get() == made->get_transform().Get();
    EXPECT_TRUE(followsPlayer);
}

const PcRow kStartUpRows[] = {
    {"FlowInSceneArmsItsSelectedWeapon", [](PlayerControllerTest& t) { StartUp(t, true, 1.0f, 1.0f, "Blaster"); }},
    {"NoFlowMakesOneAndArmsEntryTwo", [](PlayerControllerTest& t) { StartUp(t, false, 1.0f, 1.0f, "Set0C"); }},
    {"ScaleHalfLeadsLeft", [](PlayerControllerTest& t) { StartUp(t, true, 0.5f, -1.0f, "Blaster"); }},
    {"ScaleMinusOneLeadsLeft", [](PlayerControllerTest& t) { StartUp(t, true, -1.0f, -1.0f, "Blaster"); }},
};

// A settled player with a flow manager of three weapons.
Ref<PlayerController> Settled(PlayerControllerTest& t, const std::function<void(PlayerController&)>& setUp = {})
{
    // The flow manager comes first, so the player finds it at start-up and makes none. Settle then
    // takes the player past its start, and rows that need the start lock or a start in the air
    // build their player themselves.
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, setUp);
    t.Settle();
    return p;
}

// Uses NewPlayer without Settle, because the start lock is the very thing under test. Three keys
// are held in the first frame, and none of them may reach the move, jump or fire flags.
void LockedIgnoresInput(PlayerControllerTest& t)
{
    Ref<PlayerController> p = t.NewPlayer(0.0f);
    t.NewFlow();
    ASSERT_TRUE(p->inputLocked);
    t.Frame({kRightKey, kSpaceKey, kReturnKey});
    EXPECT_TRUE(p->inputLocked);
    // One frame off the start value: 0.5 - 0.02 = 0.48.
    EXPECT_NEAR(p->lockTimer, 0.48f, 1e-5f);
    EXPECT_FALSE(p->inputPlayer->MapsEnabled());
    EXPECT_FALSE(p->rightHeld);
    EXPECT_FALSE(p->jumpPressed);
    EXPECT_FALSE(p->fireRightLatch);
    EXPECT_FALSE(p->moveRightHeld);
    EXPECT_EQ(p->moveInput, 0.0f);
    // 0.5 s after the start input returns, the timer back at the lock duration.
    int32_t frames = 1;
    for (; frames < 40 && p->inputLocked; ++frames)
        t.Frame({kRightKey});
    EXPECT_NEAR(frames * 0.02f, 0.5f, 0.021f);
    EXPECT_FALSE(p->inputLocked);
    EXPECT_TRUE(p->inputPlayer->MapsEnabled());
    // The timer is wound back for the next lock, an exact assignment and therefore compared
    // without a tolerance.
    EXPECT_EQ(p->lockTimer, p->lockDuration);
    // The held key is judged one frame later, when the input maps have been on for a whole frame.
    t.Frame({kRightKey});
    EXPECT_TRUE(p->rightHeld);
}

// A dash is a double tap: press, one frame released, press again. The first tap must not dash.
// `drive` is the movement input expected from the dash, 2 to the tapped side, stronger than a
// sprint's 1.5.
void DashGesture(PlayerControllerTest& t, int32_t key, float drive)
{
    Ref<TolvaEngine::GameObject> effect = t.NewGameObject("DashPuff");
    Ref<PlayerController> p = Settled(t, [&](PlayerController& c) {
        // The gesture is given both flags: the ability switched on and a dash ready to spend. The
        // dash spends the second, as checked below.
        c.dashEnabled = true;
        c.dashReady = true;
        c.dashEffectPrefab = effect;
    });
    t.Frame({key});
    t.Frame();
    EXPECT_FALSE(p->dashing);
    t.Frame({key});
    EXPECT_TRUE(p->dashing);
    EXPECT_FALSE(p->vulnerable);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_EQ(t.Plays(Game::Text::kDashState), 1);
    EXPECT_EQ(p->moveInput, drive);
    EXPECT_FALSE(p->dashReady);
    Ref<TolvaEngine::GameObject> puff = TolvaEngine::GameObject::Find(Str("DashPuff(Clone)"));
    ASSERT_NE(puff.Get(), nullptr);
    // The effect is mirrored by its x scale, so a dash to the left leaves a puff at -1.
    EXPECT_EQ(puff->get_transform()->get_localScale().x, key == kLeftKey ? -1.0f : 1.0f);
    // The lock runs on the wall-jump timer: 1.0 s, then it clears while the kit stays off.
    t.Frames(48, {key});
    EXPECT_TRUE(p->inputLocked);
    t.Frames(3, {key});
    EXPECT_FALSE(p->inputLocked);
    EXPECT_FALSE(p->inputPlayer->MapsEnabled());
    // The key is still down, yet the flags stay clear, because the input maps remain disabled
    // after the lock has gone.
    EXPECT_FALSE(p->rightHeld || p->leftHeld);
    // Still at its full 0.5: the dash lock did not run on the start-up lock's timer.
    EXPECT_EQ(p->lockTimer, 0.5f);
}

// Exactly one latch is set by a shot. Up wins over the facing; without it the facing picks right
// or left. The effective input flags must agree with the latch.
void FireLatch(PlayerControllerTest& t, bool facingLeft, bool up)
{
    Ref<PlayerController> p = Settled(t);
    if (facingLeft)
        t.FaceLeft();
    Keys keys = {kReturnKey};
    if (up)
        keys.insert(kUpKey);
    t.Frame(keys);
    EXPECT_EQ(p->fireUpLatch, up);
    EXPECT_EQ(p->fireRightLatch, !up && !facingLeft);
    EXPECT_EQ(p->fireLeftLatch, !up && facingLeft);
    EXPECT_EQ(p->fireUp, up);
    EXPECT_EQ(p->inputUp, up);
    EXPECT_EQ(p->inputRight, !up && !facingLeft);
    EXPECT_EQ(p->inputLeft, !up && facingLeft);
    // Firing up keeps the look-up height; otherwise nothing was added.
    EXPECT_NEAR(p->cameraHeightOffset, up ? kGroundCamera + 16.0f : kGroundCamera, 1e-4f);
    // One frame with no keys must clear the latches and take the 16 off again, so that repeated
    // shots cannot pile up height.
    t.Frame();
    EXPECT_FALSE(p->fireUpLatch || p->fireRightLatch || p->fireLeftLatch);
    EXPECT_NEAR(p->cameraHeightOffset, kGroundCamera, 1e-4f);
}

// The index wraps at both ends of the three weapons: Q at 0 goes to 2, E at 2 goes to 0. The
// index, the armed prefab and its weapon component must change together.
void WeaponKey(PlayerControllerTest& t, int32_t key, int32_t from, int32_t to)
{
    Ref<PlayerController> p = Settled(t, [&](PlayerController& c) { c.weaponIndex = from; });
    t.Frame({key});
    EXPECT_EQ(p->weaponIndex, to);
    EXPECT_EQ(p->weaponPrefab.Get(), (*p->flowManager->weapons)[to].Get());
    EXPECT_EQ(p->weapon.Get(), p->weaponPrefab->GetComponent<Game::WeaponShot>().Get());
    // E logs the index it steps from, not the one it arrives at: going from 2 to 0 logs "2". Q
    // logs nothing.
    const std::vector<std::string> logs = PlayerControllerTest::Logged(3);
    if (key == kEKey)
    {
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0], std::to_string(from));
    }
    else
    {
        EXPECT_TRUE(logs.empty());
    }
}

// A weapon picked from the pause panel is the one the weapon keys step on from.
void PickThenKey(PlayerControllerTest& t, int32_t pick, int32_t key, int32_t to)
{
    Ref<PlayerController> p = Settled(t);
    // Calls the selection directly, without a panel. With the second weapon picked, E must reach
    // 2; stepping on from the index held before the pick would give a different weapon.
    p->SelectWeapon(pick);
    EXPECT_EQ(p->weaponIndex, pick);
    t.Frame({key});
    EXPECT_EQ(p->weaponIndex, to);
    EXPECT_EQ(p->weaponPrefab.Get(), (*p->flowManager->weapons)[to].Get());
}

void LookUpWithoutFiring(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    // The pose is forced to idle because looking up swaps that pose for its aimed counterpart;
    // from a known start, both the change and the return can be checked.
    p->animator->Play(TestInput::HashOf(Game::Text::kIdleState));
    t.Frame({kUpKey});
    // Up alone changes the pose but adds nothing to the height. The extra 16 needs a shot as well.
    EXPECT_NEAR(p->cameraHeightOffset, kGroundCamera, 1e-4f);
    EXPECT_FALSE(p->lookUpApplied);
    EXPECT_TRUE(t.InState(Game::Text::kIdleUpState));
    t.Frame();
    EXPECT_TRUE(t.InState(Game::Text::kIdleState));
}

// Up held in the air aims the jump; letting it go goes back to the plain jump.
void AimUpInTheAir(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    t.Frame({kSpaceKey});
    // Jump stays held so the rise is not cut, and three more frames take the player clear of the
    // ground, which the assertion confirms before the aiming starts.
    t.Frames(3, {kSpaceKey});
    ASSERT_FALSE(p->controller->get_isGrounded());
    t.Frame({kSpaceKey, kUpKey});
    EXPECT_TRUE(t.InState(Game::Text::kJumpUpState));
    EXPECT_FALSE(p->sprinting);
    // Aiming up in the air also winds the sprint delay back to its full length.
    EXPECT_EQ(p->sprintTimer, p->sprintDelay);
    t.Frame({kSpaceKey});
    EXPECT_TRUE(t.InState(Game::Text::kJumpState));
}

// `jumpArmed` lets a forced jump act as a single press: the jump disarms it, and a landing arms it
// again once `forceJump` is off. Without it a flag left on would jump again at every landing.
void ForcedJump(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    p->forceJump = true;
    // Held through a whole jump and its landing: one jump only.
    t.Frames(80);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 1);
    EXPECT_FALSE(p->jumpArmed);
    ASSERT_TRUE(p->controller->get_isGrounded());
    // Released, it is not re-armed until a landing.
    p->forceJump = false;
    // Standing on the ground is not enough to arm it: the player has already landed, and no new
    // landing happens in these frames.
    t.Frames(2);
    EXPECT_FALSE(p->jumpArmed);
    // The jump key does not depend on the arming, so a real jump supplies the landing that arms
    // the forced one again.
    t.Frame({kSpaceKey});
    t.Frames(80);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 2);
    EXPECT_TRUE(p->jumpArmed);
    p->forceJump = true;
    t.Frame();
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 3);
}

// Compares seven flags in one vector, in the order of `got`. The move flags follow either a key or
// a force flag, while the key flags follow real keys alone: forced right gives moveRightHeld
// without rightKeyHeld. The last three are the aiming input, which the arrow keys leave untouched
// unless firing.
void RigFlags(PlayerControllerTest& t, const Keys& keys, bool forceRight, bool forceLeft, const std::vector<bool>& want)
{
    Ref<PlayerController> p = Settled(t);
    p->forceRight = forceRight;
    p->forceLeft = forceLeft;
    t.Frame(keys);
    const std::vector<bool> got = {p->moveRightHeld, p->moveLeftHeld, p->rightKeyHeld, p->leftKeyHeld,
                                   p->inputRight, p->inputLeft, p->inputUp};
    EXPECT_EQ(got, want);
}

// These two keys aim and do not move: held together in the last input row, they set inputRight and
// inputUp and leave all four movement flags clear.
constexpr int32_t kDKey = 100;
constexpr int32_t kWKey = 119;

const PcRow kInputRows[] = {
    {"LockedChangesOnlyTheLockTimer", LockedIgnoresInput},
    {"DashGestureRight", [](PlayerControllerTest& t) { DashGesture(t, kRightKey, 2.0f); }},
    {"DashGestureLeft", [](PlayerControllerTest& t) { DashGesture(t, kLeftKey, -2.0f); }},
    {"FireLatchesRightFacingRight", [](PlayerControllerTest& t) { FireLatch(t, false, false); }},
    {"FireLatchesLeftFacingLeft", [](PlayerControllerTest& t) { FireLatch(t, true, false); }},
    {"FireWithUpLatchesUp", [](PlayerControllerTest& t) { FireLatch(t, false, true); }},
    {"QAtZeroSelectsTheLastOfThree", [](PlayerControllerTest& t) { WeaponKey(t, kQKey, 0, 2); }},
    {"QAtOneSelectsZero", [](PlayerControllerTest& t) { WeaponKey(t, kQKey, 1, 0); }},
    {"EOnTheLastSelectsZeroAndLogs", [](PlayerControllerTest& t) { WeaponKey(t, kEKey, 2, 0); }},
    {"EAtZeroSelectsOne", [](PlayerControllerTest& t) { WeaponKey(t, kEKey, 0, 1); }},
    {"EAfterPickingTheSecondSelectsTheThird", [](PlayerControllerTest& t) { PickThenKey(t, 1, kEKey, 2); }},
    {"QAfterPickingTheThirdSelectsTheSecond", [](PlayerControllerTest& t) { PickThenKey(t, 2, kQKey, 1); }},
    {"UpWithoutFiringKeepsTheCameraHeight", LookUpWithoutFiring},
    {"UpInTheAirAimsTheJumpUntilLetGo", AimUpInTheAir},
    {"ForcedJumpPressesOnceUntilALanding", ForcedJump},
    {"RigFlagsFromTheRightKey", [](PlayerControllerTest& t) { RigFlags(t, {kRightKey}, false, false, {true, false, true, false, false, false, false}); }},
    {"RigFlagsFromTheLeftKey", [](PlayerControllerTest& t) { RigFlags(t, {kLeftKey}, false, false, {false, true, false, true, false, false, false}); }},
    {"RigFlagsFromForcedRight", [](PlayerControllerTest& t) { RigFlags(t, {}, true, false, {true, false, false, false, false, false, false}); }},
    {"RigFlagsFromForcedLeft", [](PlayerControllerTest& t) { RigFlags(t, {}, false, true, {false, true, false, false, false, false, false}); }},
    {"FireKeysSetTheEffectiveInput", [](PlayerControllerTest& t) { RigFlags(t, {kDKey, kWKey}, false, false, {false, false, false, false, true, false, true}); }},
};

// The camera target after the frames: where it stands relative to the player.
void CameraAt(PlayerControllerTest& t, const std::function<void(PlayerControllerTest&, PlayerController&)>& play, float dx, float dy)
{
    Ref<PlayerController> p = Settled(t);
    play(t, *p);
    const Vector3 at = t.Position();
    const Vector3 target = p->cameraTarget->get_position();
    EXPECT_NEAR(target.x - at.x, dx, 1e-3f);
    EXPECT_NEAR(target.y - at.y, dy, 1e-3f);
    EXPECT_EQ(target.z, 0.0f);
}

void FallingLowersTheTarget(PlayerControllerTest& t)
{
    // Built without Settle, since the player has to start in the air at a height of 6 and be
    // looked at in its first frame.
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, {}, 6.0f);
    // In the air without a jump the hold has run out at once.
    t.Frame();
    EXPECT_EQ(p->cameraHeightOffset, -16.0f);
    // Falling 6 under a gravity of 25 takes about 0.7 s, some 35 frames, so 80 are plenty. The
    // assertion after the loop tells a landing from running out of frames.
    for (int32_t i = 0; i < 80 && !p->controller->get_isGrounded(); ++i)
        t.Frame();
    ASSERT_TRUE(p->controller->get_isGrounded());
    // The offset is recomputed in the frame after the contact, and the target itself follows a
    // frame later still.
    t.Frame();
    EXPECT_NEAR(p->cameraHeightOffset, kGroundCamera, 1e-4f);
    // The target moves on the fixed step after the landing.
    t.Frame();
    EXPECT_NEAR(p->cameraTarget->get_position().y - t.Position().y, kGroundCamera, 1e-3f);
}

void JumpHoldsTheTargetHeight(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    // One more frame lets the target reach its grounded height before that height is recorded.
    t.Frame();
    const float before = p->cameraTarget->get_position().y;
    t.Frame({kSpaceKey});
    // Held so that the rise is not cut: after 21 steps the player is about 2.8 up, which the 2.0
    // below relies on. The target must not have moved at all, hence the exact comparison.
    t.Frames(20, {kSpaceKey});
    EXPECT_TRUE(p->cameraHeightHold);
    EXPECT_GT(t.Position().y, 2.0f);
    EXPECT_EQ(p->cameraTarget->get_position().y, before);
    // The hold (0.99 s) outlasts the jump: the landing ends it.
    t.Frames(40);
    EXPECT_FALSE(p->cameraHeightHold);
    EXPECT_NEAR(p->cameraTarget->get_position().y - t.Position().y, kGroundCamera, 1e-3f);
}

// A player thrown high above (or dropped far below) a held target drags it along: it stays
// within 80 of the player, while a rise within that leaves it where it was.
void HeldTargetFollowsAFarThrow(PlayerControllerTest& t, float rise)
{
    Ref<PlayerController> p = Settled(t);
    // Starts the height hold, without which the target would simply follow the player and the 80
    // limit would not show.
    t.Frame({kSpaceKey});
    ASSERT_TRUE(p->cameraHeightHold);
    const float held = p->cameraTarget->get_position().y;
    Vector3 at = t.Position();
    at.y += rise;
    p->get_transform()->set_position(at);
    // Runs the movement step by itself, so no input step or frame comes between moving the player
    // and reading the target.
    EXPECT_EQ(CallMessage(p.Get(), "FixedUpdate"), "");
    ASSERT_TRUE(p->cameraHeightHold);
    // The expected limit is measured from the position set above. The held target is about 37.7
    // above the ground: a rise of 300 leaves it some 262 below the player, so it is pulled to 80
    // below. A drop of 300 pulls it to 80 above, and a rise of 60 leaves about 22, so it stays.
    const float want = rise > 0.0f ? at.y - 80.0f : at.y + 80.0f;
    EXPECT_NEAR(p->cameraTarget->get_position().y, std::abs(at.y - held) > 80.0f ? want : held, 1e-3f);
}

// With `hits` the target stops at the wall's near face minus the x scale; else it leads by 32.
void CameraWallAhead(PlayerControllerTest& t, float scaleX, float wallX, bool onWallLayer, bool hits)
{
    Ref<PlayerController> p = Settled(t);
    t.NewBoundary("Wall", onWallLayer ? kPcCameraWallLayer : 0, Vector3(wallX, 0.0f, 0.0f), Vector3(1.0f, 200.0f, 10.0f));
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    // Set by hand because the lead otherwise turns after some distance walked, and this row takes
    // a single step.
    p->lookDirection = Vector3(scaleX > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    const float x = t.Position().x;
    EXPECT_EQ(CallMessage(p.Get(), "FixedUpdate"), "");
    // The wall is 1 thick, so its near face is half a unit before its centre: 19.5 for a wall at
    // 20. A hit puts the target at 19.5 - 1 = 18.5, and on the left at -19.5 + 1 = -18.5. A wall
    // at 40 has its face at 39.5, beyond the lead of 32.
    const float face = wallX - (scaleX > 0.0f ? 0.5f : -0.5f);
    const float want = hits ? face - scaleX : x + (scaleX > 0.0f ? 32.0f : -32.0f);
    // Within the 3D world's contact offset of the face.
    EXPECT_NEAR(p->cameraTarget->get_position().x, want, 0.01f);
}

const PcRow kCameraRows[] = {
    {"GroundedFacingRight", [](PlayerControllerTest& t) { CameraAt(t, [](PlayerControllerTest& w, PlayerController&) { w.Frame(); }, 32.0f, kGroundCamera); }},
    {"GroundedFacingLeft", [](PlayerControllerTest& t) {
         CameraAt(t, [](PlayerControllerTest& w, PlayerController& p) {
             w.Frames(3, {kLeftKey});
             // The lead turns only 16 past the turning point.
             EXPECT_EQ(p.lookDirection.x, 1.0f);
             // 150 frames of walking are far more than the 16 units needed, and bring the lead
             // round.
             w.Frames(150, {kLeftKey});
             EXPECT_EQ(p.lookDirection.x, -1.0f);
             // The key is let go and the player comes to rest. While it moves, the target trails
             // it by a step, too much for the 1e-3 tolerance.
             w.Frame();
             w.Frames(60);
         }, -32.0f, kGroundCamera);
     }},
    {"FiringUpAddsSixteen", [](PlayerControllerTest& t) { CameraAt(t, [](PlayerControllerTest& w, PlayerController&) { w.Frame({kUpKey, kReturnKey}); }, 32.0f, kGroundCamera + 16.0f); }},
    {"FallingLowersItUntilTheLanding", FallingLowersTheTarget},
    {"AJumpHoldsItsHeight", JumpHoldsTheTargetHeight},
    {"AHeldTargetFollowsAPlayerThrownFarUp", [](PlayerControllerTest& t) { HeldTargetFollowsAFarThrow(t, 300.0f); }},
    {"AHeldTargetFollowsAPlayerFallenFarDown", [](PlayerControllerTest& t) { HeldTargetFollowsAFarThrow(t, -300.0f); }},
    {"AHeldTargetStaysForAPlayerWithinReach", [](PlayerControllerTest& t) { HeldTargetFollowsAFarThrow(t, 60.0f); }},
    {"CameraWallAheadRight", [](PlayerControllerTest& t) { CameraWallAhead(t, 1.0f, 20.0f, true, true); }},
    {"CameraWallAheadLeft", [](PlayerControllerTest& t) { CameraWallAhead(t, -1.0f, -20.0f, true, true); }},
    {"OtherWallAheadIsIgnored", [](PlayerControllerTest& t) { CameraWallAhead(t, 1.0f, 20.0f, false, false); }},
    {"CameraWallBeyondTheLeadIsIgnored", [](PlayerControllerTest& t) { CameraWallAhead(t, 1.0f, 40.0f, true, false); }},
};

// The highest the player rises above `ground` while the keys are held.
float Apex(PlayerControllerTest& t, float ground, const Keys& keys)
{
    float top = ground;
    for (int32_t i = 0; i < 150; ++i)
    {
        t.Frame(keys);
        top = std::max(top, t.Position().y);
    }
    return top - ground;
}

void PlainJump(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    const float ground = t.Position().y;
    t.Frame({kSpaceKey});
    // 12.25 - 0.5 = 11.75 after the launching step.
    EXPECT_NEAR(p->velocity.y, kPlainJump - kFrameGravity, 1e-3f);
    EXPECT_TRUE(p->cameraHeightHold);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 1);
    // Gravity is taken off before each move, so 24 rising steps add up to 0.02 * (24 * 12.247 -
    // 0.5 * 300), about 2.88, and not the 3 of continuous motion. The key stays held, as letting
    // go would cut the jump.
    EXPECT_NEAR(Apex(t, ground, {kSpaceKey}), 2.88f, 0.1f);
}

// A pad standing on the ground at x, `height` tall.
Ref<Game::SpringPad> NewSpring(PlayerControllerTest& t, float x, float height = 0.2f)
{
    Ref<TolvaEngine::Animator> animator = t.NewAnimated("Spring");
    Ref<TolvaEngine::GameObject> go = animator->get_gameObject();
    go->set_tag(Str(Game::Text::kSpringTag));
    go->set_layer(kPcPadLayer);
    // The collider is centred on its object, so lifting it by half its height puts its base at y =
    // 0. It is 2 wide and reaches 1 to either side of x.
    go->get_transform()->set_position(Vector3(x, height * 0.5f, 0.0f));
    go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(2.0f, height));
    go->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::SpringPad> pad = go->AddComponent<Game::SpringPad>();
    // Goes with the launch speed of sqrt(300) that the spring tests expect: twice the 150 under a
    // plain jump's root, and so twice the height.
    pad->bounceHeight = 2.0f;
    return pad;
}

// A pad put under a standing player throws it up at the next step, with no jump pressed, to
// twice a jump's height, and letting go never cuts that jump. A pad out of the probe's reach
// leaves the player standing, and a jump from there is a plain one.
void SpringUnderStandingPlayer(PlayerControllerTest& t, float padX, bool bounces)
{
    Ref<PlayerController> p = Settled(t);
    // Placed after the player has settled, so the pad appears under someone already standing
    // there.
    Ref<Game::SpringPad> pad = NewSpring(t, padX);
    const float ground = t.Position().y;
    t.Frame();
    EXPECT_EQ(pad->used, bounces);
    EXPECT_EQ(p->springJump, bounces);
    if (!bounces)
    {
        // No throw means no upward speed; the jump pressed next must then have the plain launch
        // speed and leave the pad unused.
        EXPECT_LE(p->velocity.y, 0.0f);
        t.Frame({kSpaceKey});
        EXPECT_NEAR(p->velocity.y, kPlainJump - kFrameGravity, 1e-3f);
        EXPECT_FALSE(pad->used);
        return;
    }
    const float launch = std::sqrt(300.0f);
    EXPECT_NEAR(p->velocity.y, launch - kFrameGravity, 1e-3f);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 1);
    // No key is held here, which would cut a plain jump. A spring jump just loses another 0.5, and
    // `canCutJump` stays set because no cut was made.
    t.Frame();
    EXPECT_NEAR(p->velocity.y, launch - 2.0f * kFrameGravity, 1e-3f);
    EXPECT_TRUE(p->canCutJump);
    // Twice the plain jump's 2.88 (the pad stays under the landing player, so count to the first top).
    float top = t.Position().y;
    for (int32_t i = 0; i < 100 && p->velocity.y > 0.0f; ++i)
    {
        t.Frame();
        top = std::max(top, t.Position().y);
    }
    // Launched at 17.32, the player rises for 34 steps, which add up to about 5.83, inside the
    // 0.15 allowed.
    EXPECT_NEAR(top - ground, 5.88f, 0.15f);
}

// The level's player is taller than the probe's rise and on a layer the probe's mask takes in,
// and it stands in a trigger zone: the probe starts inside both and still finds the pad below.
void SpringUnderTallPlayer(PlayerControllerTest& t)
{
    t.UseDefaultPhysics2DSettings();
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [](PlayerController& c) {
        // 24 tall and centred at 12, the player reaches from 0 to 24. The probe starts at 22 and
        // therefore inside the player's own box.
        c.GetComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1.0f, 24.0f));
    }, 12.0f);
    // Covers heights 0 to 40, so the probe starts inside this trigger too, and neither may hide
    // the pad.
    Ref<TolvaEngine::BoxCollider2D> zone = t.NewBox("Zone", 0, Vector3(0.0f, 20.0f, 0.0f), Vector2(40.0f, 40.0f));
    zone->set_isTrigger(true);
    t.Settle();
    // The probe runs from 22 down to 6: the pad's top at 8 is within it.
    Ref<Game::SpringPad> pad = NewSpring(t, 0.0f, 8.0f);
    t.Frame();
    EXPECT_TRUE(pad->used);
    EXPECT_TRUE(p->springJump);
    EXPECT_NEAR(p->velocity.y, std::sqrt(300.0f) - kFrameGravity, 1e-3f);
}

// Running onto a pad throws the player without a jump press, once the pad is under it.
void RunOntoSpring(PlayerControllerTest& t)
{
    // Spans x from 3 to 5, with the player starting at 0.
    Ref<Game::SpringPad> pad = NewSpring(t, 4.0f);
    Ref<PlayerController> p = Settled(t);
    int32_t frames = 0;
    // Stops at the very frame of the throw, so the speed and the position below belong to the
    // launching step.
    while (frames < 60 && !p->springJump)
    {
        t.Frame({kRightKey});
        ++frames;
    }
    ASSERT_TRUE(p->springJump);
    EXPECT_TRUE(pad->used);
    EXPECT_NEAR(p->velocity.y, std::sqrt(300.0f) - kFrameGravity, 1e-3f);
    // The probe looks straight down from the player's middle: thrown when that is over the pad.
    EXPECT_GE(t.Position().x, 3.0f);
    EXPECT_LE(t.Position().x, 4.0f);
}

// Thrown by a pad put under it, the player lands back on the pad and stands there: the pad
// throws a player arriving on it, not one standing on it. A jump on it is a spring jump again.
void StandingOnASpringPadAfterItsThrow(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    Ref<Game::SpringPad> pad = NewSpring(t, 0.0f);
    t.Frame();
    ASSERT_TRUE(p->springJump);
    const float launch = std::sqrt(300.0f);
    int32_t frames = 0;
    // Being grounded is not enough to end the wait: the upward speed must be gone as well, so the
    // launch itself cannot pass for the landing.
    while (frames < 200 && !(p->controller->get_isGrounded() && p->velocity.y <= 0.0f))
    {
        t.Frame();
        ++frames;
    }
    ASSERT_LT(frames, 200) << "the player never came down";
    // Measured on the pad, whose thickness may add to the standing height, instead of reusing the
    // ground's.
    const float standing = t.Position().y;
    // A repeated throw would show as another spring jump or as a change of height, so both are
    // checked in each of the 60 frames, and the first failure ends the test.
    for (int32_t i = 0; i < 60; ++i)
    {
        t.Frame();
        ASSERT_FALSE(p->springJump) << "thrown again at frame " << i;
        ASSERT_NEAR(t.Position().y, standing, 1e-3f) << "frame " << i;
    }
    // Still one jump pose, from the first throw; the pressed jump below makes it two.
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 1);
    t.Frame({kSpaceKey});
    EXPECT_TRUE(p->springJump);
    EXPECT_NEAR(p->velocity.y, launch - kFrameGravity, 1e-3f);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 2);
    EXPECT_TRUE(pad->used);
}

void JumpCut(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    t.Frame({kSpaceKey});
    const float rising = p->velocity.y;
    t.Frame();
    // Letting go replaces the rising speed by the root of twice that speed: 11.75 becomes
    // sqrt(23.49) = 4.85, and 4.35 after gravity.
    EXPECT_NEAR(p->velocity.y, std::sqrt(2.0f * rising) - kFrameGravity, 1e-3f);
    EXPECT_FALSE(p->canCutJump);
    const float cut = p->velocity.y;
    // The key is still up and the player still rising, but the cut is spent: the speed drops by
    // the plain 0.5 alone. Cutting again would brake the jump in every step.
    t.Frame();
    EXPECT_NEAR(p->velocity.y, cut - kFrameGravity, 1e-3f);
}

// The gesture is a jump, the key let go in the air, then pressed again. No wall is built, so the
// second press with the ability on and ready is what triggers it.
void WallJump(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t, [](PlayerController& c) {
        c.wallJumpEnabled = true;
        c.wallJumpReady = true;
    });
    t.Frame({kSpaceKey});
    t.Frame({kSpaceKey});
    t.Frame();
    t.Frame({kSpaceKey});
    // 75 is half of a plain jump's 150, so the wall jump has half the height. 8.66 - 0.5 = 8.16.
    EXPECT_NEAR(p->velocity.y, std::sqrt(75.0f) - kFrameGravity, 1e-3f);
    EXPECT_TRUE(p->wallJumping);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_FALSE(p->wallJumpReady);
    EXPECT_EQ(t.Plays(Game::Text::kWallJumpState), 1);
    t.Frame();
    // Driven against the facing while it lasts.
    EXPECT_EQ(p->moveInput, -1.75f);
    // Runs until the wall jump ends by itself, with a limit of 100 frames. Its end must ready the
    // next one, turn the input maps on again and play the landing pose once.
    for (int32_t i = 0; i < 100 && p->wallJumping; ++i)
        t.Frame();
    EXPECT_FALSE(p->wallJumping);
    EXPECT_TRUE(p->wallJumpReady);
    EXPECT_TRUE(p->inputPlayer->MapsEnabled());
    EXPECT_EQ(t.Plays(Game::Text::kWallJumpLandState), 1);
}

// Sets the dash flags by hand and calls one movement step, leaving out the double tap. The small
// hop launches at sqrt(30) = 5.48, or 4.98 after gravity. Only a scale above zero drives right:
// the row at scale 0 expects -2 as well.
void DashHop(PlayerControllerTest& t, float scaleX, float drive)
{
    Ref<PlayerController> p = Settled(t);
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    p->dashing = true;
    p->dashReady = true;
    EXPECT_EQ(CallMessage(p.Get(), "FixedUpdate"), "");
    EXPECT_NEAR(p->velocity.y, std::sqrt(30.0f) - kFrameGravity, 1e-3f);
    EXPECT_EQ(p->moveInput, drive);
    EXPECT_FALSE(p->dashReady);
    EXPECT_TRUE(p->wasAirborne);
}

// Letting a direction go without a sprint settles the pose it leaves; other poses stay.
void ReleaseFrom(PlayerControllerTest& t, const char* from, bool fireUp, const char* want)
{
    Ref<PlayerController> p = Settled(t);
    p->animator->Play(TestInput::HashOf(from));
    p->fireUp = fireUp;
    // Run down to 0 first, so that the refill to the full delay can be seen.
    p->sprintTimer = 0.0f;
    p->ReleaseMove();
    EXPECT_TRUE(t.InState(want)) << from;
    EXPECT_EQ(p->sprintTimer, p->sprintDelay);
}

void WallJumpTimerReset(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t);
    // Differs from the full duration, and the lock is on, so both effects of the call are visible.
    p->wallJumpTimer = 0.2f;
    p->inputLocked = true;
    p->ResetWallJumpTimer();
    EXPECT_EQ(p->wallJumpTimer, p->wallJumpDuration);
    EXPECT_FALSE(p->inputLocked);
}

void JumpDisabled(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t, [](PlayerController& c) { c.jumpDisabled = true; });
    const float y = t.Position().y;
    t.Frame({kSpaceKey});
    t.Frames(5, {kSpaceKey});
    EXPECT_NEAR(t.Position().y, y, 1e-3f);
    EXPECT_EQ(t.Plays(Game::Text::kJumpState), 0);
    // The jump is refused but the press still starts the camera hold. Its timer stands at the full
    // 0.99 after six frames with the key held.
    EXPECT_TRUE(p->cameraHeightHold);
    EXPECT_NEAR(p->cameraHoldTimer, 0.99f, 1e-6f);
}

// From rest, one step moves the speed towards 8 by a blend of damping * 0.02, at most 1. A damping
// of 20 gives 0.4 and a speed of 3.2; 100 would give 2, is clamped to 1 and reaches 8 at once. In
// the air the expected blend is 0.1, though the same ground damping of 20 is set.
void Steering(PlayerControllerTest& t, float startY, float damping, float want)
{
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) { c.groundDamping = damping; }, startY);
    // Waits out the start lock. Not Settled, because the airborne row must still be falling: from
    // a height of 40, half a second of fall covers little more than 3.
    for (int32_t i = 0; i < 40 && p->inputLocked; ++i)
        t.Frame();
    ASSERT_FALSE(p->inputLocked);
    ASSERT_EQ(p->controller->get_isGrounded(), startY == kPcStandY);
    // The expected speeds hold from a standstill only, since the blend starts from the current
    // speed.
    ASSERT_NEAR(p->velocity.x, 0.0f, 1e-6f);
    t.Frame({kRightKey});
    EXPECT_NEAR(p->velocity.x, want, 1e-4f);
}

void SprintAndSkid(PlayerControllerTest& t)
{
    Ref<PlayerController> p = Settled(t, [](PlayerController& c) { c.weaponReady = true; });
    // Set on the prefab before any copy is made, so the sign change on the copy can be told from
    // the prefab's own value.
    p->skidPrefab->GetComponent<Game::BulletMover>()->speed = 4.0f;
    // 20 frames are 0.4 s, before the sprint sets in; the next ten make 0.6 s, past it. The input
    // then grows from 1 to 1.5.
    t.Frames(20, {kRightKey});
    EXPECT_FALSE(p->sprinting);
    EXPECT_EQ(p->moveInput, 1.0f);
    t.Frames(10, {kRightKey});
    EXPECT_TRUE(p->sprinting);
    EXPECT_EQ(p->moveInput, 1.5f);
    EXPECT_EQ(t.Plays(Game::Text::kSprintStartState), 1);
    // Letting go in the middle of a sprint starts the skid, unlike the plain release, which just
    // stands.
    t.Frame();
    EXPECT_FALSE(p->sprinting);
    EXPECT_TRUE(t.InState(Game::Text::kSkidState) || t.Plays(Game::Text::kSkidState) == 1);
    Ref<TolvaEngine::GameObject> skid = TolvaEngine::GameObject::Find(Str("Skid(Clone)"));
    ASSERT_NE(skid.Get(), nullptr);
    Ref<TolvaEngine::Transform> st = skid->get_transform();
    EXPECT_EQ(st->get_parent().Get(), p->get_transform().Get());
    // The dust is placed 5 ahead of the player, mirrored, and as its child.
    EXPECT_NEAR(st->get_position().x - t.Position().x, 5.0f, 1e-3f);
    EXPECT_EQ(st->get_localScale().x, -1.0f);
    // Facing right the dust moves back along the player's way.
    EXPECT_EQ(skid->GetComponent<Game::BulletMover>()->speed, -4.0f);
}

// `step` is the displacement in the first frame: 3.5 against the facing and 10 up. At scale 0
// there is no facing and neither part is applied.
void Knockback(PlayerControllerTest& t, float scaleX, Vector3 step)
{
    Ref<PlayerController> p = Settled(t);
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    p->knockback = true;
    // The row at scale 0 also dashes, to check that the dash's drive of -2 goes on during a
    // knockback that moves nothing.
    p->dashing = scaleX == 0.0f;
    const Vector3 before = t.Position();
    t.Frame();
    const Vector3 after = t.Position();
    EXPECT_NEAR(after.x - before.x, step.x, 0.05f);
    EXPECT_NEAR(after.y - before.y, step.y, 0.05f);
    if (scaleX == 0.0f)
    {
        EXPECT_EQ(p->moveInput, -2.0f);
    }
    // 0.5 s of frame time (25 frames, 26 with the timer's rounding), then the vertical speed
    // starts again from 0.
    t.Frames(23);
    EXPECT_TRUE(p->knockback);
    // One frame and then 23 have been stepped. The loop counts on from there, and its limit of 30
    // ends it if the knockback does not.
    int32_t frames = 24;
    do
    {
        t.Frame();
        ++frames;
    } while (p->knockback && frames < 30);
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 26);
    EXPECT_FALSE(p->knockback);
    EXPECT_EQ(p->knockbackTimer, p->knockbackDuration);
    // Had the speed from before the knockback been kept, the player would drop faster here; from
    // 0, one step gives -0.5.
    EXPECT_NEAR(p->velocity.y, -kFrameGravity, 1e-4f);
}

void DeadLanding(PlayerControllerTest& t)
{
    // Made before the player and under the name looked for, so that start-up links both ways: the
    // player gets the level, and the level gets the player.
    Ref<Game::LevelManager> level = t.NewGameObject(Game::Text::kLevelManagerName)->AddComponent<Game::LevelManager>();
    // Its operations are called directly; the engine's start would want a whole level.
    level->set_enabled(false);
    level->musicSource = t.NewGameObject("Music")->AddComponent<TolvaEngine::AudioSource>();
    level->timeUpClip = PcNewClip();
    t.NewFlow();
    // Starts at a height of 3 with no health left, so the first contact with the ground is a dead
    // landing.
    Ref<PlayerController> p = t.NewPlayer(0.0f, [](PlayerController& c) { c.health = 0; }, 3.0f);
    EXPECT_EQ(p->level.Get(), level.Get());
    EXPECT_EQ(level->player.Get(), p->get_gameObject().Get());
    for (int32_t i = 0; i < 60 && !p->controller->get_isGrounded(); ++i)
        t.Frame();
    // The landing is handled in the frame after the contact, so one more is needed before the
    // checks.
    t.Frame();
    EXPECT_EQ(level->musicSource->get_clip().Get(), level->timeUpClip.Get());
    // The dead landing lengthens the lock from the usual 0.5 s to 10 s.
    EXPECT_EQ(p->lockDuration, 10.0f);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_EQ(t.Plays(Game::Text::kLandDeathState), 1);
}

// Off the ground's end, far below the ground the player stood on: with nothing under it the
// player dies there, whatever its health, and the level ends with its results; with ground
// far below it only lands.
void FallOutOfLevel(PlayerControllerTest& t, int32_t health, bool groundFarBelow)
{
    constexpr float kOffTheGround = 1000.0f;
    // Far deeper than the height at which a player with nothing below is lost, so the fall passes
    // that height first. Depth alone must not kill; the ground underneath makes the difference.
    if (groundFarBelow)
        t.NewBox("DeepGround", kPcGroundLayer, Vector3(kOffTheGround, -2000.0f, 0.0f), Vector2(40.0f, 1.0f));
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(kOffTheGround, [health](PlayerController& c) { c.health = health; });
    // The level's end stops the player's body.
    p->get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    Ref<Game::LevelManager> level = p->level;
    level->timeUpClip = PcNewClip();
    int32_t frames = 0;
    // Ends at whichever comes first, being lost or landing. The limit of 2000 frames is 40 s,
    // while falling 2000 at a gravity of 25 takes about 13 s.
    while (frames < 2000 && !p->fellOut && !p->controller->get_isGrounded())
    {
        t.Frame();
        ++frames;
    }
    EXPECT_EQ(p->fellOut, !groundFarBelow);
    EXPECT_EQ(level->ended, !groundFarBelow);
    if (groundFarBelow)
    {
        EXPECT_TRUE(p->controller->get_isGrounded());
        EXPECT_EQ(p->health, health);
        return;
    }
    EXPECT_LT(t.Position().y, -375.0f);
    // Zero in the row that starts with 16 as well: falling out takes whatever health was left.
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(t.Plays(Game::Text::kLandDeathState), 1);
    EXPECT_EQ(level->musicSource->get_clip().Get(), level->timeUpClip.Get());
    const float stoppedAt = t.Position().y;
    // 0.8 s for the results to appear, during which the player must hang still and the death pose
    // must not start again.
    t.Frames(40);
    EXPECT_FLOAT_EQ(t.Position().y, stoppedAt) << "the lost player kept falling";
    EXPECT_TRUE(level->resultsPanel->get_activeInHierarchy()) << "the results never came";
    EXPECT_EQ(t.Plays(Game::Text::kLandDeathState), 1);
}

// The wall's near face is 0.55 from the player's start, so a few frames of walking reach it. Up
// counts differently by side: with up held the left wall is still pushed and the right one is not.
void WallPush(PlayerControllerTest& t, int32_t key, bool up, bool pushes)
{
    const float side = key == kLeftKey ? -1.0f : 1.0f;
    // Built before the player settles, on the ground layer, and 10 tall from y = 0.
    t.NewBox("Wall", kPcGroundLayer, Vector3(side * 1.05f, 5.0f, 0.0f), Vector2(1.0f, 10.0f));
    Settled(t);
    Keys keys = {key};
    if (up)
        keys.insert(kUpKey);
    t.Frames(6, keys);
    EXPECT_EQ(t.Plays(Game::Text::kWallPushState) > 0, pushes);
}

const PcRow kMovementRows[] = {
    {"PlainJumpSpeedAndApex", PlainJump},
    {"SpringPadUnderTheProbe", [](PlayerControllerTest& t) { SpringUnderStandingPlayer(t, 0.0f, true); }},
    {"SpringPadOutOfReach", [](PlayerControllerTest& t) { SpringUnderStandingPlayer(t, 30.0f, false); }},
    {"SpringPadUnderAPlayerTallerThanTheProbesRise", SpringUnderTallPlayer},
    {"RunningOntoASpringPad", RunOntoSpring},
    {"StandingOnASpringPadAfterItsThrow", StandingOnASpringPadAfterItsThrow},
    {"ReleasingWhileRisingCutsOnce", JumpCut},
    {"WallJumpGesture", WallJump},
    {"DashHopFacingRight", [](PlayerControllerTest& t) { DashHop(t, 1.0f, 2.0f); }},
    {"DashHopFacingLeft", [](PlayerControllerTest& t) { DashHop(t, -1.0f, -2.0f); }},
    {"DashHopAtScaleZeroDrivesLeft", [](PlayerControllerTest& t) { DashHop(t, 0.0f, -2.0f); }},
    {"JumpDisabledHoldsOnlyTheCamera", JumpDisabled},
    {"ReleasingARunStands", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kRunState, false, Game::Text::kIdleState); }},
    {"ReleasingASprintLandingStands", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kSprintLandState, false, Game::Text::kIdleState); }},
    {"ReleasingAWallPushStands", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kWallPushState, false, Game::Text::kIdleState); }},
    {"ReleasingAnAimedRunFiringUpAimsStanding", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kRunUpState, true, Game::Text::kIdleUpState); }},
    {"ReleasingAnAimedRunStands", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kRunUpState, false, Game::Text::kIdleState); }},
    {"ReleasingInAJumpKeepsIt", [](PlayerControllerTest& t) { ReleaseFrom(t, Game::Text::kJumpState, false, Game::Text::kJumpState); }},
    {"TheWallJumpTimerEventUnlocks", WallJumpTimerReset},
    {"SteeringOnTheGround", [](PlayerControllerTest& t) { Steering(t, kPcStandY, 20.0f, 8.0f * 0.4f); }},
    {"SteeringInTheAir", [](PlayerControllerTest& t) { Steering(t, 40.0f, 20.0f, 8.0f * 0.1f); }},
    {"SteeringBlendClampedToOne", [](PlayerControllerTest& t) { Steering(t, kPcStandY, 100.0f, 8.0f); }},
    {"SprintThenSkid", SprintAndSkid},
    {"KnockbackFacingRight", [](PlayerControllerTest& t) { Knockback(t, 1.0f, Vector3(-3.5f, 10.0f, 0.0f)); }},
    {"KnockbackFacingLeft", [](PlayerControllerTest& t) { Knockback(t, -1.0f, Vector3(3.5f, 10.0f, 0.0f)); }},
    {"KnockbackAtScaleZeroMovesNothing", [](PlayerControllerTest& t) { Knockback(t, 0.0f, Vector3()); }},
    {"DeadLandingSwitchesTheMusic", DeadLanding},
    {"KnockedOutWithNothingBelowDiesBelowTheGround", [](PlayerControllerTest& t) { FallOutOfLevel(t, 0, false); }},
    {"FallingWithNothingBelowEndsTheLevel", [](PlayerControllerTest& t) { FallOutOfLevel(t, 16, false); }},
    {"FallingOntoGroundFarBelowOnlyLands", [](PlayerControllerTest& t) { FallOutOfLevel(t, 16, true); }},
    {"LeftWallWithUpHeldPushes", [](PlayerControllerTest& t) { WallPush(t, kLeftKey, true, true); }},
    {"RightWallWithUpHeldDoesNot", [](PlayerControllerTest& t) { WallPush(t, kRightKey, true, false); }},
    {"RightWallWithoutUpPushes", [](PlayerControllerTest& t) { WallPush(t, kRightKey, false, true); }},
};
} // namespace
// ValuesIn takes the length from the array, so a new row needs nothing here. PcRowName supplies
// the test names; googletest wants them unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PlayerStartUp, testing::ValuesIn(kStartUpRows), PcRowName);
INSTANTIATE_TEST_SUITE_P(Table, PlayerInputStep, testing::ValuesIn(kInputRows), PcRowName);
INSTANTIATE_TEST_SUITE_P(Table, PlayerCameraTarget, testing::ValuesIn(kCameraRows), PcRowName);
INSTANTIATE_TEST_SUITE_P(Table, PlayerMovement, testing::ValuesIn(kMovementRows), PcRowName);

// The scene's weapon prefab is taken first; a player without one wakes no further.
TEST_F(PlayerWakeUp, TheScenesWeaponPrefabTable)
{
    const struct
    {
        const char* name;
        bool prefab;
        bool weaponData;   // the prefab carries a weapon
        bool wakes;        // the wake-up runs to its end
    } rows[] = {
        {"a prefab with its weapon", true, true, true},
        {"a prefab without a weapon", true, false, true},
        {"no prefab: a null reference", false, false, false},
    };
    // The rows share one world, so every round builds its own flow manager, player and level and
    // clears up at the end.
    TraceEachCase(rows, [&](const auto& row) {
        Ref<Game::GameFlowManager> flow = NewFlow();
        // Inactive while components and fields are put in place; the wake-up runs at SetActive
        // further down and must find them complete.
        Ref<TolvaEngine::GameObject> go = NewInactive("Player", kPcPlayerLayer, Vector3());
        go->AddComponent<TolvaEngine::BoxCollider2D>();
        go->AddComponent<Game::CharacterController2D>();
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<PlayerController> made = go->AddComponent<PlayerController>();
        Ref<TolvaEngine::Transform> rig = NewTarget("Rig", Vector3());
        made->cameraTarget = NewTarget("CameraTarget", Vector3());
        // The parent is there to be left: a finished wake-up detaches the camera target, so a
        // remaining parent shows that it stopped early.
        made->cameraTarget->SetParent(rig);
        if (row.prefab)
            made->weaponPrefab = row.weaponData ? NewWeapon("SceneWeapon") : NewInactive("NotAWeapon", 0, Vector3());
        Ref<Game::LevelManager> hud = FurnishLevel();
        // Cleared so that a link found afterwards can have come only from this wake-up.
        hud->player = nullptr;
        // Opened just before the activation, to catch the exception logged from it. The activation
        // itself returns, and the checks go on with a half-woken player.
        LogCapture log;
        go->SetActive(true);
        EXPECT_EQ(log.Count("NullReferenceException"), row.wakes ? 0u : 1u);
        // Set even in the row that fails, which fixes the order: the input player is made before
        // the weapon prefab is touched.
        EXPECT_TRUE(made->inputPlayer != nullptr) << "the input player comes first";
        EXPECT_EQ(made->cameraTarget->get_parent() == nullptr, row.wakes);
        EXPECT_EQ(made->controller != nullptr, row.wakes);
        EXPECT_EQ(hud->player.Get(), row.wakes ? go.Get() : nullptr);
        EXPECT_EQ(made->flowManager.Get(), row.wakes ? flow.Get() : nullptr);
        // Woken, it arms the flow manager's choice whatever the scene gave.
        Ref<TolvaEngine::GameObject> armed = row.wakes ? flow->selectedWeapon : Ref<TolvaEngine::GameObject>();
        EXPECT_EQ(made->weaponPrefab.Get(), armed.Get());
        EXPECT_EQ(made->weapon.Get(), armed != nullptr ? armed->GetComponent<Game::WeaponShot>().Get() : nullptr);
        TolvaEngine::Object::Destroy(go);
        TolvaEngine::Object::Destroy(hud->get_gameObject());
        // The static instance would outlast this round, so it is cleared by hand before the next
        // row makes its own flow manager.
        Game::GameFlowManager::Instance = nullptr;
        // Objects handed to Destroy go at the end of the frame, so it is ended here, before the
        // next row builds objects with the same names.
        EndFrame();
    });
}
} // namespace GameTests
