// The swipe pad in this process: its press, drags and lift on a player controller that is not
// awake, the indicator's marks and the pad's pulses.
#include <string>
#include <vector>

#include "GameTestWorld.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/input/SwipePad.h"
#include "game/util/GameText.h"
#include "ui/events/EventRecords.h"

namespace GameTests
{
namespace
{
using Game::SwipePad;
using TolvaEngine::GameObject;
using TolvaEngine::UI::PointerEventInfo;

// Wraps a screen point in a new pointer event, the argument the pad's three handlers take; nothing
// but the position is filled in.
Ref<PointerEventInfo> SwipeAt(float x, float y)
{
    Ref<PointerEventInfo> info = cilnat::NewObject<PointerEventInfo>();
    info->set_position(Vector2(x, y));
    return info;
}

// PlayedStates records hashes and not names, so an expected name goes through the engine's own
// hash before it is compared.
int32_t SwipeHash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// The four marks lie ten units apart from the centre, so the indicator's position alone tells
// which mark it was last moved to.
class SwipePadTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        PlayedStates().clear();
        Ref<GameObject> go = NewAnimated("Pad")->get_gameObject();
        m_Pad = go->AddComponent<SwipePad>();
        m_Pad->indicator = NewGameObject("Indicator");
        // Each row holds the address of one of the pad's own fields, so the loop below writes the
        // new transform straight into the pad.
        const struct
        {
            Ref<TolvaEngine::Transform>* mark;
            const char* name;
            Vector3 at;
        } marks[] = {{&m_Pad->centreMark, "Centre", Vector3(0, 0, 0)},
                     {&m_Pad->rightMark, "Right", Vector3(10, 0, 0)},
                     {&m_Pad->leftMark, "Left", Vector3(-10, 0, 0)},
                     {&m_Pad->upMark, "Up", Vector3(0, 10, 0)}};
        for (const auto& mark : marks)
        {
            *mark.mark = NewGameObject(mark.name)->get_transform();
            (*mark.mark)->set_position(mark.at);
        }
        // The player and its controller must be there before Start, which keeps a player already
        // set and takes the controller from it.
        m_Pad->controlledPlayer = NewInactive("Player", 0, Vector3(0, 0, 0));
        m_Player = m_Pad->controlledPlayer->AddComponent<Game::PlayerController>();
        m_Pad->Start();
    }
    // The order is up, left, right, as in the table's rows. A swipe down has no flag, so it reads
    // as all false.
    std::vector<bool> Flags() const { return {m_Player->upPressed, m_Player->leftPressed, m_Player->rightPressed}; }
    Vector3 Indicator() const { return m_Pad->indicator->get_transform()->get_position(); }
    // A running total for this pad's animator, so tests compare the count before and after a step
    // instead of expecting a fixed number.
    size_t Pulses() const
    {
        size_t count = 0;
        for (const PlayedState& played : PlayedStates())
            count += played.animator == m_Pad->animator.Get() && played.stateHash == SwipeHash("SwipePulse");
        return count;
    }

    Ref<SwipePad> m_Pad;
    Ref<Game::PlayerController> m_Player;
};
} // namespace

