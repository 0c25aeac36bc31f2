// Scripts on two loopback peers: RPC methods declared with [RPC] called through Network.RPC
// with managed arguments, the refusals of undeclared methods and unsupported parameters, and
// "OnSerializeNetworkView" writing a script's state on the owner and reading it on the other
// side through the managed BitStream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestWorld.h"
#include "api/components/MonoBehaviour.h"
#include "api/network/BitStream.h"
#include "api/network/Network.h"
#include "api/network/NetworkView.h"
#include "api/network/Ping.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Exception.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageHandler.h"
#include "online/init/RegisterOnlineClasses.h"
#include "online/netmanager/NetTestSupport.h"
#include "online/support/NetStandIns.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "support/LogCapture.h"

namespace NetScripts
{
using cilnat::Ref;
using TolvaEngine::NetworkMessageInfo;
using TolvaEngine::NetworkViewID;
using TolvaEngine::Vector3;

struct HeardCall
{
    std::string method;
    std::vector<std::string> values;
    NetworkMessageInfo info;
};
std::vector<HeardCall>& Heard()
{
    static std::vector<HeardCall> heard;
    return heard;
}

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
std::string VectorText(const Vector3& v)
{
    return Num(v.x) + "," + Num(v.y) + "," + Num(v.z);
}

class Receiver : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Receiver, TolvaEngine::MonoBehaviour)
public:
    Receiver() {}
    CIL_METHOD(public, void, Hit,
               (int32_t damage, float scale, Ref<System::String> who, bool critical, Vector3 at, TolvaEngine::Quaternion turn,
                TolvaEngine::NetworkPlayer by, NetworkViewID target, NetworkMessageInfo info),
               TolvaEngine::RPC)
    {
        Heard().push_back({"Hit",
                           {std::to_string(damage), Num(scale), EngineTests::Text(who), critical ? "true" : "false", VectorText(at),
                            Num(turn.w), std::to_string(by.index), std::to_string(target.b)},
                           info});
    }
    CIL_METHOD(public, void, Points,
               (Ref<cilnat::Array<int32_t>> values, Ref<cilnat::Array<Vector3>> at, Ref<cilnat::Array<bool>> flags), TolvaEngine::RPC)
    {
        HeardCall call{"Points", {}, {}};
        for (int32_t i = 0; i < values->Length(); ++i)
            call.values.push_back(std::to_string((*values)[i]));
        for (int32_t i = 0; i < at->Length(); ++i)
            call.values.push_back(VectorText((*at)[i]));
        for (int32_t i = 0; i < flags->Length(); ++i)
            call.values.push_back((*flags)[i] ? "true" : "false");
        Heard().push_back(call);
    }
    CIL_METHOD(public, void, Names, (Ref<cilnat::Array<Ref<System::String>>> names), TolvaEngine::RPC)
    {
        Heard().push_back({"Names", {std::to_string(names->Length())}, {}});
    }
    CIL_METHOD(public, void, OnlyInfo, (NetworkMessageInfo info), TolvaEngine::RPC) { Heard().push_back({"OnlyInfo", {}, info}); }
    CIL_METHOD(public, void, Raise, (int32_t code), TolvaEngine::RPC)
    {
        Heard().push_back({"Raise", {std::to_string(code)}, {}});
        cilnat::RaiseNew<System::InvalidOperationException>("remote call failed");
    }
    // Runs as a coroutine of the component: its body starts only when the engine starts it.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, Later, (int32_t step), TolvaEngine::RPC);
    // Not declared an RPC: no peer may call it.
    CIL_METHOD(public, void, Secret, (int32_t code)) { Heard().push_back({"Secret", {std::to_string(code)}, {}}); }
};

cilnat::Ref<System::Collections::IEnumerator> Receiver::Later(int32_t step)
{
    Heard().push_back({"Later", {std::to_string(step)}, {}});
    for (;;)
        co_yield nullptr;
}

// A prefab's script told that a peer's instantiation made it.
class Spawned : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Spawned, TolvaEngine::MonoBehaviour)
public:
    Spawned() {}
    CIL_METHOD(public, void, OnNetworkInstantiate, (NetworkMessageInfo info))
    {
        Heard().push_back({"OnNetworkInstantiate", {std::to_string(get_gameObject()->GetInstanceID())}, info});
    }
};

