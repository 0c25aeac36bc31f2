// Network views and state synchronisation between loopback peers: delta compression against
// the last sent state, initial state for joining players, who sends what to whom, and the
// owner checks on arrival.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "online/netmanager/NetTestSupport.h"
#include "support/LogCapture.h"

using namespace nettest;
using netpeer::SystemAddress;

namespace
{
const NetworkViewID kSceneView{0, 1, NetworkViewID::kScene};

struct StateCounter
{
    std::vector<uint8_t> ids;
    void Watch(NetSide& side)
    {
        side.manager.SetPacketObserver([this](uint8_t id) {
            if (id == NetworkManager::ID_STATE_UPDATE || id == NetworkManager::ID_STATE_INITIAL)
                ids.push_back(id);
        });
    }
    size_t Count(uint8_t id) const { return static_cast<size_t>(std::count(ids.begin(), ids.end(), id)); }
};

void Move(const TestObject& object, float x)
{
    object.transform().SetLocalTRS(Vector3f(x, 2.0f, 3.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
}

float X(const TestObject& object)
{
    return object.transform().GetLocalPosition().x;
}
} // namespace

TEST(NetworkView, DeltaModeSendsOnlyFieldsBeyondTheirToleranceAgainstTheLastSentState)
{
    NetSide server, client;
    server.manager.SetSendRate(1000.0f);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    TestObject onServer("Synced"), onClient("Synced");
    auto serverView = ObserveTransform(server, onServer, kSceneView);
    auto clientView = ObserveTransform(client, onClient, kSceneView);
    StateCounter received;
    received.Watch(client);

    Move(onServer, 5.0f);
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return X(onClient) == 5.0f; }));
    EXPECT_EQ(received.ids.front(), NetworkManager::ID_STATE_INITIAL);
    EXPECT_EQ(onClient.transform().GetLocalPosition().y, 2.0f);

    // Nothing changed: no update at all, and the sender's record stays as it was.
    const std::vector<uint8_t> before = serverView->GetLastState();
    StepFor({&server, &client}, 40);
    EXPECT_EQ(received.Count(NetworkManager::ID_STATE_UPDATE), 0u);
    EXPECT_EQ(serverView->GetLastState(), before);

    // A drift below the tolerance in total is never sent; once it passes the tolerance against
    // the value last sent, it is.
    for (float x : {5.000003f, 5.000006f, 5.000009f})
    {
        Move(onServer, x);
        StepFor({&server, &client}, 10);
    }
    EXPECT_EQ(received.Count(NetworkManager::ID_STATE_UPDATE), 0u);
    EXPECT_EQ(X(onClient), 5.0f);
    Move(onServer, 5.00002f);
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return X(onClient) != 5.0f; }));
    EXPECT_EQ(X(onClient), 5.00002f);
    EXPECT_EQ(received.Count(NetworkManager::ID_STATE_UPDATE), 1u);
}

TEST(NetworkView, AJoiningPlayerGetsInitialStateWhileTheOthersGetUpdates)
{
    NetSide server, first, second;
    server.manager.SetSendRate(1000.0f);
    const uint16_t port = StartServer(server);
    TestObject s("S"), a("A"), b("B");
    auto sv = ObserveTransform(server, s, kSceneView);
    auto av = ObserveTransform(first, a, kSceneView);
    auto bv = ObserveTransform(second, b, kSceneView);
    ASSERT_TRUE(Join(server, first, port));
    Move(s, 1.0f);
    ASSERT_TRUE(StepUntil({&server, &first}, [&] { return X(a) == 1.0f; }));

    StateCounter toFirst, toSecond;
    toFirst.Watch(first);
    toSecond.Watch(second);
    ASSERT_TRUE(Join(server, second, port, "", {&first}));
    Move(s, 2.0f);
    ASSERT_TRUE(StepUntil({&server, &first, &second}, [&] { return X(a) == 2.0f && X(b) == 2.0f; }));
    EXPECT_EQ(toFirst.Count(NetworkManager::ID_STATE_INITIAL), 0u);
    EXPECT_GE(toFirst.Count(NetworkManager::ID_STATE_UPDATE), 1u);
    ASSERT_FALSE(toSecond.ids.empty());
    EXPECT_EQ(toSecond.ids.front(), NetworkManager::ID_STATE_INITIAL);

    // A view out of scope for a player sends it nothing.
    sv->SetInScope(server.manager.GetPlayers()[1].scopeIndex, false);
    Move(s, 3.0f);
    ASSERT_TRUE(StepUntil({&server, &first, &second}, [&] { return X(a) == 3.0f; }));
    StepFor({&server, &first, &second}, 20);
    EXPECT_EQ(X(b), 2.0f);
}

