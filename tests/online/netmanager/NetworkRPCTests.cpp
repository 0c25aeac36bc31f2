// Remote procedure calls between loopback peers: relaying and buffering by mode, replay to
// late joiners, removal from the buffer, networked instantiation, and the reading of script
// method parameters from a call.
#include <gtest/gtest.h>

#include "objects/base/Object.h"
#include "online/netmanager/NetTestSupport.h"
#include "support/LogCapture.h"

using namespace nettest;
using netpeer::SystemAddress;

namespace
{
const NetworkViewID kView{0, 3, NetworkViewID::kScene};

// One object carrying the view on each side; its Transform stands in for a script.
struct RPCSide
{
    TestObject object{"Target"};
    ViewHandle view;
    RPCSide(NetSide& side)
    {
        view = ObserveTransform(side, object, kView, NetworkView::kSyncOff);
        side.scripts.scripts.insert(object.transformID());
        side.scripts.methods["Hit"] = {RPCParameterKind::kInt, RPCParameterKind::kString, RPCParameterKind::kMessageInfo};
        side.scripts.methods["OnlyInfo"] = {RPCParameterKind::kMessageInfo};
        side.scripts.methods["Names"] = {RPCParameterKind::kUnsupported};
        side.scripts.methods["Points"] = {RPCParameterKind::kVector3Array, RPCParameterKind::kBool};
        side.manager.RegisterScriptRPC("Hit");
        side.manager.RegisterScriptRPC("OnlyInfo");
        side.manager.RegisterScriptRPC("Names");
        side.manager.RegisterScriptRPC("Points");
    }
};

netpeer::BitStream HitArguments(int32_t value)
{
    netpeer::BitStream args;
    args.WriteI32(value);
    args.WriteText("boom");
    return args;
}
} // namespace

TEST(NetworkRPC, ModesDecideWhoRunsRelaysAndBuffersACall)
{
    NetSide server, caller, other;
    RPCSide s(server), c(caller), o(other);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, caller, port));
    ASSERT_TRUE(Join(server, other, port, "", {&caller}));
    const std::vector<NetSide*> all{&server, &caller, &other};

    // Mode 0 reaching the server: run there, neither relayed nor buffered.
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCServer, HitArguments(1)));
    ASSERT_TRUE(StepUntil(all, [&] { return server.scripts.Count("Hit") == 1; }));
    StepFor(all, 20);
    EXPECT_EQ(other.scripts.Count("Hit"), 0u);
    EXPECT_EQ(caller.scripts.Count("Hit"), 0u);
    EXPECT_TRUE(server.manager.GetRPCBuffer().empty());
    const FakeScriptCalls::Call& hit = server.scripts.calls.back();
    ASSERT_EQ(hit.arguments.size(), 3u);
    EXPECT_EQ(hit.arguments[0].intValue, 1);
    EXPECT_EQ(hit.arguments[1].text, "boom");
    EXPECT_EQ(hit.arguments[2].info.sender, caller.manager.GetPlayerID());
    EXPECT_EQ(hit.arguments[2].info.viewID, kView);
    EXPECT_GT(hit.arguments[2].info.timestamp, 0.0);

    // Mode 2 (all): the caller runs it at once, the server runs and relays it.
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCAll, HitArguments(2)));
    EXPECT_EQ(caller.scripts.Count("Hit"), 1u);
    ASSERT_TRUE(StepUntil(all, [&] { return other.scripts.Count("Hit") == 1 && server.scripts.Count("Hit") == 2; }));
    EXPECT_EQ(other.scripts.calls.back().arguments[0].intValue, 2);
    EXPECT_TRUE(server.manager.GetRPCBuffer().empty());

    // Mode 5 (others, buffered): relayed and kept, with the caller's player ID.
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCOthersBuffered, HitArguments(5)));
    ASSERT_TRUE(StepUntil(all, [&] { return other.scripts.Count("Hit") == 2; }));
    EXPECT_EQ(caller.scripts.Count("Hit"), 1u);
    ASSERT_EQ(server.manager.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server.manager.GetRPCBuffer()[0].playerID, caller.manager.GetPlayerID());
    EXPECT_EQ(server.manager.GetRPCBuffer()[0].viewID, kView);

    // A player whose send bit for the group is clear is not relayed to.
    server.manager.SetGroupEnabled(other.manager.GetPlayerID(), 0, true, false);
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCOthers, HitArguments(6)));
    ASSERT_TRUE(StepUntil(all, [&] { return server.scripts.Count("Hit") == 4; }));
    StepFor(all, 20);
    EXPECT_EQ(other.scripts.Count("Hit"), 2u);
}

