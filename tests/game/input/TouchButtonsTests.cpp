// The paired touch buttons and the held touch target: which touch operations press and
// release them, the states they play, and the partner released by a press.
#include "GameTestWorld.h"
#include "InputTestNatives.h"

#include <functional>

#include "animation/animator/Animator.h"
#include "api/animation/Animator.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "game/input/TouchButtons.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using Game::HeldTouchTarget;
using Game::PairedTouchButtonA;
using Game::PairedTouchButtonB;

// The held target's states; the paired buttons have their own below.
const int32_t kPressed = TestInput::HashOf(Game::Text::kPressedState);
const int32_t kReleased = TestInput::HashOf(Game::Text::kReleasedState);
// Each button of the pair plays states of its own.
const int32_t kAPressed = TestInput::HashOf(Game::Text::kFirstPairPressedState);
const int32_t kAReleased = TestInput::HashOf(Game::Text::kFirstPairReleasedState);
const int32_t kBPressed = TestInput::HashOf(Game::Text::kSecondPairPressedState);
const int32_t kBReleased = TestInput::HashOf(Game::Text::kSecondPairReleasedState);
// What Played answers when an animator has played nothing since the record was last cleared. The
// tables rely on no state hashing to 0.
constexpr int32_t kNothing = 0;

// The buttons are real components with real animators, and what they play is read back from the
// list of played states. A test therefore sees both the flag and the last state of each button.
class TouchButtonsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestInput::Reset();
        a = NewButton<PairedTouchButtonA>("A");
        b = NewButton<PairedTouchButtonB>("B");
        // The partners are linked after both exist, and by object: a button looks up the other's
        // component on that object when it is pressed.
        a->partnerButton = b->get_gameObject();
        b->partnerButton = a->get_gameObject();
        held = NewButton<HeldTouchTarget>("H");
    }
    void TearDown() override
    {
        TestInput::Reset();
        GameTest::TearDown();
    }
    // Makes an inactive object, gives it an animator and the button, activates it and then hands
    // the button its animator. The animator's wrapper is also remembered under the button, for
    // Played to find.
    template<class T>
    Ref<T> NewButton(const char* name)
    {
        Ref<TolvaEngine::GameObject> go = NewInactive(name, 0, Vector3());
        // The engine's animator, added natively and handed to the button as its wrapper: this
        // world does not look animators up by managed class.
        ::GameObject* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(go->GetInstanceID()));
        ::Animator* animator = static_cast<::Animator*>(AddComponentUnchecked(*native, TypeOf<::Animator>()));
        Ref<T> button = go->AddComponent<T>();
        go->SetActive(true);
        Ref<TolvaEngine::Animator> wrapper = Ref<TolvaEngine::Animator>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(animator)));
        // The two kinds of button name their animator field differently. The choice has to be made
        // at compile time, since the branch for the other kind names a member that T does not
        // have.
        if constexpr (std::is_same_v<T, HeldTouchTarget>)
            button->animator = wrapper;
        else
            button->buttonAnimator = wrapper;
        m_Animators[button.Get()] = wrapper.Get();
        return button;
    }
    // Searches from the newest record back, so of several states played the last one counts. The
    // button must come from NewButton, which records its animator.
    int32_t Played(const Ref<TolvaEngine::MonoBehaviour>& button)
    {
        // The last state played on the button's animator.
        const void* animator = m_Animators[button.Get()];
        for (auto it = PlayedStates().rbegin(); it != PlayedStates().rend(); ++it)
            if (it->animator == animator)
                return it->stateHash;
        return kNothing;
    }

    Ref<PairedTouchButtonA> a;
    Ref<PairedTouchButtonB> b;
    Ref<HeldTouchTarget> held;
    // From a button to its animator's wrapper, the same pointer that a played state carries.
    std::map<const void*, const void*> m_Animators;
};
} // namespace