TEST(NetworkView, ClientsSendOnlyTheirOwnViewsAndOnlyToTheServer)
{
    NetSide server, owner, other;
    server.manager.SetSendRate(1000.0f);
    owner.manager.SetSendRate(1000.0f);
    other.manager.SetSendRate(1000.0f);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, owner, port));
    ASSERT_TRUE(Join(server, other, port, "", {&owner}));

    // A view allocated by the first client: from its own batch, owned by it everywhere.
    const NetworkViewID allocated = owner.manager.AllocateViewID();
    EXPECT_EQ(allocated, (NetworkViewID{0, 50, NetworkViewID::kAllocated}));
    EXPECT_EQ(server.manager.FindOwner(allocated), owner.manager.GetPlayerID());
    TestObject mine("Mine"), mineOnServer("Mine"), mineOnOther("Mine");
    auto ownerView = ObserveTransform(owner, mine, allocated);
    auto serverCopy = ObserveTransform(server, mineOnServer, allocated);
    auto otherCopy = ObserveTransform(other, mineOnOther, allocated);
    EXPECT_EQ(ownerView->GetOwnerAddress(), owner.manager.GetOwnAddress());
    EXPECT_EQ(serverCopy->GetOwnerAddress(), owner.manager.GetOwnAddress());
    EXPECT_EQ(otherCopy->GetOwnerAddress().ip, 0u);

    // A scene view belongs to the server, even on the client that moves its copy.
    TestObject scene("Scene"), sceneOnOwner("Scene");
    auto sceneView = ObserveTransform(server, scene, kSceneView);
    auto sceneOnOwnerView = ObserveTransform(owner, sceneOnOwner, kSceneView);
    EXPECT_EQ(sceneView->GetOwnerAddress(), server.manager.GetOwnAddress());
    EXPECT_EQ(sceneOnOwnerView->GetOwnerAddress().ip, 0u);

    StateCounter atServer;
    atServer.Watch(server);
    Move(mine, 7.0f);
    Move(sceneOnOwner, 9.0f);
    ASSERT_TRUE(StepUntil({&server, &owner, &other}, [&] { return X(mineOnOther) == 7.0f; }));
    EXPECT_EQ(X(mineOnServer), 7.0f);
    StepFor({&server, &owner, &other}, 20);
    // The client's copy of the scene view never went out; the server's own went to it instead.
    EXPECT_EQ(X(scene), 0.0f);
    EXPECT_EQ(X(sceneOnOwner), 0.0f);
    EXPECT_EQ(atServer.Count(NetworkManager::ID_STATE_INITIAL), 1u);
}

