#pragma once
// Test-only stand-ins of the outside programs the multiplayer layer talks to: the NAT
// facilitator, the connection tester, the relay proxy and the master server. Each is a peer
// on 127.0.0.1 that answers the layer's messages; nothing leaves loopback. Pump() handles
// whatever arrived since the last call.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "netpeer/BitStream.h"
#include "netpeer/LightweightDatabase.h"
#include "netpeer/MessageIdentifiers.h"
#include "netpeer/NetPeer.h"

namespace standin
{
using netpeer::BitStream;
using netpeer::SystemAddress;

class StandIn
{
public:
    explicit StandIn(int connections = 8)
    {
        peer.Startup(static_cast<uint16_t>(connections), 0, "127.0.0.1");
        peer.SetMaximumIncomingConnections(static_cast<uint16_t>(connections));
    }
    virtual ~StandIn() { peer.Shutdown(0); }
    SystemAddress Address() const { return peer.GetInternalID(); }
    void Pump()
    {
        while (auto packet = peer.Receive())
        {
            received.push_back(packet->data);
            if (!packet->data.empty())
                Handle(*packet);
        }
    }
    bool Send(const BitStream& message, const SystemAddress& to)
    {
        return peer.Send(message.GetData(), message.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                         to, false);
    }
    bool Received(uint8_t id) const
    {
        for (const auto& data : received)
            if (!data.empty() && data[0] == id)
                return true;
        return false;
    }