// For the paired buttons it is a rest that presses, not the landing, and pressing one releases the
// other. Only the last state of each button is compared, so a row shows where the pair ends up and
// not each step on the way.
TEST_F(TouchButtonsTest, PairedButtonsTable)
{
    using Op = std::function<void(Game::ITouchTarget&)>;
    struct Row
    {
        const char* name;
        // The operations run in order, and each names its button, so one row can move the touch
        // from A to B.
        std::vector<std::pair<char, Op>> ops;  // on button 'A' or 'B'
        bool aPressed, bPressed;
        int32_t aState, bState;
    };
    // The operations go through the interface that the pickers use, so the same ones serve both
    // buttons.
    const Op began = [](Game::ITouchTarget& t) { t.OnTouchBegan(); };
    const Op moved = [](Game::ITouchTarget& t) { t.OnTouchMoved(); };
    const Op rest = [](Game::ITouchTarget& t) { t.OnTouchStationary(); };
    const Op ended = [](Game::ITouchTarget& t) { t.OnTouchEnded(); };
    const Op movedOff = [](Game::ITouchTarget& t) { t.OnTouchMovedOff(); };
    const Op restOff = [](Game::ITouchTarget& t) { t.OnTouchStationaryOff(); };
    const Op swipeH = [](Game::ITouchTarget& t) { t.OnSwipeHorizontal(1.0f); };
    const Op swipeV = [](Game::ITouchTarget& t) { t.OnSwipeVertical(1.0f); };
    const Op beganOff = [](Game::ITouchTarget& t) { t.OnTouchBeganOff(); };
    const Op endedOff = [](Game::ITouchTarget& t) { t.OnTouchEndedOff(); };
    const Op extraFirst = [](Game::ITouchTarget& t) { t.OnTouchExtraFirst(); };
    const Op extraLast = [](Game::ITouchTarget& t) { t.OnTouchExtraLast(); };
    // To trace the swap: the rest on A presses A and plays B's released state, then the rest on B
    // presses B and releases A, leaving A released and B pressed. A partner plays its released
    // state even if it was never pressed, which is why rows that touch only B still expect one on
    // A.
    const Row rows[] = {
        {"landing and moving presses nothing", {{'A', began}, {'A', moved}, {'A', moved}}, false, false, kNothing, kNothing},
        {"resting presses and releases the partner", {{'A', began}, {'A', rest}}, true, false, kAPressed, kBReleased},
        {"resting on the other swaps them", {{'A', rest}, {'B', rest}}, false, true, kAReleased, kBPressed},
        {"a repeated rest changes nothing", {{'A', rest}, {'A', rest}}, true, false, kAPressed, kBReleased},
        {"a horizontal swipe releases", {{'A', rest}, {'A', swipeH}}, false, false, kAReleased, kBReleased},
        {"a vertical swipe does not", {{'A', rest}, {'A', swipeV}}, true, false, kAPressed, kBReleased},
        {"moving off releases", {{'B', rest}, {'B', movedOff}}, false, false, kAReleased, kBReleased},
        {"resting off releases", {{'B', rest}, {'B', restOff}}, false, false, kAReleased, kBReleased},
        {"ending on it releases", {{'A', rest}, {'A', ended}}, false, false, kAReleased, kBReleased},
        {"began-off presses", {{'B', beganOff}}, false, true, kAReleased, kBPressed},
        {"ending off keeps it pressed", {{'A', rest}, {'A', endedOff}}, true, false, kAPressed, kBReleased},
        {"the extra hooks do nothing", {{'B', rest}, {'B', extraFirst}, {'B', extraLast}}, false, true, kAReleased, kBPressed},
    };
    TraceEachCase(rows, [&](const Row& row) {
        // The rows share one pair of buttons, so the flags and the played states are reset;
        // otherwise the first row's kNothing could not be told from older records.
        a->pressed = b->pressed = false;
        PlayedStates().clear();
        for (const auto& [which, op] : row.ops)
        {
            // Both branches are cast to the interface, because the two button classes are
            // different types and the conditional needs a common one. An empty class name means
            // that nothing was raised.
            const EngineTests::Raised raised = EngineTests::Catch([&] { op(which == 'A' ? static_cast<Game::ITouchTarget&>(*a) : static_cast<Game::ITouchTarget&>(*b)); });
            EXPECT_EQ(raised.className, "") << "" << raised.message;
        }
        EXPECT_EQ(a->pressed, row.aPressed);
        EXPECT_EQ(b->pressed, row.bPressed);
        EXPECT_EQ(Played(a), row.aState);
        EXPECT_EQ(Played(b), row.bState);
    });
    // The began records the finger being processed.
    Game::TouchPicker::currentFingerId = 7;
    // The finger is taken from the pickers' static field at the landing, before any press.
    a->OnTouchBegan();
    EXPECT_EQ(a->fingerId, 7);
    EXPECT_TRUE(Logged(0).empty());
}