// Hears the layer's messages to every active game object.
class Listener : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Listener, TolvaEngine::MonoBehaviour)
public:
    Listener() {}
    CIL_METHOD(public, void, OnServerInitialized, (TolvaEngine::NetworkPlayer player))
    {
        Heard().push_back({"OnServerInitialized", {std::to_string(player.index)}, {}});
    }
    CIL_METHOD(public, void, OnPlayerConnected, (TolvaEngine::NetworkPlayer player))
    {
        Heard().push_back({"OnPlayerConnected", {std::to_string(player.index)}, {}});
    }
    CIL_METHOD(public, void, OnConnectedToServer, ()) { Heard().push_back({"OnConnectedToServer", {}, {}}); }
    CIL_METHOD(public, void, OnPlayerDisconnected, (TolvaEngine::NetworkPlayer player))
    {
        Heard().push_back({"OnPlayerDisconnected", {std::to_string(player.index)}, {}});
    }
    CIL_METHOD(public, void, OnDisconnectedFromServer, (TolvaEngine::NetworkDisconnection reason))
    {
        Heard().push_back({"OnDisconnectedFromServer", {std::to_string(static_cast<int32_t>(reason))}, {}});
    }
    CIL_METHOD(public, void, OnFailedToConnect, (TolvaEngine::NetworkConnectionError error))
    {
        Heard().push_back({"OnFailedToConnect", {std::to_string(static_cast<int32_t>(error))}, {}});
    }
};

// The state a synchronised script sends, and what the other side read.
struct MoverState
{
    int32_t score = 0;
    Vector3 position{};
    bool flag = false;
};
MoverState gSend;
std::vector<std::pair<bool, MoverState>> gSerialized; // writing?, values after the call
std::vector<NetworkMessageInfo> gInfos;
Ref<TolvaEngine::BitStream> gKeptStream;

class Mover : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Mover, TolvaEngine::MonoBehaviour)
public:
    Mover() {}
    CIL_METHOD(public, void, OnSerializeNetworkView, (Ref<TolvaEngine::BitStream> stream, NetworkMessageInfo info))
    {
        MoverState state = stream->get_isWriting() ? gSend : MoverState{};
        stream->Serialize(state.score);
        stream->Serialize(state.position);
        stream->Serialize(state.flag);
        gSerialized.emplace_back(stream->get_isWriting(), state);
        gInfos.push_back(info);
        gKeptStream = stream;
    }
};
} // namespace NetScripts

namespace
{
const EngineTests::TestScripts kNetScripts([](cilnat::ImageBuilder& image) {
    image.Class<NetScripts::Receiver>("", "Receiver");
    image.Class<NetScripts::Mover>("", "Mover");
    image.Class<NetScripts::Listener>("", "Listener");
});
const EngineTests::TestClasses kNetClasses(&RegisterOnlineClasses);
// An assembly the script manager lists, so the prefab's script has a script asset that the
// clone binds again.
const EngineTests::TestImage kNetImage("NetworkTestScripts.dll", [] {
    cilnat::ImageBuilder image("NetworkTestScripts.dll");
    image.Class<NetScripts::Spawned>("", "Spawned");
});

const NetworkViewID kTargetView{0, 7, NetworkViewID::kScene};

// A peer whose manager calls the scripts through the installed scripting calls.
struct ScriptPeer : nettest::NetSide
{
    ScriptPeer() { manager.SetScriptCalls(nullptr); }
};

// A game object with a Transform and a script of class T, observed by a view under `id`.
template<class T>
struct ScriptedObject
{
    nettest::TestObject object;
    int32_t script = 0;
    nettest::ViewHandle view;
    ScriptedObject(nettest::NetSide& side, const char* name, const NetworkViewID& id, bool observeScript)
        : object(name)
    {
        ScriptingObjectPtr added =
            AddComponentWithType(*object.go, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<T>().Object()));
        EXPECT_NE(added, nullptr);
        for (int i = 0; i < object.go->GetComponentCount(); ++i)
            if (object.go->GetComponentAtIndex(i).Is<::MonoBehaviour>())
                script = object.go->GetComponentAtIndex(i).GetInstanceID();
        view = nettest::ViewHandle(nettest::AddNetworkView(*object.go, observeScript ? script : object.transformID()));
        side.manager.RegisterView(*view);
        view->SetViewID(id);
    }
};

