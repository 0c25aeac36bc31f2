// Calls built from saved calls: the method lookup by mode, through bases and with exact
// types, Object-mode arguments, call states, the order of saved and added calls, listener
// removal, and a build that an exception ends.
#include "EventTestSupport.h"

namespace ApiTests
{
namespace
{
using IntEvent = PersistentEvent1<int32_t>;

// This event has no arguments, so a FromEvent call on it looks for a method without parameters.
Ref<PersistentEvent> NewPlainEvent() { return cilnat::NewObject<PersistentEvent>(); }

// The order of adding is C, the two saved calls, then D. The run order is 1, 2, C, D: saved calls
// come first in their list order, then the added ones in theirs.
TEST_F(EventTest, SavedCallsRunBeforeAddedCallsWhateverTheOrderOfAdding)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<PersistentEvent> e = NewPlainEvent();
    e->AddListener(EventCallback::New([] { EventLog().push_back("C"); }));
    Ref<SerializedCall> a = Saved(l, "TakeInt", CallArgumentMode::Int);
    a->get_arguments()->SetIntArgument(1);
    Ref<SerializedCall> b = Saved(l, "TakeInt", CallArgumentMode::Int);
    b->get_arguments()->SetIntArgument(2);
    e->SavedCalls()->Calls()->Add(a);
    e->SavedCalls()->Calls()->Add(b);
    e->AddListener(EventCallback::New([] { EventLog().push_back("D"); }));
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeInt 1", "L.TakeInt 2", "C", "D"}));
    // The first Invoke built the runtime calls and cleared the dirty flag, so later invocations
    // can use them again.
    EXPECT_FALSE(e->SavedCallsDirty());
    EXPECT_EQ(e->PrepareInvoke().Get(), e->PrepareInvoke().Get()) << "one execution list object";
}

TEST_F(EventTest, SavedCallStatesOneAndTwoRunZeroDoesNot)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<PersistentEvent> e = NewPlainEvent();
    // The state's number is also the call's argument, so each log entry names the state that let
    // its call run. The 7 is no named state and still runs, so Off alone stops a call.
    for (CallState state : {CallState::Off, CallState::Runtime, CallState::Always, CallState(7)})
    {
        Ref<SerializedCall> call = Saved(l, "TakeInt", CallArgumentMode::Int, state);
        call->get_arguments()->SetIntArgument(int32_t(state));
        e->SavedCalls()->Calls()->Add(call);
    }
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeInt 1", "L.TakeInt 2", "L.TakeInt 7"}));
    EXPECT_EQ(cilnat::NewObject<SerializedCall>()->GetCallState(), CallState::Always) << "new saved calls run";
}

TEST_F(EventTest, MethodLookupByModeThroughBasesWithExactTypes)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<DerivedListener> d = cilnat::NewObject<DerivedListener>();
    // An object made by NewObject alone has no engine pointer and would count as destroyed.
    // Borrowing the pointer of a live listener makes this one pass as alive.
    d->cachedPtr = l->cachedPtr;
    d->label = System::String::New("D");
    Ref<PersistentEvent> e = NewPlainEvent();
    struct Case
    {
        const char* what;
        Ref<TolvaEngine::Object> target;
        const char* method;
        CallArgumentMode mode;
        bool found;
    };
    const Case cases[] = {
        {"an Int call for a float method", l, "TakeFloat", CallArgumentMode::Int, false},
        {"a Float call for a float method", l, "TakeFloat", CallArgumentMode::Float, true},
        {"a static method", l, "StaticPing", CallArgumentMode::None, false},
        {"a method of a base class", d, "Ping", CallArgumentMode::None, true},
        {"None with a one-argument method", l, "TakeInt", CallArgumentMode::None, false},
        {"FromEvent on an event without arguments", l, "Pong", CallArgumentMode::FromEvent, true},
        {"String", l, "TakeString", CallArgumentMode::String, true},
        {"Bool", l, "TakeBool", CallArgumentMode::Bool, true},
        {"a mode out of range", l, "Ping", CallArgumentMode(9), false},
        {"an empty type name looks for one engine-object parameter", l, "TakeObject", CallArgumentMode::Object, true},
        {"... and not for a derived one", l, "TakeListener", CallArgumentMode::Object, false},
    };
    // FindMethod only looks the method up and does not call it, so the event log is still empty
    // when the invocation at the end of the test is checked.
    for (const Case& c : cases)
        EXPECT_EQ(e->FindMethod(Saved(c.target, c.method, c.mode)).Get() != nullptr, c.found) << c.what;

    // Over(object) of the derived class takes an int only by boxing: refused for its
    // primitive mismatch; the search goes on to the base's Over(int).
    Ref<SerializedCall> over = Saved(d, "Over", CallArgumentMode::Int);
    over->get_arguments()->SetIntArgument(5);
    e->SavedCalls()->Calls()->Add(over);
    e->SavedCalls()->Calls()->Add(Saved(d, "Ping", CallArgumentMode::None));
    e->Invoke();
    // The word "int" in the first entry shows which overload of Over ran. The second entry shows
    // that a method found on the base class runs on the derived object.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"D.Over int 5", "D.Ping"}));
}