// The longer axis picks the direction and must exceed 40: a press at (300, 200) dragged to (341,
// 210) gives (41, 10), a swipe right, while (40, 40) gives nothing. All rows use the same pad, so
// a direction left over from the row before would show up right after the press.
TEST_F(SwipePadTest, ADragBecomesADirectionPastFortyPixelsTable)
{
    const struct
    {
        float dx, dy;
        std::vector<bool> flags;   // up, left, right
        Vector3 indicator;
        const char* logged;        // the line the drag logs, or null
    } rows[] = {
        {40, 40, {false, false, false}, Vector3(0, 0, 0), nullptr},
        {41, 10, {false, false, true}, Vector3(10, 0, 0), "Swipe right"},
        {-41, 10, {false, true, false}, Vector3(-10, 0, 0), "Swipe left"},
        {10, 41, {true, false, false}, Vector3(0, 10, 0), "Swipe up"},
        // |x| is not greater than |y|: vertical.
        {50, 50, {true, false, false}, Vector3(0, 10, 0), "Swipe up"},
        {10, -41, {false, false, false}, Vector3(0, 0, 0), "Swipe down"},
    };
    for (const auto& row : rows)
    {
        // Something set before the press is cleared by it.
        m_Player->leftPressed = true;
        // The press is away from the origin, so the distance has to be measured from it: the end
        // point (340, 240) taken by itself would count as a swipe.
        m_Pad->HandlePointerDown(SwipeAt(300, 200));
        EXPECT_EQ(Flags(), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(Logged(3).back(), "Swipe pad pressed");
        EXPECT_EQ(AnimatorRecordOf(m_Pad->animator.Get()).state, SwipeHash("SwipePress"));
        // Puts the indicator on none of the marks, so the rows that expect the centre show that
        // the drag moved it there.
        m_Pad->indicator->get_transform()->set_position(Vector3(5, 5, 5));
        // Both counts are taken after the press, which keeps the press's own log line and states
        // out of the comparison.
        const size_t logs = Logged(3).size();
        const size_t pulses = Pulses();
        m_Pad->HandleDrag(SwipeAt(300 + row.dx, 200 + row.dy));
        EXPECT_EQ(Flags(), row.flags) << row.dx << ", " << row.dy;
        const Vector3 at = Indicator();
        EXPECT_TRUE(at.x == row.indicator.x && at.y == row.indicator.y && at.z == row.indicator.z) << row.dx << ", " << row.dy;
        EXPECT_EQ(Logged(3).size(), logs + (row.logged != nullptr ? 1 : 0));
        if (row.logged != nullptr)
        {
            EXPECT_EQ(Logged(3).back(), row.logged);
        }
        // Every drag pulses once, even the (40, 40) one that sets no direction.
        EXPECT_EQ(Pulses(), pulses + 1);
    }
}

// Drags are measured from the press at (100, 100) and do not move that point. If they did, coming
// back from (160, 110) would be (-60, -10), a swipe left, and not the zero that clears the flags.
TEST_F(SwipePadTest, DraggingBackToThePressPointClearsAndLiftingKeepsTheDirection)
{
    m_Pad->HandlePointerDown(SwipeAt(100, 100));
    m_Pad->HandleDrag(SwipeAt(160, 110));
    ASSERT_EQ(Flags(), (std::vector<bool>{false, false, true}));
    m_Pad->HandleDrag(SwipeAt(100, 100));
    EXPECT_EQ(Flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Indicator().x, 0.0f);
    EXPECT_EQ(m_Pad->swipeDirection, 0.0f);

    m_Pad->HandleDrag(SwipeAt(160, 110));
    const size_t pulses = Pulses();
    // The lift adds a pulse but leaves the flags and the indicator alone; it is the next press
    // that clears them.
    m_Pad->HandlePointerUp(SwipeAt(160, 110));
    EXPECT_EQ(Flags(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Indicator().x, 10.0f);
    EXPECT_EQ(Pulses(), pulses + 1);
}

// A pad with no player set takes the HUD's player: the save manager's HUD when there is a save
// manager, else the HUD object's.
TEST_F(SwipePadTest, WithoutAPlayerStartTakesTheSaveManagersHudElseTheHudObjects)
{
    Ref<GameObject> hero = NewInactive("Hero", 0, Vector3(0, 0, 0));
    hero->AddComponent<Game::PlayerController>();
    Ref<GameObject> other = NewInactive("Other", 0, Vector3(0, 0, 0));
    other->AddComponent<Game::PlayerController>();
    // This HUD does not bear the HUD object's name, so the pad can reach it just through the save
    // manager's field.
    Ref<Game::LevelManager> savedHud = NewInactive("SavedHud", 0, Vector3(0, 0, 0))->AddComponent<Game::LevelManager>();
    savedHud->player = hero;
    Ref<Game::LevelManager> sceneHud = NewInactive(Game::Text::kHudObjectName, 0, Vector3(0, 0, 0))->AddComponent<Game::LevelManager>();
    sceneHud->get_gameObject()->SetActive(true);
    sceneHud->player = other;
    Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3(0, 0, 0))->AddComponent<Game::PersistentSaveManager>();
    saves->hud = savedHud;
    // The two HUDs hold different players, so the player found tells which HUD was asked. The
    // named HUD exists in both rounds, and the first round therefore also shows that the save
    // manager's HUD wins.
    for (bool withSaves : {true, false})
    {
        Game::PersistentSaveManager::instance = withSaves ? saves : Ref<Game::PersistentSaveManager>();
        // Each round needs a new pad, because Start would keep the player found in the round
        // before.
        Ref<SwipePad> pad = NewAnimated("LonePad")->get_gameObject()->AddComponent<SwipePad>();
        pad->Start();
        EXPECT_EQ(pad->controlledPlayer, withSaves ? hero : other) << withSaves;
        EXPECT_EQ(pad->playerController, pad->controlledPlayer->GetComponent<Game::PlayerController>()) << withSaves;
    }
    // The instance is static and outlives this test, so it is left null for the next one.
    Game::PersistentSaveManager::instance = nullptr;
}

// The player set here is an object without a controller. Start raises nothing and leaves
// playerController null; the failure comes later, when a handler writes its first flag.
TEST_F(SwipePadTest, WithoutAPlayerStartFailsAndEveryHandlerFailsAtItsFlags)
{
    Ref<SwipePad> bare = NewAnimated("BarePad")->get_gameObject()->AddComponent<SwipePad>();
    // The indicator and its centre mark are supplied so that the exceptions below come from the
    // missing controller and not from these.
    bare->indicator = NewGameObject("BareIndicator");
    bare->centreMark = bare->indicator->get_transform();
    bare->controlledPlayer = NewGameObject("NotAPlayer");
    bare->Start();
    EXPECT_EQ(bare->playerController.Get(), nullptr);
    const size_t played = PlayedStates().size();
    EXPECT_EQ(EngineTests::Catch([&] { bare->HandlePointerDown(SwipeAt(0, 0)); }).className, "System.NullReferenceException");
    // With the press at (0, 0) this is a drag of 60, far enough to set the right flag on a working
    // pad.
    EXPECT_EQ(EngineTests::Catch([&] { bare->HandleDrag(SwipeAt(60, 0)); }).className, "System.NullReferenceException");
    EXPECT_EQ(PlayedStates().size(), played) << "no pulse after the failed flag";
}
} // namespace GameTests
