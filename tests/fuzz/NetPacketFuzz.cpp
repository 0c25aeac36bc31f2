// Fuzz target: the multiplayer transport's datagram reader, the bit-stream reads and every
// reader of the network manager over arbitrary bytes.
//
// Transport: the input is a run of chunks, each a length byte and that many bytes, handed to
// a peer as datagrams from one sender that has already connected, so data, ack, hand-shake
// and control frames are all reached; what the peer delivers is then read back through the
// bit stream's typed reads.
//
// Manager: the same input read again as packets, each a selector byte, a length byte and that
// many bytes. The selector picks the receiving manager (a server with one player and a relay
// proxy, or a client of a server) and the sender (the player, the server, the proxy or a
// stranger). Both managers hold a view of a Transform, and a script stand-in declares an RPC
// method of every parameter kind, so state, RPC, buffer, proxy and hand-shake readers run.
// A selector of 0xE0 or more takes a two-byte length instead and feeds the packet to the
// server's master server interface (bit 4 clear) or to a connection tester (bit 4 set);
// NAT results reach the managers like any other packet. Every peer here may send to
// loopback only, whatever addresses the input names.
//
// Master server rows: the whole input is also read as a host-list table, row by row.
//
// Network view: the whole input is also read as a stored network view component; whatever it
// holds, its synchronisation mode comes out as one of the three.
#include <cstddef>
#include <cstdint>
#include <cstdarg>
#include <vector>

#include "core/logging/Log.h"
#include "netpeer/BitStream.h"
#include "netpeer/NetPeer.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "serialize/cache/MemoryCacher.h"
#include "online/init/RegisterOnlineClasses.h"
#include "netpeer/LightweightDatabase.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/masterserver/MasterServerInterface.h"
#include "online/netmanager/nat/ConnectionTester.h"

namespace
{
int QuietNetHook(int, const char*, va_list)
{
    return 0;
}

void ReadEverything(const uint8_t* data, size_t size)
{
    netpeer::BitStream in(data, size);
    for (int guard = 0; guard < 4096 && in.GetNumberOfUnreadBits() > 0; ++guard)
    {
        uint8_t selector = 0;
        if (!in.ReadU8(selector))
            break;
        uint32_t u32;
        uint64_t u64;
        float f;
        bool bit;
        netpeer::SystemAddress address;
        uint8_t raw[64];
        bool ok = true;
        switch (selector % 7)
        {
        case 0: ok = in.ReadBitField(u32, selector % 33); break;
        case 1: ok = in.ReadU32(u32); break;
        case 2: ok = in.ReadU64(u64); break;
        case 3: ok = in.ReadF32(f); break;
        case 4: ok = in.ReadAddress(address); break;
        case 5: ok = in.ReadRaw(raw, selector % sizeof raw); break;
        default: ok = in.ReadBit(bit); break;
        }
        if (!ok)
            break;
    }
}
// Every component of the game object runs a script with one method per parameter kind.
struct EveryKindScripts : NetworkScriptCalls
{
    bool IsScript(Tolva::Component&) override { return true; }
    bool HasScriptInstance(Tolva::Component&) override { return true; }
    std::string GetScriptClassName(Tolva::Component&) override { return "Fuzz"; }
    bool HasMethod(Tolva::Component&, const char*) override { return true; }
    bool GetParameterKinds(Tolva::Component&, const char* method, std::vector<RPCParameterKind>& out) override
    {
        out.clear();
        const int first = method[0] == 'B' ? 9 : 0;
        for (int k = first; k <= static_cast<int>(RPCParameterKind::kUnsupported) && out.size() < 9; ++k)
            out.push_back(static_cast<RPCParameterKind>(k));
        return true;
    }
    bool Invoke(Tolva::Component&, const char*, std::vector<RPCArgument>&) override { return true; }
    void SerializeNetworkView(Tolva::Component&, StatePacker& packer, const NetworkMessageInfo&) override
    {
        int32_t i = 0;
        packer.Serialize(i);
    }
};

const netpeer::SystemAddress kPlayer{0x7F000001, 40001};
const netpeer::SystemAddress kServer{0x7F000001, 40002};
const netpeer::SystemAddress kProxy{0x7F000001, 40003};
const netpeer::SystemAddress kStranger{0x0A000001, 40004};
const netpeer::SystemAddress kMaster{0x7F000001, 40005};
const netpeer::SystemAddress kTester{0x7F000001, 40006};

// Drops every datagram bound anywhere but loopback.
bool LoopbackOnly(const uint8_t*, size_t, const netpeer::SystemAddress& to)
{
    return (to.ip >> 24) == 127;
}

void Feed(NetworkManager& manager, const netpeer::SystemAddress& from, const std::vector<uint8_t>& bytes)
{
    netpeer::Packet packet;
    packet.systemAddress = from;
    packet.guid = 7;
    packet.data = bytes;
    manager.HandlePacket(packet);
}

struct ManagerWorld
{
    EveryKindScripts scripts;
    NetworkManager& server = Make();
    NetworkManager& client = Make();
    GameObject* go = nullptr;
    NetworkView* serverViews[2] = {};
    NetworkView* clientViews[2] = {};
    MasterServerInterface* master = nullptr;
    ConnectionTester* tester = nullptr;

