// The player's firing step on the flat scene of the player's test world (directions, the shot's
// place and turn, readiness, the burst rhythm, the level's mix) and the operations of its
// animation events (footsteps, the stomp, sparks at the spawn point).
#include "actors/PlayerTestWorld.h"
#include "flow/FlowTestWorld.h"

#include "api/math/Quaternion.h"
#include "game/camera/ShakeEffect.h"

namespace GameTests
{
namespace
{
// The key codes the helpers pass to Frame as held keys. Right and left shots also set the player's
// facing; an up shot leaves it alone.
constexpr int32_t kPsFireRightKey = 100;
constexpr int32_t kPsFireLeftKey = 97;
constexpr int32_t kPsFireUpKey = 119;
// The refire time sets how soon weaponReady returns, while the burst delay sets the cooldown that
// decides whether a placed shot is launched. They differ so that a check cannot pass by reading
// the wrong one.
constexpr float kPsRefire = 0.3f;
constexpr float kPsBurstDelay = 0.5f;
constexpr float kPsLaunchForward = 5.0f;
constexpr float kPsLaunchUp = 3.0f;
// Off the player's x and above the ground, so a shot placed at the player's own position fails the
// checks. With the offsets of PsArmed a right shot lands at x 2.4, a left one at x -2.6 and an up
// one at y 4.9.
const Vector3 kPsMuzzle(0.4f, 0.9f, 0.0f);

// A shot prefab with a kinematic body (its launch shows as the body's velocity), and the
// sprite, sound and animator a shot's start takes from its object.
Ref<TolvaEngine::GameObject> PsShotPrefab(PlayerControllerTest& t, const char* name)
{
    Ref<TolvaEngine::GameObject> prefab = t.NewGameObject(name);
    prefab->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    prefab->AddComponent<TolvaEngine::SpriteRenderer>();
    prefab->AddComponent<TolvaEngine::AudioSource>();
    prefab->AddComponent<TolvaEngine::Animator>();
    Ref<Game::WeaponShot> shot = prefab->AddComponent<Game::WeaponShot>();
    shot->refireTime = kPsRefire;
    shot->shotDelay = kPsBurstDelay;
    // Equal bounds pin the launch draw to one value, so velocities can be compared with constants.
    shot->launchForwardMin = shot->launchForwardMax = kPsLaunchForward;
    shot->launchUpMin = shot->launchUpMax = kPsLaunchUp;
    return prefab;
}

// A settled player at x 0 armed with the shot prefab "Shot", its muzzle at kPsMuzzle, offsets
// 2 (right), -3 (left) and 4 (up), ready to fire.
Ref<PlayerController> PsArmed(PlayerControllerTest& t, const std::function<void(Game::WeaponShot&)>& setUp = {})
{
    // The flow is set up before the player is created, as in the other helpers here that make one.
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) {
        c.muzzle = t.NewTarget("Muzzle", kPsMuzzle);
        c.muzzleOffsetRight = 2.0f;
        c.muzzleOffsetLeft = -3.0f;
        c.muzzleOffsetUp = 4.0f;
    });
    p->weaponPrefab = PsShotPrefab(t, "Shot");
    // The weapon is the component on the prefab itself, so whatever setUp or a test changes on it
    // carries over to the shots cloned later.
    p->weapon = p->weaponPrefab->GetComponent<Game::WeaponShot>();
    // Runs before the world settles, so the weapon has its final settings by the first frame the
    // player handles.
    if (setUp)
        setUp(*p->weapon);
    t.Settle();
    // A frame is 0.02 s, so 30 frames give 0.6 s, twice the refire time. The bound keeps a weapon
    // that never gets ready from hanging the test.
    for (int32_t i = 0; i < 30 && !p->weaponReady; ++i)
        t.Frame();
    // A fatal assertion cannot be used in a function that returns a value, so a failure here is
    // recorded and the test goes on.
    EXPECT_TRUE(p->weaponReady);
    return p;
}

// The live copies of the named object in the scene.
int PsCopies(const char* name)
{
    // Names are compared whole: the prefab "Shot" and a copy "UpShot(Clone)" do not count as
    // "Shot(Clone)".
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    int count = 0;
    for (::Object* object : objects)
        count += std::string(object->GetName()) == name ? 1 : 0;
    return count;
}

