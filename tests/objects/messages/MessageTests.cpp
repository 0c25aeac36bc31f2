/*
 * Tests how messages get their IDs, how handlers registered per class resolve into a lookup by
 * class and message, and how a send reaches one object or a list of receivers. Handlers on the
 * global message handler must be registered before it resolves its callbacks, so they are set up
 * in one function here and the tests that use them rely on it. The recording handlers append to
 * one shared list, which a test clears before sending and then compares in delivery order. One
 * test builds a handler of its own to control the messages and the resolve step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/TypeManager.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gDelivered;

// The class name comes from the receiver and the prefix from the handler, so an entry shows both
// which function ran and on what: a TestObjectDerived served by this handler gives
// "base:<id>:TestObjectDerived".
void RecordBaseHandler(Object* receiver, int messageID, MessageData&)
{
    gDelivered.push_back("base:" + std::to_string(messageID) + ":" + receiver->GetType()->className);
}
void RecordOwnHandler(Object* receiver, int messageID, MessageData&)
{
    gDelivered.push_back("own:" + std::to_string(messageID) + ":" + receiver->GetType()->className);
}
void RecordGenericHandler(Object*, int messageID, MessageData&)
{
    gDelivered.push_back("generic:" + std::to_string(messageID));
}
// Reads the ID at call time, because IDs are assigned when messages are registered and are not
// constants.
bool CanHandleOnlyTriggerEnter(Object*, int messageID, MessageData&)
{
    return messageID == kOnTriggerEnter.messageID;
}
// Starts at 0, so the 12.5 sent by the test can only come from a delivery.
float gJointBreakForce = 0;
void JointBreakHandler(Object*, int, MessageData& data)
{
    gJointBreakForce = data.floatData;
}
}

// Called by the test environment between the class-init step and handler resolution.
void RegisterGlobalTestMessageHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<TestObjectA>(), kOnJointBreak, &JointBreakHandler, TypeOf<float>());
    // Two classes register for the same message with different recorders, so the prefix of an
    // entry tells which registration won.
    handler.RegisterMessageCallback(TypeOf<TestObjectA>(), kOnParticleTrigger, &RecordBaseHandler, nullptr);
    handler.RegisterMessageCallback(TypeOf<TestObjectOwnHandler>(), kOnParticleTrigger, &RecordOwnHandler, nullptr);
    // The last argument is a filter that is asked per object, on top of the class having a
    // callback.
    handler.RegisterAllMessagesCallback(TypeOf<TestScriptObject>(), &RecordGenericHandler, &CanHandleOnlyTriggerEnter);
}

namespace
{
TEST(MessageIdentifier, SupportedMessagesComeFirstInStrcmpOrder)
{
    // Options 8 and 9 share bit 8 and Alpha's 0 lacks it. Beta and Zeta therefore lead in name
    // order with IDs 0 and 1, and Alpha gets 2 although its name sorts first. The returned 2 is
    // the size of the leading group.
    MessageIdentifier alpha("Alpha", 0);
    MessageIdentifier zeta("Zeta", 8);
    MessageIdentifier beta("Beta", 9);
    std::vector<MessageIdentifier*> list{&alpha, &zeta, &beta};
    EXPECT_EQ(MessageIdentifier::RegisterMessages(list), 2);
    EXPECT_EQ(beta.messageID, 0);
    EXPECT_EQ(zeta.messageID, 1);
    EXPECT_EQ(alpha.messageID, 2);
    // The caller's list itself is reordered, so a position in it matches the message ID.
    EXPECT_EQ(list[0], &beta);
}

TEST(MessageIdentifier, ConflictingDeclarationsAreLogged)
{
    // The reference declaration; the next four differ from it in options, parameter type, script
    // name, and both of the last two.
    MessageIdentifier first("OnThing", 1, TypeOf<int>());
    MessageIdentifier otherOptions("OnThing", 5, TypeOf<int>());
    MessageIdentifier otherType("OnThing", 1, TypeOf<float>());
    MessageIdentifier otherScriptName("OnThing", 1, TypeOf<int>(), "ThingArgs");
    MessageIdentifier otherTypeAndScriptName("OnThing", 1, TypeOf<float>(), "ThingArgs");
    MessageIdentifier fine("OnOther", 0);
    std::vector<MessageIdentifier*> list{&first, &otherOptions, &otherType, &otherScriptName, &otherTypeAndScriptName, &fine};
    LogCapture log;
    MessageIdentifier::RegisterMessages(list);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnThing"), 1u) << log.Text();
    // One line for the other type, one for the other script name, two for the declaration
    // that differs in both.
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnThing. The parameter of one message has to be the same across all definitions of that message."),
              4u)
        << log.Text();
    // Every declaration keeps an ID of its own.
    EXPECT_EQ(fine.messageID, 0);
    // OnOther sorts before OnThing and takes ID 0. The five that share a name keep their order in
    // the list, which gives 1 to 5.
    std::vector<int> ids{first.messageID, otherOptions.messageID, otherType.messageID, otherScriptName.messageID,
                         otherTypeAndScriptName.messageID};
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(MessageIdentifier, GlobalMessagesHaveTheirIDs)
{
    // The supported-mask messages of the module unit, in strcmp order, lead the list.
    EXPECT_EQ(MessageIdentifier::GetSupportedMessageCount(), 10);
    const MessageIdentifier* expected[] = {&kOnAnimatorIK,      &kOnAnimatorMove,     &kOnCollisionEnter, &kOnCollisionEnter2D,
                                           &kOnCollisionExit,   &kOnCollisionExit2D,  &kOnCollisionStay,  &kOnCollisionStay2D,
                                           &kOnDidVelocityChange, &kOnTriggerStay};
    for (int i = 0; i < 10; ++i)
    {
        // Both directions must agree: the identifier knows its ID, and the handler finds that same
        // identifier by the ID.
        EXPECT_EQ(expected[i]->messageID, i) << expected[i]->messageName;
        EXPECT_EQ(GetMessageHandler().GetMessageByID(i), expected[i]);
    }
    // Just a lower bound, since the exact ID depends on which other messages sort ahead of it.
    EXPECT_GE(kOnTriggerEnter.messageID, 10);
    EXPECT_EQ(kOnDidVelocityChange.parameterType, FindTypeByName("Vector3f"));
}

TEST(MessageHandler, HandlersAreInheritedAndOwnHandlersWin)
{
    TestObjectA* base = ProduceTestObject<TestObjectA>();
    TestObjectDerived* derived = ProduceTestObject<TestObjectDerived>();
    TestObjectOwnHandler* own = ProduceTestObject<TestObjectOwnHandler>();
    // Has no handler for this message, so four sends leave three entries.
    TestNamedAsset* none = ProduceTestObject<TestNamedAsset>();
    gDelivered.clear();
    MessageData data;
    base->SendMessageAny(kOnParticleTrigger, data);
    derived->SendMessageAny(kOnParticleTrigger, data);
    own->SendMessageAny(kOnParticleTrigger, data);
    none->SendMessageAny(kOnParticleTrigger, data);
    std::string id = std::to_string(kOnParticleTrigger.messageID);
    EXPECT_EQ(gDelivered, (std::vector<std::string>{"base:" + id + ":TestObjectA", "base:" + id + ":TestObjectDerived",
                                                    "own:" + id + ":TestObjectOwnHandler"}));

    // The value travels with its type, matching the float declared when JointBreakHandler was
    // registered for the base class.
    data.SetFloat(TypeOf<float>(), 12.5f);
    derived->SendMessageAny(kOnJointBreak, data);
    EXPECT_EQ(gJointBreakForce, 12.5f);
    for (Object* o : std::vector<Object*>{base, derived, own, none})
        DestroySingleObject(o);
}

TEST(MessageHandler, ScriptClassesGetEverySendToScriptsMessageOnly)
{
    MessageHandler& handler = GetMessageHandler();
    uint32_t script = TypeOf<TestScriptObject>()->runtimeTypeIndex;
    const MessageIdentifier* toScripts[] = {&kOnParticleTrigger, &kOnTriggerEnter, &kOnJointBreak, &kOnTriggerStay};
    for (auto* m : toScripts)
        EXPECT_TRUE(handler.HasMessageCallback(script, m->messageID)) << m->messageName;
    const MessageIdentifier* notToScripts[] = {&kOnAnimatorMoveBuiltin, &kOnDidVelocityChange};
    for (auto* m : notToScripts)
        EXPECT_FALSE(handler.HasMessageCallback(script, m->messageID)) << m->messageName;

    TestScriptObject* o = ProduceTestObject<TestScriptObject>();
    // HasMessageCallback answers for the class, while WillHandleMessage also asks the filter about
    // this object. OnTriggerEnter passes both; the filter turns OnTriggerExit down.
    EXPECT_TRUE(handler.WillHandleMessage(o, script, kOnTriggerEnter));
    EXPECT_FALSE(handler.WillHandleMessage(o, script, kOnTriggerExit));
    EXPECT_FALSE(handler.WillHandleMessage(o, script, kOnDidVelocityChange));
    DestroySingleObject(o);
}

// A game object's component list, for delivery through the receivers interface.
class FakeComponentList : public MessageReceiverList
{
public:
    size_t GetReceiverCount() const override { return receivers.size(); }
    // Returned by value, so a receiver already fetched stays valid when a handler's push_back
    // reallocates the vector.
    MessageReceiver GetReceiver(size_t i) const override { return receivers[i]; }
    bool IsAlive() const override { return true; }
    std::vector<MessageReceiver> receivers;
};
// Links GrowingHandler to the running test. Both pointers must be set for it to add a component,
// so other deliveries leave the list alone.
FakeComponentList* gGrowingList = nullptr;
Object* gLateComponent = nullptr;

void GrowingHandler(Object* receiver, int messageID, MessageData& data)
{
    RecordBaseHandler(receiver, messageID, data);
    if (gGrowingList && gLateComponent)
    {
        gGrowingList->receivers.push_back({gLateComponent->GetRuntimeTypeIndex(), gLateComponent});
        // Cleared so that the component is added once. The late component gets this handler too,
        // and would otherwise append itself again on its own delivery, so the list would keep
        // growing under the loop.
        gLateComponent = nullptr;
    }
}

TEST(MessageHandler, SendMessageUnderTheRestrictionWarnsAndStillDelivers)
{
    TestObjectA* a = ProduceTestObject<TestObjectA>();
    TestNamedAsset* skip = ProduceTestObject<TestNamedAsset>();
    TestObjectOwnHandler* own = ProduceTestObject<TestObjectOwnHandler>();
    FakeComponentList list;
    list.receivers = {{a->GetRuntimeTypeIndex(), a}, {skip->GetRuntimeTypeIndex(), skip}, {own->GetRuntimeTypeIndex(), own}};

    gDelivered.clear();
    // Adds the flag to the current restrictions and keeps the old value, because the setting lives
    // outside this test and has to be put back.
    uint32_t previous = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableSendMessage);
    LogCapture log;
    MessageData data;
    SendMessageToReceivers(list, kOnParticleTrigger, data);
    SetExecutionRestrictions(previous);
    // The warning belongs to the send and not to the receiver: two objects are reached but one
    // line is logged.
    EXPECT_EQ(log.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"), 1u) << log.Text();
    EXPECT_EQ(gDelivered.size(), 2u);

    log.Clear();
    gDelivered.clear();
    SendMessageToReceivers(list, kOnParticleTrigger, data);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(gDelivered.size(), 2u);

    // One willing receiver is enough, even though the TestNamedAsset in the list has no handler.
    EXPECT_TRUE(WillReceiversHandleMessage(list, kOnParticleTrigger));
    EXPECT_FALSE(WillReceiversHandleMessage(list, kOnCollisionEnter));
    for (Object* o : std::vector<Object*>{a, skip, own})
        DestroySingleObject(o);
}

TEST(MessageHandler, LocalTablesParameterMismatchAndGrowingComponentLists)
{
    // Of these three messages, TestScriptObject's catch-all registration picks up just
    // OnScriptThing, whose options are 1; bit 1 is not set in 0 or 12.
    MessageIdentifier layers("OnLayersChanged", 0);
    MessageIdentifier velocity("OnVelocity", 12, TypeOf<float>());
    MessageIdentifier script("OnScriptThing", 1);
    MessageHandler handler;
    handler.Initialize(GetRuntimeTypeRegistryPtr(), TypeOf<Object>(), {&layers, &velocity, &script});
    handler.RegisterMessageCallback(TypeOf<TestObjectA>(), layers, &GrowingHandler, nullptr);
    // Registered with int although the message declares float. The log capture starts after this
    // call, so the expected line must come from ResolveCallbacks.
    handler.RegisterMessageCallback(TypeOf<TestObjectA>(), velocity, &RecordBaseHandler, TypeOf<int>());
    handler.RegisterAllMessagesCallback(TypeOf<TestScriptObject>(), &RecordGenericHandler, nullptr);
    LogCapture log;
    handler.ResolveCallbacks();
    char expected[256];
    // The type index is a runtime value, so the expected text is formatted with it instead of
    // being a constant.
    snprintf(expected, sizeof(expected),
             "The message: OnVelocity in the class with type index: %u uses a parameter type that is different from the message's parameter type: int != float.",
             TypeOf<TestObjectA>()->runtimeTypeIndex);
    EXPECT_EQ(log.Count(expected), 1u) << log.Text();

    uint32_t a = TypeOf<TestObjectA>()->runtimeTypeIndex;
    uint32_t derived = TypeOf<TestObjectDerived>()->runtimeTypeIndex;
    uint32_t scriptIndex = TypeOf<TestScriptObject>()->runtimeTypeIndex;
    EXPECT_EQ(handler.GetClassCount(), int(TypeOf<Object>()->descendantCount));
    EXPECT_EQ(handler.GetMessageCount(), 3);
    EXPECT_TRUE(handler.HasMessageCallback(a, layers.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(derived, layers.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(a, velocity.messageID));
    // The mismatched callback is dropped before inheritance counts, so the derived class has
    // nothing to inherit.
    EXPECT_FALSE(handler.HasMessageCallback(derived, velocity.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(scriptIndex, layers.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(scriptIndex, script.messageID));
    // A class index far outside the table is answered with false.
    EXPECT_FALSE(handler.HasMessageCallback(100000, 0));
    // Rows of the bit matrix: one message no class takes (the mismatch dropped its only one).
    EXPECT_TRUE(handler.AnyClassHandles(layers.messageID));
    EXPECT_FALSE(handler.AnyClassHandles(velocity.messageID));
    EXPECT_TRUE(handler.AnyClassHandles(script.messageID));
    // Three messages have IDs 0 to 2, so 3 is one past the end and -1 lies before the start; both
    // give false.
    EXPECT_FALSE(handler.AnyClassHandles(3));
    EXPECT_FALSE(handler.AnyClassHandles(-1));

    // A handler that adds a component: the new one is reached in the same delivery.
    TestObjectA* first = ProduceTestObject<TestObjectA>();
    TestObjectDerived* late = ProduceTestObject<TestObjectDerived>();
    gDelivered.clear();
    FakeComponentList list;
    list.receivers = {{first->GetRuntimeTypeIndex(), first}};
    gGrowingList = &list;
    gLateComponent = late;
    MessageData data;
    // Passes the local handler explicitly, because this message is registered there. Delivery
    // starts with one receiver, whose handler appends the second, and then goes on to index 1.
    // This works as long as the loop asks for the count again after each receiver; a count taken
    // at the start would miss the late component.
    SendMessageToReceivers(handler, list, layers, data);
    // The list is a local variable, so the global pointer must not outlive it.
    gGrowingList = nullptr;
    std::string id = std::to_string(layers.messageID);
    EXPECT_EQ(gDelivered, (std::vector<std::string>{"base:" + id + ":TestObjectA", "base:" + id + ":TestObjectDerived"}));
    DestroySingleObject(first);
    DestroySingleObject(late);
}
}
