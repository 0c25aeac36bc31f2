// The player's contacts on the flat scene of the player's test world, one touched object a row
// (hazards, enemy shots, blocks, pick-ups, reward boxes, switches, enemies, targets, the goal,
// water and camera zones), what leaving triggers does, and its damage, death, blast, blinks and heal flash.
#include "actors/PlayerTestWorld.h"

#include "api/math/Quaternion.h"
#include "api/rendering/Material.h"
#include "game/actors/ActorLife.h"
#include "game/camera/ShakeEffect.h"
#include "game/level/BreakableBlock.h"
#include "game/level/RewardBox.h"
#include "game/level/RideableCart.h"
#include "game/level/parts/Activator.h"
#include "game/level/parts/BulletMover.h"
#include "game/level/parts/CameraZones.h"
#include "game/level/parts/LevelMarkers.h"
#include "game/level/parts/Pickup.h"
#include "game/level/props/Crate.h"
#include "game/actors/Projectile.h"
#include "game/level/DroppedPickup.h"
#include "game/level/PressurePlatform.h"
#include "game/level/parts/Switches.h"
#include "graphics/renderer/Renderer.h"
#include "savekit/registry/SaveKitTypeRegistry.h"

namespace GameTests
{
namespace
{
using Game::Text::kHurtState;

// The messages the scripts sent with a required receiver (this world records them, it delivers
// none), by name.
int32_t PtRequired(const char* message)
{
    // A send counts only when both the name and the receiver option match, so a message sent as
    // optional under the same name is left out. Counts run over everything recorded so far in the
    // test.
    int32_t count = 0;
    for (const auto& [name, options] : Record().messages)
        count += name == message && options == int32_t(TolvaEngine::SendMessageOptions::RequireReceiver) ? 1 : 0;
    return count;
}

// SetUp registers this number under the camera zone layer's name and PtWaterAndZones puts its zone
// on it, so both uses have to share the one constant.
constexpr int32_t kPtCameraZoneLayer = 13;
// SetUp registers no name for this layer; the pool in PtWaterAndZones is simply placed on it. The
// pool is untagged, so the layer is what sets it apart from the other touched boxes.
constexpr int32_t kPtWaterLayer = 4;

// Everything is public because the rows are free functions that take the fixture by reference and
// reach its helpers and `flow` from outside. A row usually calls Ready, builds one object, hands
// its collider to Touch or to the player's exit handler, and then reads the fields and the
// recorded sounds, states and messages.
class PlayerContactTest : public PlayerControllerTest
{
public:
    // The base world is set up first and the extra tags go in on top of it. The fourteen tags take
    // the ids from kFirstProjectTagID + 2 to + 15. The spring, player and camera tags are used by
    // rows but not added here, so they have to be known already; a tag for a new row that is not
    // known yet belongs in this list.
    void SetUp() override
    {
        PlayerControllerTest::SetUp();
        int32_t id = kFirstProjectTagID + 2;
        for (const char* tag : {Game::Text::kHazardTag, Game::Text::kEnemyShotTag, Game::Text::kPlatformTag, Game::Text::kActivatorTag,
                                Game::Text::kLevelExitTag, Game::Text::kBreakableTag, Game::Text::kCollectibleTag,
                                Game::Text::kCoinPickupTag, Game::Text::kHealthPickupTag, Game::Text::kFlagHolderTag,
                                Game::Text::kEnemyTag, Game::Text::kTargetTag, Game::Text::kGoalTag, Game::Text::kEnemyReleaseTag})
            GetTagManager()->RegisterTag(id++, tag);
        // The camera zone layer is registered by name as well as by number, since a zone on layer
        // 13 is otherwise just a box on an unnamed layer.
        GetTagManager()->RegisterLayer(kPtCameraZoneLayer, Game::Text::kCameraZoneLayer);
    }

    // A trigger box at x 5 with the tag and the layer; components are added by the row.
    Ref<TolvaEngine::BoxCollider2D> Touched(const char* name, const char* tag, int32_t layer = 0)
    {
        // The box stands five units along x, away from the player near the origin, so the contact
        // a row checks is the one it reports itself through Touch. The tag has to be a registered
        // one; rows without a tag rule pass "Untagged".
        Ref<TolvaEngine::BoxCollider2D> box = NewBox(name, layer, Vector3(5.0f, 0.5f, 0.0f), Vector2(1.0f, 1.0f));
        box->set_isTrigger(true);
        box->get_gameObject()->set_tag(Str(tag));
        return box;
    }
    // A settled player with a flow manager; `setUp` runs before it wakes.
    Ref<PlayerController> Ready(const std::function<void(PlayerController&)>& setUp = {})
    {
        // The flow manager is created before the player, so it is already there when the player
        // wakes. It is not awake itself yet: a row that needs its coroutines, coins or weapon
        // unlocks calls WakeFlow afterwards.
        flow = NewFlow();
        Ref<PlayerController> p = NewPlayer(0.0f, setUp);
        // The pieces the player passes its collider to tell it by its tag.
        p->get_gameObject()->set_tag(Str(Game::Text::kPlayerTag));
        // The player comes to rest first, so rows start with it standing on the ground; PtLever
        // and PtSpringLever have to clear the ground contact by hand to put it in the air.
        Settle();
        // Sounds made while settling are dropped, so Sounds counts from the row's own actions. The
        // played states are not cleared here, which is why PtRelease compares its idle count with
        // one taken beforehand.
        OneShots().clear();
        return p;
    }
    // Hands the collider straight to the player's handler without the physics step. The same
    // object can therefore be touched twice in a row with no exit between, and even a collider
    // that is switched off can be reported, as PtRewardBox does.
    void Touch(const Ref<TolvaEngine::Collider2D>& other) { player->TouchBegan(other); }
    static size_t Sounds(const Ref<TolvaEngine::AudioClip>& clip, float volume)
    {
        // The volume is compared exactly, so a clip played at another volume counts as not played.
        // That is sound for the volumes used here (0.5, 0.75 and 1), which a float holds exactly.
        size_t count = 0;
        for (const OneShot& shot : OneShots())
            count += shot.clip == clip.Get() && shot.volumeScale == volume ? 1 : 0;
        return count;
    }
    static int32_t PlaysOn(const Ref<TolvaEngine::Animator>& animator, const char* state)
    {
        // Counts plays on one animator only and compares state hashes, not names. The count is a
        // running total for the test, so an unchanged 1 after a second touch means the state was
        // not played again.
        int32_t count = 0;
        for (const PlayedState& played : PlayedStates())
            count += played.animator == animator.Get() && played.stateHash == TestInput::HashOf(state) ? 1 : 0;
        return count;
    }
    // Frames until the seconds have gone.
    void For(float seconds)
    {
        // The division need not come out whole in floats, so it is rounded to the nearest frame
        // instead of cut off: 0.26 s gives 13 frames of 0.02 s, 0.46 s gives 23 and 0.06 s gives
        // 3.
        for (int32_t i = 0; i < int32_t(std::lround(seconds / 0.02f)); ++i)
            Frame();
    }
    bool Destroyed(const Ref<TolvaEngine::Component>& c)
    {
        // Destroyed objects go away when the frame ends, and only then does the reference compare
        // equal to null. The check ends a frame to see it, so calling this moves the test on, also
        // when the answer is expected to be false.
        EndFrame();
        return c == nullptr;
    }
    // The camera-tagged object with the rig.
    Ref<Game::CameraRig> NewRig()
    {
        // PtWaterAndZones calls this before Ready, so the tagged camera object and its rig exist
        // by the time the player wakes.
        Ref<TolvaEngine::GameObject> camera = NewGameObject("RigCamera");
        camera->set_tag(Str(Game::Text::kCameraTag));
        return camera->AddComponent<Game::CameraRig>();
    }

    // Wakes the flow manager, which coroutines need, with the fixture's weapons as its start set.
    void WakeFlow()
    {
        // Ready has to have run, since it creates `flow`. The five levels start at 0; rows use the
        // entries of sets 1 and 2.
        flow->weaponLevels = cilnat::Array<int32_t>::New(5);
        // The start set is copied from the first three weapons, so the flow manager must already
        // hold at least three.
        flow->weaponSet0 = Game::GameFlowManager::Objects::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*flow->weaponSet0)[i] = (*flow->weapons)[i];
        // Waking looks for a save, which needs the kit's types.
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        // Activating comes last because it wakes the manager, which needs the arrays above and the
        // save types in place. Rows read their starting coin and weapon counts after this call, so
        // whatever waking does to them stays out of the difference they check.
        flow->get_gameObject()->SetActive(true);
    }