// Compares rotations by the quaternion dot product, which is the cosine of half the angle between
// them. Its absolute value is used because q and -q are the same rotation. The tolerance lets
// through about half a degree: the 5 degree turn in PsRight against no turn gives 0.99905 and
// fails.
void PsExpectTurn(const Ref<TolvaEngine::GameObject>& shot, TolvaEngine::Quaternion expected)
{
    const TolvaEngine::Quaternion q = shot->get_transform()->get_rotation();
    const float dot = q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// Checks each axis on its own, so a failure names the coordinate that is off.
void PsExpectAt(const Ref<TolvaEngine::GameObject>& shot, Vector3 expected)
{
    const Vector3 at = shot->get_transform()->get_position();
    EXPECT_NEAR(at.x, expected.x, 1e-5f);
    EXPECT_NEAR(at.y, expected.y, 1e-5f);
    EXPECT_NEAR(at.z, expected.z, 1e-5f);
}

// The shot must carry a Rigidbody2D, since the component is used without a null check.
// PsShotPrefab and the casing in PsCasing both add one.
TolvaEngine::Vector2 PsVelocity(const Ref<TolvaEngine::GameObject>& shot)
{
    return shot->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
}

// Fires one frame with the keys and gives the shot it made, or null.
Ref<TolvaEngine::GameObject> PsFire(PlayerControllerTest& t, const Keys& keys, const char* clone = "Shot(Clone)")
{
    // Exactly one frame runs, so the shot is read in the frame that made it. Callers must assert
    // that the result is not null before they use it.
    t.Frame(keys);
    return TolvaEngine::GameObject::Find(Str(clone));
}

// With right and up held together only the up shot is made: one copy, raised by the up offset to y
// 4.9 with x unchanged, and turned 90 degrees about z.
void PsUpWins(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t);
    const float height = p->cameraHeightOffset;
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireRightKey, kPsFireUpKey});
    ASSERT_NE(shot.Get(), nullptr);
    EXPECT_EQ(PsCopies("Shot(Clone)"), 1);
    PsExpectAt(shot, Vector3(kPsMuzzle.x, kPsMuzzle.y + 4.0f, kPsMuzzle.z));
    PsExpectTurn(shot, TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    EXPECT_EQ(p->get_transform()->get_localScale().x, 1.0f);
    EXPECT_TRUE(p->lookUpApplied);
    // The view looks up once for as long as the up shots go on.
    EXPECT_FLOAT_EQ(p->cameraHeightOffset, height + 16.0f);
    // The up key is still held for a second frame. Were the 16 added per frame, the offset would
    // now be height + 32.
    t.Frame({kPsFireUpKey});
    EXPECT_FLOAT_EQ(p->cameraHeightOffset, height + 16.0f);
}

// When the weapon has an up shot prefab, that prefab is cloned in place of the weapon's own. It is
// turned 180 degrees about y, not the 90 about z that PsUpWins expects.
void PsUpPrefab(PlayerControllerTest& t)
{
    Ref<TolvaEngine::GameObject> up = PsShotPrefab(t, "UpShot");
    PsArmed(t, [&](Game::WeaponShot& w) { w.upShotPrefab = up; });
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireUpKey}, "UpShot(Clone)");
    ASSERT_NE(shot.Get(), nullptr);
    EXPECT_EQ(PsCopies("Shot(Clone)"), 0);
    PsExpectAt(shot, Vector3(kPsMuzzle.x, kPsMuzzle.y + 4.0f, kPsMuzzle.z));
    PsExpectTurn(shot, TolvaEngine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
}