TEST(NetworkView, StateFromAPlayerThatDoesNotOwnTheViewIsDropped)
{
    LogCapture log;
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    TestObject s("S");
    auto view = ObserveTransform(server, s, kSceneView, NetworkView::kUnreliable);
    Move(s, 1.0f);

    // A hand-made plain state message for the server's scene view.
    netpeer::BitStream forged;
    forged.WriteU8(NetworkManager::ID_STATE_INITIAL);
    kSceneView.Write(forged);
    for (float v : {99.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
        forged.WriteF32(v);
    ASSERT_TRUE(client.manager.GetPeer().Send(forged.GetData(), forged.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY,
                                              netpeer::RELIABLE_ORDERED, 0, server.manager.GetOwnAddress(), false));
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return log.Contains("which does not own it. Packet was ignored."); }));
    EXPECT_EQ(X(s), 1.0f);

    // An update for a view nobody registered, and a truncated one, are logged and dropped.
    netpeer::BitStream unknown;
    unknown.WriteU8(NetworkManager::ID_STATE_UPDATE);
    (NetworkViewID{0, 9, NetworkViewID::kScene}).Write(unknown);
    const uint8_t truncated[] = {NetworkManager::ID_STATE_UPDATE, 0x00};
    client.manager.GetPeer().Send(unknown.GetData(), unknown.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY,
                                  netpeer::RELIABLE_ORDERED, 0, server.manager.GetOwnAddress(), false);
    client.manager.GetPeer().Send(truncated, sizeof truncated, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                                  server.manager.GetOwnAddress(), false);
    EXPECT_TRUE(StepUntil({&server, &client}, [&] {
        return log.Contains("Received state update for view id' SceneID: 9 Level Prefix: 0' but the NetworkView doesn't exist") &&
               log.Contains("Received a malformed state update from");
    }));
}

TEST(NetworkView, NoPlayersMeansNoStateIsSent)
{
    LogCapture log;
    NetSide server;
    server.manager.SetDebugLevel(2);
    server.manager.SetSendRate(1000.0f);
    StartServer(server);
    TestObject s("S");
    auto view = ObserveTransform(server, s, kSceneView);
    Move(s, 4.0f);
    StepFor({&server}, 20);
    EXPECT_TRUE(view->GetLastState().empty());
    EXPECT_FALSE(log.Contains("Sending generic"));
}

TEST(NetworkView, BatchOwnersAnswerForAllocatedAndSceneIDs)
{
    ViewIDAllocator client;
    client.Reset(50, 100, 0, 5);
    client.AddOwnBatch(3);
    client.AddOwnBatch(7);
    EXPECT_EQ(client.FindOwner(372), 5);
    EXPECT_EQ(client.FindOwner(160), 5);
    EXPECT_EQ(client.FindOwner(200), 0);
    EXPECT_EQ(client.FindOwner(NetworkViewID{0, 372, NetworkViewID::kScene}), 0);
    // IDs come from the own batches in order.
    EXPECT_EQ(client.AllocateViewID(), 150);
    EXPECT_EQ(client.GetFreeCount(), 99);

    ViewIDAllocator server;
    server.Reset(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(0), 0);
    EXPECT_EQ(server.AllocateBatch(4), 1);
    EXPECT_EQ(server.FindOwner(99), 4);
    EXPECT_EQ(server.FindOwner(100), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID{2, 99, NetworkViewID::kScene}), 0);
    // The server's own first batch starts at ID 0, which stands for no view: it is skipped.
    server.AddFreeRange(0);
    EXPECT_EQ(server.AllocateViewID(), 1);
    EXPECT_EQ(server.GetFreeCount(), 48);
}

