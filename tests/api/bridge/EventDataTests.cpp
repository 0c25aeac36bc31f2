// Persistent events read through the script field serialization: data stored under the
// records' former field names converts into the current fields, the event's class name is
// rewritten on load, and the saved calls read run at the next invocation.
#include "BridgeWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/objects/GameObject.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace BridgeTests
{
using cilnat::Ref;
using namespace TolvaEngine::Events;

namespace
{
// The holder's script fields as a record the transfer helpers take.
struct HolderFields
{
    // The managed object whose fields are filled. It must be set before a transfer, since Transfer
    // takes the object's pointer from it.
    Ref<EventHolder> holder;
    static const char* GetTypeString() { return "EventHolder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Hands over the object together with its class, so the fields come from the class
        // description of EventHolder and are not listed by hand here.
        TransferScriptFields(transfer, reinterpret_cast<ScriptingObjectPtr>(holder.Object()), cilnat::ClassOf<EventHolder>(), nullptr);
    }
};

// The stored layouts, under the records' former field names.
struct OldArguments
{
    ObjectReference objectArgument;
    core::string objectArgumentAssemblyTypeName{kMemTempAlloc};
    int32_t intArgument = 0;
    float floatArgument = 0;
    core::string stringArgument{kMemTempAlloc};
    static const char* GetTypeString() { return "Arguments"; }
    template<class T>
    void Transfer(T& t)
    {
        // The names given to Transfer are what ends up in the stored type tree, and the converting
        // read has to match them. Renaming one to its current form would make the test pass
        // without testing the conversion.
        t.Transfer(objectArgument, "objectArgument");
        t.Transfer(objectArgumentAssemblyTypeName, "objectArgumentAssemblyTypeName");
        t.Transfer(intArgument, "intArgument");
        t.Transfer(floatArgument, "floatArgument");
        t.Transfer(stringArgument, "stringArgument");
    }
};
// The name of the state field is a template parameter, so one layout can be written under either
// of its two former names.
template<const char* StateName>
struct OldCall
{
    ObjectReference instance;
    core::string methodName{kMemTempAlloc};
    int32_t mode = 0;
    OldArguments arguments;
    int32_t state = 2;
    static const char* GetTypeString() { return "Call"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(instance, "instance");
        t.Transfer(methodName, "methodName");
        t.Transfer(mode, "mode");
        t.Transfer(arguments, "arguments");
        t.Transfer(state, StateName);
    }
};
template<const char* StateName>
struct OldHolder
{
    std::vector<OldCall<StateName>> calls;
    core::string eventTypeName{kMemTempAlloc};
    // A type name that matches no real class, so the test can tell a name rewritten on load from
    // one that was simply kept.
    OldHolder() { eventTypeName = "Stored.Elsewhere, Nowhere"; }
    static const char* GetTypeString() { return "EventHolder"; }
    struct Group
    {
        // Points at the holder's own list. Group and Event exist just to add levels of nesting, so
        // the calls are stored under onClick, m_PersistentListeners and m_Listeners without a
        // copy.
        std::vector<OldCall<StateName>>* calls;
        static const char* GetTypeString() { return "Group"; }
        template<class T>
        void Transfer(T& t)
        {
            t.Transfer(*calls, "m_Listeners");
        }
    };
    struct Event
    {
        OldHolder* holder;
        static const char* GetTypeString() { return "Event"; }
        template<class T>
        void Transfer(T& t)
        {
            // A temporary wrapper is enough here, because it is used only during this transfer and
            // the data stays in the holder.
            Group group{&holder->calls};
            t.Transfer(group, "m_PersistentListeners");
            t.Transfer(holder->eventTypeName, "m_EventTypeName");
        }
    };
    template<class T>
    void Transfer(T& t)
    {
        Event e{this};
        t.Transfer(e, "onClick");
    }
};

// Named arrays at namespace scope, because a string literal cannot be used as a template argument.
constexpr char kEnabled[] = "enabled";
constexpr char kOldEnabled[] = "m_Enabled";

// Writes the old layout to bytes and reads them into a new EventHolder. The type tree made from
// the source tells the reader how the bytes are laid out, so it can match fields by name and
// convert them where the current layout differs.
template<const char* StateName>
Ref<EventHolder> ReadOld(OldHolder<StateName>& source)
{
    TypeTree tree;
    GenerateTypeTree(source, tree);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(source, bytes));
    HolderFields fields{cilnat::NewObject<EventHolder>()};
    EXPECT_TRUE(ReadFromBytesConverting(fields, tree, bytes));
    return fields.holder;
}

// Fills the parts of a stored call that the tests vary. The target is given as an instance ID, and
// the arguments stay at their defaults until the caller sets them.
template<const char* StateName>
OldCall<StateName> CallOf(int32_t target, const char* method, CallArgumentMode mode, int32_t state)
{
    OldCall<StateName> call;
    call.instance.m_InstanceID = target;
    call.methodName = method;
    call.mode = int32_t(mode);
    call.state = state;
    return call;
}

template<const char* StateName>
void ExpectFormerNamesLoad()
{
    // Real objects are needed, because the stored instance IDs must resolve to live objects when
    // the data is read.
    Ref<TolvaEngine::GameObject> target = cilnat::NewObject<TolvaEngine::GameObject>(System::String::New("Target"));
    Ref<TolvaEngine::GameObject> argument = cilnat::NewObject<TolvaEngine::GameObject>(System::String::New("Argument"));
    OldHolder<StateName> source;
    auto objectCall = CallOf<StateName>(target->GetInstanceID(), "SetActive", CallArgumentMode::Object, 1);
    objectCall.arguments.objectArgument.m_InstanceID = argument->GetInstanceID();
    // Carries a version and a culture and names the assembly TolvaEngine. After loading, both
    // extras must be gone and the assembly must read TolvaEngine.CoreModule.
    objectCall.arguments.objectArgumentAssemblyTypeName = "TolvaEngine.GameObject, TolvaEngine, Version=1.2.3.4, Culture=neutral";
    // The call's mode uses the object argument, but the other arguments are filled as well, so
    // that the conversion of each one can be checked.
    objectCall.arguments.intArgument = 7;
    objectCall.arguments.floatArgument = 2.5f;
    objectCall.arguments.stringArgument = "text";
    source.calls.push_back(objectCall);
    source.calls.push_back(CallOf<StateName>(target->GetInstanceID(), "set_name", CallArgumentMode::String, 0));

    Ref<EventHolder> holder = ReadOld(source);
    ASSERT_NE(holder->onClick.Get(), nullptr);
    Ref<PersistentEvent> e = holder->onClick;
    EXPECT_EQ(e->EventTypeName()->ToUtf8(),
              "TolvaEngine.Events.PersistentEvent, TolvaEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null")
        << "rewritten after loading, whatever was stored";
    auto calls = e->SavedCalls()->Calls();
    ASSERT_EQ(calls->Count(), 2);
    Ref<SerializedCall> first = (*calls)[0];
    // Compares object identity: the ID must lead back to the same managed object, not to an equal
    // copy.
    EXPECT_EQ(first->get_target().Object(), target.Object());
    EXPECT_EQ(first->get_methodName()->ToUtf8(), "SetActive");
    EXPECT_EQ(first->get_mode(), CallArgumentMode::Object);
    // The stored number 1 must come back as Runtime, and the 0 of the second call as Off. The
    // default of 2 would show up if the old field name were not recognised.
    EXPECT_EQ(first->GetCallState(), CallState::Runtime) << StateName;
    Ref<SerializedArguments> arguments = first->get_arguments();
    EXPECT_EQ(arguments->get_objectArgument().Object(), argument.Object());
    EXPECT_EQ(arguments->get_objectArgumentTypeName()->ToUtf8(), "TolvaEngine.GameObject, TolvaEngine.CoreModule")
        << "tidied after loading";
    EXPECT_EQ(arguments->get_intArgument(), 7);
    EXPECT_EQ(arguments->get_floatArgument(), 2.5f);
    EXPECT_EQ(arguments->get_stringArgument()->ToUtf8(), "text");
    EXPECT_EQ((*calls)[1]->GetCallState(), CallState::Off);
    // Loading just marks the saved calls as changed. They are turned into runnable calls later, at
    // the next invocation, which the last test checks.
    EXPECT_TRUE(e->SavedCallsDirty());

    // The objects are destroyed by hand, since they would otherwise stay in the world that the
    // other tests share.
    TolvaEngine::Object::DestroyImmediate(target);
    TolvaEngine::Object::DestroyImmediate(argument);
}

TEST(EventData, FormerNamesLoadIntoTheCurrentFieldsWithEnabled) { ExpectFormerNamesLoad<kEnabled>(); }
TEST(EventData, FormerNamesLoadIntoTheCurrentFieldsWithOldEnabled) { ExpectFormerNamesLoad<kOldEnabled>(); }

TEST(EventData, LoadedSavedCallsRunAtTheNextInvocationExceptThoseTurnedOff)
{
    Ref<TolvaEngine::GameObject> target = cilnat::NewObject<TolvaEngine::GameObject>(System::String::New("Before"));
    OldHolder<kEnabled> source;
    for (int32_t state : {0, 1, 2})
    {
        auto call = CallOf<kEnabled>(target->GetInstanceID(), "set_name", CallArgumentMode::String, state);
        // Each call would give the target a different name, State0 to State2, so the final name
        // shows which call ran last.
        call.arguments.stringArgument = ("State" + std::to_string(state)).c_str();
        source.calls.push_back(call);
    }
    Ref<EventHolder> holder = ReadOld(source);
    holder->onClick->Invoke();
    // Had the call with state 0 run as well, it would have been overwritten by the later ones, so
    // the name alone does not rule it out. The count of 2 on the next line does.
    EXPECT_EQ(target->get_name()->ToUtf8(), "State2") << "states 1 and 2 ran in order, 0 did not";
    EXPECT_EQ(holder->onClick->CallList()->SavedCallCount(), 2);
    TolvaEngine::Object::DestroyImmediate(target);
}
} // namespace
} // namespace BridgeTests
