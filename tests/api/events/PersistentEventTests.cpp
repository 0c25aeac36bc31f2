// The persistent event classes: listeners added and removed by code, saved calls invoked
// with their own arguments, the argument array, changes made during an invocation, the
// event's class name, and the saved type name's tidying.
#include "EventTestSupport.h"

namespace ApiTests
{
namespace
{
using FloatEvent = PersistentEvent1<float>;
using ObjectEvent = PersistentEvent1<Ref<System::Object>>;

// Neither event has a saved or an added call, so Invoke has nothing to hand arguments to. The null
// array afterwards shows that neither the constructor nor an empty Invoke creates it.
TEST_F(EventTest, AnEventWithoutCallsLeavesItsArgumentArrayNull)
{
    Ref<FloatEvent> e = NewEvent<FloatEvent>();
    e->Invoke(1.0f);
    Ref<PersistentEvent> plain = cilnat::NewObject<PersistentEvent>();
    plain->Invoke();
    EXPECT_EQ(e->InvokeArgs().Get(), nullptr);
    EXPECT_EQ(plain->InvokeArgs().Get(), nullptr);
}

TEST_F(EventTest, FloatEventPassesEachSavedCallItsOwnArgument)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<FloatEvent> e = NewEvent<FloatEvent>();
    // The mode decides where a call's argument comes from. The Float and Int calls carry 2.5 and 4
    // in their own SerializedArguments, the None call passes nothing, and the FromEvent call takes
    // the 9 that Invoke is given.
    Ref<SerializedCall> asFloat = Saved(l, "TakeFloat", CallArgumentMode::Float);
    asFloat->get_arguments()->SetFloatArgument(2.5f);
    Ref<SerializedCall> asInt = Saved(l, "TakeInt", CallArgumentMode::Int);
    asInt->get_arguments()->SetIntArgument(4);
    for (Ref<SerializedCall> call : {asFloat, asInt, Saved(l, "Ping", CallArgumentMode::None), Saved(l, "TakeFloat", CallArgumentMode::FromEvent)})
        e->SavedCalls()->Calls()->Add(call);
    e->Invoke(9.0f);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeFloat 2.5", "L.TakeInt 4", "L.Ping", "L.TakeFloat 9"}));
    // The saved int call is of another type than the event's: it went through the argument
    // array, which keeps the last argument.
    ASSERT_NE(e->InvokeArgs().Get(), nullptr);
    // This has to be an ASSERT, because the next line reads slot 0. The slot holds the event's own
    // argument, boxed as a float, and not the 4 that the int call passed.
    ASSERT_EQ(e->InvokeArgs()->Length(), 1);
    EXPECT_EQ(cilnat::Unbox<float>((*e->InvokeArgs())[0]), 9.0f);
    // The local keeps hold of the first array, so the check after the second Invoke compares
    // identities and not contents.
    Ref<cilnat::Array<Ref<System::Object>>> array = e->InvokeArgs();
    e->Invoke(1.0f);
    EXPECT_EQ(e->InvokeArgs().Get(), array.Get()) << "created once, then reused";
}

// Adding does not look for duplicates, so the list holds the same callback twice. RemoveListener
// takes out each entry that matches, not just the first one.
TEST_F(EventTest, ListenerAddedTwiceRunsTwiceAndOneRemovalRemovesBoth)
{
    Ref<FloatEvent> e = NewEvent<FloatEvent>();
    Ref<EventCallback1<float>> listener = EventCallback1<float>::New([](float v) { EventLog().push_back("got " + std::to_string(int(v))); });
    e->AddListener(listener);
    e->AddListener(listener);
    e->Invoke(3.0f);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"got 3", "got 3"}));
    e->RemoveListener(listener);
    e->Invoke(4.0f);
    // The log still has the two entries of the first Invoke, so Invoke(4.0f) reached no listener.
    EXPECT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { e->RemoveListener(nullptr); })), "System.NullReferenceException");
}