class NetworkScriptTest : public EngineTests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTests::EngineTest::SetUp();
        NetScripts::Heard().clear();
        NetScripts::gSerialized.clear();
        NetScripts::gInfos.clear();
        NetScripts::gKeptStream = nullptr;
    }
    void TearDown() override
    {
        NetScripts::gKeptStream = nullptr;
        SetGameManagerByIndex(kNetworkManagerIndex, nullptr);
        EngineTests::EngineTest::TearDown();
    }
    // Calls Network.RPC as a script does.
    static void ScriptRPC(const char* name, TolvaEngine::RPCMode mode, std::vector<cilnat::Ref<System::Object>> arguments)
    {
        auto array = cilnat::Array<cilnat::Ref<System::Object>>::New(static_cast<int32_t>(arguments.size()));
        for (size_t i = 0; i < arguments.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = arguments[i];
        TolvaEngine::NetworkViewID id;
        id.a = static_cast<int32_t>(kTargetView.levelPrefix);
        id.b = static_cast<int32_t>(kTargetView.id);
        id.c = static_cast<int32_t>(kTargetView.kind);
        TolvaEngine::Network::RPC(EngineTests::Str(name), id, mode, array);
    }
    static size_t HeardCount(const std::string& method, const std::vector<std::string>* values = nullptr)
    {
        size_t n = 0;
        for (const auto& call : NetScripts::Heard())
            n += call.method == method && (values == nullptr || call.values == *values);
        return n;
    }
    static size_t HeardWith(const std::string& method, int32_t value)
    {
        const std::vector<std::string> values{std::to_string(value)};
        return HeardCount(method, &values);
    }
};
} // namespace

TEST_F(NetworkScriptTest, DeclaredRPCMethodsReceiveManagedArgumentsAndEverythingElseIsRefused)
{
    using TolvaEngine::RPCMode;
    ScriptPeer server, client;
    const uint16_t port = nettest::StartServer(server);
    ASSERT_TRUE(nettest::Join(server, client, port));
    ScriptedObject<NetScripts::Receiver> onServer(server, "target", kTargetView, false);
    ScriptedObject<NetScripts::Receiver> onClient(client, "target", kTargetView, false);
    // Scripts on the client call through the project's manager.
    SetGameManagerByIndex(kNetworkManagerIndex, &client.manager);

    LogCapture log;
    TolvaEngine::Quaternion turn(0.0f, 0.0f, 0.0f, 1.0f);
    TolvaEngine::NetworkPlayer by;
    by.index = 4;
    TolvaEngine::NetworkViewID target;
    target.b = 99;
    target.c = 1;
    ScriptRPC("Hit", RPCMode::Server,
              {cilnat::Box(int32_t(7)), cilnat::Box(2.5f), EngineTests::Str("bob"), cilnat::Box(true), cilnat::Box(TolvaEngine::Vector3(1.0f, -2.0f, 3.5f)),
               cilnat::Box(turn), cilnat::Box(by), cilnat::Box(target)});
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("Hit") == 1; })) << log.Text();
    const NetScripts::HeardCall& hit = NetScripts::Heard().back();
    EXPECT_EQ(hit.values, (std::vector<std::string>{"7", "2.5", "bob", "true", "1,-2,3.5", "1", "4", "99"}));
    EXPECT_EQ(hit.info.m_Sender.index, client.manager.GetPlayerID());
    EXPECT_EQ(hit.info.m_ViewID.b, 7);
    EXPECT_EQ(hit.info.m_ViewID.c, 1);
    EXPECT_GT(hit.info.m_TimeStamp, 0.0);

    // Arrays arrive element for element; a method taking only the message info gets it.
    auto values = cilnat::Array<int32_t>::New(3);
    (*values)[0] = 1, (*values)[1] = -2, (*values)[2] = 300000;
    auto at = cilnat::Array<TolvaEngine::Vector3>::New(2);
    (*at)[0] = TolvaEngine::Vector3(0.5f, 0.0f, 0.0f), (*at)[1] = TolvaEngine::Vector3(0.0f, 0.0f, -1.0f);
    auto flags = cilnat::Array<bool>::New(2);
    (*flags)[1] = true;
    ScriptRPC("Points", RPCMode::Server, {values, at, flags});
    ScriptRPC("OnlyInfo", RPCMode::Server, {});
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("OnlyInfo") == 1; })) << log.Text();
    ASSERT_EQ(HeardCount("Points"), 1u);
    EXPECT_EQ(NetScripts::Heard()[1].values, (std::vector<std::string>{"1", "-2", "300000", "0.5,0,0", "0,0,-1", "false", "true"}));
    EXPECT_EQ(NetScripts::Heard()[2].info.m_Sender.index, client.manager.GetPlayerID());

    // Mode All runs the call on the caller too.
    ScriptRPC("OnlyInfo", RPCMode::All, {});
    EXPECT_EQ(HeardCount("OnlyInfo"), 2u) << "the caller's own script runs at once";
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("OnlyInfo") == 3; }));

    // Refused: a method not declared an RPC, a string[] parameter, an argument no RPC can
    // carry (on the sender), and a method that raises is logged and the peer goes on.
    log.Clear();
    ScriptRPC("Secret", RPCMode::Server, {cilnat::Box(int32_t(1))});
    netpeer::BitStream ints;
    ints.WriteI32(1);
    ints.WriteI32(5);
    ASSERT_TRUE(client.manager.CallRPC("Names", *onClient.view, NetworkManager::kRPCServer, ints));
    ScriptRPC("Hit", RPCMode::Server, {EngineTests::Str("not a number"), cilnat::Box(static_cast<int64_t>(3))});
    ScriptRPC("Raise", RPCMode::Server, {cilnat::Box(int32_t(9))});
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("Raise") == 1; })) << log.Text();
    nettest::StepFor({&server, &client}, 30);
    EXPECT_EQ(HeardCount("Secret"), 0u);
    EXPECT_EQ(HeardCount("Names"), 0u);
    EXPECT_EQ(HeardCount("Hit"), 1u);
    EXPECT_TRUE(log.Contains("RPC call failed because the function 'Secret' does not exist in any script attached to'target'"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                             "'Names' of 'Receiver'."))
        << log.Text();
    EXPECT_TRUE(log.Contains("Couldn't send RPC function 'Hit': argument 1 is null or of a type an RPC cannot carry")) << log.Text();
    EXPECT_TRUE(log.Contains("remote call failed")) << log.Text();

    // Reserved names are never taken for script calls.
    netpeer::BitStream none;
    server.manager.SetDebugLevel(0);
    log.Clear();
    ASSERT_TRUE(client.manager.GetPeer().RPC("__RPCSecret", &none, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                                             server.manager.GetPeer().GetInternalID(), false, nullptr));
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return log.Contains("Unknown RPC function '__RPCSecret'"); })) << log.Text();
}