// A right shot keeps the player's rotation and is launched at once, because the burst cooldown is
// zero. The shot also starts the next cooldown and uses up readiness.
void PsRight(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t);
    // A small tilt tells a shot that copies the player's rotation from one left unrotated. The
    // launch must not follow the tilt: 5.0 turned by 5 degrees would give an x near 4.98 and miss
    // the expected value.
    const TolvaEngine::Quaternion turn = TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 5.0f);
    p->get_transform()->set_rotation(turn);
    // A shot ends a sprint and starts the wait before the next one over.
    p->sprinting = true;
    // Zeroed so the last check can tell a restarted wait from a timer that was never touched.
    p->sprintTimer = 0.0f;
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireRightKey});
    ASSERT_NE(shot.Get(), nullptr);
    PsExpectAt(shot, Vector3(kPsMuzzle.x + 2.0f, kPsMuzzle.y, kPsMuzzle.z));
    PsExpectTurn(shot, turn);
    // Launched: the forward draw along the shot's facing, and the rhythm's next pause.
    EXPECT_NEAR(PsVelocity(shot).x, kPsLaunchForward, 1e-5f);
    EXPECT_NEAR(PsVelocity(shot).y, kPsLaunchUp, 1e-5f);
    // The full delay is expected right after the firing frame, so that frame takes nothing off the
    // new cooldown.
    EXPECT_FLOAT_EQ(p->burstCooldown, kPsBurstDelay);
    EXPECT_FALSE(p->weaponReady);
    EXPECT_EQ(p->lookDirection.x, 1.0f);
    EXPECT_FALSE(p->sprinting);
    EXPECT_FLOAT_EQ(p->sprintTimer, p->sprintDelay);
}

// Firing up on the ground turns the standing and the running pose to their aiming-up forms.
void PsUpPose(PlayerControllerTest& t, const char* from, const char* to)
{
    Ref<PlayerController> p = PsArmed(t);
    p->animator->Play(TestInput::HashOf(from));
    // Plays are compared as a difference, because settling and arming may already have played the
    // same state.
    const int32_t plays = t.Plays(to);
    t.Frame({kPsFireUpKey});
    EXPECT_EQ(t.Plays(to), plays + 1) << from;
}

// The left offset is itself negative and is added as it stands, giving x 0.4 - 3.0 = -2.6. An
// ordinary shot is turned 180 degrees about z and keeps its scale; with sideShot it is turned 90
// degrees about y and its x scale is mirrored.
void PsLeft(PlayerControllerTest& t, bool sideShot)
{
    Ref<PlayerController> p = PsArmed(t, [&](Game::WeaponShot& w) { w.sideShot = sideShot; });
    // The muzzle is not a child here, so it stays where it was when the player turns.
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireLeftKey});
    ASSERT_NE(shot.Get(), nullptr);
    EXPECT_EQ(p->get_transform()->get_localScale().x, -1.0f);
    EXPECT_EQ(p->lookDirection.x, -1.0f);
    PsExpectAt(shot, Vector3(kPsMuzzle.x - 3.0f, kPsMuzzle.y, kPsMuzzle.z));
    PsExpectTurn(shot, sideShot ? TolvaEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f) : TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 180.0f));
    EXPECT_EQ(shot->get_transform()->get_localScale().x, sideShot ? -1.0f : 1.0f);
}

// A physical weapon's placed shot throws out its casing at once, forward by the shot's facing;
// so does a shot placed during the burst cooldown, which is not launched. A lobbed shot's
// casing takes half of the shot's own velocity, which is none yet at that moment.
void PsCasing(PlayerControllerTest& t, bool coolingDown, bool lobbed = false)
{
    Ref<TolvaEngine::GameObject> casing = t.NewGameObject("Casing");
    casing->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    Ref<PlayerController> p = PsArmed(t, [&](Game::WeaponShot& w) {
        // Each row sets exactly one of the two flags, so it exercises one way of throwing the
        // casing.
        w.isPhysical = !lobbed;
        w.isLobbed = lobbed;
        w.casing = casing;
    });
    // Set after arming and well above one frame's 0.02 s, so the cooldown is still running when
    // the shot is placed.
    if (coolingDown)
        p->burstCooldown = 1.0f;
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireRightKey});
    ASSERT_NE(shot.Get(), nullptr);
    EXPECT_EQ(PsCopies("Casing(Clone)"), 1);
    Ref<TolvaEngine::GameObject> thrown = TolvaEngine::GameObject::Find(Str("Casing(Clone)"));
    ASSERT_NE(thrown.Get(), nullptr);
    PsExpectAt(thrown, Vector3(kPsMuzzle.x + 2.0f, kPsMuzzle.y, kPsMuzzle.z));
    // A lobbed casing thrown after the shot's launch would take half of (5, 3), that is (2.5,
    // 1.5). Zero proves the casing comes first.
    EXPECT_NEAR(PsVelocity(thrown).x, lobbed ? 0.0f : kPsLaunchForward, 1e-5f);
    EXPECT_NEAR(PsVelocity(thrown).y, lobbed ? 0.0f : kPsLaunchUp, 1e-5f);
}

