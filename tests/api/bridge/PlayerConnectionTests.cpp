// The player connection's entry points over the running engine: connected IDs, message
// payloads handed to subscriptions, the error for messages nobody subscribed to, refused
// sizes, and the hidden instance made again after it was destroyed.
#include "BridgeWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/connection/PlayerConnection.h"
#include "objects/base/Object.h"
#include "support/LogCapture.h"

namespace BridgeTests
{
namespace
{
using cilnat::Ref;
using namespace TolvaEngine::Networking::PlayerConnection;

const char* const kTypeA = "6f3a2b1c-0d4e-4f5a-8b7c-9d0e1f2a3b4c";
// A second, unrelated type, used to show that a subscription does not receive messages of another
// type.
const char* const kTypeB = "11111111-2222-3333-4444-555555555555";

// One message as a subscriber saw it. An empty byte list could mean a null or an empty payload, so
// nullPayload keeps the two apart.
struct Received
{
    int32_t playerId;
    bool nullPayload;
    std::vector<uint8_t> bytes;
};
// The callbacks capture nothing, so they write to shared lists, which the fixture empties before
// each test.
std::vector<Received>& ReceivedMessages()
{
    static std::vector<Received> received;
    return received;
}
std::vector<int32_t>& ConnectedIds()
{
    static std::vector<int32_t> ids;
    return ids;
}

// Adds a subscription directly to the connection's list, with a callback that copies what it
// receives. Calling it twice with one type gives two separate subscriptions, and both are called.
void Subscribe(const char* type)
{
    Ref<MessageSubscription> subscription = cilnat::NewObject<MessageSubscription>();
    subscription->messageTypeId = System::String::New(type);
    subscription->callback->AddListener(TolvaEngine::Events::EventCallback1<Ref<System::Object>>::New([](Ref<System::Object> m) {
        // The event passes its argument as a plain object, so it has to be cast before the player
        // ID and the data can be read.
        Ref<PlayerMessage> message = cilnat::Cast<PlayerMessage>(m);
        Received r{message->playerId, message->data.Get() == nullptr, {}};
        if (message->data.Get() != nullptr)
            r.bytes.assign(message->data->begin(), message->data->end());
        ReceivedMessages().push_back(r);
    }));
    PlayerConnection::get_instance()->events->subscriptions->Add(subscription);
}

class PlayerConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ReceivedMessages().clear();
        ConnectedIds().clear();
        // The connection outlives a single test, so subscriptions left by an earlier test would
        // receive this test's messages too.
        PlayerConnection::get_instance()->events->subscriptions->Clear();
    }
};

