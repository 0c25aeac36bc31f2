// The small level pieces the player drives, on objects built in this process: the steady mover,
// the two switches, pick-ups, the goal flag and the activator.
#include "GameTestWorld.h"

#include <functional>

#include "api/audio/AudioSource.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "audio/clips/AudioClip.h"
#include "game/level/parts/Activator.h"
#include "game/level/parts/BulletMover.h"
#include "game/level/parts/Pickup.h"
#include "game/level/parts/Switches.h"
#include "game/util/GameText.h"
#include "input/InputTestNatives.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
// The using-declarations lift the inherited builders into the public part, because the row
// functions are free functions that get the fixture by reference. A new row that needs another
// protected helper needs a line here as well.
class LevelPartsTest : public GameTest
{
public:
    using GameTest::NewAnimated;
    using GameTest::NewInactive;
    using EngineTest::NewGameObject;

    // Produces a native clip and hands back its managed wrapper. Two calls give two different
    // clips, which lets the top switch row tell the on sound from the off sound by pointer.
    Ref<TolvaEngine::AudioClip> NewPartClip()
    {
        auto* clip = static_cast<::AudioClip*>(::Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
        return Ref<TolvaEngine::AudioClip>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(clip)));
    }
    // Filters the shared record of played states down to one animator and keeps the order, so
    // comparing the result checks which states played, how often and in what sequence.
    static std::vector<int32_t> Played(const Ref<TolvaEngine::Animator>& animator)
    {
        std::vector<int32_t> hashes;
        for (const PlayedState& played : PlayedStates())
            if (played.animator == animator.Get())
                hashes.push_back(played.stateHash);
        return hashes;
    }
    static int32_t Hash(const char* state) { return TestInput::HashOf(state); }
};

struct LpRow
{
    // Becomes part of the test's name, where GoogleTest accepts just letters, digits and
    // underscores and no repeats.
    const char* id;
    std::function<void(LevelPartsTest&)> run;
};
std::string LpRowName(const testing::TestParamInfo<LpRow>& info) { return info.param.id; }

// Two updates follow a start at x = 1, so x must be 1 + 2 * speed * dt. For speed 10 and 0.02 s
// that is 1 + 0.4 = 1.4; for -5 and 0.1 s it is 1 - 1 = 0.
void LpMover(LevelPartsTest& t, float speed, float dt, float x)
{
    TestTime::Delta() = dt;
    Ref<Game::BulletMover> mover = t.NewGameObject("Skid")->AddComponent<Game::BulletMover>();
    mover->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
    mover->speed = speed;
    mover->Update();
    mover->Update();
    EXPECT_NEAR(mover->get_transform()->get_position().x, x, 1e-5f);
    EXPECT_EQ(mover->get_transform()->get_position().y, 2.0f);
}

// Enter and Exit with a collider of the tag: only the player's moves the switch.
void LpPlatform(LevelPartsTest& t, const char* tag, bool moves)
{
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Lift");
    Ref<Game::PlatformSwitch> lift = look->get_gameObject()->AddComponent<Game::PlatformSwitch>();
    Ref<TolvaEngine::GameObject> other = t.NewGameObject("Other");
    // The tag is the one thing that differs between the two platform rows; the collider and the
    // calls are the same.
    other->set_tag(Str(tag));
    Ref<TolvaEngine::BoxCollider2D> box = other->AddComponent<TolvaEngine::BoxCollider2D>();
    lift->Enter(box);
    EXPECT_EQ(lift->active, moves);
    lift->Exit(box);
    // Holds in both rows: the player's exit releases the switch, and another tag never pressed it.
    EXPECT_FALSE(lift->active);
    // With another tag the list is empty, so a release animation without a press before it would
    // fail too.
    const std::vector<int32_t> expected = moves ? std::vector<int32_t>{t.Hash(Game::Text::kPressedState), t.Hash(Game::Text::kReleasedState)}
                                                : std::vector<int32_t>{};
    EXPECT_EQ(t.Played(look), expected);
}

void LpTopSwitch(LevelPartsTest& t)
{
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Switch");
    look->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::TopSwitch> top = look->get_gameObject()->AddComponent<Game::TopSwitch>();
    top->onClip = t.NewPartClip();
    top->offClip = t.NewPartClip();
    // Off while off: nothing.
    top->TurnOff();
    EXPECT_TRUE(t.Played(look).empty());
    EXPECT_TRUE(OneShots().empty());
    top->TurnOn();
    EXPECT_TRUE(top->on);
    top->TurnOff();
    EXPECT_FALSE(top->on);
    EXPECT_EQ(t.Played(look), (std::vector<int32_t>{t.Hash(Game::Text::kSwitchOnState), t.Hash(Game::Text::kSwitchOffState)}));
    // An assert rather than an expect, since the lines below index both entries and would read
    // past the end of a shorter list.
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0].clip, top->onClip.Get());
    EXPECT_EQ(OneShots()[1].clip, top->offClip.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    EXPECT_EQ(OneShots()[1].volumeScale, 0.5f);
}

