// The event trigger: entries made on first use, entries of one kind in order, entries added or
// removed by a response.
#include "EventTestKit.h"

#include "ui/events/EventTrigger.h"

namespace UITests
{
namespace
{
using Names = std::vector<std::string>;

// The responses' work, by index: delegate captures stay trivially destructible.
std::vector<std::function<void()>>& TriggerWork()
{
    static std::vector<std::function<void()>> work;
    return work;
}

// What the table's responses saw: the kind value and the record.
std::vector<std::pair<int32_t, BaseEventInfo*>>& TriggerRan()
{
    // The records are kept as bare addresses, for identity checks only. The fixture does not clear
    // this list; the test that uses it does.
    static std::vector<std::pair<int32_t, BaseEventInfo*>> ran;
    return ran;
}

class TriggerTest : public EventTest
{
protected:
    void TearDown() override
    {
        // The stored functions refer to locals of the finished test, so they are dropped before
        // the base teardown.
        TriggerWork().clear();
        EventTest::TearDown();
    }
    Ref<TriggerEntry> Entry(TriggerKind kind, std::function<void()> response)
    {
        Ref<TriggerEntry> entry = cilnat::NewObject<TriggerEntry>();
        entry->kind = kind;
        // Read before the push, the size is the slot the response is about to take: 0 for the
        // first entry of a test. The listener captures just this number.
        const size_t index = TriggerWork().size();
        TriggerWork().push_back(std::move(response));
        entry->response->AddListener(TriggerResponse::Callback::New([index](Ref<BaseEventInfo>) { TriggerWork()[index](); }));
        return entry;
    }
};

TEST_F(TriggerTest, EntriesOfTheDeliveredKindRunInOrder)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("T");
    Ref<EventTrigger> trigger = Add<EventTrigger>(go->get_transform());
    Ref<PointerEventInfo> record = PointerEventInfo::New(NewSystem());
    // A new entry listens for clicks until its kind is set.
    EXPECT_EQ(cilnat::NewObject<TriggerEntry>()->kind, TriggerKind::PointerClick);

    // No entries yet: the event is ignored and the list made.
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::pointerClickCall));
    // The send above returned true with no entries at all: an enabled trigger counts as a receiver
    // whether or not an entry matches.
    ASSERT_FALSE(trigger->get_triggers() == nullptr);
    EXPECT_EQ(trigger->get_triggers()->Count(), 0);

    std::vector<std::string> ran;
    trigger->get_triggers()->Add(Entry(TriggerKind::PointerClick, [&] { ran.push_back("first"); }));
    // An entry of another kind between the two click entries shows that the run skips it and
    // carries on instead of stopping.
    trigger->get_triggers()->Add(Entry(TriggerKind::PointerDown, [&] { ran.push_back("down"); }));
    trigger->get_triggers()->Add(Entry(TriggerKind::PointerClick, [&] { ran.push_back("second"); }));
    EventDispatch::Send(go, record, EventDispatch::pointerClickCall);
    EXPECT_EQ(ran, (Names{"first", "second"}));

    // A disabled trigger receives nothing.
    ran.clear();
    trigger->set_enabled(false);
    // False here means that no receiver was found, unlike the empty trigger above, which did
    // receive the event.
    EXPECT_FALSE(EventDispatch::Send(go, record, EventDispatch::pointerClickCall));
    EXPECT_TRUE(ran.empty());
}

// Each kind's delivery runs the entries of that kind only, all of them, with the delivered record.
TEST_F(TriggerTest, EveryKindRunsOnlyItsOwnEntries)
{
    // One row ties a kind to the dispatch call that should deliver it and to the type of record
    // which that call's receivers take.
    struct Row
    {
        TriggerKind kind;
        const ReceiverCall* call;
        int recordType; // 0 base, 1 pointer, 2 axis
    };
    const Row rows[] = {
        {TriggerKind::PointerEnter, &EventDispatch::pointerEnterCall, 1},
        {TriggerKind::PointerExit, &EventDispatch::pointerExitCall, 1},
        {TriggerKind::PointerDown, &EventDispatch::pointerDownCall, 1},
        {TriggerKind::PointerUp, &EventDispatch::pointerUpCall, 1},
        {TriggerKind::PointerClick, &EventDispatch::pointerClickCall, 1},
        {TriggerKind::InitializeDrag, &EventDispatch::initializeDragCall, 1},
        {TriggerKind::BeginDrag, &EventDispatch::beginDragCall, 1},
        {TriggerKind::Drag, &EventDispatch::dragCall, 1},
        {TriggerKind::EndDrag, &EventDispatch::endDragCall, 1},
        {TriggerKind::Drop, &EventDispatch::dropCall, 1},
        {TriggerKind::Scroll, &EventDispatch::scrollCall, 1},
        {TriggerKind::UpdateSelected, &EventDispatch::updateSelectedCall, 0},
        {TriggerKind::Select, &EventDispatch::selectCall, 0},
        {TriggerKind::Deselect, &EventDispatch::deselectCall, 0},
        {TriggerKind::Move, &EventDispatch::moveCall, 2},
        {TriggerKind::Submit, &EventDispatch::submitCall, 0},
        {TriggerKind::Cancel, &EventDispatch::cancelCall, 0},
    };
    Ref<TolvaEngine::GameObject> go = NewPlain("T");
    Ref<EventTrigger> trigger = Add<EventTrigger>(go->get_transform());
    std::vector<std::pair<int32_t, BaseEventInfo*>> ran;
    // All entries go on one trigger before anything is sent: 17 kinds with two entries each make
    // 34, of which each delivery may run only two. An entry run for the wrong kind would show up
    // as an extra pair.
    for (const Row& row : rows)
    {
        // Two entries per kind, so both of a kind must run.
        for (int copy = 0; copy < 2; ++copy)
        {
            Ref<TriggerEntry> entry = cilnat::NewObject<TriggerEntry>();
            entry->kind = row.kind;
            // The kind is captured as a plain number and the result goes to a static list, so the
            // delegate holds nothing that needs destroying.
            const int32_t value = static_cast<int32_t>(row.kind);
            entry->response->AddListener(
                TriggerResponse::Callback::New([value](Ref<BaseEventInfo> e) { TriggerRan().push_back({value, e.Get()}); }));
            trigger->get_triggers()->Add(entry);
        }
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(static_cast<int32_t>(row.kind));
        Ref<BaseEventInfo> record;
        if (row.recordType == 1)
            record = PointerEventInfo::New(NewSystem());
        else if (row.recordType == 2)
            record = AxisEventInfo::New(NewSystem());
        else
            record = BaseEventInfo::New(NewSystem());
        // Clearing per row keeps the pairs of the previous kind out of this comparison.
        TriggerRan().clear();
        EXPECT_TRUE(EventDispatch::Send(go, record, *row.call));
        // Both pairs must carry the address of the record that was sent, so passing on a copy
        // would fail. The record is still referenced here, so its address cannot have been reused.
        const std::vector<std::pair<int32_t, BaseEventInfo*>> expected(2, {static_cast<int32_t>(row.kind), record.Get()});
        EXPECT_EQ(TriggerRan(), expected);
    }
    // Dispatch logs a response's exception instead of passing it on, so a failure during the sends
    // would otherwise be easy to miss.
    EXPECT_TRUE(Record().loggedExceptions.empty());
    // The records are gone by now; this drops their leftover addresses.
    TriggerRan().clear();
}