TEST_F(NetworkScriptTest, AnObservedScriptWritesItsStateOnTheOwnerAndReadsItOnTheOtherSide)
{
    ScriptPeer server, client;
    server.manager.SetSendRate(1000.0f);
    const uint16_t port = nettest::StartServer(server);
    ASSERT_TRUE(nettest::Join(server, client, port));
    ScriptedObject<NetScripts::Mover> onServer(server, "mover", kTargetView, true);
    ScriptedObject<NetScripts::Mover> onClient(client, "mover", kTargetView, true);

    NetScripts::gSend = {42, TolvaEngine::Vector3(1.0f, 2.0f, 3.0f), true};
    auto read = [] {
        for (const auto& [writing, state] : NetScripts::gSerialized)
            if (!writing)
                return true;
        return false;
    };
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, read));
    const auto& first = NetScripts::gSerialized.front();
    EXPECT_TRUE(first.first) << "the owner writes first";
    NetScripts::MoverState got;
    size_t readIndex = 0;
    for (size_t i = 0; i < NetScripts::gSerialized.size(); ++i)
        if (!NetScripts::gSerialized[i].first)
        {
            got = NetScripts::gSerialized[i].second;
            readIndex = i;
            break;
        }
    EXPECT_EQ(got.score, 42);
    EXPECT_EQ(NetScripts::VectorText(got.position), "1,2,3");
    EXPECT_TRUE(got.flag);
    // The owner's call has no sender; the reader's names the server and carries its time.
    EXPECT_EQ(NetScripts::gInfos.front().m_Sender.index, -1);
    EXPECT_EQ(NetScripts::gInfos[readIndex].m_Sender.index, server.manager.GetPlayerID());
    EXPECT_GT(NetScripts::gInfos[readIndex].m_TimeStamp, 0.0);
    EXPECT_EQ(NetScripts::gInfos[readIndex].m_ViewID.b, 7);

    // A change reaches the other side as a delta.
    NetScripts::gSend.score = 43;
    auto readScore = [](int32_t score) {
        for (const auto& [writing, state] : NetScripts::gSerialized)
            if (!writing && state.score == score)
                return true;
        return false;
    };
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return readScore(43); }));

    // A stream kept past its call is no longer backed by a packer.
    ASSERT_NE(NetScripts::gKeptStream, nullptr);
    int32_t value = 0;
    EXPECT_EQ(EngineTests::Catch([&] { NetScripts::gKeptStream->Serialize(value); }).className, "System.InvalidOperationException");
    EXPECT_EQ(EngineTests::Catch([&] { NetScripts::gKeptStream->get_isReading(); }).className, "System.InvalidOperationException");
}