TEST_F(EventTest, ObjectCallsPassTheSavedObjectOnlyWhenTheParameterTakesIt)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<Listener> argument = Listener::NewAlive("Arg");
    Ref<Stranger> stranger = cilnat::NewObject<Stranger>();
    // The stranger has to pass as alive, otherwise a null argument could come from a dead object
    // instead of from the wrong class.
    stranger->cachedPtr = l->cachedPtr;
    Ref<PersistentEvent> e = NewPlainEvent();
    // Each use appends one call, so the log lists the results in the order of the lines below. A
    // null type name stays null and is a separate case from the empty one.
    auto objectCall = [&](const char* method, const char* typeName, Ref<TolvaEngine::Object> value) {
        Ref<SerializedCall> call = Saved(l, method, CallArgumentMode::Object);
        call->get_arguments()->SetObjectArgumentTypeName(typeName ? System::String::New(typeName) : nullptr);
        call->get_arguments()->SetObjectArgument(value);
        e->SavedCalls()->Calls()->Add(call);
    };
    objectCall("TakeListener", "ApiTests.Events.Listener, ApiTests", argument);
    objectCall("TakeListener", "ApiTests.Events.Listener, ApiTests", stranger);   // not a Listener: null
    objectCall("TakeObject", "", stranger);
    objectCall("TakeObject", nullptr, argument);
    objectCall("TakeObject", "No.Such.Type", argument);   // falls back to the engine object type
    objectCall("TakeObject", "TolvaEngine.Object", argument);   // found with the core module added
    e->Invoke();
    // An object of the wrong class does not cancel its call: TakeListener still runs and receives
    // null. The TakeObject entries show the argument's class, which is why the object labelled
    // "Arg" appears there as Listener.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeListener Arg", "L.TakeListener <null>", "L.TakeObject Stranger",
                                                    "L.TakeObject Listener", "L.TakeObject Listener", "L.TakeObject Listener"}));
    // The built call is of the closed cached call class of the saved type.
    Ref<CallBase> first = (*e->PrepareInvoke())[0];
    EXPECT_EQ(cilnat::TypeName(&first->GetClass()->byvalType), "TolvaEngine.Events.CachedRuntimeCall`1[ApiTests.Events.Listener]");
}

TEST_F(EventTest, InvalidSavedCallsAreSkippedWithoutAMessage)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<Listener> gone = Listener::NewAlive("Gone");
    // The reference to this listener stays non-null after Destroy, so its saved call tests the
    // check for a destroyed target and not the one for null.
    gone->Destroy();
    Ref<PersistentEvent> e = NewPlainEvent();
    // The four calls refused here have a null target, a destroyed target, an empty method name and
    // an unknown method name. The valid call comes last to show that a refused one does not end
    // the build.
    e->SavedCalls()->Calls()->Add(Saved(nullptr, "Ping", CallArgumentMode::None));
    e->SavedCalls()->Calls()->Add(Saved(gone, "Ping", CallArgumentMode::None));
    e->SavedCalls()->Calls()->Add(Saved(l, "", CallArgumentMode::None));
    e->SavedCalls()->Calls()->Add(Saved(l, "NoSuchMethod", CallArgumentMode::None));
    e->SavedCalls()->Calls()->Add(Saved(l, "Ping", CallArgumentMode::None));
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.Ping"}));
    // The refused calls are left out of the list altogether, so the count is 1 and not 5.
    EXPECT_EQ(e->CallList()->SavedCallCount(), 1);
}

TEST_F(EventTest, RemoveListenerRemovesEveryMatchingAddedCallAndNoSavedOne)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<Listener> other = Listener::NewAlive("Other");
    Ref<PersistentEvent> e = NewPlainEvent();
    e->SavedCalls()->Calls()->Add(Saved(l, "Ping", CallArgumentMode::None));
    // Each FromMethod call below makes a new callback from this method, so removal cannot rely on
    // the identity of the callback object.
    const cilnat::MethodInfo* ping = MethodOf<Listener>("Ping")->m_Impl;
    e->AddListener(EventCallback::FromMethod(l, ping));
    e->AddListener(EventCallback::FromMethod(other, ping));
    e->AddListener(EventCallback::FromMethod(l, ping));
    e->AddListener(EventCallback::FromMethod(l, MethodOf<Listener>("Pong")->m_Impl));
    e->Invoke();
    // One saved and four added calls ran.
    EXPECT_EQ(EventLog().size(), 5u);
    EventLog().clear();
    // A match needs both the same target and the same method. Two of the added calls have both and
    // go; Other.Ping differs in its target and L.Pong in its method. The L.Ping that still runs is
    // the saved call.
    e->RemoveListener(EventCallback::FromMethod(l, ping));
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.Ping", "Other.Ping", "L.Pong"}));
}