// Scope and initial-state bits per scope index: growing past the end, answering for indices
// never seen, and a new index putting every view in scope for it.
TEST(NetworkView, ScopeBitsGrowAsEachOperationGives)
{
    LogCapture log;
    NetSide side;
    side.manager.SetDebugLevel(1);
    TestObject s("S");
    auto view = ObserveTransform(side, s, kSceneView);
    ASSERT_EQ(side.manager.AllocateScopeIndex(), 0);
    ASSERT_EQ(side.manager.AllocateScopeIndex(), 1);
    EXPECT_TRUE(view->IsInScope(1));

    view->SetInScope(1, false);
    EXPECT_TRUE(log.Contains("Scope index 1 is now out of scope for SceneID: 1 Level Prefix: 0"));
    EXPECT_FALSE(view->IsInScope(1));
    // Growing leaves the new bits clear, apart from the one asked for.
    view->SetInScope(5, true);
    EXPECT_TRUE(log.Contains("New scope index 5 is now in scope for SceneID: 1 Level Prefix: 0"));
    EXPECT_TRUE(view->IsInScope(5));
    EXPECT_FALSE(view->IsInScope(3));
    // An index beyond the set is in scope, and stays so; so do those passed over on the way.
    EXPECT_TRUE(view->IsInScope(9));
    view->SetInScope(9, false);
    EXPECT_TRUE(log.Contains("Scope index 9 is now out of scope"));
    EXPECT_FALSE(view->IsInScope(9));
    EXPECT_TRUE(view->IsInScope(7));

    // Clearing an initial-state bit beyond the set does nothing; setting one grows it.
    view->SetInitialStateSent(7, false);
    EXPECT_FALSE(log.Contains("Initial state being sent to index 7"));
    EXPECT_FALSE(view->IsInitialStateSent(7));
    view->SetInitialStateSent(7, true);
    EXPECT_TRUE(log.Contains("Initial state being sent to index 7"));
    EXPECT_TRUE(view->IsInitialStateSent(7));
    EXPECT_FALSE(view->IsInitialStateSent(6));

    // A newly allocated index puts the view in scope for it, whatever the bit held before.
    view->SetInScope(2, false);
    view->SetInScope(10, false);
    ASSERT_EQ(side.manager.AllocateScopeIndex(), 2);
    EXPECT_TRUE(view->IsInScope(2));
    EXPECT_FALSE(view->IsInScope(10));
}

TEST(NetworkView, ClientsAskForANewBatchWhenTheirFreeIDsRunLow)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    // Two batches of 50: the first allocation leaves 99, below the minimum of 100.
    client.manager.AllocateViewID();
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return client.manager.GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(client.manager.GetViewIDAllocator().GetOwnBatches()[2], 3);
    EXPECT_EQ(server.manager.GetViewIDAllocator().FindOwner(170), client.manager.GetPlayerID());
    EXPECT_EQ(client.manager.GetViewIDAllocator().GetPendingRequests(), 0);
}

// The batch calls are taken only from their proper side: a request from a peer that is no
// player, or a batch that is not a readable index from the server, is refused.
TEST(NetworkView, BatchCallsThatCannotBeTakenAreRefused)
{
    LogCapture log;
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    const size_t batches = client.manager.GetViewIDAllocator().GetOwnBatches().size();
    netpeer::NetPeer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(stranger.Connect("127.0.0.1", port, ""));
    ASSERT_TRUE(StepUntil({&server}, [&] {
        stranger.Update();
        return stranger.NumberOfConnections() == 1;
    }));
    const size_t owners = server.manager.GetViewIDAllocator().GetBatchOwners().size();
    ASSERT_TRUE(stranger.RPC("__RPCRequestViewIDBatch", nullptr, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                             server.manager.GetOwnAddress(), false, nullptr));
    EXPECT_TRUE(StepUntil({&server}, [&] { return log.Contains("Failed to send RPC batch to because he is not in the player list!"); }));
    EXPECT_EQ(server.manager.GetViewIDAllocator().GetBatchOwners().size(), owners);

    const SystemAddress clientAddress = server.manager.GetPlayers().at(0).address;
    ASSERT_TRUE(server.manager.GetPeer().RPC("__RPCReceiveViewIDBatch", nullptr, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                                             0, clientAddress, false, nullptr));
    EXPECT_TRUE(StepUntil({&server, &client}, [&] { return log.Contains("Failed receiving RPC batch index"); }));
    EXPECT_EQ(client.manager.GetViewIDAllocator().GetOwnBatches().size(), batches);
}