TEST_F(NetworkScriptTest, AnEnumeratorRPCStartsAsACoroutineAndAClonedPrefabsScriptsHearTheirInstantiation)
{
    LogCapture log;
    ScriptPeer server, client;
    const uint16_t port = nettest::StartServer(server);
    ASSERT_TRUE(nettest::Join(server, client, port));
    ScriptedObject<NetScripts::Receiver> onServer(server, "target", kTargetView, false);
    ScriptedObject<NetScripts::Receiver> onClient(client, "target", kTargetView, false);
    SetGameManagerByIndex(kNetworkManagerIndex, &client.manager);

    // Enumerators start lazily: the body runs only because the engine started a coroutine.
    ScriptRPC("Later", TolvaEngine::RPCMode::Server, {cilnat::Box(int32_t(3))});
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("Later") == 1; })) << log.Text();
    EXPECT_EQ(NetScripts::Heard().back().values, std::vector<std::string>{"3"});

    // A prefab with a script: the server's clone of it hears "OnNetworkInstantiate" with the
    // caller as sender and no view.
    nettest::TestObject prefab("Spawner");
    ASSERT_NE(AddComponentWithType(*prefab.go, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<NetScripts::Spawned>().Object())),
              nullptr);
    for (int i = 0; i < prefab.go->GetComponentCount(); ++i)
    {
        if (prefab.go->GetComponentAtIndex(i).Is<::MonoBehaviour>())
        {
            ASSERT_NE(static_cast<::MonoBehaviour&>(prefab.go->GetComponentAtIndex(i)).GetScriptInstanceID(), 0);
        }
    }
    const GUID asset(9, 8, 7, 6);
    server.manager.SetAssetToPrefab(asset, prefab.id);
    netpeer::BitStream call;
    call.WriteI32(0);
    for (uint32_t word : asset.data)
        call.WriteU32(word);
    call.WriteU8(255);
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        call.WriteF32(v);
    call.WriteI32(0);
    ASSERT_TRUE(client.manager.GetPeer().RPC("__RPCNetworkInstantiate", &call, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                                             server.manager.GetOwnAddress(), false, nullptr));
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("OnNetworkInstantiate") == 1; })) << log.Text();
    const NetScripts::HeardCall& heard = NetScripts::Heard().back();
    EXPECT_EQ(heard.info.m_Sender.index, client.manager.GetPlayerID());
    EXPECT_EQ(heard.info.m_ViewID.b, 0);
    EXPECT_EQ(heard.info.m_ViewID.c, 0);
    EXPECT_NE(heard.values.front(), std::to_string(prefab.id)) << "the clone's script, not the prefab's";
    if (::GameObject* clone = dynamic_instanceID_cast<::GameObject>(std::stoi(heard.values.front())))
        DestroyObjectChecked(clone, true);
}

namespace
{
// A game object with a Receiver script and a network view added as a script adds one; the
// view joins whichever manager is the project's at the time.
struct ScriptViewObject
{
    nettest::TestObject object;
    cilnat::Ref<TolvaEngine::NetworkView> view;
    explicit ScriptViewObject(const char* name, System::Object* script = System::TypeOps::Of<NetScripts::Receiver>().Object())
        : object(name)
    {
        EXPECT_NE(AddComponentWithType(*object.go, reinterpret_cast<ScriptingObjectPtr>(script)), nullptr);
        Tolva::Component* added = AddComponentByClassName(*object.go, "NetworkView", nullptr);
        EXPECT_NE(added, nullptr);
        view = cilnat::Ref<TolvaEngine::NetworkView>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(added)));
        view->set_stateSynchronization(TolvaEngine::NetworkStateSynchronization::Off);
    }
};

// The delayed call manager of a frame loop, run by hand: networked destruction goes through it.
struct DelayedCalls : DelayedCallTimeSource
{
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(
        ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    double time = 0.0;
    int32_t frame = 0;
    DelayedCalls()
    {
        SetGameManagerByIndex(kDelayedCallManagerIndex, manager);
        SetDelayedCallTimeSource(this);
    }
    ~DelayedCalls() override
    {
        manager->ClearAll();
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
        DestroySingleObject(manager);
    }
    double GetFixedTime() override { return time; }
    double GetFrameTime() override { return time; }
    double GetCurrentTime() override { return time; }
    int32_t GetFrameCount() override { return frame; }
    void Run()
    {
        ++frame;
        time += 0.02;
        manager->Update(kRunDynamicFrameRate);
    }
};
} // namespace

