#pragma once
// A reliable-UDP peer: one non-blocking IPv4 socket, connections made by a hand-shake,
// messages sent unreliable, unreliable sequenced, reliable, reliable ordered or reliable
// sequenced on one of 32 ordering channels, acknowledgements and resends, keep-alive and a
// time-out. Everything runs on the caller's thread inside Receive (or Update); nothing runs
// in the background.
//
// Datagram format (big-endian; every length is checked against the bytes left, and a
// datagram that fails any check is dropped whole):
//   u8 kind, then by kind:
//   1 data       one or more messages, each: u8 reliability (bit 7: a split fragment),
//                u8 channel (< 32), [u32 message number when reliable], [u32 order index
//                when ordered or sequenced], [fragment: u32 split ID, u16 index, u16 count],
//                u16 length, length bytes
// A message longer than one datagram holds goes out as up to kMaxSplitCount fragments, each
// reliable (unreliable kinds are raised to their reliable forms) and sharing one order
// index; the receiver joins them before delivery, holding at most kMaxSplitBytes of
// unfinished fragments per connection (beyond that fragments are left unacknowledged, so
// they are sent again later).
//   2 ack        u16 count, count x u32 message number
//   3 request    u32 protocol magic, u64 sender GUID
//   4 challenge  32-byte random nonce (only when the server has a password)
//   5 response   u64 sender GUID, 32-byte HMAC-SHA256 of the nonce keyed with the password
//   6 accept     u64 server GUID
//   7 reject     u8 the reason's message ID (18 no free connections, 23 invalid password)
//   8 disconnect (none)
//   9 keep-alive (none)
//   10 ping      u64 sender time;  11 pong  u64 the time echoed
// Remote procedure calls travel as user message 11 inside data frames:
//   [27, u64 sender time in ms]  11, text function name (1 to 255 bytes, see BitStream),
//   u32 argument bit count, the argument bits
// The name table is each peer's own map from function names to handlers: the name itself
// travels, so the two sides agree by registering the same names.
//
// The password itself never travels: the server proves the client knows it through the
// nonce, and an empty server password skips the exchange.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "netpeer/BitStream.h"
#include "netpeer/MessageIdentifiers.h"
#include "netpeer/SystemAddress.h"

namespace netpeer
{
struct Packet
{
    SystemAddress systemAddress;
    uint64_t guid = 0;
    std::vector<uint8_t> data;
};

// What an RPC handler is given: the argument bits, the caller, and the caller's timestamp.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    uint64_t senderGuid = 0;
    bool hasTimestamp = false;
    uint64_t remoteTimestamp = 0;
    const char* functionName = "";
};
using RPCHandler = std::function<void(const RPCParameters&)>;

class NetPeer
{
public:
    static constexpr int kChannels = 32;
    // Largest user message that fits one datagram with its headers; longer ones are split.
    static constexpr size_t kMaxMessageSize = 1400;
    static constexpr size_t kMaxSplitCount = 1024;
    static constexpr size_t kMaxSendSize = kMaxMessageSize * kMaxSplitCount;
    static constexpr size_t kMaxSplitBytes = 4 * kMaxSendSize;
    static constexpr uint32_t kResendMs = 100;
    static constexpr uint32_t kKeepAliveMs = 1000;
    static constexpr uint32_t kTimeoutMs = 10000;

    NetPeer();
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Opens the socket on bindHost:port (port 0 picks a free one); at most maxIncoming
    // peers may connect to this one. False (logged) when the socket cannot be opened.
    bool Startup(uint16_t maxIncoming, uint16_t port, const char* bindHost = "0.0.0.0");
    // Tells every connected peer goodbye, waits up to blockMs for the notices to leave, then
    // closes the socket and forgets all connections and queued packets.
    void Shutdown(uint32_t blockMs);
    bool IsActive() const { return m_Socket >= 0; }

    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    bool HasIncomingPassword() const { return !m_IncomingPassword.empty(); }
    void SetMaximumIncomingConnections(uint16_t count) { m_MaxIncoming = count; }

    // Starts a connection attempt: the request is repeated `attempts` times, intervalMs
    // apart; the answer arrives as a packet 14, 15, 18 or 23. False when not active, the
    // host does not resolve or a connection to it exists or is being made.
    bool Connect(const char* host, uint16_t port, const std::string& password, int attempts = 12, uint32_t intervalMs = 500);
    void CloseConnection(const SystemAddress& target, bool sendNotification);