TEST(NetworkRPC, BufferedCallsReplayToLateJoinersAndCanBeRemoved)
{
    LogCapture log;
    NetSide server, caller, late;
    RPCSide s(server), c(caller), l(late);
    server.manager.SetDebugLevel(1);
    caller.manager.SetDebugLevel(1);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, caller, port));
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCAllBuffered, HitArguments(7)));
    ASSERT_TRUE(StepUntil({&server, &caller}, [&] { return server.manager.GetRPCBuffer().size() == 1; }));
    ASSERT_TRUE(server.manager.CallRPC("OnlyInfo", *s.view, NetworkManager::kRPCOthersBuffered, netpeer::BitStream()));
    ASSERT_TRUE(StepUntil({&server, &caller}, [&] { return server.manager.GetRPCBuffer().size() == 2; }));
    EXPECT_EQ(server.manager.GetRPCBuffer()[1].playerID, 0);

    const uint64_t beforeJoin = server.manager.GetPeer().GetTime();
    ASSERT_TRUE(Join(server, late, port, "", {&caller}));
    ASSERT_TRUE(StepUntil({&server, &caller, &late}, [&] { return late.scripts.calls.size() == 2; }));
    EXPECT_EQ(late.scripts.calls[0].method, "Hit");
    EXPECT_EQ(late.scripts.calls[0].arguments[0].intValue, 7);
    // Stamped with the replay time, not the time of the original call.
    EXPECT_GE(late.scripts.calls[0].arguments[2].info.timestamp * 1000.0, static_cast<double>(beforeJoin));

    // Replays ignore the player's group bits.
    server.manager.SetGroupEnabled(late.manager.GetPlayerID(), 0, true, false);
    server.manager.SendBufferedRPCs(server.manager.GetPlayers()[1]);
    ASSERT_TRUE(StepUntil({&server, &caller, &late}, [&] { return late.scripts.calls.size() == 4; }));

    // A client asks the server to drop its own calls of group 0.
    caller.manager.RemoveRPCs(caller.manager.GetPlayerID(), NetworkViewID{}, 1u);
    ASSERT_TRUE(StepUntil({&server, &caller}, [&] { return server.manager.GetRPCBuffer().size() == 1; }));
    EXPECT_EQ(server.manager.GetRPCBuffer()[0].name, "OnlyInfo");
    // Any player, any view, every group: the buffer empties.
    server.manager.RemoveRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
    EXPECT_TRUE(server.manager.GetRPCBuffer().empty());
    const std::string lines[] = {
        "Added RPC 'Hit' to buffer.",
        "Added RPC 'OnlyInfo' to buffer.",
        "Sent remove RPCs player command to server",
        "RPC Hit with " + kView.ToString() + ", player ID 1 and group 0, removed from RPC buffer.",
        "RPC OnlyInfo with " + kView.ToString() + ", player ID 0 and group 0, removed from RPC buffer.",
        "1 RPC function were removed with RemoveRPC",
    };
    for (const std::string& line : lines)
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_EQ(log.Count("1 RPC function were removed with RemoveRPC"), 2u);
}

