// Event records and event dispatch over real game objects: record defaults and the press
// history, raycast results, receiver order and eligibility, errors in receivers, hierarchy
// sends, wrong record types, receivers destroying receivers and nested hierarchy sends.
#include "EventTestKit.h"

#include "cilnat/System/Exception.h"

namespace UITests
{
namespace
{
using DispatchTest = EventTest;
using Names = std::vector<std::string>;

TEST_F(DispatchTest, ANewPointerRecordAndItsPressHistory)
{
    Ref<EventSystem> system = NewSystem();
    // A record made from just the system starts with pointer id -1, the left button and the drag
    // threshold on, and its hovered list exists but is empty, so Count() can be called on it
    // straight away.
    Ref<PointerEventInfo> record = PointerEventInfo::New(system);
    EXPECT_EQ(record->pointerId, -1);
    EXPECT_TRUE(record->applyDragThreshold);
    EXPECT_FALSE(record->isDragging);
    EXPECT_EQ(record->pointerButton, PointerButton::Left);
    EXPECT_FALSE(record->canClick);
    EXPECT_EQ(record->get_hoveredObjects()->Count(), 0);
    EXPECT_TRUE(record->get_enterCamera() == nullptr);

    Ref<TolvaEngine::GameObject> a = NewPlain("A");
    Ref<TolvaEngine::GameObject> b = NewPlain("B");
    record->set_pressedObject(a);
    record->set_pressedObject(b);
    // Each change of the pressed object moves the outgoing one into the history: after A and then
    // B, the previous object is A.
    EXPECT_TRUE(record->get_previousPressedObject() == a);
    // The same object again leaves the history alone; clearing the press records B.
    record->set_pressedObject(b);
    // A setter that copied the old value without comparing first would have replaced A with B
    // here.
    EXPECT_TRUE(record->get_previousPressedObject() == a);
    // Null counts as a change like any other, so B moves to the history and the current press
    // becomes empty.
    record->set_pressedObject(nullptr);
    EXPECT_TRUE(record->get_previousPressedObject() == b);
    EXPECT_TRUE(record->get_pressedObject() == nullptr);
}

TEST_F(DispatchTest, ClearedAndDeadRaycastResultsAreNotValid)
{
    RaycastResult result;
    result.distance = 4.0f;
    // Clearing does not zero every field: the distance goes from 4 back to 0, but the normal
    // becomes the up vector (0, 1, 0).
    result.Clear();
    EXPECT_EQ(result.worldNormal.x, 0.0f);
    EXPECT_EQ(result.worldNormal.y, 1.0f);
    EXPECT_EQ(result.worldNormal.z, 0.0f);
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_FALSE(result.get_isValid());
    EXPECT_EQ(Text(result.ToString()), "");

    Ref<TolvaEngine::GameObject> target = NewPlain("Target");
    Ref<ScriptedRaycaster> raycaster = Add<ScriptedRaycaster>(target->get_transform());
    result.set_gameObject(target);
    result.raycaster = raycaster;
    EXPECT_TRUE(result.get_isValid());
    EXPECT_NE(Text(result.ToString()), "");
    Ref<TolvaEngine::GameObject> other = NewPlain("Other");
    // The raycaster sits on Target and stays alive, so only the destroyed Other can make the
    // result invalid below.
    result.set_gameObject(other);
    TolvaEngine::Object::DestroyImmediate(other);
    EXPECT_FALSE(result.get_isValid());
}

// Whether the labels appear in this order in the text.
bool InOrder(const std::string& text, std::initializer_list<const char*> labels)
{
    size_t at = 0;
    for (const char* label : labels)
    {
        const size_t found = text.find(label, at);
        if (found == std::string::npos)
            return false;
        // Searching resumes one character past the start of the last match, so a label listed
        // twice needs two occurrences. With labels X, X the text "aXbX" matches at 1 and then 3,
        // while "aX" fails on the second search. An empty list is in order by definition.
        at = found + 1;
    }
    return true;
}

TEST_F(DispatchTest, APointerRecordsCamerasMovementTextAndSelection)
{
    Ref<EventSystem> system = NewSystem();
    Ref<PointerEventInfo> record = PointerEventInfo::New(system);
    EXPECT_FALSE(record->IsMoving());
    EXPECT_FALSE(record->HasScroll());
    // Each vector has one non-zero component, y (and negative) for the move and x for the scroll,
    // so a check of a single axis or of positive values alone could not pass both.
    record->moveDelta = Vector2(0.0f, -0.5f);
    record->scrollAmount = Vector2(2.0f, 0.0f);
    EXPECT_TRUE(record->IsMoving());
    EXPECT_TRUE(record->HasScroll());

    // The cameras are those of the raycasters of the current and of the press hit.
    Ref<TolvaEngine::Camera> camera = NewCamera("Eye");
    Ref<TolvaEngine::GameObject> hit = NewPlain("Hit");
    Ref<ScriptedRaycaster> raycaster = Add<ScriptedRaycaster>(hit->get_transform());
    raycaster->cameraToReport = camera;
    // Only the press hit is filled at first, which shows that the press camera and the enter
    // camera are read from separate hits: the enter camera stays null until the current hit gets
    // its raycaster too.
    record->pointerPressRaycast.set_gameObject(hit);
    record->pointerPressRaycast.raycaster = raycaster;
    EXPECT_TRUE(record->get_pressCamera() == camera);
    EXPECT_TRUE(record->get_enterCamera() == nullptr);
    record->pointerCurrentRaycast = record->pointerPressRaycast;
    EXPECT_TRUE(record->get_enterCamera() == camera);

    // The text form: the record's own lines, then the current hit, then the press hit, each hit
    // with its fields in order.
    const std::string text = Text(record->ToString());
    // "gameObject" is listed twice on purpose: the second one must come after "press", so both
    // hits have to print their own fields. The whole text is shown on failure.
    EXPECT_TRUE(InOrder(text, {"position", "moveDelta", "canClick", "enteredObject", "pressedObject", "previousPressedObject",
                               "dragObject", "applyDragThreshold", "current", "gameObject", "press", "gameObject"}))
        << text;
    const std::string hitText = Text(record->pointerPressRaycast.ToString());
    EXPECT_TRUE(InOrder(hitText, {"gameObject", "raycaster", "distance", "index", "depth", "worldNormal", "worldPosition",
                                  "screenPosition", "sortOrderPriority", "renderOrderPriority", "sortingLayer", "sortingOrder"}))
        << hitText;

    // Selecting through a record selects with that record.
    Ref<TolvaEngine::GameObject> target = NewPlain("Target");
    Add<SelectRecorder>(target->get_transform());
    // The record keeps no selection apart from the system's: after this one call both report
    // Target, and the receiver is told exactly once.
    record->set_selectedObject(target);
    EXPECT_TRUE(system->get_currentSelectedGameObject() == target);
    EXPECT_TRUE(record->get_selectedObject() == target);
    EXPECT_EQ(Calls(), Names{"Target:select"});
}

TEST_F(DispatchTest, EnabledReceiversRunInComponentOrderAndDisabledOrInactiveOnesDoNot)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("X");
    Ref<PressRecorder> first = Add<PressRecorder>(go->get_transform());
    Ref<PressRecorder> second = Add<PressRecorder>(go->get_transform());
    std::vector<System::Object*> order;
    // Both receivers sit on X, so their entries in Calls() would look the same; the hooks note the
    // component pointers instead to make the order visible. They capture locals by reference and
    // must not run after this test body ends.
    ReceiverHooks()[{first.Get(), "down"}] = [&] { order.push_back(first.Get()); };
    ReceiverHooks()[{second.Get(), "down"}] = [&] { order.push_back(second.Get()); };
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());

    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::pointerDownCall));
    EXPECT_EQ(order, (std::vector<System::Object*>{first.Get(), second.Get()}));

    first->set_enabled(false);
    order.clear();
    // One remaining enabled receiver is enough for Send to return true.
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::pointerDownCall));
    EXPECT_EQ(order, (std::vector<System::Object*>{second.Get()}));

    // The second receiver is still enabled itself; the inactive object alone rules it out, for
    // sending and for the lookup alike.
    go->SetActive(false);
    order.clear();
    EXPECT_FALSE(EventDispatch::Send(go, record, EventDispatch::pointerDownCall));
    EXPECT_FALSE(EventDispatch::HasReceiver<IPointerDownReceiver>(go));
    EXPECT_TRUE(order.empty());
    // No receiver of the kind at all.
    go->SetActive(true);
    // The object is active again, so this false comes from the lack of a drop receiver and not
    // from inactivity.
    EXPECT_FALSE(EventDispatch::Send(go, record, EventDispatch::dropCall));
}