TEST_F(EventTest, ABuildThatFailsRunsEachCallOnceWhenItSucceedsLater)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<PersistentEvent> e = NewPlainEvent();
    Ref<SerializedCall> broken = Saved(l, "TakeInt", CallArgumentMode::Int);
    // The arguments are kept in a local so that they can be put back after the failed build.
    Ref<SerializedArguments> arguments = broken->get_arguments();
    arguments->SetIntArgument(3);
    e->SavedCalls()->Calls()->Add(Saved(l, "Ping", CallArgumentMode::None));
    e->SavedCalls()->Calls()->Add(Saved(l, "Pong", CallArgumentMode::None));
    // The broken call comes third on purpose, so two calls have been handled when the exception is
    // raised. If these stayed in the list, the next build would add them again and they would run
    // twice.
    e->SavedCalls()->Calls()->Add(broken);
    broken->SetArguments(nullptr);   // finding its method raises NullReferenceException

    EXPECT_EQ(ClassNameOf(CatchManaged([&] { e->Invoke(); })), "System.NullReferenceException");
    EXPECT_TRUE(e->SavedCallsDirty()) << "the build did not finish";
    // All saved calls are built before the first one runs, so even the valid Ping and Pong leave
    // no entry.
    EXPECT_TRUE(EventLog().empty());

    broken->SetArguments(arguments);
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.Ping", "L.Pong", "L.TakeInt 3"}));
    // The count is 3 and not 5, so nothing of the aborted build was kept.
    EXPECT_EQ(e->CallList()->SavedCallCount(), 3);
}
TEST_F(EventTest, EventsOfTwoArgumentsBuildFromEventCallsOverTheirArgumentClasses)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<Listener> other = Listener::NewAlive("Other");
    // PersistentEvent2 is one C++ type for all its argument types, so String and Listener are
    // given through the closed class, and the event has to be created from that class.
    cilnat::ClassInfo* closed = cilnat::GenericInstance(cilnat::ClassSlot<PersistentEvent2>(),
                                                        {cilnat::ClassOf<System::String>(), cilnat::ClassOf<Listener>()});
    Ref<PersistentEvent2> e = cilnat::NewObjectOfClass<PersistentEvent2>(closed);
    Ref<SerializedCall> saved = Saved(l, "TakeTwo", CallArgumentMode::FromEvent);
    // In FromEvent mode the parameters must match the event's argument classes, here a String and
    // a Listener. TakeInt takes a single int and is not found.
    EXPECT_EQ(e->FindMethod(Saved(l, "TakeInt", CallArgumentMode::FromEvent)).Get(), nullptr);
    ASSERT_NE(e->FindMethod(saved).Get(), nullptr);
    // Building the runtime call directly lets the test hand it argument arrays that the event
    // itself would not produce.
    Ref<CallBase> call = saved->GetRuntimeCall(e);
    ASSERT_NE(call.Get(), nullptr);
    EXPECT_EQ(cilnat::TypeName(&call->GetClass()->byvalType), "TolvaEngine.Events.RuntimeCall`2[System.String,ApiTests.Events.Listener]");
    call->Invoke(Objects({Ref<System::Object>(System::String::New("hi")), Ref<System::Object>(other)}));
    // Null has no class to check and is accepted for both reference parameters.
    call->Invoke(Objects({nullptr, nullptr}));
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeTwo hi Other", "L.TakeTwo <null> <null>"}));
    // The Listener stands in the String position. The message names the class given first and the
    // class expected second.
    System::Exception* wrongType = CatchManaged([&] { call->Invoke(Objects({Ref<System::Object>(other), nullptr})); });
    EXPECT_EQ(MessageOf(wrongType), "An argument of type ApiTests.Events.Listener was given where System.String is expected.");
    EXPECT_EQ(MessageOf(CatchManaged([&] { call->Invoke(Objects({nullptr})); })), "The number of arguments given does not match the call.");
    EXPECT_TRUE(call->Find(l, MethodOf<Listener>("TakeTwo")));
    // The two calls with bad arguments raised before they reached the listener, and Find only
    // compares target and method. The log therefore still has two entries.
    EXPECT_EQ(EventLog().size(), 2u);
}
} // namespace
} // namespace ApiTests
