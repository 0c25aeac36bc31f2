/*
 * Tests a queue that stores requests made of an object name, a method name and an argument, and
 * later hands them to the scripting side. Enqueue only stores; DeliverQueued looks up the object,
 * converts the argument and sends, all through a services interface that FakeServices implements
 * here. The fake records each send and builds simple managed values, which the tests compare along
 * with log lines and the pending count. Queue and services pointer are process-wide, so the
 * fixture installs the fake before each test and afterwards removes it and empties the queue.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/backref/NativeSendMessageQueue.h"
#include "support/LogCapture.h"

namespace
{
// Managed values as a small tree the test can inspect.
struct FakeManaged
{
    // Tells which other field is filled: "int" goes with i, "float" with f, "string" with s and
    // "array" with elements.
    std::string kind;
    int32_t i = 0;
    float f = 0;
    std::string s;
    // Not owned; the values belong to the pool of FakeServices.
    std::vector<FakeManaged*> elements;
};

// The MonoObject pointers handed out here are really FakeManaged pointers. They are cast back
// before use and must never be read as MonoObject.
class FakeServices : public NativeSendMessageServices
{
public:
    Object* FindGameObject(const char* name) override
    {
        auto it = objects.find(name);
        return it != objects.end() ? it->second : nullptr;
    }
    bool SendScriptingMessage(Object* gameObject, const char* method, MonoObject* argument) override
    {
        // Recorded before the hook runs and before the receiver is checked, so a send that finds
        // no receiver is listed too.
        sent.push_back({gameObject, method, reinterpret_cast<FakeManaged*>(argument)});
        if (onSend)
            onSend();
        // False means that the object has no receiver for the method, which the queue reports in
        // the log.
        return receivers.count(method) != 0;
    }
    MonoObject* BoxInt32(int32_t v) override { return Make("int", [&](FakeManaged& m) { m.i = v; }); }
    MonoObject* BoxSingle(float v) override { return Make("float", [&](FakeManaged& m) { m.f = v; }); }
    MonoObject* NewString(const char* chars, size_t length) override
    {
        // Copies by length and not up to the first zero byte, so embedded zeros survive.
        return Make("string", [&](FakeManaged& m) { m.s.assign(chars, length); });
    }
    MonoObject* NewObjectArray(size_t count) override
    {
        // Elements start as null, so one that is never set reads the same as one set to null.
        return Make("array", [&](FakeManaged& m) { m.elements.assign(count, nullptr); });
    }
    void SetObjectArrayElement(MonoObject* array, size_t index, MonoObject* value) override
    {
        // The checked access throws on a bad index, which fails the test and does not write past
        // the array.
        reinterpret_cast<FakeManaged*>(array)->elements.at(index) = reinterpret_cast<FakeManaged*>(value);
    }

    template<typename F>
    MonoObject* Make(const char* kind, F fill)
    {
        // The pool owns each value through its own heap block, so pointers already given out stay
        // valid as the pool grows and live as long as the fake.
        pool.push_back(std::make_unique<FakeManaged>());
        pool.back()->kind = kind;
        fill(*pool.back());
        return reinterpret_cast<MonoObject*>(pool.back().get());
    }

    struct Sent
    {
        Object* gameObject;
        std::string method;
        FakeManaged* argument;
    };
    std::map<std::string, Object*> objects;
    std::set<std::string> receivers;
    std::vector<Sent> sent;
    // Runs inside SendScriptingMessage, that is, while the queue is delivering.
    std::function<void()> onSend;
    std::vector<std::unique_ptr<FakeManaged>> pool;
};

class NativeSendMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        player = ProduceTestObject<TestObjectA>();
        services.objects["Player"] = player;
        // A second name for the same object; to the fake a name with slashes is just another map
        // key.
        services.objects["World/Level/Door"] = player;
        SetNativeSendMessageServices(&services);
    }
    void TearDown() override
    {
        // The fake is a member of the fixture and dies with it, so the global pointer has to be
        // taken back here.
        SetNativeSendMessageServices(nullptr);
        // Some tests end with a request still pending, which would otherwise be delivered in a
        // later test.
        CleanupNativeSendMessageQueue();
        DestroySingleObject(player);
    }
    FakeServices services;
    Object* player = nullptr;
};
} // namespace

TEST_F(NativeSendMessageTest, DeliversInArrivalOrderWithConvertedArguments)
{
    services.receivers = {"Hit", "Say", "Open"};
    NativeSendMessageQueue& queue = GetNativeSendMessageQueue();
    queue.Enqueue("Player", "Hit", NativeSendMessageValue::Integer(-12));
    // The length of 8 covers "hi", the zero byte and "there" (2 + 1 + 5).
    queue.Enqueue("Player", "Say", NativeSendMessageValue::String("hi\0there", 8));
    queue.Enqueue("World/Level/Door", "Open", NativeSendMessageValue::Float(2.5f));
    queue.Enqueue("Player", "Hit", NativeSendMessageValue{}); // kind 0: no argument
    EXPECT_EQ(queue.GetPendingCount(), 4u);
    LogCapture log;
    queue.DeliverQueued();
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(services.sent.size(), 4u);
    EXPECT_EQ(services.sent[0].method, "Hit");
    EXPECT_EQ(services.sent[0].gameObject, player);
    ASSERT_NE(services.sent[0].argument, nullptr);
    EXPECT_EQ(services.sent[0].argument->kind, "int");
    EXPECT_EQ(services.sent[0].argument->i, -12);
    EXPECT_EQ(services.sent[1].argument->s, std::string("hi\0there", 8));
    EXPECT_EQ(services.sent[2].argument->f, 2.5f);
    // A request without an argument is still sent, with null in the argument's place.
    EXPECT_EQ(services.sent[3].argument, nullptr);
}

TEST_F(NativeSendMessageTest, MissingObjectAndMissingReceiverPrintTheirTexts)
{
    NativeSendMessageQueue& queue = GetNativeSendMessageQueue();
    queue.Enqueue("Nobody", "Hit", NativeSendMessageValue::Integer(1));
    queue.Enqueue("Player", "Unknown", NativeSendMessageValue::Integer(1));
    LogCapture log;
    queue.DeliverQueued();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SendMessage: object Nobody not found!\n");
    EXPECT_EQ(lines[1], "SendMessage: object Player does not have receiver for function Unknown!\n");
    // Only the request for Player got as far as a send; it is recorded although no receiver took
    // it.
    ASSERT_EQ(services.sent.size(), 1u); // the missing object got nothing
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    log.Clear();
    queue.DeliverQueued(); // dropped, not retried
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(NativeSendMessageTest, ArraysDeeperThanTenLevelsBecomeNull)
{
    services.receivers = {"Deep"};
    // Twelve nested arrays, the innermost holding an integer.
    NativeSendMessageValue value = NativeSendMessageValue::Array({NativeSendMessageValue::Integer(7)});
    // Eleven more arrays are wrapped around the first, which makes twelve. Each also gets a
    // sibling integer: 0 next to the innermost array and 10 in the outermost.
    for (int i = 0; i < 11; ++i)
    {
        // Filled by moves, because an initializer list would copy the whole nested value in each
        // round.
        std::vector<NativeSendMessageValue> one;
        one.push_back(std::move(value));
        one.push_back(NativeSendMessageValue::Integer(i));
        value = NativeSendMessageValue::Array(std::move(one));
    }
    GetNativeSendMessageQueue().Enqueue("Player", "Deep", std::move(value));
    GetNativeSendMessageQueue().DeliverQueued();
    ASSERT_EQ(services.sent.size(), 1u);
    FakeManaged* level = services.sent[0].argument;
    for (int depth = 1; depth <= 9; ++depth)
    {
        ASSERT_NE(level, nullptr) << depth;
        ASSERT_EQ(level->kind, "array") << depth;
        ASSERT_EQ(level->elements.size(), 2u);
        // The siblings count down on the way in: depth 1 holds 10 and depth 9 holds 2.
        EXPECT_EQ(level->elements[1]->i, 11 - depth); // siblings at every kept level
        level = level->elements[0];
    }
    // Level 10 is the last kept one; its elements (level 11) are null.
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->kind, "array");
    ASSERT_EQ(level->elements.size(), 2u);
    EXPECT_EQ(level->elements[0], nullptr);
    // This element was the plain integer 1, so the depth limit cuts off simple values as well as
    // arrays.
    EXPECT_EQ(level->elements[1], nullptr);
}

TEST_F(NativeSendMessageTest, ReceiversMayQueueMoreWhichWaitForTheNextDelivery)
{
    services.receivers = {"Ping"};
    NativeSendMessageQueue& queue = GetNativeSendMessageQueue();
    int sends = 0;
    services.onSend = [&] {
        // The first two sends each queue one more request, with the values 1 and 2.
        if (++sends <= 2)
            queue.Enqueue("Player", "Ping", NativeSendMessageValue::Integer(sends));
    };
    queue.Enqueue("Player", "Ping", NativeSendMessageValue::Integer(0));
    queue.DeliverQueued();
    // Only the request with value 0 went out; the one queued during that send is left pending. A
    // receiver that keeps queueing therefore cannot keep a single delivery running forever.
    EXPECT_EQ(services.sent.size(), 1u);
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    queue.DeliverQueued();
    EXPECT_EQ(services.sent.size(), 2u);
    // The second delivery sends the value 1, and its hook queues the value 2, which again stays
    // pending.
    EXPECT_EQ(services.sent[1].argument->i, 1);
    EXPECT_EQ(queue.GetPendingCount(), 1u);
}

TEST_F(NativeSendMessageTest, OtherThreadsQueueWhileDeliveryRuns)
{
    services.receivers = {"T"};
    NativeSendMessageQueue& queue = GetNativeSendMessageQueue();
    // A receiver that waits for a producer thread: with the mutex held during delivery the
    // producer could never finish.
    services.onSend = [&] {
        std::thread producer([&] { queue.Enqueue("Player", "T", NativeSendMessageValue::Integer(5)); });
        producer.join();
    };
    queue.Enqueue("Player", "T", NativeSendMessageValue::Integer(4));
    queue.DeliverQueued();
    // The producer's request came in during the delivery, so it waits for the next one.
    EXPECT_EQ(queue.GetPendingCount(), 1u);
}

TEST_F(NativeSendMessageTest, WithoutServicesEveryRequestIsNotFound)
{
    // The fake does know "Player", but without services no name can be looked up, so the request
    // ends with the same text as an unknown object.
    SetNativeSendMessageServices(nullptr);
    GetNativeSendMessageQueue().Enqueue("Player", "Hit", NativeSendMessageValue::Integer(1));
    LogCapture log;
    GetNativeSendMessageQueue().DeliverQueued();
    EXPECT_TRUE(log.Contains("SendMessage: object Player not found!\n"));
}