TEST_F(DispatchTest, AReceiverErrorIsLoggedAndTheNextReceiverStillRuns)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("X");
    Ref<PressRecorder> first = Add<PressRecorder>(go->get_transform());
    Add<PressRecorder>(go->get_transform());
    ReceiverHooks()[{first.Get(), "up"}] = [] { cilnat::RaiseNew<System::InvalidOperationException>("receiver failed"); };
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::pointerUpCall));
    // The failing receiver has its entry too, because a recorder notes the call before its hook
    // runs.
    EXPECT_EQ(Calls(), (Names{"X:up", "X:up"}));
    EXPECT_EQ(Record().loggedExceptions, Names{"System.InvalidOperationException: receiver failed"});
}

TEST_F(DispatchTest, HierarchySendsStopAtTheFirstObjectWithAReceiver)
{
    Ref<TolvaEngine::GameObject> grand = NewPlain("Grand");
    Ref<TolvaEngine::GameObject> parent = NewPlain("Parent", grand->get_transform());
    Ref<TolvaEngine::GameObject> child = NewPlain("Child", parent->get_transform());
    Add<PressRecorder>(grand->get_transform());
    Add<PressRecorder>(parent->get_transform());
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());

    // Child has no receiver and Parent is the nearest that does, so Grand is not called although
    // it could take the click.
    EXPECT_TRUE(EventDispatch::SendUpHierarchy(child, record, EventDispatch::pointerClickCall) == parent);
    EXPECT_EQ(Calls(), Names{"Parent:click"});
    EXPECT_TRUE(EventDispatch::FindReceiver<IPointerClickReceiver>(child) == parent);
    EXPECT_TRUE(EventDispatch::FindReceiver<IPointerClickReceiver>(nullptr) == nullptr);
    EXPECT_TRUE(EventDispatch::FindReceiver<IDropReceiver>(child) == nullptr);
    EXPECT_TRUE(EventDispatch::SendUpHierarchy(child, record, EventDispatch::dropCall) == nullptr);
}