TEST_F(NetworkScriptTest, ScriptsServeConnectUseViewsAndTakeBufferedCallsAway)
{
    using TolvaEngine::Network;
    using TolvaEngine::NetworkConnectionError;
    LogCapture log;
    ScriptPeer server, client, intruder;
    nettest::TestObject listener("Listener");
    ASSERT_NE(AddComponentWithType(*listener.go, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<NetScripts::Listener>().Object())),
              nullptr);
    auto asProject = [](nettest::NetSide& side) { SetGameManagerByIndex(kNetworkManagerIndex, &side.manager); };
    // The layer's messages go to the scripts of every active game object.
    for (nettest::NetSide* side : {&server, &client, &intruder})
        side->manager.SetScriptMessages(nullptr);

    // The scripts' generic message handler reaches every class, as the player's start-up has it.
    GetMessageHandler().ResolveCallbacks();
    // Without a network manager the entries log and fail.
    EXPECT_EQ(Network::InitializeServer(4, 0, false), NetworkConnectionError::CreateSocketOrThreadFailure);
    EXPECT_TRUE(log.Contains("Network.InitializeServer needs a network manager in the project settings."));
    EXPECT_EQ(Network::get_player().index, -1);

    asProject(server);
    EXPECT_EQ(Network::InitializeServer(4, 0, false), NetworkConnectionError::NoError);
    EXPECT_TRUE(Network::get_isServer());
    EXPECT_EQ(Network::get_player().index, 0);
    EXPECT_EQ(HeardWith("OnServerInitialized", 0), 1u);
    EXPECT_EQ(Network::InitializeServer(4, 0, false), NetworkConnectionError::CreateSocketOrThreadFailure) << "already serving";
    Network::set_sendRate(20.0f);
    EXPECT_EQ(Network::get_sendRate(), 20.0f);
    EXPECT_EQ(EngineTests::Catch([] { Network::set_sendRate(0.0f); }).className, "System.ArgumentException");
    ScriptViewObject onServer("Thing");
    const uint16_t port = server.manager.GetServerPort();

    asProject(client);
    EXPECT_EQ(Network::Connect(EngineTests::Str("127.0.0.1"), 0), NetworkConnectionError::CreateSocketOrThreadFailure);
    EXPECT_EQ(Network::Connect(EngineTests::Str("127.0.0.1"), port), NetworkConnectionError::NoError);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("OnConnectedToServer") == 1; })) << log.Text();
    EXPECT_EQ(HeardWith("OnPlayerConnected", 1), 1u);
    EXPECT_TRUE(Network::get_isClient());
    EXPECT_EQ(Network::get_player().index, 1);

    // The client's view IDs come from its own batches; the view it carries is its own.
    const TolvaEngine::NetworkViewID id = Network::AllocateViewID();
    EXPECT_EQ(id.c, 0);
    EXPECT_GE(id.b, 50);
    EXPECT_LT(id.b, 150);
    ScriptViewObject onClient("Thing");
    onClient.view->set_viewID(id);
    onClient.view->set_observed(nullptr);
    EXPECT_EQ(onClient.view->get_viewID().b, id.b);
    EXPECT_EQ(onClient.view->get_stateSynchronization(), TolvaEngine::NetworkStateSynchronization::Off);
    EXPECT_EQ(onClient.view->get_observed(), nullptr);
    EXPECT_EQ(onClient.view->get_owner().index, 1);
    EXPECT_TRUE(onClient.view->get_isMine());
    EXPECT_EQ(EngineTests::Catch([&] { onClient.view->set_group(32); }).className, "System.ArgumentException");

    asProject(server);
    onServer.view->set_viewID(id);
    EXPECT_EQ(onServer.view->get_owner().index, 1);
    EXPECT_FALSE(onServer.view->get_isMine());
    TolvaEngine::NetworkPlayer first, stranger;
    first.index = 1;
    stranger.index = 9;
    EXPECT_TRUE(onServer.view->SetScope(first, false));
    EXPECT_FALSE(onServer.view->SetScope(stranger, true));
    EXPECT_TRUE(onServer.view->SetScope(first, true));

    // A buffered call through the view runs on both sides and stays on the server until the
    // client takes its view's calls away.
    asProject(client);
    auto none = cilnat::Array<cilnat::Ref<System::Object>>::New(0);
    onClient.view->RPC(EngineTests::Str("OnlyInfo"), TolvaEngine::RPCMode::AllBuffered, none);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardCount("OnlyInfo") == 2; })) << log.Text();
    EXPECT_EQ(NetScripts::Heard().back().info.m_ViewID.b, id.b);
    ASSERT_EQ(server.manager.GetRPCBuffer().size(), 1u);
    Network::RemoveRPCs(id);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return server.manager.GetRPCBuffer().empty(); }));

    // The server takes a player's calls away, and only in the groups named.
    onClient.view->RPC(EngineTests::Str("OnlyInfo"), TolvaEngine::RPCMode::OthersBuffered, none);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return server.manager.GetRPCBuffer().size() == 1; }));
    asProject(server);
    Network::RemoveRPCs(first, 3);
    EXPECT_EQ(server.manager.GetRPCBuffer().size(), 1u);
    Network::RemoveRPCs(first);
    EXPECT_TRUE(server.manager.GetRPCBuffer().empty());

    // With a password set, a client that does not know it is turned away.
    Network::set_incomingPassword(EngineTests::Str("secret"));
    asProject(intruder);
    EXPECT_EQ(Network::Connect(EngineTests::Str("127.0.0.1"), port, EngineTests::Str("guess")), NetworkConnectionError::NoError);
    ASSERT_TRUE(nettest::StepUntil({&server, &client, &intruder}, [&] { return HeardCount("OnFailedToConnect") == 1; })) << log.Text();
    EXPECT_EQ(HeardWith("OnFailedToConnect", 23), 1u);

    // An orderly disconnection reaches the client's and the server's scripts.
    asProject(client);
    Network::Disconnect();
    EXPECT_EQ(HeardWith("OnDisconnectedFromServer", 19), 1u);
    EXPECT_EQ(Network::get_peerType(), TolvaEngine::NetworkPeerType::Disconnected);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return HeardWith("OnPlayerDisconnected", 1) == 1; })) << log.Text();
}