TEST(NetworkRPC, ParametersAreReadByKindAndMismatchesAreNeverInvoked)
{
    LogCapture log;
    NetSide server, caller;
    RPCSide s(server), c(caller);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, caller, port));

    // A method taking only the message info runs on an empty stream.
    ASSERT_TRUE(caller.manager.CallRPC("OnlyInfo", *c.view, NetworkManager::kRPCServer, netpeer::BitStream()));
    // A string[] parameter: logged, never run.
    ASSERT_TRUE(caller.manager.CallRPC("Names", *c.view, NetworkManager::kRPCServer, netpeer::BitStream()));
    // Arrays copy their elements' memory form; a count beyond the bytes left fails the call.
    netpeer::BitStream points;
    points.WriteI32(2);
    const float xyz[6] = {1, 2, 3, 4, 5, 6};
    points.WriteRaw(xyz, sizeof xyz);
    points.WriteBit(true);
    ASSERT_TRUE(caller.manager.CallRPC("Points", *c.view, NetworkManager::kRPCServer, points));
    netpeer::BitStream tooMany;
    tooMany.WriteI32(1000000);
    tooMany.WriteRaw(xyz, sizeof xyz);
    ASSERT_TRUE(caller.manager.CallRPC("Points", *c.view, NetworkManager::kRPCServer, tooMany));
    // A string that cannot be read arrives as null; the call goes on.
    netpeer::BitStream badText;
    badText.WriteI32(3);
    badText.WriteU16(5000);
    ASSERT_TRUE(caller.manager.CallRPC("Hit", *c.view, NetworkManager::kRPCServer, badText));

    ASSERT_TRUE(StepUntil({&server, &caller}, [&] { return server.scripts.Count("Hit") == 1; }));
    EXPECT_EQ(server.scripts.Count("OnlyInfo"), 1u);
    EXPECT_EQ(server.scripts.Count("Names"), 0u);
    EXPECT_EQ(server.scripts.Count("Points"), 1u);
    EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. 'Names' of 'FakeScript'."));
    EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. 'Points' of 'FakeScript'."));
    for (const FakeScriptCalls::Call& call : server.scripts.calls)
    {
        if (call.method == "OnlyInfo")
        {
            EXPECT_EQ(call.arguments[0].info.sender, caller.manager.GetPlayerID());
        }
        if (call.method == "Points")
        {
            EXPECT_EQ(call.arguments[0].count, 2);
            ASSERT_EQ(call.arguments[0].elements.size(), sizeof xyz);
            EXPECT_EQ(std::memcmp(call.arguments[0].elements.data(), xyz, sizeof xyz), 0);
            EXPECT_TRUE(call.arguments[1].boolValue);
        }
        if (call.method == "Hit")
        {
            EXPECT_EQ(call.arguments[0].intValue, 3);
            EXPECT_TRUE(call.arguments[1].textIsNull);
        }
    }
}