// The held target works the other way round from the pair: landing holds it, and a rest changes
// nothing. It has no partner. The second half breaks the pair's link on purpose to show how far a
// press gets before it needs the partner.
TEST_F(TouchButtonsTest, HeldTargetTableAndAMissingPartner)
{
    struct Row
    {
        const char* name;
        std::vector<std::function<void(HeldTouchTarget&)>> ops;
        bool held;
        int32_t state;
    };
    // Landing sets the flag without playing a state, which is why the rows that stay held expect
    // kNothing. A horizontal swipe releases even with direction 0, so its value does not matter.
    // Began-off is the reverse of landing: it plays the pressed state and leaves the flag false.
    const Row rows[] = {
        {"a tap leaves it released", {[](HeldTouchTarget& h) { h.OnTouchBegan(); }, [](HeldTouchTarget& h) { h.OnTouchEnded(); }}, false, kReleased},
        {"a rest keeps it held and plays nothing",
         {[](HeldTouchTarget& h) { h.OnTouchBegan(); }, [](HeldTouchTarget& h) { h.OnTouchStationary(); }},
         true,
         kNothing},
        {"a vertical swipe leaves it held", {[](HeldTouchTarget& h) { h.OnTouchBegan(); }, [](HeldTouchTarget& h) { h.OnSwipeVertical(-1.0f); }}, true, kNothing},
        {"a horizontal swipe releases", {[](HeldTouchTarget& h) { h.OnTouchBegan(); }, [](HeldTouchTarget& h) { h.OnSwipeHorizontal(0.0f); }}, false, kReleased},
        {"moving off releases", {[](HeldTouchTarget& h) { h.OnTouchBegan(); }, [](HeldTouchTarget& h) { h.OnTouchMovedOff(); }}, false, kReleased},
        {"began-off plays the pressed state only", {[](HeldTouchTarget& h) { h.OnTouchBeganOff(); }}, false, kPressed},
    };
    TraceEachCase(rows, [&](const Row& row) {
        // One target serves all the rows, so its flag is cleared before each.
        held->held = false;
        PlayedStates().clear();
        for (const auto& op : row.ops)
            op(*held);
        EXPECT_EQ(held->held, row.held);
        EXPECT_EQ(Played(held), row.state);
    });
    // It keeps the picker's finger.
    EXPECT_EQ(held->fingerId, 64);

    // A press whose partner is gone has set the flag and played its state when it fails.
    a->partnerButton = nullptr;
    // The order inside a press is flag, state, partner. The missing partner is met last, so the
    // first two have already taken effect when the exception leaves.
    EXPECT_EQ(EngineTests::Catch([&] { a->OnTouchStationary(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(a->pressed);
    EXPECT_EQ(Played(a), kAPressed);
    // So does one whose partner object carries no button of the partner's class.
    b->pressed = false;
    PlayedStates().clear();
    // B's partner is now B's own object, which carries a button of B's class but none of A's, so
    // the lookup finds nothing.
    b->partnerButton = b->get_gameObject();
    EXPECT_EQ(EngineTests::Catch([&] { b->OnTouchStationary(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(b->pressed);
    EXPECT_EQ(Played(b), kBPressed);
    // A is still pressed from the failed press above; a press of B that reached it would have
    // released it.
    EXPECT_TRUE(a->pressed) << "the partner was never reached";
}
} // namespace GameTests