    // Null until Ready assigns it, and still inactive until WakeFlow.
    Ref<Game::GameFlowManager> flow;
};

using PtRun = std::function<void(PlayerContactTest&)>;
// One table entry: a name and the scenario to run on a fresh fixture.
struct PtRow
{
    // Becomes the last part of the test's name through PtRowName, so it has to be unique within
    // its table and made of letters, digits and underscores only, or the test framework refuses
    // it.
    const char* id;
    PtRun run;
};
std::string PtRowName(const testing::TestParamInfo<PtRow>& info) { return info.param.id; }

// A hazard hurts by its life's damage; a thrown one without a life by its contact damage.
void PtHazard(PlayerContactTest& t, bool thrown)
{
    // The two variants differ only in the component that carries the damage of 2; every
    // expectation below is shared, so both sources must lead to the same hurt handling.
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.hurtClip = PcNewClip(); });
    // Switched on beforehand so that the touch has a sprint to end; otherwise the sprint checks
    // below would hold without any reset.
    p->sprinting = true;
    Ref<TolvaEngine::BoxCollider2D> hazard = t.Touched("Spikes", Game::Text::kHazardTag);
    if (thrown)
        hazard->get_gameObject()->AddComponent<Game::Projectile>()->contactDamage = 2;
    else
        hazard->get_gameObject()->AddComponent<Game::ActorLife>()->damage = 2;
    t.Touch(hazard);
    // The player starts at 16, so a damage of 2 leaves 14. The level keeps its own copy of the
    // health and draws the bar from it: 14 / 16 fills 0.875.
    EXPECT_EQ(p->health, 14);
    EXPECT_EQ(t.level->health, 14);
    EXPECT_FLOAT_EQ(t.level->healthBar->get_fillAmount(), 14.0f / 16.0f);
    EXPECT_TRUE(p->knockback);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_FALSE(p->vulnerable);
    EXPECT_FALSE(p->sprinting);
    // The sprint delay starts over in full, so the player has to wait it out again after being
    // hurt.
    EXPECT_EQ(p->sprintTimer, p->sprintDelay);
    EXPECT_FLOAT_EQ(p->cameraHoldTimer, 0.3f);
    EXPECT_EQ(t.Sounds(p->hurtClip, 0.5f), 1u);
    EXPECT_EQ(t.Plays(kHurtState), 1);
    // Invulnerable now: a second touch changes nothing.
    t.Touch(hazard);
    EXPECT_EQ(p->health, 14);
}

void PtEnemyShot(PlayerContactTest& t)
{
    // The shot has no ActorLife; its damage of 3 comes from the BulletMover and takes 16 to 13.
    // The state checks are the same as for a hazard, but the hurt state plays twice here and once
    // in PtHazard.
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> shot = t.Touched("Bolt", Game::Text::kEnemyShotTag);
    shot->get_gameObject()->AddComponent<Game::BulletMover>()->damage = 3;
    t.Touch(shot);
    EXPECT_EQ(p->health, 13);
    EXPECT_TRUE(p->knockback);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_FALSE(p->vulnerable);
    // Once by the damage and once by the shot's own rule.
    EXPECT_EQ(t.Plays(kHurtState), 2);
}

void PtBreakable(PlayerContactTest& t, bool sprinting)
{
    // The same touch is made in both variants and only the sprint differs. The block itself does
    // not react to the smash message, as messages are only recorded, so the break is judged by one
    // required message and one sound, or none of either.
    Ref<PlayerController> p = t.Ready();
    p->sprinting = sprinting;
    Ref<TolvaEngine::BoxCollider2D> block = t.Touched("Block", Game::Text::kBreakableTag);
    block->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::BreakableBlock> breakable = block->get_gameObject()->AddComponent<Game::BreakableBlock>();
    breakable->breakSound = PcNewClip();
    t.Touch(block);
    EXPECT_EQ(t.Sounds(breakable->breakSound, 1.0f), sprinting ? 1u : 0u);
    EXPECT_EQ(PtRequired(Game::Text::kSmashMessage), sprinting ? 1 : 0);
}

void PtHealth(PlayerContactTest& t)
{
    // The heal effects are filled in before the player wakes: a clip, a colour that is neither
    // white nor the blink's, and three prefabs of the same name, whose copies are told apart
    // further down.
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) {
        c.healthClip = PcNewClip();
        c.healColor = TolvaEngine::Color(0.0f, 1.0f, 0.0f, 1.0f);
        c.healEffectPrefabs = PlayerController::Prefabs::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*c.healEffectPrefabs)[i] = t.NewGameObject("HealSpark");
    });
    // Lowered after settling, to two below the full 16. The pick-up's 5 would make 19, so the 16
    // expected after the touch shows that healing stops at the maximum.
    p->health = 14;
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Heart");
    Ref<TolvaEngine::GameObject> heart = look->get_gameObject();
    heart->set_tag(Str(Game::Text::kHealthPickupTag));
    Ref<TolvaEngine::SpriteRenderer> heartLook = heart->AddComponent<TolvaEngine::SpriteRenderer>();
    // The amount has to be on the Pickup before the touch, because the player reads it from there
    // during the contact.
    heart->AddComponent<Game::Pickup>()->amount = 5;
    t.Touch(heart->AddComponent<TolvaEngine::BoxCollider2D>());
    EXPECT_EQ(p->health, 16);
    EXPECT_EQ(t.level->health, 16);
    EXPECT_TRUE(heart->GetComponent<Game::Pickup>()->collected);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kCollectState), 1);
    // The collected heart is moved to sorting order 10, the same order a dropped pickup gets in
    // PtDroppedPickup.
    EXPECT_EQ(heartLook->get_sortingOrder(), 10);
    EXPECT_EQ(t.Sounds(p->healthClip, 1.0f), 1u);
    // The heal flash: tinted with the flash shader at once, three sparks, white again after 0.3 s.
    EXPECT_EQ(p->spriteRenderer->get_color(), p->healColor);
    EXPECT_EQ(p->spriteRenderer->get_material()->get_shader().Get(), p->flashShader.Get());
    // The sparks are placed relative to the player, so its position is read after the touch and
    // the expected places are worked out from it.
    const Vector3 at = p->get_transform()->get_position();
    std::vector<Vector3> sparks;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Find returns one object by name and all three copies are called the same. Each one found
        // is renamed, so the next search gives another; without the renaming the same spark would
        // be found three times.
        Ref<TolvaEngine::GameObject> spark = TolvaEngine::GameObject::Find(Str("HealSpark(Clone)"));
        ASSERT_NE(spark.Get(), nullptr);
        sparks.push_back(spark->get_transform()->get_position());
        spark->set_name(Str("Seen(Clone)"));
    }
    // Nothing depends on which spark goes where or on the order they are found in: each of the
    // three places must be taken exactly once.
    for (const Vector3& place : {Vector3(at.x - 2.0f, at.y + 16.0f, 0.0f), Vector3(at.x + 2.0f, at.y + 18.0f, 0.0f), at})
        EXPECT_EQ(std::count(sparks.begin(), sparks.end(), place), 1);
    // 13 frames make 0.26 s, still inside the 0.3 s flash. The 3 frames further down bring it to
    // 0.32 s, just past the end, so the two checks enclose the moment the colour and shader change
    // back.
    t.For(0.26f);
    EXPECT_EQ(p->spriteRenderer->get_material()->get_shader().Get(), p->flashShader.Get());
    t.For(0.06f);
    EXPECT_EQ(p->spriteRenderer->get_color(), TolvaEngine::Color::get_white());
    EXPECT_EQ(p->spriteRenderer->get_material()->get_shader().Get(), p->normalShader.Get());
}

void PtCoins(PlayerContactTest& t)
{
    // The flow manager is woken before the coins are touched, and the text it writes to is
    // attached after waking.
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.coinClip = PcNewClip(); });
    t.WakeFlow();
    t.flow->coinText = t.NewGameObject("Coins")->AddComponent<TolvaEngine::UI::Text>();
    const int32_t before = t.flow->coins;
    // The amounts add up to 13, and the 10 in the middle is the one that plays the big collect
    // state; 1 and 2 play the ordinary one. Every coin gets its own animator, so each play count
    // starts from zero.
    for (int32_t amount : {1, 10, 2})
    {
        Ref<TolvaEngine::Animator> look = t.NewAnimated("Coin");
        Ref<TolvaEngine::GameObject> coin = look->get_gameObject();
        coin->set_tag(Str(Game::Text::kCoinPickupTag));
        coin->AddComponent<TolvaEngine::SpriteRenderer>();
        coin->AddComponent<Game::Pickup>()->amount = amount;
        t.Touch(coin->AddComponent<TolvaEngine::BoxCollider2D>());
        EXPECT_EQ(t.PlaysOn(look, amount == 10 ? Game::Text::kCollectBigState : Game::Text::kCollectState), 1);
    }
    EXPECT_EQ(t.flow->coins, before + 13);
    // The text has to be the plain total and nothing else, since the whole string is compared.
    EXPECT_EQ(Text(t.flow->coinText->get_text()), std::to_string(before + 13));
    // One sound a coin, counted together after the loop.
    EXPECT_EQ(t.Sounds(p->coinClip, 0.5f), 3u);
}