// Readiness gates only the spawn. The player still turns to the left, leaves the aiming-up pose
// and schedules the alternate mix.
void PsNotReady(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t);
    p->weaponReady = false;
    // Far longer than the single frame run below, so the weapon cannot become ready again before
    // the firing step looks at it.
    p->weapon->refireTime = 10.0f;
    // Starting from the aiming-up pose makes the change to idle show up as one new play.
    p->animator->Play(TestInput::HashOf(Game::Text::kIdleUpState));
    const int32_t idles = t.Plays(Game::Text::kIdleState);
    t.Frame({kPsFireLeftKey});
    EXPECT_EQ(PsCopies("Shot(Clone)"), 0);
    EXPECT_EQ(p->get_transform()->get_localScale().x, -1.0f);
    EXPECT_EQ(t.Plays(Game::Text::kIdleState), idles + 1);
    EXPECT_TRUE(t.level->IsInvoking(Str(Game::Text::kApplyAlternateMixMethod)));
    EXPECT_FALSE(p->weaponReady);
}

// A running cooldown does not stop the shot from being placed, only from being launched, so its
// velocity stays zero. The firing frame takes its own 0.02 s off: 1.0 becomes 0.98.
void PsCoolingDown(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t);
    p->burstCooldown = 1.0f;
    Ref<TolvaEngine::GameObject> shot = PsFire(t, {kPsFireRightKey});
    ASSERT_NE(shot.Get(), nullptr);
    EXPECT_EQ(PsVelocity(shot).x, 0.0f);
    EXPECT_EQ(PsVelocity(shot).y, 0.0f);
    EXPECT_NEAR(p->burstCooldown, 0.98f, 1e-5f);
    // Only frames with a firing direction count it down.
    t.Frames(5);
    EXPECT_NEAR(p->burstCooldown, 0.98f, 1e-5f);
    // Five more firing frames take off 0.1, from 0.98 to 0.88, whether or not the weapon is ready
    // in them. The wider tolerance leaves room for rounding over repeated subtractions.
    t.Frames(5, {kPsFireRightKey});
    EXPECT_NEAR(p->burstCooldown, 0.88f, 1e-4f);
}

// Each round draws a new cooldown, which must lie between 0.4 and 0.6. The last check fails if
// every draw gives the same value.
void PsJitter(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t, [](Game::WeaponShot& w) { w.shotDelayJitter = 0.1f; });
    // The starting values lie outside the range on opposite sides, so the first draw replaces
    // both.
    float low = 1.0f;
    float high = 0.0f;
    for (int32_t i = 0; i < 40; ++i)
    {
        // Clearing the cooldown and restoring readiness by hand lets each round fire at once,
        // without waiting out the 0.3 s refire time.
        p->burstCooldown = 0.0f;
        p->weaponReady = true;
        t.Frame({kPsFireRightKey});
        low = std::min(low, p->burstCooldown);
        high = std::max(high, p->burstCooldown);
        t.Frame();
    }
    EXPECT_GE(low, kPsBurstDelay - 0.1f);
    EXPECT_LE(high, kPsBurstDelay + 0.1f);
    EXPECT_LT(low, high);
}

// A frame without firing moves to the normal mix. A firing frame makes no transition itself; the
// alternate mix follows 100 frames of 0.02 s later.
void PsMix(PlayerControllerTest& t)
{
    PsArmed(t);
    SnapshotTransitions().clear();
    t.Frame();
    EXPECT_EQ(SnapshotTransitions(), std::vector<System::Object*>{t.level->normalMix.Get()});
    // Cleared just before firing, so an entry found later can only come from the firing frame or
    // after it.
    SnapshotTransitions().clear();
    t.Frame({kPsFireRightKey});
    EXPECT_TRUE(SnapshotTransitions().empty());
    int32_t frames = 0;
    // Searches the whole list, since other transitions may be recorded before the alternate one.
    const auto alternate = [&] {
        for (System::Object* mix : SnapshotTransitions())
            if (mix == t.level->alternateMix.Get())
                return true;
        return false;
    };
    while (!alternate() && frames < 150)
    {
        t.Frame();
        ++frames;
    }
    // 2.0 s after the firing frame, within a frame.
    EXPECT_GE(frames, 99);
    EXPECT_LE(frames, 101);
}