TEST_F(DispatchTest, ARecordOfTheWrongTypeFailsInEachReceiver)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("X");
    Add<SelectRecorder>(go->get_transform());
    Add<SelectRecorder>(go->get_transform());
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());
    // True means that receivers were found, not that they handled the event: both of them fail
    // here.
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::moveCall));
    // The record's type is checked before the receiver's own method is entered, so no call is
    // noted.
    EXPECT_EQ(Calls(), Names{});
    // This has to be an ASSERT, since the next check indexes the list. Two entries show that the
    // first failure did not stop the second receiver.
    ASSERT_EQ(Record().loggedExceptions.size(), 2u);
    EXPECT_EQ(Record().loggedExceptions[0],
              "System.ArgumentException: The event record is a TolvaEngine.UI.PointerEventInfo; this event kind takes a "
              "TolvaEngine.UI.AxisEventInfo.");
}

TEST_F(DispatchTest, AReceiverDestroyedByAnEarlierOneIsSkipped)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("X");
    Ref<PressRecorder> first = Add<PressRecorder>(go->get_transform());
    Ref<PressRecorder> second = Add<PressRecorder>(go->get_transform());
    ReceiverHooks()[{first.Get(), "down"}] = [second] {
        Ref<TolvaEngine::Object> doomed = second;
        TolvaEngine::Object::DestroyImmediate(doomed);
    };
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());
    // The second receiver is alive and enabled when the send starts, so eligibility has to be
    // checked again just before each call.
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::pointerDownCall));
    EXPECT_EQ(Calls(), Names{"X:down"});
    EXPECT_TRUE(Record().loggedExceptions.empty());
}

TEST_F(DispatchTest, AHierarchySendInsideAReceiverKeepsEachChainApart)
{
    // Outer: from Leaf (no receivers) up to Panel. Inner, started by Panel's receiver: from a
    // deep chain elsewhere up to Root2.
    Ref<TolvaEngine::GameObject> panel = NewPlain("Panel");
    Ref<TolvaEngine::GameObject> leaf = NewPlain("Leaf", panel->get_transform());
    Add<PressRecorder>(panel->get_transform());
    Ref<TolvaEngine::GameObject> root2 = NewPlain("Root2");
    Ref<TolvaEngine::GameObject> deep = root2;
    // Each pass hangs a new object under the last, leaving deep four levels below Root2. The inner
    // chain of five objects is longer than the outer one of two, so a chain buffer shared by both
    // sends would be overwritten.
    for (int i = 0; i < 4; ++i)
        deep = NewPlain("Deep", deep->get_transform());
    Add<ClickRecorder>(root2->get_transform());
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());
    Ref<PointerEventInfo> inner = PointerEventInfo::New(record->OwnerSystem());
    Ref<TolvaEngine::GameObject> innerReached;
    Ref<PressRecorder> panelReceiver = panel->GetComponent<PressRecorder>();
    ReceiverHooks()[{panelReceiver.Get(), "down"}] = [&] {
        innerReached = EventDispatch::SendUpHierarchy(deep, inner, EventDispatch::pointerClickCall);
    };

    Ref<TolvaEngine::GameObject> reached = EventDispatch::SendUpHierarchy(leaf, record, EventDispatch::pointerDownCall);
    // The outer send must still return its own object after the inner one has walked a different
    // chain.
    EXPECT_TRUE(reached == panel);
    EXPECT_TRUE(innerReached == root2);
    EXPECT_EQ(Calls(), (Names{"Panel:down", "Root2:click"}));
}
} // namespace
} // namespace UITests