void PtTimeBonus(PlayerContactTest& t, const char* name)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.timeBonusClip = PcNewClip(); });
    t.level->timeLeft = 20.0f;
    // The tag given here is replaced on the next line, so the bonus is left with no tag of its own
    // and has to be recognised by its name. The two rows run this with the two accepted names.
    Ref<TolvaEngine::BoxCollider2D> bonus = t.Touched(name, Game::Text::kPlayerTag);
    bonus->get_gameObject()->set_tag(Str("Untagged"));
    bonus->get_gameObject()->AddComponent<Game::TimeBonus>()->seconds = 7;
    t.Touch(bonus);
    // 20 + 7 seconds; both are whole numbers, so the exact comparison is sound.
    EXPECT_EQ(t.level->timeLeft, 27.0f);
    EXPECT_EQ(t.Sounds(p->timeBonusClip, 1.0f), 1u);
    EXPECT_TRUE(t.Destroyed(bonus));
}

// Starts with 1 of 2 collected, so one more reaches the target. `counted` is the expected count
// afterwards and decides most other checks: 2 means the gem was taken, with sound, goal and
// removal; 1 means it was ignored and stays in the scene. `finished` is given apart because it
// also depends on `finishOnGoal`.
void PtCollectible(PlayerContactTest& t, const char* name, bool finishOnGoal, int32_t counted, bool finished)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.collectClip = PcNewClip(); });
    // Kinematic, so that gravity does not move the player once it has a body.
    t.player->get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    t.level->countCollectibles = true;
    t.level->collectTarget = 2;
    t.level->collectCount = 1;
    t.level->finishOnGoal = finishOnGoal;
    Ref<TolvaEngine::BoxCollider2D> gem = t.Touched(name, Game::Text::kCollectibleTag);
    t.Touch(gem);
    EXPECT_EQ(t.level->collectCount, counted);
    EXPECT_EQ(t.level->goalReached, counted == 2);
    EXPECT_EQ(t.level->completed, finished);
    EXPECT_EQ(t.Sounds(p->collectClip, 1.0f), counted == 2 ? 1u : 0u);
    EXPECT_EQ(t.Destroyed(gem), counted == 2);
}

// An enemy from behind (its x below the player's) with a hit receiver gets the hit message (with
// the player's transform, which this world does not record); otherwise an enemy under a switch
// turns the switch on.
void PtEnemy(PlayerContactTest& t, float enemyX, bool receiver, bool hit, bool switchOn)
{
    // `hit` and `switchOn` are the expected results. At x -2 the receiver decides: with one the
    // hit is sent and the switch stays off, without one the switch goes on. At x 2 the receiver
    // makes no difference to the hit, and the switch goes on.
    t.Ready();
    Ref<TolvaEngine::GameObject> lever = t.NewGameObject(Game::Text::kSwitchName);
    lever->AddComponent<TolvaEngine::AudioSource>();
    lever->AddComponent<TolvaEngine::Animator>();
    Ref<Game::TopSwitch> top = lever->AddComponent<Game::TopSwitch>();
    Ref<TolvaEngine::BoxCollider2D> enemy = t.Touched("Walker", Game::Text::kEnemyTag);
    enemy->get_transform()->SetParent(lever->get_transform());
    // Set after the parenting and in world space, so `enemyX` is compared with the player's x
    // whatever the lever's own position is.
    enemy->get_transform()->set_position(Vector3(enemyX, 0.5f, 0.0f));
    if (receiver)
        enemy->get_gameObject()->AddComponent<Game::HitReceiver>();
    t.Touch(enemy);
    EXPECT_EQ(PtRequired(Game::Text::kHitMessage), hit ? 1 : 0);
    EXPECT_EQ(top->on, switchOn);
}

void PtTarget(PlayerContactTest& t)
{
    // The target has no hit receiver, unlike the enemy rows, and still gets the message: for this
    // tag the message alone is the rule.
    t.Ready();
    t.Touch(t.Touched("Bullseye", Game::Text::kTargetTag));
    EXPECT_EQ(PtRequired(Game::Text::kHitMessage), 1);
}

void PtGoal(PlayerContactTest& t)
{
    // The player's goal clip and the level's are two different clips. They are checked separately
    // below, the player's at full volume and the level's at 0.75.
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.goalClip = PcNewClip(); });
    t.player->get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    t.level->goalClip = PcNewClip();
    t.WakeFlow();
    // A set of one weapon, so unlocking it shows as exactly one more in the weapon list.
    t.flow->weaponSet1 = Game::GameFlowManager::Objects::New(1);
    (*t.flow->weaponSet1)[0] = t.NewWeapon("Set1");
    t.flow->levelCompleted = Game::GameFlowManager::Completion::New();
    // The flow manager is given the fixture's level, so both work on the same one whose `ended` is
    // checked at the end.
    t.flow->levelManager = t.level;
    // Both starting values are read after WakeFlow, so they include what waking did.
    const int32_t progress = t.flow->progressLevel;
    const int32_t weapons = t.flow->weapons->Count();
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Goal");
    Ref<TolvaEngine::GameObject> goal = look->get_gameObject();
    goal->set_tag(Str(Game::Text::kGoalTag));
    Ref<TolvaEngine::SpriteRenderer> flag = goal->AddComponent<TolvaEngine::SpriteRenderer>();
    // The marker names the weapon set to unlock; index 1 matches the set and the level entry
    // checked below.
    goal->AddComponent<Game::GoalMarker>()->weaponSet = 1;
    goal->AddComponent<Game::GoalFlag>();
    t.Touch(goal->AddComponent<TolvaEngine::BoxCollider2D>());
    EXPECT_EQ((*t.flow->weaponLevels)[1], 0);
    ASSERT_EQ(t.flow->weapons->Count(), weapons + 1);
    EXPECT_EQ(t.flow->progressLevel, progress + 1);
    EXPECT_EQ(t.Sounds(p->goalClip, 1.0f), 1u);
    EXPECT_EQ(t.Sounds(t.level->goalClip, 0.75f), 1u);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kFlagRaiseState), 1);
    EXPECT_EQ(flag->get_sortingOrder(), 5);
    // The level clears 0.5 s later.
    t.For(0.46f);
    EXPECT_FALSE(t.level->ended);
    t.For(0.06f);
    EXPECT_TRUE(t.level->ended);
}

// A reward box unlocks the weapon set of its index and shows itself collected; its collider
// goes off, so a second touch unlocks nothing more.
void PtRewardBox(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.collectClip = PcNewClip(); });
    t.WakeFlow();
    (*t.flow->weaponLevels)[2] = 4;
    // Only the set the box names is filled, with one weapon; a box that unlocked another index
    // could not give the expected count.
    t.flow->weaponSet2 = Game::GameFlowManager::Objects::New(1);
    (*t.flow->weaponSet2)[0] = t.NewWeapon("Set2");
    const int32_t weapons = t.flow->weapons->Count();
    Ref<TolvaEngine::Animator> look = t.NewAnimated("RewardBox2");
    Ref<TolvaEngine::GameObject> boxObject = look->get_gameObject();
    Ref<TolvaEngine::SpriteRenderer> sprite = boxObject->AddComponent<TolvaEngine::SpriteRenderer>();
    Ref<Game::RewardBox> box = boxObject->AddComponent<Game::RewardBox>();
    box->rewardIndex = 2;
    box->rewardAnimator = look;
    box->orderRenderer = sprite;
    Ref<TolvaEngine::BoxCollider2D> collider = boxObject->AddComponent<TolvaEngine::BoxCollider2D>();
    collider->set_isTrigger(true);
    t.Touch(collider);
    // The level was set to 4 before the touch, so the 0 shows that unlocking starts the set again
    // from its first level.
    EXPECT_EQ((*t.flow->weaponLevels)[2], 0);
    ASSERT_EQ(t.flow->weapons->Count(), weapons + 1);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kRewardCollectedState), 1);
    EXPECT_EQ(sprite->get_sortingOrder(), 5);
    EXPECT_EQ(t.Sounds(p->collectClip, 1.0f), 1u);
    EXPECT_FALSE(collider->get_enabled());
    // Touch goes round the physics, so the contact reaches the player although the collider is now
    // off. The counts are totals, so staying at one weapon, one play and one sound means nothing
    // ran a second time.
    t.Touch(collider);
    EXPECT_EQ(t.flow->weapons->Count(), weapons + 1);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kRewardCollectedState), 1);
    EXPECT_EQ(t.Sounds(p->collectClip, 1.0f), 1u);
}