TEST_F(EventTest, RemoveAllListenersKeepsSavedCalls)
{
    Ref<Listener> l = Listener::NewAlive("L");
    Ref<PersistentEvent> e = cilnat::NewObject<PersistentEvent>();
    e->SavedCalls()->Calls()->Add(Saved(l, "Ping", CallArgumentMode::None));
    // The added listener calls Pong while the saved call uses Ping, so the log tells which of the
    // two kinds survived RemoveAllListeners.
    e->AddListener(EventCallback::FromMethod(l, MethodOf<Listener>("Pong")->m_Impl));
    e->RemoveAllListeners();
    e->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.Ping"}));
}

// A listener that removes itself, and one that adds another listener, while the event runs.
Ref<PersistentEvent> gEvent;
// The self-removing callback has to name itself, but its reference exists only once New has
// returned. A variable outside the lambda solves that, since it is read when the event runs and
// not when the lambda is made.
Ref<EventCallback> gSelfRemoving;

// In the first invocation both original listeners run although the first one leaves the list and
// the second one extends it. In the second, the self-removing one is gone and "added" runs once.
// The "adding" listener has by then added another copy, which could show only in a third
// invocation.
TEST_F(EventTest, ChangesDuringAnInvocationCountFromTheNextOne)
{
    gEvent = cilnat::NewObject<PersistentEvent>();
    gSelfRemoving = EventCallback::New([] {
        EventLog().push_back("self-removing");
        gEvent->RemoveListener(gSelfRemoving);
    });
    gEvent->AddListener(gSelfRemoving);
    gEvent->AddListener(EventCallback::New([] {
        EventLog().push_back("adding");
        gEvent->AddListener(EventCallback::New([] { EventLog().push_back("added"); }));
    }));
    gEvent->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"self-removing", "adding"}));
    EventLog().clear();
    gEvent->Invoke();
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"adding", "added"}));
    // The globals outlive the test body, so they are reset to let go of the event and its
    // callbacks.
    gEvent = nullptr;
    gSelfRemoving = nullptr;
}

TEST_F(EventTest, AListenerExceptionEndsTheInvocationAndLeavesTheEventUsable)
{
    Ref<FloatEvent> e = NewEvent<FloatEvent>();
    Ref<EventCallback1<float>> failing = EventCallback1<float>::New([](float) {
        EventLog().push_back("failing");
        // The log entry is written before the raise, so "failing" in the log proves that the
        // listener was entered and that the exception came out of it.
        cilnat::RaiseNullReferenceException();
    });
    e->AddListener(EventCallback1<float>::New([](float v) { EventLog().push_back("first " + std::to_string(int(v))); }));
    e->AddListener(failing);
    e->AddListener(EventCallback1<float>::New([](float v) { EventLog().push_back("last " + std::to_string(int(v))); }));
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { e->Invoke(1.0f); })), "System.NullReferenceException");
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"first 1", "failing"}));
    EventLog().clear();
    // With the failing listener removed, the other two run in the order they were added, which
    // shows that the aborted invocation left the list intact.
    e->RemoveListener(failing);
    e->Invoke(2.0f);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"first 2", "last 2"}));
}

TEST_F(EventTest, ReferenceEventsRunTypedCallsOfTheirOwnArgumentClassOnly)
{
    Ref<Listener> l = Listener::NewAlive("L");
    // The C++ type is the same for reference arguments, so the closed class passed here is what
    // makes String the event's argument type.
    Ref<ObjectEvent> e = NewEvent<ObjectEvent>(ObjectEvent::CilClosedClassOf(cilnat::ClassOf<System::String>()));
    e->SavedCalls()->Calls()->Add(Saved(l, "TakeString", CallArgumentMode::FromEvent));
    // This call takes its value from the saved arguments and not from the event, but its parameter
    // type is still String. That is why it needs no argument array, unlike the int call on the
    // float event above.
    Ref<SerializedCall> cached = Saved(l, "TakeString", CallArgumentMode::String);
    cached->get_arguments()->SetStringArgument(System::String::New("saved"));
    e->SavedCalls()->Calls()->Add(cached);
    e->Invoke(System::String::New("given"));
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"L.TakeString given", "L.TakeString saved"}));
    EXPECT_EQ(e->InvokeArgs().Get(), nullptr) << "both calls are of the event's own argument type";
}