    // Sends to `target` or, with broadcast, to every connected peer except `target`.
    // False when not active, the message is empty or above kMaxSendSize, the channel is out of range
    // or there is nobody to send to.
    bool Send(const uint8_t* data, size_t size, PacketPriority priority, PacketReliability reliability, int channel,
              const SystemAddress& target, bool broadcast);
    // The name table of remote procedure calls.
    void RegisterAsRemoteProcedureCall(const std::string& name, RPCHandler handler);
    void UnregisterAsRemoteProcedureCall(const std::string& name);
    // Called for a name the table does not hold; without one such a call is dropped as unknown.
    void SetFallbackRPCHandler(RPCHandler handler) { m_FallbackRPC = std::move(handler); }
    // Writes an RPC message (after whatever `out` holds); false when the name is empty or
    // longer than 255 bytes.
    static bool WriteRPC(BitStream& out, const std::string& name, const BitStream* arguments, const uint64_t* timestamp);
    // Sends an RPC message like Send; `header` (a relay prefix) goes in front of it.
    bool RPC(const std::string& name, const BitStream* arguments, PacketPriority priority, PacketReliability reliability,
             int channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
             const BitStream* header = nullptr);
    // Reads one RPC message and calls the handler registered under its name. The answer is
    // empty on success, else the reason the call was dropped.
    std::string HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender, uint64_t senderGuid = 0);
    // The peer's millisecond clock, which RPC and state timestamps use.
    uint64_t GetTime() const { return Now(); }

    // Sends an unconnected ping; the answer arrives as a packet 28 from that address.
    bool Ping(const char* host, uint16_t port);

    // Reads the socket, resends, keeps connections alive and times them out, then hands
    // over the next packet for the user, or null.
    std::unique_ptr<Packet> Receive();
    void Update();

    SystemAddress GetInternalID() const { return m_Own; }
    uint64_t GetGuid() const { return m_Guid; }
    int NumberOfConnections() const;
    bool IsConnected(const SystemAddress& address) const;
    std::vector<SystemAddress> GetConnectionList() const;

    // One received datagram, as if it came from `from`; false when it was malformed.
    bool ProcessDatagram(const uint8_t* data, size_t size, const SystemAddress& from);

    // Test seams: the millisecond clock, and a filter that sees every datagram before it is
    // sent and drops it by returning false.
    using Clock = std::function<uint64_t()>;
    using DatagramFilter = std::function<bool(const uint8_t* data, size_t size, const SystemAddress& to)>;
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetDatagramFilter(DatagramFilter filter) { m_Filter = std::move(filter); }

private:
    struct Outgoing
    {
        std::vector<uint8_t> encoded; // the message as it appears inside a data datagram
        uint64_t lastSent = 0;
    };
    struct Connection
    {
        enum State { kConnecting, kAwaitingResponse, kConnected };
        State state = kConnecting;
        SystemAddress address;
        uint64_t guid = 0;
        bool incoming = false;
        std::string password;
        uint8_t nonce[32] = {};
        int attemptsLeft = 0;
        uint32_t attemptInterval = 0;
        uint64_t nextAttempt = 0;
        uint64_t lastReceived = 0;
        uint64_t lastSent = 0;
        uint32_t nextReliable = 0;
        std::map<uint32_t, Outgoing> unacked;
        std::vector<uint32_t> acksToSend;
        uint32_t receivedBase = 0; // every reliable number below this one has arrived
        std::set<uint32_t> receivedAbove;
        uint32_t orderedSend[kChannels] = {};
        uint32_t orderedExpected[kChannels] = {};
        std::map<uint32_t, std::vector<uint8_t>> orderedHeld[kChannels];
        size_t heldCount = 0;
        size_t heldBytes = 0;
        uint32_t sequencedSend[kChannels] = {};
        uint32_t sequencedNext[kChannels] = {};
        struct Split
        {
            int reliability = 0, channel = 0;
            uint32_t order = 0;
            uint16_t count = 0, received = 0;
            std::vector<std::vector<uint8_t>> parts;
        };
        uint32_t nextSplitID = 0;
        std::map<uint32_t, Split> splits;
        size_t splitBytes = 0;
    };

    uint64_t Now() const;
    void SendDatagram(const uint8_t* data, size_t size, const SystemAddress& to);
    void SendControl(uint8_t kind, const SystemAddress& to, const uint8_t* body = nullptr, size_t size = 0);
    void Deliver(uint8_t id, const Connection& from);
    void Deliver(const SystemAddress& from, uint64_t guid, const uint8_t* data, size_t size);
    Connection* Find(const SystemAddress& address);
    void Remove(const SystemAddress& address);
    void Accept(Connection& connection);
    bool HandleData(Connection& connection, const uint8_t* data, size_t size);
    void HandleMessage(Connection& connection, int reliability, int channel, uint32_t order, const uint8_t* payload, size_t size);
    void QueueReliable(Connection& connection, std::vector<uint8_t>& frame, uint32_t number);
    bool MarkReceived(Connection& connection, uint32_t number);
    void SendAcks(Connection& connection);
    void Poll();
    void Tick();

    int m_Socket = -1;
    SystemAddress m_Own;
    uint64_t m_Guid = 0;
    uint16_t m_MaxIncoming = 0;
    std::string m_IncomingPassword;
    std::map<SystemAddress, Connection> m_Connections;
    std::deque<Packet> m_Received;
    Clock m_Clock;
    DatagramFilter m_Filter;
    std::map<std::string, RPCHandler> m_RPCs;
    RPCHandler m_FallbackRPC;
};
} // namespace netpeer