// A dropped pickup that the player's trigger meets shows itself collected: it stops counting
// down and draws above the level.
void PtDroppedPickup(PlayerContactTest& t)
{
    t.Ready();
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Drop");
    Ref<TolvaEngine::GameObject> dropObject = look->get_gameObject();
    Ref<Game::DroppedPickup> drop = dropObject->AddComponent<Game::DroppedPickup>();
    drop->animator = look;
    drop->spriteRenderer = dropObject->AddComponent<TolvaEngine::SpriteRenderer>();
    // Set beforehand so that collecting has something to stop: the drop must no longer be drawn to
    // the player once it is collected.
    drop->attracted = true;
    Ref<TolvaEngine::BoxCollider2D> collider = dropObject->AddComponent<TolvaEngine::BoxCollider2D>();
    collider->set_isTrigger(true);
    t.Touch(collider);
    EXPECT_TRUE(drop->collected);
    EXPECT_FALSE(drop->attracted);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kCollectState), 1);
    EXPECT_EQ(drop->spriteRenderer->get_sortingOrder(), 10);
}

// The arena's trigger closes it behind the player, who becomes its visitor; a cleared arena
// stays open.
void PtArena(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> zone = t.Touched("Arena", "Untagged");
    Ref<Game::ArenaLock> arena = zone->get_gameObject()->AddComponent<Game::ArenaLock>();
    // Starts inactive, so finding it active after the touch means the arena raised it.
    Ref<TolvaEngine::GameObject> barrier = t.NewInactive("Barrier", 0, Vector3());
    arena->barriers = Game::ArenaLock::Objects::New(1);
    (*arena->barriers)[0] = barrier;
    // These lists are given as empty arrays and not left null, so the arena has nothing but its
    // barrier to handle.
    for (Ref<Game::ArenaLock::Objects>* empty : {&arena->enemies, &arena->arenaObjects, &arena->revealedObjects})
        *empty = Game::ArenaLock::Objects::New(0);
    t.Touch(zone);
    EXPECT_TRUE(barrier->get_activeSelf());
    EXPECT_EQ(arena->visitor.Get(), p->get_gameObject().Get());
    // Clearing has to keep its effect: the second touch comes after it, and the barrier must still
    // be down afterwards.
    arena->ClearArena();
    t.Touch(zone);
    EXPECT_FALSE(barrier->get_activeSelf());
}

void PtWaterAndZones(PlayerContactTest& t)
{
    // The rig is created before the player, as NewRig needs.
    Ref<Game::CameraRig> rig = t.NewRig();
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> water = t.Touched("Pool", "Untagged", kPtWaterLayer);
    t.Touch(water);
    EXPECT_TRUE(rig->inWater);
    Ref<TolvaEngine::BoxCollider2D> zone = t.Touched("Zone", "Untagged", kPtCameraZoneLayer);
    Ref<Game::CameraZone> flags = zone->get_gameObject()->AddComponent<Game::CameraZone>();
    // One flag of each pair is set and the other left off, so the checks below would show flags
    // that were swapped, merged or not copied.
    flags->left = true;
    flags->down = true;
    t.Touch(zone);
    EXPECT_EQ(rig->zone.Get(), zone->get_transform().Get());
    EXPECT_TRUE(rig->left);
    EXPECT_FALSE(rig->right);
    EXPECT_FALSE(rig->up);
    EXPECT_TRUE(rig->down);
    // Leaving the water: out of it, and the camera back at its ground height.
    p->cameraHeightOffset = -16.0f;
    // Leaving is reported through the exit handler directly, just as Touch does for entering. The
    // height offset was moved away from 37.7 first, so finding 37.7 again shows that the exit
    // restored it.
    p->OnTriggerExit2D(water);
    EXPECT_FALSE(rig->inWater);
    EXPECT_FLOAT_EQ(p->cameraHeightOffset, 37.7f);
}

// Tagged as a collectible but named like the switch. The count stays at 1 of 2 although
// `finishOnGoal` is on, so there is no goal, no sound and no removal.
void PtSwitchCollectible(PlayerContactTest& t) { PtCollectible(t, Game::Text::kSwitchName, true, 1, false); }

void PtTouchEnded(PlayerContactTest& t)
{
    // The end of a touch with a hazard hurts as well: 16 - 3 = 13, with the lock and the
    // invulnerability but no knockback. PtHazard expects the knockback on the first touch.
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> hazard = t.Touched("Spikes", Game::Text::kHazardTag);
    hazard->get_gameObject()->AddComponent<Game::ActorLife>()->damage = 3;
    // A nearly spent timer, so the full duration checked below can only come from the hit starting
    // it again.
    p->lockTimer = 0.1f;
    p->TouchEnded(hazard);
    EXPECT_EQ(p->health, 13);
    EXPECT_FALSE(p->vulnerable);
    EXPECT_FALSE(p->knockback);
    // The last entry is compared, as others may have been logged before it; the log must hold at
    // least one entry for this to be read.
    EXPECT_EQ(t.Logged(3).back(), "Touched Spikes");
    // Locked its whole duration, past the hurt clip's event at 0.4 s: the player cannot run out
    // of the hurt state before vulnerability comes back.
    ASSERT_TRUE(p->inputLocked);
    EXPECT_EQ(p->lockTimer, p->lockDuration);
    // The loop gives up after 60 frames (1.2 s), so a lock that never ends cannot hang the test.
    // More than 0.4 s means at least 21 frames.
    int32_t frames = 0;
    for (; frames < 60 && p->inputLocked; ++frames)
        t.Frame();
    EXPECT_GT(frames * 0.02f, 0.4f);
    EXPECT_TRUE(p->vulnerable);
}
// A platform switch and a pressure platform press under the player and release when it leaves; an activator
// wakes its objects once and learns the player; a spring is pressed; a flag holder is touched.
void PtSwitchesAndMarkers(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> platform = t.Touched("Lift", Game::Text::kPlatformTag);
    // One animator serves both the switch and the pressure platform. Each plays its own pressed
    // and released state, so the counts by name show that both reacted to the same contact.
    Ref<TolvaEngine::Animator> liftLook = platform->get_gameObject()->AddComponent<TolvaEngine::Animator>();
    Ref<Game::PlatformSwitch> lift = platform->get_gameObject()->AddComponent<Game::PlatformSwitch>();
    Ref<Game::PressurePlatform> plate = platform->get_gameObject()->AddComponent<Game::PressurePlatform>();
    t.Touch(platform);
    EXPECT_EQ(p->lastPlatform.Get(), platform->get_gameObject().Get());
    EXPECT_TRUE(lift->active);
    EXPECT_TRUE(plate->playerOn);
    EXPECT_EQ(t.PlaysOn(liftLook, Game::Text::kPlatformPressedState), 1);
    EXPECT_EQ(t.PlaysOn(liftLook, Game::Text::kPressedState), 1);
    p->OnTriggerExit2D(platform);
    EXPECT_FALSE(lift->active);
    EXPECT_FALSE(plate->playerOn);
    EXPECT_EQ(t.PlaysOn(liftLook, Game::Text::kPlatformReleasedState), 1);
    EXPECT_EQ(t.PlaysOn(liftLook, Game::Text::kReleasedState), 1);

    Ref<TolvaEngine::BoxCollider2D> trigger = t.Touched("Trap", Game::Text::kActivatorTag);
    Ref<Game::Activator> activator = trigger->get_gameObject()->AddComponent<Game::Activator>();
    // Inactive at first; the activator's touch is what wakes it.
    Ref<TolvaEngine::GameObject> sleeper = t.NewInactive("Sleeper", 0, Vector3());
    activator->targets = Game::Activator::Objects::New(1);
    (*activator->targets)[0] = sleeper;
    t.Touch(trigger);
    EXPECT_TRUE(sleeper->get_activeSelf());
    EXPECT_TRUE(activator->done);
    EXPECT_EQ(activator->player.Get(), p->get_gameObject().Get());
    EXPECT_EQ(p->activatorObject.Get(), trigger->get_gameObject().Get());
    // Done once: a sleeper put back stays asleep.
    sleeper->SetActive(false);
    t.Touch(trigger);
    EXPECT_FALSE(sleeper->get_activeSelf());

    // A fresh object for each marker, in the same test: the player keeps its state from the
    // contacts before, which these rules do not depend on.
    Ref<TolvaEngine::BoxCollider2D> pad = t.Touched("Pad", Game::Text::kSpringTag);
    Ref<TolvaEngine::Animator> padLook = pad->get_gameObject()->AddComponent<TolvaEngine::Animator>();
    pad->get_gameObject()->AddComponent<Game::SpringPad>();
    t.Touch(pad);
    EXPECT_EQ(t.PlaysOn(padLook, Game::Text::kSpringPressState), 1);

    Ref<TolvaEngine::BoxCollider2D> holder = t.Touched("Holder", Game::Text::kFlagHolderTag);
    Ref<Game::FlagHolder> flag = holder->get_gameObject()->AddComponent<Game::FlagHolder>();
    t.Touch(holder);
    EXPECT_TRUE(flag->touched);
}