// The amount picks the animation: 10 plays the big collect and 5 the small one. The sorting order
// ends at 10 either way.
void LpPickup(LevelPartsTest& t, int32_t amount, const char* state)
{
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Gem");
    Ref<TolvaEngine::SpriteRenderer> sprite = look->get_gameObject()->AddComponent<TolvaEngine::SpriteRenderer>();
    Ref<Game::Pickup> pickup = look->get_gameObject()->AddComponent<Game::Pickup>();
    pickup->amount = amount;
    pickup->Collect();
    EXPECT_TRUE(pickup->collected);
    EXPECT_EQ(t.Played(look), std::vector<int32_t>{t.Hash(state)});
    EXPECT_EQ(sprite->get_sortingOrder(), 10);
}

void LpFlag(LevelPartsTest& t)
{
    Ref<TolvaEngine::Animator> look = t.NewAnimated("Flag");
    Ref<TolvaEngine::SpriteRenderer> sprite = look->get_gameObject()->AddComponent<TolvaEngine::SpriteRenderer>();
    // The flag is raised right after it is added, with the sprite renderer already on the object
    // so that its sorting order can be changed.
    look->get_gameObject()->AddComponent<Game::GoalFlag>()->Raise();
    EXPECT_EQ(t.Played(look), std::vector<int32_t>{t.Hash(Game::Text::kFlagRaiseState)});
    EXPECT_EQ(sprite->get_sortingOrder(), 5);
}

// Wakes each listed object once, skipping empty entries.
void LpActivator(LevelPartsTest& t)
{
    Ref<Game::Activator> activator = t.NewGameObject("Trap")->AddComponent<Game::Activator>();
    // Three slots are made and the middle one stays null, so the object in slot 2 wakes just when
    // the loop steps over the gap instead of stopping at it.
    activator->targets = Game::Activator::Objects::New(3);
    (*activator->targets)[0] = t.NewInactive("A", 0, Vector3());
    (*activator->targets)[2] = t.NewInactive("B", 0, Vector3());
    activator->Activate();
    EXPECT_TRUE((*activator->targets)[0]->get_activeSelf());
    EXPECT_TRUE((*activator->targets)[2]->get_activeSelf());
    (*activator->targets)[0]->SetActive(false);
    // The first object was put back to sleep by hand. If it stays asleep now, the second call did
    // nothing, which shows the activator works a single time.
    activator->Activate();
    EXPECT_FALSE((*activator->targets)[0]->get_activeSelf());
}

// Each entry is one test. The lambdas bind numbers or tags to a shared body, while bodies without
// parameters are listed directly.
const LpRow kPartRows[] = {
    {"TheMoverGoesRightBySpeedTimesFrameTime", [](LevelPartsTest& t) { LpMover(t, 10.0f, 0.02f, 1.4f); }},
    {"ANegativeSpeedGoesLeft", [](LevelPartsTest& t) { LpMover(t, -5.0f, 0.1f, 0.0f); }},
    {"APlatformSwitchPressesAndReleasesUnderThePlayer", [](LevelPartsTest& t) { LpPlatform(t, Game::Text::kPlayerTag, true); }},
    {"APlatformSwitchIgnoresOtherTags", [](LevelPartsTest& t) { LpPlatform(t, "Untagged", false); }},
    {"ATopSwitchTurnsOffOnlyWhenOn", LpTopSwitch},
    {"APickUpOfTenPlaysTheBigCollect", [](LevelPartsTest& t) { LpPickup(t, 10, Game::Text::kCollectBigState); }},
    {"OtherPickUpsPlayTheSmallCollect", [](LevelPartsTest& t) { LpPickup(t, 5, Game::Text::kCollectState); }},
    {"TheGoalFlagRisesInFront", LpFlag},
    {"AnActivatorWakesItsObjectsOnce", LpActivator},
};

class LevelParts : public LevelPartsTest, public testing::WithParamInterface<LpRow>
{
};
} // namespace

// After the row's own checks, the test also fails if anything was logged, so a row cannot pass
// while an error is reported on the side.
TEST_P(LevelParts, Row) { GetParam().run(*this); EXPECT_EQ(Logged(0), std::vector<std::string>()); }

INSTANTIATE_TEST_SUITE_P(Table, LevelParts, testing::ValuesIn(kPartRows), LpRowName);
} // namespace GameTests