    static NetworkManager& Make()
    {
        static const bool initialised = [] {
            InitializeObjectModel([] { RegisterOnlineClasses(); });
            return true;
        }();
        (void)initialised;
        auto* manager = static_cast<NetworkManager*>(
            Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemDefault, kCreateObjectDefault));
        manager->Reset();
        return *manager;
    }

    ManagerWorld()
    {
        go = CreateGameObjectWithComponents("Fuzzed", true, {"Transform"});
        server.SetScriptCalls(&scripts);
        client.SetScriptCalls(&scripts);
        server.SetUseProxy(true);
        server.SetProxyAddress(kProxy);
        for (NetworkManager* m : {&server, &client})
        {
            m->RegisterScriptRPC("A");
            m->RegisterScriptRPC("B");
        }
        const int32_t transform = go->QueryTransform()->GetInstanceID();
        const NetworkViewID ids[2] = {{0, 1, NetworkViewID::kScene}, {0, 60, NetworkViewID::kAllocated}};
        for (int i = 0; i < 2; ++i)
        {
            serverViews[i] = static_cast<NetworkView*>(AddComponentByClassName(*go, "NetworkView", nullptr));
            clientViews[i] = static_cast<NetworkView*>(AddComponentByClassName(*go, "NetworkView", nullptr));
            serverViews[i]->SetObserved(transform);
            clientViews[i]->SetObserved(transform);
            serverViews[i]->SetStateSynchronization(i == 0 ? NetworkView::kReliableDeltaCompressed : NetworkView::kUnreliable);
            server.RegisterView(*serverViews[i]);
            client.RegisterView(*clientViews[i]);
            serverViews[i]->SetViewID(ids[i]);
            clientViews[i]->SetViewID(ids[i]);
        }
        server.InitializeServer(4, 0, "127.0.0.1");
        master = static_cast<MasterServerInterface*>(Object::Produce(TypeOf<MasterServerInterface>(), TypeOf<MasterServerInterface>(),
                                                                     0, kMemDefault, kCreateObjectDefault));
        master->SetNetworkManager(&server);
        server.SetMasterServer(master);
        client.SetUseNAT(true);
        client.SetMasterServer(master);
        tester = new ConnectionTester(kTester, &server);
        for (netpeer::NetPeer* peer : {&server.GetPeer(), &client.GetPeer(), &master->GetQueryPeer(), &tester->GetPeer()})
            peer->SetDatagramFilter(LoopbackOnly);
    }

    // Brings both managers back to a connected state after whatever the last input did.
    void Ready()
    {
        if (server.GetPeerRole() != kPeerServer)
            server.InitializeServer(4, 0, "127.0.0.1");
        if (server.FindPlayer(kPlayer) == nullptr)
            Feed(server, kPlayer, {131, 0, 0, 0, 1});
        master->SetMasterServerAddress(kMaster);
        server.SetFacilitatorAddress(netpeer::SystemAddress{0x7F000001, 40007});
        if (tester->GetRunning() == 0)
            tester->Begin(1 + (tester->GetStatus() & 1));
        if (client.GetPeerRole() != kPeerClient)
        {
            Feed(client, kServer, {14});
            Feed(client, kServer, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 1});
        }
    }
};