void PtExit(PlayerContactTest& t, bool locked)
{
    // The invulnerability and the kept weapon are expected in both variants. Only the opening
    // state, the goal music and the audio source call depend on the lock.
    Ref<PlayerController> p = t.Ready();
    t.level->goalClip = PcNewClip();
    Ref<TolvaEngine::BoxCollider2D> door = t.Touched("Door", Game::Text::kLevelExitTag);
    Ref<Game::ExitDoor> exit = door->get_gameObject()->AddComponent<Game::ExitDoor>();
    exit->animator = t.NewAnimated("DoorLook");
    exit->locked = locked;
    // Emptied after Ready, so that finding the player's weapon prefab here shows the touch stored
    // it.
    t.flow->selectedWeapon = nullptr;
    // Cleared right before the touch, so the single call expected of an open door is not mixed up
    // with earlier ones.
    SourceCalls().clear();
    t.Touch(door);
    EXPECT_FALSE(p->vulnerable);
    EXPECT_EQ(t.flow->selectedWeapon.Get(), p->weaponPrefab.Get());
    EXPECT_EQ(t.PlaysOn(exit->animator, "DoorOpen"), locked ? 0 : 1);
    EXPECT_EQ(t.Sounds(t.level->goalClip, 0.75f), locked ? 0u : 1u);
    EXPECT_EQ(SourceCalls().size(), locked ? 0u : 1u);
}

// Leaving a spring releases it and skips the music-zone, release and lever rules, even for a
// spring carrying the music zone's name.
void PtLeaving(PlayerContactTest& t, const char* tag, const char* name, bool spring)
{
    // Both rows use the music zone's name and give the object a MusicZone; only the spring tag and
    // the SpringPad differ. What the spring skips is therefore exactly what the other row expects
    // to happen.
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> left = t.Touched(name, tag);
    Ref<TolvaEngine::Animator> look = left->get_gameObject()->AddComponent<TolvaEngine::Animator>();
    Ref<Game::MusicZone> zone = left->get_gameObject()->AddComponent<Game::MusicZone>();
    zone->music = PcNewClip();
    if (spring)
        left->get_gameObject()->AddComponent<Game::SpringPad>();
    p->OnTriggerExit2D(left);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kSpringReleaseState), spring ? 1 : 0);
    // Compares the clip objects themselves: equal only when the music zone rule ran. That rule
    // also removes the zone component, which the next check looks at by ending the frame.
    EXPECT_EQ(t.level->musicSource->get_clip().Get() == zone->music.Get(), !spring);
    EXPECT_EQ(t.Destroyed(zone), !spring);
}

// A spring named as the lever arm, under a switch that is on, left in the air: only released.
void PtSpringLever(PlayerContactTest& t)
{
    // The same layout as the airborne row of PtLever, where leaving the arm turns the switch off.
    // Here the arm is tagged and built as a spring, and that alone must keep the switch on.
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::GameObject> lever = t.NewGameObject(Game::Text::kSwitchName);
    lever->AddComponent<TolvaEngine::AudioSource>();
    lever->AddComponent<TolvaEngine::Animator>();
    Ref<Game::TopSwitch> top = lever->AddComponent<Game::TopSwitch>();
    top->on = true;
    Ref<TolvaEngine::BoxCollider2D> arm = t.Touched(Game::Text::kLeverArmName, Game::Text::kSpringTag);
    Ref<TolvaEngine::Animator> look = arm->get_gameObject()->AddComponent<TolvaEngine::Animator>();
    arm->get_gameObject()->AddComponent<Game::SpringPad>();
    arm->get_transform()->SetParent(lever->get_transform());
    // The lever rule asks whether the player stands on something; after settling it does, so the
    // contact below is cleared by hand.
    p->controller->collisionState->below = false;
    p->OnTriggerExit2D(arm);
    EXPECT_EQ(t.PlaysOn(look, Game::Text::kSpringReleaseState), 1);
    EXPECT_TRUE(top->on);
}

void PtRelease(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::BoxCollider2D> gate = t.Touched("Gate", Game::Text::kEnemyReleaseTag);
    Ref<Game::EnemyRelease> release = gate->get_gameObject()->AddComponent<Game::EnemyRelease>();
    release->enemy = t.NewInactive("Caged", 0, Vector3());
    // The life is added while the enemy is still inactive, so it wakes together with the enemy
    // when the gate is left.
    Ref<Game::ActorLife> life = release->enemy->AddComponent<Game::ActorLife>();
    // Long enough for the release to be still waiting when it is checked: no frame passes between
    // leaving the gate and the IsInvoking check, which tests that the call is scheduled and not
    // that it has run.
    release->delay = 0.3f;
    // Settling may already have played the idle state, so only the difference counts.
    const int32_t idles = t.Plays(Game::Text::kIdleState);
    p->OnTriggerExit2D(gate);
    EXPECT_TRUE(release->enemy->get_activeSelf());
    EXPECT_TRUE(life->IsInvoking(Str(Game::Text::kActorReleaseMethod)));
    EXPECT_EQ(t.Plays(Game::Text::kIdleState), idles + 1);
    EXPECT_TRUE(t.Destroyed(release));
}

void PtLever(PlayerContactTest& t, bool airborne, bool off)
{
    // `off` is the expected result: the switch starts on, and leaving the arm turns it off only
    // when the player is in the air. On the ground the settled contact stays as it is and so does
    // the switch.
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::GameObject> lever = t.NewGameObject(Game::Text::kSwitchName);
    lever->AddComponent<TolvaEngine::AudioSource>();
    lever->AddComponent<TolvaEngine::Animator>();
    Ref<Game::TopSwitch> top = lever->AddComponent<Game::TopSwitch>();
    top->on = true;
    Ref<TolvaEngine::BoxCollider2D> arm = t.Touched(Game::Text::kLeverArmName, "Untagged");
    arm->get_transform()->SetParent(lever->get_transform());
    if (airborne)
        p->controller->collisionState->below = false;
    p->OnTriggerExit2D(arm);
    EXPECT_EQ(top->on, !off);
}

// A part of a cart (a collider under the cart's object) engages the cart when stepped onto and
// releases it when left; leaving again releases nothing more.
void PtCart(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready();
    Ref<TolvaEngine::GameObject> body = t.NewGameObject("Cart");
    Ref<Game::RideableCart> cart = body->AddComponent<Game::RideableCart>();
    // The cart stands still throughout, so its parts keep their places while the player steps on
    // and off.
    cart->moving = false;
    cart->animator = body->AddComponent<TolvaEngine::Animator>();
    cart->audioSource = body->AddComponent<TolvaEngine::AudioSource>();
    Ref<TolvaEngine::BoxCollider2D> step = t.Touched("CartStep", "Untagged");
    step->get_transform()->SetParent(body->get_transform());
    // A box of the same kind but outside the cart's object goes first. Entering and leaving it
    // must not engage the cart, which shows that the cart is found through the part's parent.
    Ref<TolvaEngine::BoxCollider2D> loose = t.Touched("Loose", "Untagged");
    t.Touch(loose);
    p->OnTriggerExit2D(loose);
    EXPECT_FALSE(cart->engaged) << "only a part of the cart engages it";
    t.Touch(step);
    EXPECT_TRUE(cart->engaged);
    EXPECT_EQ(t.PlaysOn(cart->animator, Game::Text::kCartEngageState), 1);
    // Left twice on purpose: the release state is counted over both exits and must have played
    // once.
    p->OnTriggerExit2D(step);
    p->OnTriggerExit2D(step);
    EXPECT_FALSE(cart->engaged);
    EXPECT_EQ(t.PlaysOn(cart->animator, Game::Text::kCartReleaseState), 1);
}

// ---- damage and death ----

void PtDeath(PlayerContactTest& t, float scaleX, Vector2 throwVelocity, float corpseScaleX, bool timeUp)
{
    // The spawn point lies away from the player, so the corpse's position tells which of the two
    // places was used. Both references have to be set, since a death without them logs an error
    // and the table's final check would fail the row.
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) {
        c.spawnPoint = t.NewTarget("Spawn", Vector3(3.0f, 7.0f, 0.0f))->get_gameObject();
        c.corpsePrefab = t.NewGameObject("Corpse");
        // Kinematic, so gravity does not change the velocity the corpse was thrown with before it
        // is read.
        c.corpsePrefab->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
        c.deathClip = PcNewClip();
    });
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    if (timeUp)
        EXPECT_EQ(CallMessage(p.Get(), "TimeUpDeath"), "");
    else
        p->TakeDamage(16);
    // A copy made from a prefab carries the prefab's name with "(Clone)" added, which keeps it
    // apart from the "Corpse" object it was made from.
    Ref<TolvaEngine::GameObject> corpse = TolvaEngine::GameObject::Find(Str("Corpse(Clone)"));
    ASSERT_NE(corpse.Get(), nullptr);
    EXPECT_EQ(corpse->get_transform()->get_position(), Vector3(3.0f, 7.0f, 0.0f));
    // Facing right gives a scale of (1, 1, 1); mirrored it is (-1, 1, 0), with z at 0 as well. The
    // flat scene does not show z, but the comparison covers it.
    EXPECT_EQ(corpse->get_transform()->get_localScale(), Vector3(corpseScaleX, 1.0f, corpseScaleX == 1.0f ? 1.0f : 0.0f));
    EXPECT_EQ(corpse->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity(), throwVelocity);
    EXPECT_TRUE(p->inputLocked);
    if (timeUp)
    {
        EXPECT_EQ(t.Plays(Game::Text::kLandDeathState), 1);
        EXPECT_EQ(t.Sounds(p->deathClip, 0.5f), 1u);
        EXPECT_EQ(p->lockDuration, 10.0f);
    }
    else
    {
        // A damage of 16 takes all the health in one hit. The killing hit plays the death state in
        // place of the hurt state, never both.
        EXPECT_EQ(p->health, 0);
        EXPECT_EQ(t.Plays(Game::Text::kDeathState), 1);
        EXPECT_EQ(t.Plays(kHurtState), 0);
        EXPECT_EQ(p->lockTimer, 10.0f);
    }
}