    netpeer::NetPeer peer;
    std::vector<std::vector<uint8_t>> received;

protected:
    virtual void Handle(const netpeer::Packet& packet) = 0;
};

// Answers a punch-through request (70, u64 target GUID) with the message chosen by `answer`.
class FacilitatorStandIn : public StandIn
{
public:
    enum Answer
    {
        kTargetNotConnected, // 69 with the GUID
        kTargetLost,         // 71 with the GUID
        kFailedInitiated,    // 73, flag 1
        kFailedReceiving,    // 73, flag 0
    };
    Answer answer = kTargetNotConnected;
    std::vector<uint64_t> requestedTargets;

protected:
    void Handle(const netpeer::Packet& packet) override
    {
        if (packet.data[0] != netpeer::ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        BitStream in(packet.data.data(), packet.data.size());
        in.IgnoreBits(8);
        uint64_t target = 0;
        if (!in.ReadU64(target))
            return;
        requestedTargets.push_back(target);
        BitStream out;
        switch (answer)
        {
        case kTargetNotConnected: out.WriteU8(netpeer::ID_NAT_TARGET_NOT_CONNECTED); out.WriteU64(target); break;
        case kTargetLost: out.WriteU8(netpeer::ID_NAT_CONNECTION_TO_TARGET_LOST); out.WriteU64(target); break;
        case kFailedInitiated: out.WriteU8(netpeer::ID_NAT_PUNCHTHROUGH_FAILED); out.WriteBit(true); break;
        case kFailedReceiving: out.WriteU8(netpeer::ID_NAT_PUNCHTHROUGH_FAILED); out.WriteBit(false); break;
        }
        Send(out, packet.systemAddress);
    }
};

// Answers the NAT type request (107) with 108 and `natType`, and the port test (253) with 254
// (or nothing when `answerPortTest` is false). `silent` answers nothing at all.
class ConnectionTesterStandIn : public StandIn
{
public:
    uint8_t natType = 0;
    bool answerPortTest = true;
    bool silent = false;
    std::vector<int32_t> testedPorts;

protected:
    void Handle(const netpeer::Packet& packet) override
    {
        if (silent)
            return;
        BitStream out;
        if (packet.data[0] == netpeer::ID_NAT_TYPE_DETECTION_REQUEST)
        {
            out.WriteU8(netpeer::ID_NAT_TYPE_DETECTION_RESULT);
            out.WriteU8(natType);
            Send(out, packet.systemAddress);
        }
        else if (packet.data[0] == 253)
        {
            BitStream in(packet.data.data(), packet.data.size());
            in.IgnoreBits(8);
            int32_t port = 0;
            if (in.ReadI32(port))
                testedPorts.push_back(port);
            if (answerPortTest)
            {
                out.WriteU8(254);
                Send(out, packet.systemAddress);
            }
        }
    }
};

// Relays between clients and one server. A server introduces itself with 136 and gets 136
// with `relayPort`; a client's 132 names its server and becomes 135 [client] 131 [proxy
// version] [protocol version] at that server; the server's 134 [client] message is delivered
// to the client without the header, and a client's later traffic reaches the server inside 135.
class ProxyStandIn : public StandIn
{
public:
    uint16_t relayPort = 40000;
    SystemAddress server;
    std::map<SystemAddress, SystemAddress> clientServer; // client -> the server it asked for
    std::vector<std::string> passwordsSeen;

protected:
    void Handle(const netpeer::Packet& packet) override
    {
        const std::vector<uint8_t>& data = packet.data;
        BitStream in(data.data(), data.size());
        in.IgnoreBits(8);
        switch (data[0])
        {
        case 136:
        {
            server = packet.systemAddress;
            BitStream out;
            out.WriteU8(136);
            out.WriteI32(1);
            out.WriteU16(relayPort);
            Send(out, server);
            break;
        }
        case 132:
        {
            int32_t proxyVersion = 0, version = 0;
            SystemAddress target;
            bool hasPassword = false, nat = false;
            if (!in.ReadI32(proxyVersion) || !in.ReadAddress(target) || !in.ReadBit(hasPassword))
                return;
            std::string password;
            if (hasPassword)
            {
                uint64_t length = 0;
                if (!in.ReadU64(length) || length > 256)
                    return;
                password.resize(length);
                if (!in.ReadRaw(password.data(), length))
                    return;
            }
            if (!in.ReadBit(nat) || !in.ReadI32(version))
                return;
            passwordsSeen.push_back(password);
            clientServer[packet.systemAddress] = target;
            BitStream out;
            out.WriteU8(135);
            out.WriteAddress(packet.systemAddress);
            out.WriteU8(131);
            out.WriteI32(proxyVersion);
            out.WriteI32(version);
            Send(out, target);
            break;
        }
        case 134:
        {
            SystemAddress client;
            if (!in.ReadAddress(client) || data.size() <= 7)
                return;
            peer.Send(data.data() + 7, data.size() - 7, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, client, false);
            break;
        }
        default:
            // Anything else from a relayed client goes to its server inside 135.
            if (auto it = clientServer.find(packet.systemAddress); it != clientServer.end())
            {
                const uint8_t* inner = data.data();
                size_t size = data.size();
                if (data[0] == 133 && size > 1)
                {
                    ++inner;
                    --size;
                }
                BitStream out;
                out.WriteU8(135);
                out.WriteAddress(packet.systemAddress);
                out.WriteRaw(inner, size);
                Send(out, it->second);
            }
            break;
        }
    }
};

// Keeps one table per game type: 76 adds or replaces a row (the row's cells by column name)
// and answers 200 with the row ID for a new row; 75 answers 78 with the table in the master
// server's column order (four columns of its own, then the host columns, GUID before the
// comment); 77 removes a row. `replyOverride`, when set, is sent in place of a query reply.
class MasterServerStandIn : public StandIn
{
public:
    struct Row
    {
        uint32_t id = 0;
        std::map<std::string, netpeer::DatabaseCell> cells;
    };
    std::map<std::string, std::vector<Row>> tables;
    std::vector<std::vector<uint8_t>> updates; // every 76 as received
    std::vector<uint8_t> replyOverride;
    uint32_t nextID = 1;