// The refire time of 0.3 s is 15 frames of 0.02 s, and one frame either way is allowed. The limit
// of 60 ends the loop if the weapon never gets ready.
void PsRefireTime(PlayerControllerTest& t)
{
    Ref<PlayerController> p = PsArmed(t);
    t.Frame({kPsFireRightKey});
    ASSERT_FALSE(p->weaponReady);
    int32_t frames = 0;
    while (!p->weaponReady && frames < 60)
    {
        t.Frame();
        ++frames;
    }
    EXPECT_GE(frames, 14);
    EXPECT_LE(frames, 16);
}

// In the air a side shot turns the sprint jump and fall poses into the air shot, keeps an air
// shot and makes anything else a jump; an up shot is always the jump aiming up.
void PsAirPose(PlayerControllerTest& t, int32_t key, const char* from, const char* to, int32_t plays)
{
    Ref<PlayerController> p = PsArmed(t);
    // Space is held for four frames to get the player off the ground. The pose is forced only
    // afterwards, so the take-off's own animation cannot replace it.
    t.Frame({kSpaceKey});
    for (int32_t i = 0; i < 3; ++i)
        t.Frame({kSpaceKey});
    ASSERT_FALSE(p->controller->get_isGrounded());
    p->animator->Play(TestInput::HashOf(from));
    // Read after the forced pose, so only plays caused by the firing frame count. With plays at 0
    // the row checks that the state in "to" was not started.
    const int32_t before = t.Plays(to);
    t.Frame({kSpaceKey, key});
    // Checked again because landing in the firing frame would test the ground poses instead.
    ASSERT_FALSE(p->controller->get_isGrounded());
    EXPECT_EQ(t.Plays(to), before + plays) << from;
}

// Each row becomes one test. Functions that take only the fixture are listed directly, and those
// with more parameters are wrapped in lambdas that fix the arguments.
const PcRow kShootingRows[] = {
    {"RightAndUpTogetherFireUpTheWeaponTurnedUp", PsUpWins},
    {"AnUpShotIsTheUpShotPrefabTurnedAbout", PsUpPrefab},
    {"ARightShotAtTheRightOffsetWithThePlayersRotationIsLaunched", PsRight},
    {"ALeftShotTurnsThePlayerAndIsTurnedHalfway", [](PlayerControllerTest& t) { PsLeft(t, false); }},
    {"ALeftShotOfALaunchFlagIsTurnedSidewaysAndMirrored", [](PlayerControllerTest& t) { PsLeft(t, true); }},
    {"APlacedShotThrowsOutItsWeaponsCasing", [](PlayerControllerTest& t) { PsCasing(t, false); }},
    {"AShotPlacedDuringTheBurstCooldownThrowsOutItsCasingToo", [](PlayerControllerTest& t) { PsCasing(t, true); }},
    {"ALobbedShotThrowsOutItsCasingBeforeItsOwnStart", [](PlayerControllerTest& t) { PsCasing(t, false, true); }},
    {"FiringWhileNotReadyTurnsAnimatesAndMixesButSpawnsNothing", PsNotReady},
    {"AShotDuringTheBurstCooldownIsPlacedButNotLaunched", PsCoolingDown},
    {"TheBurstCooldownIsTheDelayWithinTheJitter", PsJitter},
    {"NoFireMixesNormallyAndAFiringFrameMixesAlternatelyTwoSecondsLater", PsMix},
    {"TheWeaponIsReadyAgainAfterItsRefireTime", PsRefireTime},
    {"ASideShotFromASprintJumpIsAnAirShot",
     [](PlayerControllerTest& t) { PsAirPose(t, kPsFireRightKey, Game::Text::kSprintJumpState, Game::Text::kAirShotState, 1); }},
    {"ASideShotFromASprintFallIsAnAirShot",
     [](PlayerControllerTest& t) { PsAirPose(t, kPsFireLeftKey, Game::Text::kSprintFallState, Game::Text::kAirShotState, 1); }},
    {"ASideShotDuringAnAirShotKeepsIt",
     [](PlayerControllerTest& t) { PsAirPose(t, kPsFireRightKey, Game::Text::kAirShotState, Game::Text::kJumpState, 0); }},
    {"ASideShotFromAnyOtherAirPoseIsAJump",
     [](PlayerControllerTest& t) { PsAirPose(t, kPsFireRightKey, Game::Text::kIdleState, Game::Text::kJumpState, 1); }},
    {"AnUpShotInTheAirIsTheJumpAimingUp",
     [](PlayerControllerTest& t) { PsAirPose(t, kPsFireUpKey, Game::Text::kJumpState, Game::Text::kJumpUpState, 1); }},
    {"AnUpShotFromIdleAimsUpStanding", [](PlayerControllerTest& t) { PsUpPose(t, Game::Text::kIdleState, Game::Text::kIdleUpState); }},
    {"AnUpShotWhileRunningAimsUpRunning", [](PlayerControllerTest& t) { PsUpPose(t, Game::Text::kRunState, Game::Text::kRunUpState); }},
};