TEST_F(NetworkScriptTest, ScriptsTestTheConnectionAndPing)
{
    using TolvaEngine::ConnectionTesterStatus;
    using TolvaEngine::Network;
    LogCapture log;
    ScriptPeer server;
    nettest::StartServer(server);
    SetGameManagerByIndex(kNetworkManagerIndex, &server.manager);

    // The tester reports the NAT type; the result stays until a forced test starts over.
    standin::ConnectionTesterStandIn tester;
    tester.natType = 4;
    server.manager.SetConnectionTesterAddress(tester.Address());
    EXPECT_EQ(Network::TestConnectionNAT(), ConnectionTesterStatus::Undetermined);
    ASSERT_TRUE(nettest::StepUntil({&server}, [&] {
        tester.Pump();
        return Network::TestConnectionNAT() != ConnectionTesterStatus::Undetermined;
    })) << log.Text();
    EXPECT_EQ(Network::TestConnectionNAT(), ConnectionTesterStatus::SymmetricNAT);
    EXPECT_EQ(Network::TestConnection(), ConnectionTesterStatus::SymmetricNAT) << "a known result is answered again";
    // Forced, the server port is tested and found reachable from outside.
    EXPECT_EQ(Network::TestConnection(true), ConnectionTesterStatus::Undetermined);
    ASSERT_TRUE(nettest::StepUntil({&server}, [&] {
        tester.Pump();
        return Network::TestConnection() != ConnectionTesterStatus::Undetermined;
    })) << log.Text();
    EXPECT_EQ(Network::TestConnection(), ConnectionTesterStatus::ServerPortReachable);
    EXPECT_EQ(tester.testedPorts, std::vector<int32_t>{server.manager.GetServerPort()});

    // A ping to this host runs on the manager's worker: answered, or refused by a kernel that
    // allows no unprivileged ICMP sockets, which the log tells.
    auto ping = cilnat::NewObject<TolvaEngine::Ping>(EngineTests::Str("127.0.0.1"));
    EXPECT_EQ(EngineTests::Text(ping->get_ip()), "127.0.0.1");
    EXPECT_EQ(ping->get_time(), -1);
    const bool finished = nettest::StepUntil({&server}, [&] { return ping->get_isDone() || log.Contains("Cannot open socket"); }, 2000);
    EXPECT_TRUE(finished) << log.Text();
    if (ping->get_isDone())
    {
        EXPECT_GE(ping->get_time(), 0);
    }
    ping->DestroyPing();
    EXPECT_EQ(EngineTests::Catch([&] { ping->get_isDone(); }).className, "System.NullReferenceException");
    ping->DestroyPing();

    // Without a manager nothing is tested or pinged.
    SetGameManagerByIndex(kNetworkManagerIndex, nullptr);
    EXPECT_EQ(Network::TestConnection(), ConnectionTesterStatus::Error);
    auto lone = cilnat::NewObject<TolvaEngine::Ping>(EngineTests::Str("127.0.0.1"));
    EXPECT_FALSE(lone->get_isDone());
    EXPECT_TRUE(log.Contains("Network.Ping needs a network manager in the project settings."));
    lone->DestroyPing();
}