    static netpeer::DatabaseTable HostTable()
    {
        netpeer::DatabaseTable table;
        const std::pair<const char*, uint8_t> columns[] = {
            {"Row", 0}, {"System address", 2}, {"Last ping", 0}, {"Owner", 2}, {"NAT", 0}, {"Game name", 1},
            {"Connected players", 0}, {"Player limit", 0}, {"Password protected", 0}, {"IP address", 2}, {"Port", 0},
            {"GUID", 1}, {"Comment", 1}};
        for (const auto& [name, type] : columns)
            table.columns.push_back({name, type});
        return table;
    }
    static std::vector<uint8_t> ReplyOf(const netpeer::DatabaseTable& table)
    {
        BitStream out;
        out.WriteU8(netpeer::ID_DATABASE_QUERY_REPLY);
        table.Serialize(out);
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    }
    // Parses an update-row message; false when it is malformed.
    static bool ReadUpdate(const std::vector<uint8_t>& data, std::string& table, bool& hasID, uint32_t& id,
                           std::vector<netpeer::DatabaseCellUpdate>& cells)
    {
        BitStream in(data.data(), data.size());
        in.IgnoreBits(8);
        uint8_t version[3], mode = 0;
        bool password = false;
        uint32_t count = 0;
        if (!in.ReadRaw(version, 3) || !in.ReadText(table, 32) || !in.ReadBit(password) || !in.ReadU8(mode) || !in.ReadBit(hasID) ||
            (hasID && !in.ReadU32(id)) || !in.ReadU32(count) || count > 64)
            return false;
        cells.clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            netpeer::DatabaseCellUpdate update;
            uint8_t type = 0;
            if (!in.ReadText(update.columnName, 64) || !in.ReadU8(type) || !netpeer::ReadCellValue(in, type, update.cell))
                return false;
            cells.push_back(update);
        }
        return true;
    }

protected:
    void Handle(const netpeer::Packet& packet) override
    {
        const std::vector<uint8_t>& data = packet.data;
        if (data[0] == netpeer::ID_DATABASE_UPDATE_ROW)
        {
            updates.push_back(data);
            std::string table;
            bool hasID = false;
            uint32_t id = 0;
            std::vector<netpeer::DatabaseCellUpdate> cells;
            if (!ReadUpdate(data, table, hasID, id, cells))
                return;
            std::vector<Row>& rows = tables[table];
            Row* row = nullptr;
            for (Row& existing : rows)
                if (hasID && existing.id == id)
                    row = &existing;
            if (row == nullptr)
            {
                rows.push_back(Row{nextID++, {}});
                row = &rows.back();
                BitStream out;
                out.WriteU8(200);
                out.WriteU32(row->id);
                Send(out, packet.systemAddress);
            }
            for (const auto& cell : cells)
                row->cells[cell.columnName] = cell.cell;
        }
        else if (data[0] == netpeer::ID_DATABASE_QUERY_REQUEST)
        {
            BitStream in(data.data(), data.size());
            in.IgnoreBits(24 + 8);
            std::string name;
            in.ReadText(name, 32);
            std::vector<uint8_t> reply = replyOverride;
            if (reply.empty())
            {
                netpeer::DatabaseTable table = HostTable();
                for (const Row& row : tables[name])
                {
                    netpeer::DatabaseRow out;
                    out.rowID = row.id;
                    out.cells.resize(table.columns.size());
                    for (size_t c = 0; c < table.columns.size(); ++c)
                        if (auto it = row.cells.find(table.columns[c].name); it != row.cells.end())
                            out.cells[c] = it->second;
                    table.rows.push_back(out);
                }
                reply = ReplyOf(table);
            }
            peer.Send(reply.data(), reply.size(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0, packet.systemAddress, false);
        }
        else if (data[0] == netpeer::ID_DATABASE_REMOVE_ROW)
        {
            BitStream in(data.data(), data.size());
            in.IgnoreBits(8);
            std::string name;
            bool password = false;
            uint32_t id = 0;
            if (!in.ReadText(name, 32) || !in.ReadBit(password) || !in.ReadU32(id))
                return;
            auto& rows = tables[name];
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].id == id)
                {
                    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
        }
    }
};
} // namespace standin