// ---- effect events ----

void PsFootstep(PlayerControllerTest& t, bool dashing, bool sprinting, bool airborne, int dust, bool sound)
{
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) {
        c.dustPrefab = t.NewGameObject("Dust");
        c.footstepClip = PcNewClip();
    });
    t.Settle();
    p->dashing = dashing;
    p->sprinting = sprinting;
    p->sprintTimer = p->sprintDelay;
    // Overwrites the ground contact without moving the player. No frame runs before the event, so
    // the controller does not work it out again.
    if (airborne)
        p->controller->collisionState->below = false;
    OneShots().clear();
    EXPECT_EQ(CallMessage(p.Get(), "Footstep"), "");
    EXPECT_EQ(PsCopies("Dust(Clone)"), dust);
    ASSERT_EQ(OneShots().size(), sound ? 1u : 0u);
    if (sound)
    {
        EXPECT_EQ(OneShots()[0].clip, p->footstepClip.Get());
        EXPECT_EQ(OneShots()[0].volumeScale, 0.25f);
    }
}

// One event shakes the camera, raises dust and plays the clip at half volume.
void PsStomp(PlayerControllerTest& t)
{
    Ref<TolvaEngine::GameObject> camera = t.NewCameraObject(Vector3(0.0f, 0.0f, -10.0f));
    Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
    camera->SetActive(true);
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) {
        c.dustPrefab = t.NewGameObject("Dust");
        c.stompClip = PcNewClip();
    });
    t.Settle();
    OneShots().clear();
    EXPECT_EQ(CallMessage(p.Get(), "Stomp"), "");
    EXPECT_TRUE(shake->Shaking());
    EXPECT_EQ(shake->Magnitude(), 1.0f);
    EXPECT_EQ(PsCopies("Dust(Clone)"), 1);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, p->stompClip.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    // The shake lasts 0.12 s.
    t.Frames(5);
    EXPECT_TRUE(shake->Shaking());
    t.Frames(2);
    EXPECT_FALSE(shake->Shaking());
}