TEST_F(NetworkScriptTest, ScriptsInstantiateAndDestroyPrefabsOnEveryPeer)
{
    using TolvaEngine::Network;
    LogCapture log;
    ScriptPeer server, client, late;
    DelayedCalls delayed;
    const uint16_t port = nettest::StartServer(server);
    ASSERT_TRUE(nettest::Join(server, client, port));
    // A prefab with a script (of an assembly the script manager lists, so clones bind it again)
    // and a network view, known to every peer under one asset GUID.
    ScriptViewObject prefab("Ship", System::TypeOps::Of<NetScripts::Spawned>().Object());
    const GUID asset(5, 6, 7, 8);
    for (nettest::NetSide* side : {&server, &client, &late})
        side->manager.SetAssetToPrefab(asset, prefab.object.id);
    auto prefabRef = cilnat::Ref<TolvaEngine::Object>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(prefab.object.go)));
    auto viewOf = [](cilnat::Ref<TolvaEngine::Object> clone) -> NetworkView* {
        auto* go = clone != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(clone.Get())))
                                    : nullptr;
        return go != nullptr ? go->QueryComponent<NetworkView>() : nullptr;
    };
    const TolvaEngine::Quaternion identity(0.0f, 0.0f, 0.0f, 1.0f);

    // A client's instantiation: its clone takes a view ID of its own batches, and the server
    // makes the same clone under the same ID.
    SetGameManagerByIndex(kNetworkManagerIndex, &client.manager);
    cilnat::Ref<TolvaEngine::Object> mine = Network::Instantiate(prefabRef, TolvaEngine::Vector3(1.0f, 2.0f, 3.0f), identity, 0);
    NetworkView* mineView = viewOf(mine);
    ASSERT_NE(mineView, nullptr) << log.Text();
    const NetworkViewID mineID = mineView->GetViewID();
    EXPECT_EQ(mineID.kind, NetworkViewID::kAllocated);
    EXPECT_EQ(client.manager.FindOwner(mineID), client.manager.GetPlayerID());
    EXPECT_EQ(mineView->GetManager(), &client.manager);
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return server.manager.FindView(mineID) != nullptr; })) << log.Text();
    GameObject* onServer = server.manager.FindView(mineID)->GetGameObjectPtr();
    EXPECT_EQ(onServer->QueryTransform()->GetPosition().z, 3.0f);

    // Destroyed by its view ID, it goes on both peers.
    Network::Destroy(TolvaEngine::NetworkViewID{0, static_cast<int32_t>(mineID.id), 0});
    const int32_t serverCloneID = onServer->GetInstanceID();
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] {
        delayed.Run();
        return dynamic_instanceID_cast<GameObject>(serverCloneID) == nullptr;
    }))
        << log.Text();
    EXPECT_EQ(mine, nullptr) << "the client's clone is gone too";
    // Its buffered instantiation stays on the server until the client takes its calls away.
    ASSERT_EQ(server.manager.GetRPCBuffer().size(), 1u);
    Network::RemoveRPCs(Network::get_player());
    ASSERT_TRUE(nettest::StepUntil({&server, &client}, [&] { return server.manager.GetRPCBuffer().empty(); })) << log.Text();

    // The server's instantiation reaches the client and, buffered, a player that joins later.
    SetGameManagerByIndex(kNetworkManagerIndex, &server.manager);
    cilnat::Ref<TolvaEngine::Object> served = Network::Instantiate(prefabRef, TolvaEngine::Vector3(0.0f, 0.0f, 9.0f), identity, 0);
    ASSERT_NE(viewOf(served), nullptr) << log.Text();
    const NetworkViewID servedID = viewOf(served)->GetViewID();
    EXPECT_EQ(server.manager.FindOwner(servedID), 0);
    ASSERT_TRUE(nettest::Join(server, late, port, "", {&client}));
    ASSERT_TRUE(nettest::StepUntil({&server, &client, &late}, [&] {
        return client.manager.FindView(servedID) != nullptr && late.manager.FindView(servedID) != nullptr;
    })) << log.Text();
    EXPECT_EQ(late.manager.FindView(mineID), nullptr) << "the removed instantiation is not replayed";

    // Destroyed through its game object, it leaves every peer.
    std::vector<int32_t> clones;
    for (nettest::NetSide* side : {&server, &client, &late})
        clones.push_back(side->manager.FindView(servedID)->GetGameObjectPtr()->GetInstanceID());
    Network::Destroy(cilnat::Ref<TolvaEngine::GameObject>::FromObject(served.Object()));
    ASSERT_TRUE(nettest::StepUntil({&server, &client, &late}, [&] {
        delayed.Run();
        for (int32_t clone : clones)
            if (dynamic_instanceID_cast<GameObject>(clone) != nullptr)
                return false;
        return true;
    }))
        << log.Text();

    // Only prefabs the manager knows are instantiated.
    nettest::TestObject stranger("Stranger");
    auto strangerRef = cilnat::Ref<TolvaEngine::Object>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(stranger.go)));
    EXPECT_EQ(Network::Instantiate(strangerRef, TolvaEngine::Vector3(0.0f, 0.0f, 0.0f), identity, 0), nullptr);
    EXPECT_TRUE(log.Contains("Network.Instantiate failed because the object is not a prefab known to the network manager"));
}