// A view observing a component that has no synchronisation says so when it packs.
TEST(NetworkView, PackingAnObservedClassWithoutSynchronisationIsLogged)
{
    LogCapture log;
    NetSide server, client;
    server.manager.SetSendRate(1000.0f);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    TestObject s("S");
    auto view = ObserveTransform(server, s, kSceneView, NetworkView::kUnreliable);
    view->SetObserved(view->GetInstanceID());
    EXPECT_TRUE(StepUntil({&server, &client}, [&] {
        return log.Contains("Network View synchronization of  NetworkView is not supported. Pack the state manually from a script.");
    }));
}

TEST(StatePacker, DeltaCostsAndPlainRoundTrips)
{
    // An unchanged float costs one bit; a bool always one.
    netpeer::BitStream stream;
    std::vector<uint8_t> reference, first, second;
    {
        StatePacker packer(stream, false, reference, first);
        float f = 1.5f;
        bool b = true;
        packer.Serialize(f, 0.01f);
        packer.Serialize(b);
        EXPECT_TRUE(packer.HasChanged());
    }
    const size_t firstBits = stream.GetNumberOfBitsUsed();
    EXPECT_EQ(firstBits, 1u + 32u + 1u);
    {
        StatePacker packer(stream, false, first, second);
        float f = 1.505f;
        bool b = false;
        packer.Serialize(f, 0.01f);
        packer.Serialize(b);
        EXPECT_FALSE(packer.HasChanged());
    }
    EXPECT_EQ(stream.GetNumberOfBitsUsed() - firstBits, 2u);
    EXPECT_EQ(second.size(), 5u);

    // Every field kind, plain and delta, reads back what was written.
    for (bool delta : {false, true})
    {
        netpeer::BitStream out;
        std::vector<uint8_t> ref, collected, readRef, readCollected;
        bool b = true;
        uint8_t u8 = 0xA5;
        int32_t i = -12345;
        float f = 3.25f;
        Vector3f v(1, 2, 3);
        Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f);
        NetworkViewID id{7, 900, NetworkViewID::kScene};
        std::vector<uint8_t> block{1, 2, 3, 4, 5};
        {
            StatePacker w = delta ? StatePacker(out, false, ref, collected) : StatePacker(out, false);
            w.Serialize(b), w.Serialize(u8), w.Serialize(i), w.Serialize(f, 0.0f), w.Serialize(v, 0.0f), w.Serialize(q, 0.0f),
                w.Serialize(id), w.Serialize(block);
        }
        netpeer::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
        in.SetNumberOfBitsUsed(out.GetNumberOfBitsUsed());
        bool b2 = false;
        uint8_t u82 = 0;
        int32_t i2 = 0;
        float f2 = 0;
        Vector3f v2;
        Quaternionf q2;
        NetworkViewID id2;
        std::vector<uint8_t> block2(5);
        StatePacker r = delta ? StatePacker(in, true, readRef, readCollected) : StatePacker(in, true);
        r.Serialize(b2), r.Serialize(u82), r.Serialize(i2), r.Serialize(f2, 0.0f), r.Serialize(v2, 0.0f), r.Serialize(q2, 0.0f),
            r.Serialize(id2), r.Serialize(block2);
        EXPECT_TRUE(r.IsOk()) << delta;
        EXPECT_EQ(b2, b);
        EXPECT_EQ(u82, u8);
        EXPECT_EQ(i2, i);
        EXPECT_EQ(f2, f);
        EXPECT_EQ(v2.z, 3.0f);
        EXPECT_EQ(q2.w, 0.5f);
        EXPECT_EQ(id2, id);
        EXPECT_EQ(block2, block);
        if (delta)
        {
            EXPECT_EQ(readCollected, collected);
        }
        // Past the end every read fails and leaves the values alone.
        int32_t untouched = 77;
        r.Serialize(untouched);
        EXPECT_FALSE(r.IsOk());
        EXPECT_EQ(untouched, delta ? 0 : 77);
    }
}