// Samples the spark's offset from the spawn point 300 times. Offsets must be whole numbers, and
// the extremes seen must be exactly -10 and 9 on both axes, so 10 itself is never drawn.
void PsSparks(PlayerControllerTest& t, const char* method, const char* prefabName)
{
    t.NewFlow();
    const Vector3 spawn(100.0f, 50.0f, 0.0f);
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) {
        c.spawnPoint = t.NewTarget("Spawn", spawn)->get_gameObject();
        c.dustPrefab = t.NewGameObject("Dust");
        c.sparkPrefab = t.NewGameObject("Spark");
    });
    const std::string clone = std::string(prefabName) + "(Clone)";
    // Each bound starts far beyond the opposite end of the range, so the first sample replaces it.
    Vector2 low(100.0f, 100.0f);
    Vector2 high(-100.0f, -100.0f);
    for (int32_t i = 0; i < 300; ++i)
    {
        ASSERT_EQ(CallMessage(p.Get(), method), "");
        Ref<TolvaEngine::GameObject> spark = TolvaEngine::GameObject::Find(Str(clone.c_str()));
        ASSERT_NE(spark.Get(), nullptr);
        const Vector3 at = spark->get_transform()->get_position() - spawn;
        EXPECT_EQ(at.x, std::floor(at.x));
        EXPECT_EQ(at.y, std::floor(at.y));
        low = Vector2(std::min(low.x, at.x), std::min(low.y, at.y));
        high = Vector2(std::max(high.x, at.x), std::max(high.y, at.y));
        // The spark just read is renamed so that the next Find by name returns the new copy and
        // not this one.
        spark->set_name(Str("Read(Clone)"));
    }
    EXPECT_EQ(low.x, -10.0f);
    EXPECT_EQ(low.y, -10.0f);
    EXPECT_EQ(high.x, 9.0f);
    EXPECT_EQ(high.y, 9.0f);
}

// The cue, the landing and an event's own clip all sound at half volume.
void PsEventSounds(PlayerControllerTest& t)
{
    t.NewFlow();
    Ref<PlayerController> p = t.NewPlayer(0.0f, [&](PlayerController& c) {
        c.cueClip = PcNewClip();
        c.landClip = PcNewClip();
    });
    t.Settle();
    Ref<TolvaEngine::AudioClip> own = PcNewClip();
    OneShots().clear();
    EXPECT_EQ(CallMessage(p.Get(), "PlayCue"), "");
    EXPECT_EQ(CallMessage(p.Get(), "PlayLand"), "");
    // Called directly because it takes the clip as an argument, while the two events above are
    // sent by name alone.
    p->PlaySound(own);
    ASSERT_EQ(OneShots().size(), 3u);
    // The recorded sounds must match in the order of the calls, not just in number.
    const System::Object* expected[] = {p->cueClip.Get(), p->landClip.Get(), own.Get()};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(OneShots()[i].clip, expected[i]) << i;
        EXPECT_EQ(OneShots()[i].volumeScale, 0.5f) << i;
    }
}

const PcRow kEffectRows[] = {
    {"TheCueTheLandingAndAnEventsClipSoundAtHalfVolume", PsEventSounds},
    {"AFootstepWhileDashingRaisesDustAndPlaysNothing", [](PlayerControllerTest& t) { PsFootstep(t, true, false, false, 1, false); }},
    {"AFootstepWhileSprintingRaisesDustAndSounds", [](PlayerControllerTest& t) { PsFootstep(t, false, true, false, 1, true); }},
    {"AFootstepOfAWalkOnlySounds", [](PlayerControllerTest& t) { PsFootstep(t, false, false, false, 0, true); }},
    {"AFootstepInTheAirDoesNothing", [](PlayerControllerTest& t) { PsFootstep(t, false, true, true, 0, false); }},
    {"AStompShakesTheCameraByOneForAShortWhile", PsStomp},
    {"SparksAtTheSpawnPointLandWithinTenBelowAndAboveIt", [](PlayerControllerTest& t) { PsSparks(t, "SparkAtSpawn", "Dust"); }},
    {"SecondSparksUseTheSparkPrefab", [](PlayerControllerTest& t) { PsSparks(t, "SparkAtSpawnB", "Spark"); }},
};

// Each table has its own fixture class, because a parameterized suite takes its rows by fixture.
// Both only add the row parameter to the player's test world.
class PlayerShooting : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
class PlayerEffects : public PlayerControllerTest, public testing::WithParamInterface<PcRow>
{
};
} // namespace

// A fatal assertion inside a row leaves only the row's function, so the check that nothing was
// logged still runs afterwards.
TEST_P(PlayerShooting, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }
TEST_P(PlayerEffects, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }

INSTANTIATE_TEST_SUITE_P(Table, PlayerShooting, testing::ValuesIn(kShootingRows), PcRowName);
INSTANTIATE_TEST_SUITE_P(Table, PlayerEffects, testing::ValuesIn(kEffectRows), PcRowName);
} // namespace GameTests