// A death whose corpse the data leaves out (no spawn point or no corpse prefab): one error names
// the missing reference, however often the player dies, and the death goes on without a corpse.
void PtDeathWithoutCorpse(PlayerContactTest& t, bool spawnPointToo)
{
    // With `spawnPointToo` both references are left out and the error names only the spawn point,
    // so that one is looked at first.
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) {
        if (!spawnPointToo)
            c.spawnPoint = t.NewTarget("Spawn", Vector3(3.0f, 7.0f, 0.0f))->get_gameObject();
        c.deathClip = PcNewClip();
    });
    // Three deaths in all, two by time and one by damage. The states play 2 and 1 times, while the
    // log holds a single error for all of them.
    EXPECT_EQ(CallMessage(p.Get(), "TimeUpDeath"), "");
    EXPECT_EQ(CallMessage(p.Get(), "TimeUpDeath"), "");
    p->TakeDamage(16);
    const std::string missing = spawnPointToo ? "spawnPoint" : "corpsePrefab";
    EXPECT_EQ(t.Logged(0), std::vector<std::string>{std::string(Game::Text::kNoCorpsePrefix) + missing});
    EXPECT_EQ(t.Plays(Game::Text::kLandDeathState), 2);
    EXPECT_EQ(t.Plays(Game::Text::kDeathState), 1);
    EXPECT_TRUE(p->inputLocked);
    EXPECT_EQ(p->lockDuration, 10.0f);
}

void PtBlast(PlayerContactTest& t, float scaleX, Vector2 fling)
{
    Ref<TolvaEngine::GameObject> camera = t.NewCameraObject(Vector3(0.0f, 0.0f, -10.0f));
    // The shake effect is added before the camera object is activated, so it wakes with its
    // camera.
    Ref<Game::ShakeEffect> shake = camera->AddComponent<Game::ShakeEffect>();
    camera->SetActive(true);
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) {
        c.spawnPoint = t.NewTarget("Spawn", Vector3(3.0f, 7.0f, 0.0f))->get_gameObject();
        c.blastPrefab = t.NewGameObject("Burst");
        c.flungBodyPrefab = t.NewGameObject("Flung");
        c.flungBodyPrefab->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
        c.blastClip = PcNewClip();
    });
    // The blast ends the level, which freezes the player's body, so there has to be one; kinematic
    // keeps gravity out of it.
    p->get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    // Any value other than 0 would do; it lets the reset by the blast be seen.
    t.flow->points = 9;
    EXPECT_EQ(CallMessage(p.Get(), "Blast"), "");
    EXPECT_EQ(t.flow->points, 0);
    EXPECT_EQ(t.flow->selectedWeapon.Get(), p->weaponPrefab.Get());
    EXPECT_TRUE(shake->Shaking());
    EXPECT_EQ(shake->Magnitude(), 2.0f);
    EXPECT_EQ(t.Sounds(p->blastClip, 0.75f), 1u);
    ASSERT_NE(TolvaEngine::GameObject::Find(Str("Burst(Clone)")).Get(), nullptr);
    Ref<TolvaEngine::GameObject> body = TolvaEngine::GameObject::Find(Str("Flung(Clone)"));
    ASSERT_NE(body.Get(), nullptr);
    // The fling follows the facing: 160 to the right or -160 to the left, with the same 80
    // upwards, and the body is mirrored to match.
    EXPECT_EQ(body->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity(), fling);
    EXPECT_EQ(body->get_transform()->get_localScale().x, scaleX == -1.0f ? -1.0f : 1.0f);
    // The level's time-up ran, the player is gone from the scene, the results follow 0.5 s later.
    EXPECT_TRUE(t.level->ended);
    EXPECT_FALSE(p->get_gameObject()->get_activeSelf());
    EXPECT_EQ(p->spriteRenderer->get_sprite().Get(), nullptr);
    // 23 steps are 0.46 s and 3 more make 0.52 s, which encloses the 0.5 s delay. The delay has to
    // run on although the player's object is already inactive, so it cannot hang on the player.
    for (int32_t i = 0; i < 23; ++i)
        t.Step();
    // The panel's parent is the object that is shown or hidden, so its active flag is the one to
    // read.
    EXPECT_FALSE(t.level->resultsPanel->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    for (int32_t i = 0; i < 3; ++i)
        t.Step();
    EXPECT_TRUE(t.level->resultsPanel->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
}

// A blink's cycles, counted as the frames its tint begins in; the player is shifted by 0.005
// while white and back while tinted, and stays white once it ends.
void PtBlink(PlayerContactTest& t, const char* method, int32_t cycles, int32_t health, bool restores)
{
    // `restores` is the expected end: control and vulnerability come back after the low-health
    // blink of a living player, but not after the hurt blink, nor at health 0.
    Ref<PlayerController> p = t.Ready();
    p->health = health;
    p->inputLocked = true;
    p->vulnerable = false;
    // A lock partly counted down when the blink ends it.
    p->lockTimer = 0.1f;
    Ref<TolvaEngine::Material> look = p->spriteRenderer->get_material();
    const float x = p->get_transform()->get_position().x;
    p->StartCoroutine(Str(method));
    int32_t tints = 0;
    bool tinted = false;
    // A cycle takes 0.08 s, which is 4 frames, and 0.2 s is added to look past the end. Three
    // cycles give 22 frames and sixteen give 74.
    const int32_t frames = int32_t(std::lround((0.08f * float(cycles) + 0.2f) / 0.02f));
    for (int32_t i = 0; i < frames; ++i)
    {
        const bool now = look->get_color() == p->blinkColor;
        // Only the change from white to tinted counts, so a tint that lasts several frames is one
        // cycle.
        tints += now && !tinted ? 1 : 0;
        tinted = now;
        // White and shifted within a cycle; tinted and back; white and back once all have run.
        EXPECT_NEAR(p->get_transform()->get_position().x, now || tints == cycles ? x : x + 0.005f, 1e-4f);
        t.Step();
    }
    EXPECT_EQ(tints, cycles);
    EXPECT_EQ(look->get_color(), TolvaEngine::Color::get_white());
    EXPECT_NEAR(p->get_transform()->get_position().x, x, 1e-4f);
    // In the hurt row the 0.1 s lock is expected to outlast 0.44 s of steps, so these steps alone
    // do not run it down: where the lock does end here, the blink ended it.
    EXPECT_EQ(p->inputLocked, !restores);
    EXPECT_EQ(p->vulnerable, restores);
    // A lock the blink ends leaves the next one its whole duration.
    if (restores)
    {
        EXPECT_EQ(p->lockTimer, p->lockDuration);
    }
}

// A hit after a lock that ended part-way (the state a cut-short lock leaves): the hit's lock
// still lasts its whole duration, past the hurt clip's event at 0.4 s that gives vulnerability
// back, so the player cannot run out of the hurt state before it.
void PtHitAfterACutLock(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.hurtClip = PcNewClip(); });
    // Unlocked with only 0.1 s on the timer. A hit that carried on from that value would release
    // the player after about five frames.
    p->inputLocked = false;
    p->lockTimer = 0.1f;
    Ref<TolvaEngine::BoxCollider2D> hazard = t.Touched("Spikes", Game::Text::kHazardTag);
    hazard->get_gameObject()->AddComponent<Game::ActorLife>()->damage = 2;
    t.Touch(hazard);
    ASSERT_TRUE(p->inputLocked);
    EXPECT_EQ(p->lockTimer, p->lockDuration);
    int32_t frames = 0;
    for (; frames < 60 && p->inputLocked; ++frames)
        t.Frame();
    // The lock may end up to one frame off its duration, as time passes in steps of 0.02 s. The
    // timer is full again afterwards, ready for the next hit.
    EXPECT_NEAR(frames * 0.02f, p->lockDuration, 0.021f);
    EXPECT_GT(frames * 0.02f, 0.4f);
    EXPECT_EQ(p->lockTimer, p->lockDuration);
    // The hurt clip's event never came here (as when a landing or a run replaces the hurt
    // state): the lock's end gives vulnerability back.
    EXPECT_TRUE(p->vulnerable);
}