TEST_F(TriggerTest, ResponsesThatAddOrRemoveEntries)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("T");
    Ref<EventTrigger> trigger = Add<EventTrigger>(go->get_transform());
    Ref<BaseEventInfo> record = BaseEventInfo::New(NewSystem());
    // This is the trigger's own list, created by the call, so changes made through it inside a
    // response affect the run in progress.
    Ref<EventTrigger::EntryList> entries = trigger->get_triggers();
    std::vector<std::string> ran;

    // An entry added during the run waits for the next delivery.
    entries->Add(Entry(TriggerKind::Submit, [&] {
        ran.push_back("adder");
        // The guard limits the growth to one entry. In the first delivery the count is 1 and an
        // entry is added; in the second it is 2 and nothing is.
        if (entries->Count() == 1)
            entries->Add(Entry(TriggerKind::Submit, [&] { ran.push_back("added"); }));
    }));
    EventDispatch::Send(go, record, EventDispatch::submitCall);
    // The new entry has the delivered kind and is already in the list, yet the run covers only the
    // entries present when it began.
    EXPECT_EQ(ran, Names{"adder"});
    ran.clear();
    EventDispatch::Send(go, record, EventDispatch::submitCall);
    EXPECT_EQ(ran, (Names{"adder", "added"}));

    // A response that clears the list ends the run there, without an error.
    entries->Clear();
    ran.clear();
    entries->Add(Entry(TriggerKind::Cancel, [&] {
        ran.push_back("clearer");
        // The list shrinks from three entries to none during the first response, so a run that
        // trusted its starting count would read past the end.
        entries->Clear();
    }));
    entries->Add(Entry(TriggerKind::Cancel, [&] { ran.push_back("removed"); }));
    entries->Add(Entry(TriggerKind::Cancel, [&] { ran.push_back("removed too"); }));
    EventDispatch::Send(go, record, EventDispatch::cancelCall);
    EXPECT_EQ(ran, Names{"clearer"});
    // An out-of-range access would have been caught and logged by the dispatch, so the empty log
    // matters as much as the result above.
    EXPECT_TRUE(Record().loggedExceptions.empty());
}

TEST_F(TriggerTest, AFailingResponseEndsTheRunAndDispatchLogsIt)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("T");
    Ref<EventTrigger> trigger = Add<EventTrigger>(go->get_transform());
    Ref<BaseEventInfo> record = BaseEventInfo::New(NewSystem());
    std::vector<std::string> ran;
    trigger->get_triggers()->Add(Entry(TriggerKind::Select, [&] { ran.push_back("before"); }));
    trigger->get_triggers()->Add(Entry(TriggerKind::Select, [] {
        cilnat::RaiseNew<System::InvalidOperationException>("response failed");
    }));
    trigger->get_triggers()->Add(Entry(TriggerKind::Select, [&] { ran.push_back("after"); }));
    // The event still counts as received although a response failed; the exception does not reach
    // the caller.
    EXPECT_TRUE(EventDispatch::Send(go, record, EventDispatch::selectCall));
    // The failure ends the run at the second entry, so "after" is not reached, while the work of
    // "before" stands.
    EXPECT_EQ(ran, Names{"before"});
    // Exactly one log entry is expected, made of the exception's full type name and its message.
    EXPECT_EQ(Record().loggedExceptions, Names{"System.InvalidOperationException: response failed"});
}
} // namespace
} // namespace UITests