TEST_F(PlayerConnectionTest, MessagesReachTheirSubscriptionsWithACopyOfThePayload)
{
    Subscribe(kTypeA);
    Subscribe(kTypeB);
    // The first and third subscriptions share a type. Two messages to two subscriptions make the
    // four entries expected below, and the second type in between adds none.
    Subscribe(kTypeA);
    uint8_t payload[] = {1, 2, 3};
    PlayerConnection::MessageCallbackInternal(payload, sizeof(payload), 42, System::String::New(kTypeA));
    // Overwrites the caller's buffer after the call. The second message then passes the same
    // buffer with size 0, so the size alone decides that the payload is null.
    payload[0] = 9;
    PlayerConnection::MessageCallbackInternal(payload, 0, 7, System::String::New(kTypeA));
    ASSERT_EQ(ReceivedMessages().size(), 4u);
    EXPECT_EQ(ReceivedMessages()[0].playerId, 42);
    EXPECT_EQ(ReceivedMessages()[0].bytes, (std::vector<uint8_t>{1, 2, 3})) << "copied before the payload changed";
    EXPECT_EQ(ReceivedMessages()[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReceivedMessages()[2].playerId, 7);
    EXPECT_TRUE(ReceivedMessages()[2].nullPayload) << "a size of 0 gives a null payload";
    EXPECT_TRUE(ReceivedMessages()[3].nullPayload);
}

TEST_F(PlayerConnectionTest, AMessageNobodySubscribedToLogsOneError)
{
    Subscribe(kTypeB);
    // Has to exist before the message is sent, so that it catches the error logged during the
    // call.
    LogCapture log;
    uint8_t payload[] = {5};
    PlayerConnection::MessageCallbackInternal(payload, 1, 3, System::String::New(kTypeA));
    EXPECT_TRUE(ReceivedMessages().empty());
    EXPECT_EQ(log.Count("No subscriber is listening for player connection messages of type 6f3a2b1c-0d4e-4f5a-8b7c-9d0e1f2a3b4c."),
              1u)
        << log.Text();
    EXPECT_EQ(log.Levels().at(0), 0) << "an error";
}

TEST_F(PlayerConnectionTest, SizesNoArrayHoldsAndMalformedTypesAreRefused)
{
    Subscribe(kTypeA);
    uint8_t payload[] = {5};
    struct Case
    {
        uint64_t size;
        const char* type;
        const char* exception;
        const char* message;
    };
    // The first size is 2^63, one more than a signed 64-bit number holds, and the third is
    // 2147483648, one more than the largest 32-bit array length. The payload has a single byte, so
    // such a size must be refused before any copying.
    const Case cases[] = {
        {uint64_t(INT64_MAX) + 1, kTypeA, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {UINT64_MAX, kTypeA, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {uint64_t(INT32_MAX) + 1, kTypeA, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {1, "not a guid", "System.FormatException", nullptr},
    };
    for (const Case& c : cases)
    {
        System::Exception* e = ApiTests::CatchManaged(
            [&] { PlayerConnection::MessageCallbackInternal(payload, c.size, 1, System::String::New(c.type)); });
        EXPECT_EQ(ApiTests::ClassNameOf(e), c.exception) << c.size;
        // The case with the malformed type leaves the message null, so just its exception class is
        // checked.
        if (c.message != nullptr)
        {
            EXPECT_EQ(ApiTests::MessageOf(e), c.message);
        }
    }
    // A refused message must not reach the subscriber either, although one is listening for this
    // type.
    EXPECT_TRUE(ReceivedMessages().empty());
}

TEST_F(PlayerConnectionTest, ConnectedIdsAreListedPerConnection)
{
    Ref<PlayerConnection> connection = PlayerConnection::get_instance();
    // Other tests may have left IDs in the shared instance, so the list is emptied before
    // counting.
    connection->connectedPlayers->Clear();
    connection->events->connectedEvent->AddListener(
        TolvaEngine::Events::EventCallback1<int32_t>::New([](int32_t id) { ConnectedIds().push_back(id); }));
    // Stores the ID negated, so connects and disconnects can share one list and their order stays
    // visible.
    connection->events->disconnectedEvent->AddListener(
        TolvaEngine::Events::EventCallback1<int32_t>::New([](int32_t id) { ConnectedIds().push_back(-id); }));
    PlayerConnection::ConnectedCallbackInternal(5);
    PlayerConnection::ConnectedCallbackInternal(5);
    PlayerConnection::ConnectedCallbackInternal(6);
    // Player 5 connected twice, so the list holds 5, 5, 6 at this point. A disconnect removes one
    // entry, which leaves 5 and 6.
    PlayerConnection::DisconnectedCallback(5);
    std::vector<int32_t> listed;
    for (int32_t i = 0; i < connection->connectedPlayers->Count(); ++i)
        listed.push_back((*connection->connectedPlayers)[i]);
    EXPECT_EQ(listed, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(ConnectedIds(), (std::vector<int32_t>{5, 5, 6, -5}));
    // The listeners sit on the shared instance and would otherwise keep adding IDs during later
    // tests.
    connection->events->connectedEvent->RemoveAllListeners();
    connection->events->disconnectedEvent->RemoveAllListeners();
}

TEST_F(PlayerConnectionTest, TheInstanceIsHiddenAndMadeAgainAfterItWasDestroyed)
{
    Ref<PlayerConnection> first = PlayerConnection::get_instance();
    ASSERT_NE(first->cachedPtr, nullptr);
    // The leading colons select the native Object class and not the managed one of the same name.
    // cachedPtr has to be cast, because it does not carry the native type.
    EXPECT_EQ(int(static_cast<::Object*>(first->cachedPtr)->GetHideFlags()), 61);
    EXPECT_EQ(PlayerConnection::get_instance().Get(), first.Get()) << "one instance";
    TolvaEngine::Object::DestroyImmediate(first);
    Ref<PlayerConnection> second = PlayerConnection::get_instance();
    // Asking again after the destruction must give a different managed object with its own native
    // object and the same hide flags as the first.
    EXPECT_NE(second.Get(), first.Get());
    ASSERT_NE(second->cachedPtr, nullptr);
    EXPECT_EQ(int(static_cast<::Object*>(second->cachedPtr)->GetHideFlags()), 61);
    // The new instance starts with an empty list, so a count of 1 shows that the ID was added
    // there and not to the destroyed one.
    PlayerConnection::ConnectedCallbackInternal(9);
    EXPECT_EQ(second->connectedPlayers->Count(), 1) << "the entry points use the new instance";
}
} // namespace
} // namespace BridgeTests