// At 1 or 2 health the movement step starts the low-health blink once a second.
void PtLowHealthStart(PlayerContactTest& t, int32_t health, bool blinks)
{
    Ref<PlayerController> p = t.Ready();
    p->health = health;
    Ref<TolvaEngine::Material> look = p->spriteRenderer->get_material();
    // Frames are counted from 1, so 0 can stand for no tint seen. The search covers 80 frames (1.6
    // s), well past the first blink a low health would start.
    int32_t firstTint = 0;
    for (int32_t frame = 1; frame <= 80 && firstTint == 0; ++frame)
    {
        t.Frame();
        if (look->get_color() == p->blinkColor)
            firstTint = frame;
    }
    if (!blinks)
    {
        EXPECT_EQ(firstTint, 0);
        return;
    }
    // 1.0 s of the timer, then the blink's first 0.04 s of white.
    EXPECT_GE(firstTint, 51);
    EXPECT_LE(firstTint, 54);
    // Set back to the interval when the blink started, a few frames ago.
    EXPECT_GT(p->lowHealthTimer, p->lowHealthInterval - 0.1f);
}

void PtRestoreControl(PlayerContactTest& t)
{
    // Every field is put in the opposite state first, so each check below can only pass if
    // RestoreControl changed that field. The dash is enabled before waking, so that there is a
    // dash to make ready again.
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.dashEnabled = true; });
    p->dashing = true;
    p->dashReady = false;
    p->vulnerable = false;
    p->inputLocked = true;
    p->velocity.x = 4.0f;
    p->inputPlayer->SetMapsEnabled(false);
    EXPECT_EQ(CallMessage(p.Get(), "RestoreControl"), "");
    EXPECT_FALSE(p->dashing);
    EXPECT_TRUE(p->dashReady);
    EXPECT_TRUE(p->vulnerable);
    EXPECT_FALSE(p->inputLocked);
    EXPECT_EQ(p->velocity.x, 0.0f);
    EXPECT_TRUE(p->inputPlayer->MapsEnabled());
    // The lock the next hit starts lasts its whole duration again.
    EXPECT_EQ(p->lockTimer, p->lockDuration);
}

// The swap hides the player's sprite and stops its animation, and puts the swap in its place
// upright, mirrored when the player faces left.
void PtSwapOut(PlayerContactTest& t, float scaleX)
{
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) { c.swapPrefab = t.NewGameObject("Swap"); });
    p->get_transform()->set_position(Vector3(5.0f, 9.0f, 0.0f));
    // Tilted by 30 degrees so that the upright swap is told apart from one that copied the
    // player's rotation. The position, on the other hand, must be copied.
    p->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    p->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
    EXPECT_EQ(CallMessage(p.Get(), "SwapOut"), "");
    // Reads the enabled flag from the engine's own renderer object, looked up by instance id; the
    // leading :: picks that global class.
    EXPECT_FALSE(static_cast<::Renderer*>(InstanceIDToLoadedObject(p->spriteRenderer->GetInstanceID()))->GetEnabled());
    EXPECT_FALSE(p->animator->get_enabled());
    Ref<TolvaEngine::GameObject> swap = TolvaEngine::GameObject::Find(Str("Swap(Clone)"));
    ASSERT_NE(swap.Get(), nullptr);
    EXPECT_EQ(swap->get_transform()->get_position(), Vector3(5.0f, 9.0f, 0.0f));
    EXPECT_EQ(swap->get_transform()->get_rotation(), TolvaEngine::Quaternion::get_identity());
    EXPECT_EQ(swap->get_transform()->get_localScale().x, scaleX == -1.0f ? -1.0f : 1.0f);
}

// The death clip's events: the input locks, the level's time runs out, the results show.
void PtDeathClipEvents(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready();
    // The level freezes the player's body when its time is up.
    p->get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    p->inputLocked = false;
    // The handlers are called by name, the way an animation clip's events reach them, and in the
    // clip's order. Each one is checked for its own effect before the next: locking does not end
    // the level, and ending the level does not show the results yet.
    EXPECT_EQ(CallMessage(p.Get(), "LockInput"), "");
    EXPECT_TRUE(p->inputLocked);
    EXPECT_FALSE(t.level->ended);
    EXPECT_EQ(CallMessage(p.Get(), "ReportTimeUp"), "");
    EXPECT_TRUE(t.level->ended);
    EXPECT_FALSE(t.level->resultsPanel->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    EXPECT_EQ(CallMessage(p.Get(), "ReportResults"), "");
    EXPECT_TRUE(t.level->resultsPanel->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
}

// Hit again while the hurt state still plays: the hurt state starts again from its beginning,
// so its clip gives control back once more.
void PtHurtTwice(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.hurtClip = PcNewClip(); });
    // TakeDamage is called directly and not through a touch, so the invulnerability that stops the
    // second touch in PtHazard does not stop the second hit: 16 - 2 - 2 = 12.
    p->TakeDamage(2);
    p->TakeDamage(2);
    EXPECT_EQ(p->health, 12);
    EXPECT_EQ(t.Plays(kHurtState), 2);
}

// A hit larger than the health left stops it at 0; hits after the knock-out change nothing: no
// second death, no health below 0 on the bar.
void PtHitsPastTheKnockOut(PlayerContactTest& t)
{
    Ref<PlayerController> p = t.Ready([&](PlayerController& c) {
        c.hurtClip = PcNewClip();
        // The corpse references are set because this death is real, and the row must end without a
        // logged error.
        c.spawnPoint = t.NewTarget("Spawn", Vector3(3.0f, 7.0f, 0.0f))->get_gameObject();
        c.corpsePrefab = t.NewGameObject("Corpse");
        c.corpsePrefab->AddComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    });
    // A hit of 2 on 1 health would give -1; the player, the level and the bar must all show 0.
    // Only this first hit makes the hurt sound and plays the death state, the two later ones do
    // neither.
    p->health = 1;
    p->TakeDamage(2);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(t.level->health, 0);
    p->TakeDamage(1);
    p->TakeDamage(3);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(t.level->health, 0);
    EXPECT_EQ(t.level->healthBar->get_fillAmount(), 0.0f);
    EXPECT_EQ(t.Plays(Game::Text::kDeathState), 1);
    EXPECT_EQ(t.Sounds(p->hurtClip, 0.5f), 1u);
}

// A crate the player touches: hazard-tagged or the bonus door. A hazard that does not hurt (the
// player invulnerable) breaks it; the door breaks while its crate is breakable.
void PtCrate(PlayerContactTest& t, const char* name, const char* tag, bool vulnerable, bool breakable, bool breaks)
{
    Ref<PlayerController> p = t.Ready([](PlayerController& c) { c.hurtClip = PcNewClip(); });
    // Set after settling and before the touch: it decides whether a hazard crate hurts the player
    // or breaks.
    p->vulnerable = vulnerable;
    Ref<TolvaEngine::Animator> animator = t.NewAnimated(name);
    Ref<TolvaEngine::GameObject> object = animator->get_gameObject();
    object->get_transform()->set_position(Vector3(5.0f, 0.5f, 0.0f));
    Ref<TolvaEngine::BoxCollider2D> box = object->AddComponent<TolvaEngine::BoxCollider2D>();
    box->set_isTrigger(true);
    object->set_tag(Str(tag));
    // The crate always carries a damage of 2, so an unchanged health means the hurt was refused or
    // the tag has no hurt rule, as with the bonus door, and not that there was nothing to take.
    object->AddComponent<Game::ActorLife>()->damage = 2;
    object->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::Crate> crate = object->AddComponent<Game::Crate>();
    crate->animator = animator;
    crate->breakable = breakable;
    crate->debrisPrefabA = t.NewInactive("DebrisA", 0, Vector3());
    crate->debrisPrefabB = t.NewInactive("DebrisB", 0, Vector3());
    t.Touch(box);
    EXPECT_EQ(PlayerContactTest::PlaysOn(crate->animator, Game::Text::kCrateBreakState), breaks ? 1 : 0) << name;
    // Breaking uses the crate up: a crate that broke is no longer breakable, one that was left
    // alone keeps its setting.
    EXPECT_EQ(crate->breakable, breakable && !breaks) << name;
    // Only a vulnerable player touching the hazard tag loses health, 16 - 2 = 14. The tag is made
    // a string first, since comparing two char pointers would compare addresses and not text.
    EXPECT_EQ(p->health, vulnerable && std::string(tag) == Game::Text::kHazardTag ? 14 : 16) << name;
}