void FuzzManagers(const uint8_t* data, size_t size)
{
    static ManagerWorld* world = new ManagerWorld;
    world->Ready();
    size_t at = 0;
    for (int packets = 0; at + 2 <= size && packets < 64; ++packets)
    {
        const uint8_t selector = data[at];
        const bool outside = selector >= 0xE0;
        if (outside && at + 3 > size)
            break;
        size_t length = outside ? (size_t{data[at + 1]} << 8 | data[at + 2]) : data[at + 1];
        at += outside ? 3 : 2;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        if (bytes.empty())
            continue;
        if (outside)
        {
            netpeer::Packet packet;
            packet.systemAddress = selector & 0x10 ? kTester : kMaster;
            packet.data = bytes;
            if (selector & 0x10)
                world->tester->HandlePacket(packet);
            else
                world->master->HandleMessage(packet);
            continue;
        }
        const netpeer::SystemAddress senders[4] = {kPlayer, kServer, kProxy, kStranger};
        const netpeer::SystemAddress& from = senders[(selector >> 1) & 3];
        Feed(selector & 1 ? world->client : world->server, from, bytes);
    }
    // The state packer's readers, plain and delta, over the whole input.
    for (bool delta : {false, true})
    {
        netpeer::BitStream in(data, size);
        std::vector<uint8_t> reference(data, data + (size < 64 ? size : 64)), collected;
        StatePacker packer = delta ? StatePacker(in, true, reference, collected) : StatePacker(in, true);
        std::vector<uint8_t> block;
        for (int guard = 0; guard < 256 && packer.IsOk() && in.GetNumberOfUnreadBits() > 0; ++guard)
        {
            bool b;
            uint8_t u8;
            int32_t i;
            float f;
            Vector3f v;
            Quaternionf q;
            NetworkViewID id;
            block.assign(static_cast<size_t>(guard % 5), 0);
            switch (guard % 8)
            {
            case 0: packer.Serialize(b); break;
            case 1: packer.Serialize(u8); break;
            case 2: packer.Serialize(i); break;
            case 3: packer.Serialize(f, 0.01f); break;
            case 4: packer.Serialize(v, 0.01f); break;
            case 5: packer.Serialize(q, 0.01f); break;
            case 6: packer.Serialize(id); break;
            default: packer.Serialize(block); break;
            }
        }
    }
}
} // namespace

void FuzzStoredView(const uint8_t* data, size_t size)
{
    static NetworkView* view = static_cast<NetworkView*>(
        Object::Produce(TypeOf<NetworkView>(), TypeOf<NetworkView>(), 0, kMemDefault, kCreateObjectDefault));
    const std::vector<uint8_t> bytes(data, data + size);
    MemoryCacheReader cacher(bytes);
    TransferStreamReader reader(0, view->GetMemoryLabel());
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    view->VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    const int32_t mode = view->GetStateSynchronization();
    if (mode < NetworkView::kSyncOff || mode > NetworkView::kUnreliable)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(QuietNetHook);
    ReadEverything(data, size);

    netpeer::NetPeer peer;
    peer.SetMaximumIncomingConnections(4);
    uint64_t now = 1000;
    peer.SetClock([&now] { return now; });
    const netpeer::SystemAddress sender{0x7F000001, 40000};
    const uint8_t request[] = {3, 0x54, 0x4E, 0x50, 0x31, 1, 2, 3, 4, 5, 6, 7, 8};
    peer.ProcessDatagram(request, sizeof request, sender);

    size_t at = 0;
    while (at < size)
    {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        peer.ProcessDatagram(data + at, length, sender);
        at += length;
        now += 7;
    }
    while (auto packet = peer.Receive())
        ReadEverything(packet->data.data(), packet->data.size());
    FuzzManagers(data, size);
    FuzzStoredView(data, size);

    netpeer::BitStream table(data, size);
    netpeer::DatabaseTable hosts;
    if (hosts.Deserialize(table))
        for (const netpeer::DatabaseRow& row : hosts.rows)
        {
            HostData host;
            size_t addressBlock = 0;
            ReadHostRow(row, "fuzz", host, addressBlock);
        }
    return 0;
}