TEST(NetworkView, ViewsAndTheirManagerMayGoInEitherOrder)
{
    TestObject object("Viewed");
    ViewHandle outliving(AddNetworkView(*object.go, object.transformID()));
    {
        NetSide side;
        ViewHandle shortLived(AddNetworkView(*object.go, object.transformID()));
        side.manager.RegisterView(*outliving);
        side.manager.RegisterView(*shortLived);
        shortLived->SetViewID(kSceneView);
        EXPECT_EQ(side.manager.FindView(kSceneView), shortLived.get());
        shortLived.reset();
        EXPECT_TRUE(side.manager.IsRegistered(outliving.get()));
        LogCapture log;
        EXPECT_EQ(side.manager.FindView(kSceneView), nullptr);
        EXPECT_TRUE(log.Contains("View ID SceneID: 1 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
    }
    EXPECT_EQ(outliving->GetManager(), nullptr);
    outliving->SetViewID(kSceneView);
    EXPECT_EQ(outliving->GetViewID(), kSceneView);
}

TEST(NetworkView, TheComponentStoresItsModeObservedComponentAndViewID)
{
    // Detached views, so reading one's bytes into the other moves no game object link.
    auto make = [] {
        return static_cast<NetworkView*>(Object::Produce(TypeOf<NetworkView>(), TypeOf<NetworkView>(), 0, kMemTest, kCreateObjectDefault));
    };
    NetworkView* source = make();
    NetworkView* copy = make();
    source->SetObserved(4242);
    source->SetStateSynchronization(NetworkView::kUnreliable);
    source->SetViewID(NetworkViewID{3, 1000, NetworkViewID::kScene});

    TypeTree tree;
    GenerateObjectTypeTree(*source, tree, 0);
    const std::vector<std::string> names = TreeFieldNames(tree);
    for (const char* field : {"m_StateSynchronization", "m_Observed", "m_ViewID", "m_LevelPrefix", "m_ID", "m_Type"})
        EXPECT_NE(std::find(names.begin(), names.end(), field), names.end()) << field;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    ASSERT_TRUE(ReadObjectBytesExactly(*copy, bytes));
    EXPECT_EQ(copy->GetStateSynchronization(), NetworkView::kUnreliable);
    EXPECT_EQ(copy->GetObservedInstanceID(), 4242);
    EXPECT_EQ(copy->GetViewID(), (NetworkViewID{3, 1000, NetworkViewID::kScene}));
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    EXPECT_EQ(again, bytes);

    // A mode stored data made up reads as off.
    source->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    const size_t modeAt = bytes.size() - 12 - 12 - 4;
    ASSERT_EQ(bytes[modeAt], 1);
    bytes[modeAt] = 7;
    ASSERT_TRUE(ReadObjectBytesExactly(*copy, bytes));
    EXPECT_EQ(copy->GetStateSynchronization(), NetworkView::kSyncOff);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

TEST(NetworkView, AnEnabledViewJoinsTheProjectManagerAndLeavesItWhenDisabledOrDestroyed)
{
    NetSide project, own;
    SetGameManagerByIndex(kNetworkManagerIndex, &project.manager);
    TestObject object("Joining");
    ViewHandle view(AddNetworkView(*object.go, object.transformID()));
    ASSERT_NE(view.get(), nullptr);
    EXPECT_EQ(view->GetManager(), &project.manager);
    view->SetViewID(kSceneView);
    EXPECT_EQ(project.manager.FindView(kSceneView), view.get());

    view->SetEnabled(false);
    EXPECT_FALSE(project.manager.IsRegistered(view.get()));
    view->SetEnabled(true);
    EXPECT_TRUE(project.manager.IsRegistered(view.get()));
    // Its mode picks the list: off views are found but send nothing.
    view->SetStateSynchronization(NetworkView::kSyncOff);
    EXPECT_EQ(project.manager.FindView(kSceneView), view.get());

    // A view registered with another manager stays there while enabled; once disabled and
    // enabled again it joins the project's.
    ViewHandle elsewhere(AddNetworkView(*object.go, object.transformID()));
    own.manager.RegisterView(*elsewhere);
    EXPECT_FALSE(project.manager.IsRegistered(elsewhere.get()));
    elsewhere->SetEnabled(false);
    EXPECT_FALSE(own.manager.IsRegistered(elsewhere.get()));
    elsewhere->SetEnabled(true);
    EXPECT_TRUE(project.manager.IsRegistered(elsewhere.get()));

    const int32_t id = view->GetInstanceID();
    view.reset();
    EXPECT_EQ(dynamic_instanceID_cast<NetworkView>(id), nullptr);
    LogCapture log;
    EXPECT_EQ(project.manager.FindView(kSceneView), nullptr);
    SetGameManagerByIndex(kNetworkManagerIndex, nullptr);
}

// On a client, state from the server is refused for a view the client owns, and a view whose
// observed object is gone or of a class without synchronisation takes nothing.
TEST(NetworkView, AClientRefusesStateItCannotTake)
{
    NetSide server, client;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, client, port));
    const SystemAddress clientAddress = server.manager.GetPlayers().at(0).address;
    TestObject object("Target");
    Move(object, 1.0f);
    struct Case
    {
        NetworkViewID id;
        int32_t observed; // 0: the object's Transform; -1: the view itself
        const char* line;
        int32_t mode = NetworkView::kUnreliable;
        uint8_t message = NetworkManager::ID_STATE_INITIAL;
        int32_t closedGroup = -1; // a group the client takes nothing of from the server
    };
    const Case kCases[] = {
        {{0, 60, NetworkViewID::kAllocated}, 0, "State update for an object this players owns has been received. Packet was ignored."},
        {{0, 2, NetworkViewID::kScene}, 987654, "Receiving state for an object whose network view exists but the observed object no longer exists"},
        {{0, 3, NetworkViewID::kScene}, -1,
         "Network View synchronization error. Received packet but the observed class is not supported as a synchronization type"},
        {{0, 4, NetworkViewID::kScene}, 0,
         "Received state update for view ID SceneID: 4 Level Prefix: 0 but no initial state has ever been sent. Ignoring message.",
         NetworkView::kReliableDeltaCompressed, NetworkManager::ID_STATE_UPDATE},
        {{0, 5, NetworkViewID::kScene}, 0,
         "Received state update for view 'SceneID: 5 Level Prefix: 0' and ignored it because the channel 3 is disabled.",
         NetworkView::kUnreliable, NetworkManager::ID_STATE_INITIAL, 3},
    };
    client.manager.SetDebugLevel(1);
    for (const Case& c : kCases)
    {
        ViewHandle view = ObserveTransform(client, object, c.id, c.mode);
        if (c.observed != 0)
            view->SetObserved(c.observed == -1 ? view->GetInstanceID() : c.observed);
        if (c.closedGroup >= 0)
        {
            view->SetGroup(c.closedGroup);
            client.manager.SetGroupEnabled(0, c.closedGroup, false, false);
        }
        netpeer::BitStream state;
        state.WriteU8(c.message);
        c.id.Write(state);
        for (float v : {99.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
            state.WriteF32(v);
        LogCapture log;
        ASSERT_TRUE(server.manager.GetPeer().Send(state.GetData(), state.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY,
                                                  netpeer::RELIABLE_ORDERED, 0, clientAddress, false));
        EXPECT_TRUE(StepUntil({&server, &client}, [&] { return log.Contains(c.line); })) << c.line << "\n" << log.Text();
        EXPECT_EQ(X(object), 1.0f) << c.line;
    }
}