// Functions that take only the fixture stand in the table directly; those with more parameters are
// wrapped in a lambda that fills them in. Each row runs as a test of its own with a new fixture,
// so their order does not matter.
const PtRow kContactRows[] = {
    {"AHazardCrateTouchedInvulnerableBreaksAndDoesNotHurt",
     [](PlayerContactTest& t) { PtCrate(t, "Barrel", Game::Text::kHazardTag, false, true, true); }},
    {"AHazardCrateThatHurtsStaysWhole", [](PlayerContactTest& t) { PtCrate(t, "Barrel", Game::Text::kHazardTag, true, true, false); }},
    {"TheBonusDoorBreaksWhileBreakable", [](PlayerContactTest& t) { PtCrate(t, Game::Text::kBonusDoorName, "Untagged", true, true, true); }},
    {"TheBonusDoorStaysWhenNotBreakable",
     [](PlayerContactTest& t) { PtCrate(t, Game::Text::kBonusDoorName, "Untagged", true, false, false); }},
    {"AHazardHurtsKnocksBackLocksAndLeavesThePlayerInvulnerable", [](PlayerContactTest& t) { PtHazard(t, false); }},
    {"AThrownHazardHurtsByItsContactDamage", [](PlayerContactTest& t) { PtHazard(t, true); }},
    {"AnEnemyShotHurtsByItsDamageAndPlaysHurt", PtEnemyShot},
    {"ABreakableTouchedWhileSprintingSoundsAndBreaks", [](PlayerContactTest& t) { PtBreakable(t, true); }},
    {"ABreakableTouchedWhileWalkingStaysWhole", [](PlayerContactTest& t) { PtBreakable(t, false); }},
    {"AHealthPickUpAt14Of16GivesSixteenAndFlashes", PtHealth},
    {"CoinPickUpsAddTheirAmountsAndPlayTheirCollectStates", PtCoins},
    {"ATimeBonusAddsItsSeconds", [](PlayerContactTest& t) { PtTimeBonus(t, Game::Text::kTimeBonusName); }},
    {"TheSecondTimeBonusNameAddsToo", [](PlayerContactTest& t) { PtTimeBonus(t, Game::Text::kTimeBonusName2); }},
    {"ACollectibleNamedSwitchIsIgnored", PtSwitchCollectible},
    {"ReachingTheCollectTargetFinishesWithFinishOnGoal", [](PlayerContactTest& t) { PtCollectible(t, "Gem", true, 2, true); }},
    {"ReachingTheCollectTargetWithoutFinishOnGoalOnlyReachesTheGoal",
     [](PlayerContactTest& t) { PtCollectible(t, "Gem", false, 2, false); }},
    {"AnEnemyBehindWithAHitReceiverGetsTheHitWithThePlayersTransform", [](PlayerContactTest& t) { PtEnemy(t, -2.0f, true, true, false); }},
    {"AnEnemyBehindWithoutAReceiverTurnsOnItsSwitch", [](PlayerContactTest& t) { PtEnemy(t, -2.0f, false, false, true); }},
    {"AnEnemyAheadWithAReceiverTurnsOnItsSwitch", [](PlayerContactTest& t) { PtEnemy(t, 2.0f, true, false, true); }},
    {"ATargetGetsTheHitWithThePlayersX", PtTarget},
    {"TheGoalUnlocksCompletesSoundsRaisesTheFlagAndClearsHalfASecondLater", PtGoal},
    {"ARewardBoxUnlocksItsWeaponSetOnceAndShowsItselfCollected", PtRewardBox},
    {"ADroppedPickupTheTriggerMeetsShowsItselfCollected", PtDroppedPickup},
    {"EnteringAnArenaRaisesItsBarriersAndNamesThePlayerItsVisitor", PtArena},
    {"WaterAndCameraZonesSetTheCameraRig", PtWaterAndZones},
    {"SwitchesActivatorsSpringsAndFlagHolders", PtSwitchesAndMarkers},
    {"AnOpenExitOpensAndPlaysTheGoalMusic", [](PlayerContactTest& t) { PtExit(t, false); }},
    {"ALockedExitOnlyKeepsTheWeapon", [](PlayerContactTest& t) { PtExit(t, true); }},
    {"LeavingASpringSkipsTheMusicZoneRule",
     [](PlayerContactTest& t) { PtLeaving(t, Game::Text::kSpringTag, Game::Text::kMusicZoneName, true); }},
    {"LeavingASpringSkipsTheLeverRule", PtSpringLever},
    {"LeavingTheMusicZoneChangesTheMusic", [](PlayerContactTest& t) { PtLeaving(t, "Untagged", Game::Text::kMusicZoneName, false); }},
    {"LeavingAnEnemyReleaseWakesAndLetsTheEnemyLoose", PtRelease},
    {"LeavingTheLeverArmInTheAirTurnsTheSwitchOff", [](PlayerContactTest& t) { PtLever(t, true, true); }},
    {"LeavingTheLeverArmOnTheGroundLeavesTheSwitchOn", [](PlayerContactTest& t) { PtLever(t, false, false); }},
    {"TouchEndedWithAHazardHurtsAndLocksWithoutKnockback", PtTouchEnded},
    {"SteppingOntoAndOffAPartOfACartEngagesAndReleasesIt", PtCart},
};

// Most entries come in groups that differ in one value: facing right or left, or health 2 against
// 3, the two sides of the low-health limit. A row that kills the player must supply the corpse
// references, as PtDeath does.
const PtRow kDamageRows[] = {
    {"DeathFacingRightThrowsTheCorpseRight", [](PlayerContactTest& t) { PtDeath(t, 1.0f, Vector2(40.0f, 40.0f), 1.0f, false); }},
    {"DeathFacingLeftThrowsTheCorpseLeftMirrored", [](PlayerContactTest& t) { PtDeath(t, -1.0f, Vector2(-40.0f, 40.0f), -1.0f, false); }},
    {"TimeUpDeathThrowsTheCorpseTheSameWay", [](PlayerContactTest& t) { PtDeath(t, -1.0f, Vector2(-40.0f, 40.0f), -1.0f, true); }},
    {"ABlastFacingRightFlingsTheBodyRight", [](PlayerContactTest& t) { PtBlast(t, 1.0f, Vector2(160.0f, 80.0f)); }},
    {"ABlastFacingLeftFlingsTheBodyLeft", [](PlayerContactTest& t) { PtBlast(t, -1.0f, Vector2(-160.0f, 80.0f)); }},
    {"TheHurtBlinkRunsThreeCyclesAndEndsWhite", [](PlayerContactTest& t) { PtBlink(t, "HurtBlink", 3, 10, false); }},
    {"TheLowHealthBlinkRunsSixteenAndRestoresTheLivingPlayer", [](PlayerContactTest& t) { PtBlink(t, "LowHealthBlink", 16, 1, true); }},
    {"TheLowHealthBlinkLeavesTheDeadPlayerLocked", [](PlayerContactTest& t) { PtBlink(t, "LowHealthBlink", 16, 0, false); }},
    {"RestoreControlEndsTheDashAndSwitchesTheKitOn", PtRestoreControl},
    {"ASwapFacingRightHidesThePlayerAndStandsInItsPlace", [](PlayerContactTest& t) { PtSwapOut(t, 1.0f); }},
    {"ASwapFacingLeftIsMirrored", [](PlayerContactTest& t) { PtSwapOut(t, -1.0f); }},
    {"TheDeathClipsEventsLockReportTheTimeUpAndShowTheResults", PtDeathClipEvents},
    {"ASecondHitPlaysTheHurtStateAgain", PtHurtTwice},
    {"AHitAfterACutShortLockIsLockedItsWholeDuration", PtHitAfterACutLock},
    {"HitsPastTheKnockOutLeaveTheHealthAtZero", PtHitsPastTheKnockOut},
    {"AtTwoHealthTheMovementStepStartsTheLowHealthBlink", [](PlayerContactTest& t) { PtLowHealthStart(t, 2, true); }},
    {"AtThreeHealthThereIsNoLowHealthBlink", [](PlayerContactTest& t) { PtLowHealthStart(t, 3, false); }},
};

// Two classes, so that each table gets its own suite. The shared fixture stays free of parameters,
// which lets the two plain tests at the end use it as well.
class PlayerContacts : public PlayerContactTest, public testing::WithParamInterface<PtRow>
{
};
class PlayerDamage : public PlayerContactTest, public testing::WithParamInterface<PtRow>
{
};
} // namespace

// The error log is checked after every row. An ASSERT that fails inside a row returns only from
// that row's function, so this check still runs.
TEST_P(PlayerContacts, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }
TEST_P(PlayerDamage, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }

// The tests appear as Table/PlayerContacts.Row/ followed by the row's id, which is the name to
// filter by when running a single row.
INSTANTIATE_TEST_SUITE_P(Table, PlayerContacts, testing::ValuesIn(kContactRows), PtRowName);
INSTANTIATE_TEST_SUITE_P(Table, PlayerDamage, testing::ValuesIn(kDamageRows), PtRowName);

// The rows above log no error; these two log exactly the one that names the missing reference.
TEST_F(PlayerContactTest, ADeathWithoutItsCorpsePrefabLogsOneErrorAndStillEnds) { PtDeathWithoutCorpse(*this, false); }
TEST_F(PlayerContactTest, ADeathWithoutItsSpawnPointLogsOneErrorAndStillEnds) { PtDeathWithoutCorpse(*this, true); }
} // namespace GameTests