TEST(NetworkRPC, CallsFromPeersThatAreNotPlayersAreDropped)
{
    LogCapture log;
    NetSide server, caller;
    RPCSide s(server);
    const uint16_t port = StartServer(server);
    // A bare transport peer, connected but never initialised as a player.
    netpeer::NetPeer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(stranger.Connect("127.0.0.1", port, ""));
    ASSERT_TRUE(StepUntil({&server}, [&] {
        stranger.Update();
        return stranger.NumberOfConnections() == 1;
    }));
    netpeer::BitStream payload;
    kView.Write(payload);
    payload.WriteU8(NetworkManager::kRPCAllBuffered);
    payload.WriteI32(1);
    payload.WriteText("x");
    ASSERT_TRUE(stranger.RPC("Hit", &payload, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                             server.manager.GetOwnAddress(), false, nullptr));
    const uint8_t remove[] = {NetworkManager::ID_REMOVE_RPCS, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(stranger.Send(remove, sizeof remove, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                              server.manager.GetOwnAddress(), false));
    ASSERT_TRUE(StepUntil({&server}, [&] { return log.Contains("Ignored a remove RPCs request from"); }));
    EXPECT_TRUE(log.Contains("Ignored RPC 'Hit' from"));
    EXPECT_EQ(server.scripts.Count("Hit"), 0u);
    EXPECT_TRUE(server.manager.GetRPCBuffer().empty());
}

TEST(NetworkRPC, InstantiationClonesThePrefabAndAssignsTheViewIDsItCarries)
{
    LogCapture log;
    NetSide server, caller;
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, caller, port));
    TestObject prefab("Prefab");
    const GUID asset(1, 2, 3, 4);
    server.manager.SetAssetToPrefab(asset, prefab.id);
    // The prefab carries three views, one on its root and two on its child; the call brings
    // two IDs, which go to the root's view and then the child's first.
    TestObject child("Child");
    child.transform().SetParent(&prefab.transform());
    for (GameObject* holder : {child.go, child.go, prefab.go})
        ASSERT_NE(AddNetworkView(*holder, 0), nullptr);

    netpeer::BitStream call;
    call.WriteI32(0);
    for (uint32_t word : asset.data)
        call.WriteU32(word);
    call.WriteU8(255);
    for (float v : {4.0f, 5.0f, 6.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        call.WriteF32(v);
    call.WriteI32(2);
    const NetworkViewID first{0, 50, NetworkViewID::kAllocated}, second{0, 51, NetworkViewID::kAllocated};
    first.Write(call);
    second.Write(call);
    ASSERT_TRUE(caller.manager.GetPeer().RPC("__RPCNetworkInstantiate", &call, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                                             0, server.manager.GetOwnAddress(), false, nullptr));
    ASSERT_TRUE(StepUntil({&server, &caller}, [&] { return server.manager.FindView(second) != nullptr; }));
    NetworkView* rootView = server.manager.FindView(first);
    NetworkView* childView = server.manager.FindView(second);
    ASSERT_NE(rootView, nullptr);
    GameObject* clone = rootView->GetGameObjectPtr();
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Prefab(Clone)");
    ASSERT_EQ(clone->QueryTransform()->GetChildrenCount(), 1);
    GameObject* cloneChild = clone->QueryTransform()->GetChild(0).GetGameObjectPtr();
    EXPECT_EQ(childView->GetGameObjectPtr(), cloneChild);
    EXPECT_EQ(&cloneChild->GetComponentAtIndex(1), childView);
    // The third view is the clone's too, registered with the manager that made it, without an ID.
    auto* third = static_cast<NetworkView*>(&cloneChild->GetComponentAtIndex(2));
    EXPECT_EQ(third->GetManager(), &server.manager);
    EXPECT_EQ(third->GetViewID(), NetworkViewID{});
    EXPECT_EQ(rootView->GetManager(), &server.manager);
    EXPECT_TRUE(log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    EXPECT_EQ(clone->QueryTransform()->GetPosition().y, 5.0f);
    // Instantiations are buffered for later players with an all-zero view ID.
    ASSERT_EQ(server.manager.GetRPCBuffer().size(), 1u);
    EXPECT_TRUE(server.manager.GetRPCBuffer()[0].viewID.IsZero());

    // An unknown asset is refused, and a call cut short is malformed.
    netpeer::BitStream unknown;
    unknown.WriteI32(0);
    for (int i = 0; i < 4; ++i)
        unknown.WriteU32(9);
    unknown.WriteU8(255);
    for (int i = 0; i < 7; ++i)
        unknown.WriteF32(0.0f);
    unknown.WriteI32(0);
    netpeer::BitStream cut = unknown;
    cut.SetNumberOfBitsUsed(40);
    for (const netpeer::BitStream* bad : {&unknown, &cut})
        ASSERT_TRUE(caller.manager.GetPeer().RPC("__RPCNetworkInstantiate", bad, netpeer::HIGH_PRIORITY,
                                                 netpeer::RELIABLE_ORDERED, 0, server.manager.GetOwnAddress(), false, nullptr));
    EXPECT_TRUE(StepUntil({&server, &caller}, [&] {
        return log.Contains("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project") &&
               log.Contains("Received a malformed Network.Instantiate");
    }));

    // A call in a group the server takes nothing of from the caller is neither run nor kept.
    server.manager.SetDebugLevel(1);
    server.manager.SetGroupEnabled(caller.manager.GetPlayerID(), 7, false, false);
    netpeer::BitStream closed;
    closed.WriteI32(7);
    closed.WriteBitsFrom(call.GetData() + 4, call.GetNumberOfBitsUsed() - 32);
    const size_t buffered = server.manager.GetRPCBuffer().size();
    ASSERT_TRUE(caller.manager.GetPeer().RPC("__RPCNetworkInstantiate", &closed, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED,
                                             0, server.manager.GetOwnAddress(), false, nullptr));
    EXPECT_TRUE(StepUntil({&server, &caller},
                          [&] { return log.Contains("Network.Instantiate was ignored since the group of the network view is disabled."); }));
    EXPECT_EQ(server.manager.GetRPCBuffer().size(), buffered);
    DestroyObjectChecked(clone, true);
}

TEST(NetworkRPC, TheBufferIsBoundedAndRemovalFreesRoom)
{
    LogCapture log;
    NetSide server;
    StartServer(server);
    netpeer::BitStream megabyte;
    const std::vector<uint8_t> block(1u << 20, 7);
    megabyte.WriteRaw(block.data(), block.size());
    for (int i = 0; i < 17; ++i)
        server.manager.AddToRPCBuffer("Hit", 1 + i % 2, kView, 0, megabyte);
    EXPECT_EQ(server.manager.GetRPCBuffer().size(), 15u);
    EXPECT_TRUE(log.Contains("The RPC buffer is full, RPC 'Hit' of player 2 was not buffered"));
    server.manager.RemoveRPCs(1, NetworkViewID{}, 0xFFFFFFFFu);
    EXPECT_EQ(server.manager.GetRPCBuffer().size(), 7u);
    server.manager.AddToRPCBuffer("Hit", 3, kView, 0, megabyte);
    EXPECT_EQ(server.manager.GetRPCBuffer().size(), 8u);
}

// What an instantiation call names must be a prefab game object and, when a component is
// named, one of its components; otherwise nothing is cloned.
TEST(NetworkRPC, InstantiationRefusesWhatIsNotAPrefabOrItsComponent)
{
    NetSide side;
    TestObject prefab("Prefab");
    const GUID gameObjectAsset(1, 0, 0, 1), transformAsset(1, 0, 0, 2);
    side.manager.SetAssetToPrefab(gameObjectAsset, prefab.id);
    side.manager.SetAssetToPrefab(transformAsset, prefab.transformID());
    struct Case
    {
        GUID asset;
        uint8_t component;
        const char* line; // null: cloned
    };
    const Case kCases[] = {
        {transformAsset, 255, "Network.Instantiate sent component but found asset is not a prefab."},
        {gameObjectAsset, 1, "Network.Instantiate component index is out of bounds."},
        {gameObjectAsset, 0, nullptr},
    };
    for (const Case& c : kCases)
    {
        netpeer::BitStream call;
        call.WriteI32(0);
        for (uint32_t word : c.asset.data)
            call.WriteU32(word);
        call.WriteU8(c.component);
        for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            call.WriteF32(v);
        call.WriteI32(0);
        LogCapture log;
        Object* clone = side.manager.Instantiate(call, SystemAddress(), 0);
        if (c.line != nullptr)
        {
            EXPECT_EQ(clone, nullptr) << c.line;
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
            continue;
        }
        // Component 0 is the Transform: its clone comes with a game object of its own.
        ASSERT_NE(clone, nullptr);
        ASSERT_TRUE(clone->Is<Transform>());
        GameObject* cloned = static_cast<Transform*>(clone)->GetGameObjectPtr();
        ASSERT_NE(cloned, nullptr);
        EXPECT_NE(cloned->GetInstanceID(), prefab.id);
        EXPECT_EQ(static_cast<Transform*>(clone)->GetPosition().z, 3.0f);
        DestroyObjectChecked(cloned, true);
    }
}

// A remote destroy names a view: an unknown one is logged as not located, a known one's game
// object is destroyed as a script destroys it, at once.
TEST(NetworkRPC, ARemoteDestroyFindsTheViewOrLogsThatItCouldNotBeLocated)
{
    LogCapture log;
    NetSide server, caller;
    server.manager.SetDebugLevel(2);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(Join(server, caller, port));
    TestObject target("Target");
    ViewHandle view = ObserveTransform(server, target, kView, NetworkView::kSyncOff);
    const NetworkViewID unknown{0, 77, NetworkViewID::kScene};
    struct Case
    {
        NetworkViewID id;
        std::string line;
    };
    const Case kCases[] = {
        {unknown, "Couldn't perform remote Network.Destroy because the network view '" + unknown.ToString() + "' could not be located."},
        {kView, "Network destroying view ID '" + kView.ToString() + "'"},
    };
    for (const Case& c : kCases)
    {
        netpeer::BitStream call;
        c.id.Write(call);
        ASSERT_TRUE(caller.manager.GetPeer().RPC("__RPCNetworkDestroy", &call, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                                                 server.manager.GetOwnAddress(), false, nullptr));
        EXPECT_TRUE(StepUntil({&server, &caller}, [&] { return log.Contains(c.line); })) << c.line << "\n" << log.Text();
    }
    // The known view was found: only the unknown one was not located, and its game object
    // went to the script-level destroy at once.
    EXPECT_EQ(log.Count("could not be located."), 1u);
    EXPECT_EQ(server.scripts.destroyed, (std::vector<std::pair<int32_t, float>>{{target.id, -1.0f}}));
}