TEST_F(EventTest, EventTypeNameNamesTheConcreteClassAfterConstructionAndLoading)
{
    Ref<FloatEvent> e = NewEvent<FloatEvent>();
    // The full assembly-qualified name is expected, with Version, Culture and PublicKeyToken. The
    // argument type names tidied in the next test lose these parts.
    const std::string expected =
        "TolvaEngine.Events.PersistentEvent`1[System.Single], TolvaEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    EXPECT_EQ(Utf8(e->EventTypeName()), expected);
    Ref<Listener> l = Listener::NewAlive("L");
    e->SavedCalls()->Calls()->Add(Saved(l, "Ping", CallArgumentMode::None));
    // Invoking builds a runtime call from the saved one. Without this step the count of 0 after
    // OnAfterDeserialize would prove nothing.
    e->Invoke(0.0f);
    EXPECT_EQ(EventLog().size(), 1u);
    e->OnAfterDeserialize();
    EXPECT_TRUE(e->SavedCallsDirty());
    EXPECT_EQ(e->CallList()->SavedCallCount(), 0) << "the calls built from the old saved calls are dropped";
    EXPECT_EQ(Utf8(e->EventTypeName()), expected);
    EXPECT_EQ(Utf8(cilnat::NewObject<PersistentEvent>()->ToString()), "TolvaEngine.Events.PersistentEvent TolvaEngine.Events.PersistentEvent");
}

TEST(ApiSavedArguments, TidyTypeNameCutsAssemblyDetailsAndMovesOldEngineTypes)
{
    struct Case
    {
        const char* saved;
        const char* tidy;
    };
    // The cut falls at whichever assembly detail comes first, so the row with Culture before
    // Version gives the same result as the usual order. The engine rows replace the assembly
    // TolvaEngine by TolvaEngine.CoreModule and leave a name that already has it alone.
    const Case cases[] = {
        {nullptr, nullptr},
        {"", ""},
        {"Game.Door", "Game.Door"},
        {"Game.Door, TestScripts", "Game.Door, TestScripts"},
        {"Game.Door, TestScripts, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "Game.Door, TestScripts"},
        {"Game.Door, TestScripts, Culture=neutral, Version=1.0.0.0", "Game.Door, TestScripts"},
        {"Game.Door, Game, PublicKeyToken=null", "Game.Door, Game"},
        {"TolvaEngine.GameObject, TolvaEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "TolvaEngine.GameObject, TolvaEngine.CoreModule"},
        {"TolvaEngine.GameObject, TolvaEngine", "TolvaEngine.GameObject, TolvaEngine.CoreModule"},
        {"TolvaEngine.GameObject, TolvaEngine.CoreModule", "TolvaEngine.GameObject, TolvaEngine.CoreModule"},
    };
    for (const Case& c : cases)
    {
        Ref<SerializedArguments> arguments = cilnat::NewObject<SerializedArguments>();
        arguments->SetObjectArgumentTypeName(c.saved ? System::String::New(c.saved) : nullptr);
        // Only this hook sees the raw name. OnAfterDeserialize below gets the tidied result and
        // must leave it as it is.
        arguments->OnBeforeSerialize();
        // A null char pointer cannot be compared as a string, so a null name is expected as the
        // text "<null>". This keeps null apart from the empty name in the second row.
        EXPECT_EQ(Utf8(arguments->get_objectArgumentTypeName()), c.tidy ? c.tidy : "<null>") << (c.saved ? c.saved : "null");
        arguments->OnAfterDeserialize();
        EXPECT_EQ(Utf8(arguments->get_objectArgumentTypeName()), c.tidy ? c.tidy : "<null>") << "tidying twice changes nothing";
    }
}
} // namespace
} // namespace ApiTests
