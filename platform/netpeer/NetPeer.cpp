/*
 * Runs connections, reliable delivery and remote calls over one non-blocking UDP socket. There is
 * no thread: Receive calls Update, which polls the socket and then runs the timers, so a caller
 * that stops calling it also stops acknowledgements, resends and keep-alives. Incoming datagrams
 * go through ProcessDatagram, HandleData and HandleMessage to Deliver, which queues packets for
 * Receive. Send writes a message at once and keeps reliable ones per connection until they are
 * acknowledged. A connection opens with request and accept, with a challenge and response in
 * between when the accepting side has a password.
 */
#include "netpeer/NetPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/logging/Log.h"

namespace netpeer
{
namespace
{
enum FrameKind : uint8_t
{
    kFrameData = 1,
    kFrameAck = 2,
    kFrameRequest = 3,
    kFrameChallenge = 4,
    kFrameResponse = 5,
    kFrameAccept = 6,
    kFrameReject = 7,
    kFrameDisconnect = 8,
    kFrameKeepAlive = 9,
    kFramePing = 10,
    kFramePong = 11,
};

constexpr uint32_t kProtocolMagic = 0x544E5031; // "TNP1"
// The largest UDP payload that fits a 1500-byte Ethernet frame: 1500 less 20 bytes of IPv4 header
// and 8 of UDP header.
constexpr size_t kMaxDatagram = 1472;
// Limits the ordered messages held back while an earlier one is missing, counted over all channels
// of a connection.
constexpr size_t kMaxHeldPerConnection = 4096;
// How far ahead of the next expected number a message may be and still be tracked; it serves both
// the reliable numbers and the order numbers of a channel.
constexpr uint32_t kMaxReceiveWindow = 65536;
// 300 numbers make a frame of 3 + 300 * 4 = 1203 bytes, which stays below kMaxDatagram.
constexpr size_t kMaxAcksPerFrame = 300;

bool IsReliable(int r)
{
    return r == RELIABLE || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}

// These modes carry a per-channel order number. Send and HandleData both use this test to decide
// whether the field exists, so they have to agree on it.
bool HasOrderIndex(int r)
{
    return r == UNRELIABLE_SEQUENCED || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void PutU64(std::vector<uint8_t>& out, uint64_t v)
{
    PutU32(out, static_cast<uint32_t>(v >> 32));
    PutU32(out, static_cast<uint32_t>(v));
}

// Reads big-endian values from a datagram, every read checked against the bytes left.
struct FrameReader
{
    const uint8_t* p;
    size_t left;

    bool U8(uint8_t& v)
    {
        if (left < 1)
            return false;
        v = *p++;
        --left;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (left < 2)
            return false;
        v = static_cast<uint16_t>(p[0] << 8 | p[1]);
        p += 2;
        left -= 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (left < 4)
            return false;
        v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
        p += 4;
        left -= 4;
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t high, low;
        // Checks all eight bytes first, so a short frame is not left half consumed.
        if (left < 8 || !U32(high) || !U32(low))
            return false;
        v = static_cast<uint64_t>(high) << 32 | low;
        return true;
    }
    // Hands out a pointer into the datagram instead of a copy; it is valid only as long as the
    // receive buffer keeps this datagram.
    bool Bytes(const uint8_t*& out, size_t n)
    {
        if (left < n)
            return false;
        out = p;
        p += n;
        left -= n;
        return true;
    }
};

// HMAC-SHA256 of the nonce, keyed with the password. The password itself never goes on the wire,
// and a new nonce gives a different proof for the same password.
void PasswordProof(const std::string& password, const uint8_t nonce[32], uint8_t out[32])
{
    unsigned int length = 32;
    static const uint8_t kEmptyKey = 0;
    const void* key = password.empty() ? static_cast<const void*>(&kEmptyKey) : password.data();
    HMAC(EVP_sha256(), key, static_cast<int>(password.size()), nonce, 32, out, &length);
}

sockaddr_in ToSockaddr(const SystemAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(a.ip);
    s.sin_port = htons(a.port);
    return s;
}
} // namespace

NetPeer::NetPeer()
{
    // If the random generator fails, the GUID is made from the clock and the object's address,
    // which are likely to differ between peers but are not random.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&m_Guid), sizeof m_Guid) != 1)
        m_Guid = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ reinterpret_cast<uintptr_t>(this);
}

NetPeer::~NetPeer()
{
    Shutdown(0);
}

uint64_t NetPeer::Now() const
{
    // An injected clock replaces the steady one. Timeouts, resends and ping times go through here,
    // so it has to count in milliseconds and must not run backwards: the unsigned differences in
    // Tick would become huge.
    if (m_Clock)
        return m_Clock();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool NetPeer::Startup(uint16_t maxIncoming, uint16_t port, const char* bindHost)
{
    // A second call on a running peer succeeds but leaves the port and the connection limit as
    // they were.
    if (IsActive())
        return true;
    SystemAddress bindAddress;
    if (!SystemAddress::FromHost(bindHost, port, bindAddress))
    {
        ErrorStringMsg("Cannot resolve the address to bind to: %s", bindHost ? bindHost : "");
        return false;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        ErrorStringMsg("Cannot open a UDP socket (errno %d)", errno);
        return false;
    }
    // Room for a burst of datagrams between two frames; the kernel caps it at its maximum.
    int bufferSize = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    sockaddr_in local = ToSockaddr(bindAddress);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    {
        ErrorStringMsg("Cannot bind a UDP socket to %s (errno %d)", bindAddress.ToString().c_str(), errno);
        close(fd);
        return false;
    }
    socklen_t length = sizeof local;
    // With port 0 the kernel picks a free port, so the real one is read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_Socket = fd;
    m_Own.ip = bindAddress.ip != 0 ? bindAddress.ip : 0x7F000001;
    m_Own.port = ntohs(local.sin_port);
    m_MaxIncoming = maxIncoming;
    return true;
}

// Says goodbye to connected peers and drops all connections and queued packets. The call never
// waits; blockMs only decides whether a second goodbye is sent. The GUID and the registered remote
// calls remain for a later Startup.
void NetPeer::Shutdown(uint32_t blockMs)
{
    if (!IsActive())
        return;
    for (auto& [address, connection] : m_Connections)
        if (connection.state == Connection::kConnected)
        {
            // These sends need the open socket, so they come before the close. The notice is not
            // acknowledged; if both copies are lost, the other side notices through its timeout.
            SendControl(kFrameDisconnect, address);
            if (blockMs > 0)
                SendControl(kFrameDisconnect, address);
        }
    close(m_Socket);
    m_Socket = -1;
    m_Connections.clear();
    m_Received.clear();
    m_Own = SystemAddress{};
}

// Starts a connection attempt and returns at once. True means only that the attempt began; the
// outcome arrives later as a packet. An address that already has an entry in any state is refused,
// so a caller cannot disturb a running handshake.
bool NetPeer::Connect(const char* host, uint16_t port, const std::string& password, int attempts, uint32_t intervalMs)
{
    SystemAddress target;
    if (!IsActive() || !SystemAddress::FromHost(host, port, target) || port == 0 || Find(target) != nullptr)
        return false;
    Connection& c = m_Connections[target];
    c.address = target;
    c.password = password;
    c.attemptsLeft = attempts > 0 ? attempts : 1;
    c.attemptInterval = intervalMs;
    // Being due immediately, the first request leaves in the Tick below instead of waiting for the
    // next Update.
    c.nextAttempt = Now();
    c.lastReceived = Now();
    Tick();
    return true;
}

// Drops the connection at once, along with reliable messages still waiting for an acknowledgement.
// No packet is queued for the local user, who asked for the close.
void NetPeer::CloseConnection(const SystemAddress& target, bool sendNotification)
{
    Connection* c = Find(target);
    if (c == nullptr)
        return;
    if (sendNotification && c->state == Connection::kConnected)
        SendControl(kFrameDisconnect, target);
    Remove(target);
}

int NetPeer::NumberOfConnections() const
{
    return static_cast<int>(std::count_if(m_Connections.begin(), m_Connections.end(),
                                          [](const auto& e) { return e.second.state == Connection::kConnected; }));
}

bool NetPeer::IsConnected(const SystemAddress& address) const
{
    auto it = m_Connections.find(address);
    return it != m_Connections.end() && it->second.state == Connection::kConnected;
}

std::vector<SystemAddress> NetPeer::GetConnectionList() const
{
    std::vector<SystemAddress> list;
    for (const auto& [address, connection] : m_Connections)
        if (connection.state == Connection::kConnected)
            list.push_back(address);
    return list;
}

NetPeer::Connection* NetPeer::Find(const SystemAddress& address)
{
    auto it = m_Connections.find(address);
    return it == m_Connections.end() ? nullptr : &it->second;
}

void NetPeer::Remove(const SystemAddress& address)
{
    m_Connections.erase(address);
}

void NetPeer::SendDatagram(const uint8_t* data, size_t size, const SystemAddress& to)
{
    // A filter that returns false drops the datagram silently, and the caller cannot tell it from
    // a sent one.
    if (!IsActive() || (m_Filter && !m_Filter(data, size, to)))
        return;
    sockaddr_in target = ToSockaddr(to);
    // A full send buffer loses the datagram like the network would; resends cover it.
    (void)sendto(m_Socket, data, size, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    // Any datagram to a connection postpones its next keep-alive.
    if (Connection* c = Find(to))
        c->lastSent = Now();
}

// Builds a kind byte plus a small body. At most 63 body bytes fit, and a larger body is dropped
// without notice; the biggest one used here is the response, 8 bytes of GUID and 32 of proof.
void NetPeer::SendControl(uint8_t kind, const SystemAddress& to, const uint8_t* body, size_t size)
{
    uint8_t frame[64];
    frame[0] = kind;
    if (size > sizeof frame - 1)
        return;
    if (size)
        std::memcpy(frame + 1, body, size);
    SendDatagram(frame, size + 1, to);
}

void NetPeer::Deliver(uint8_t id, const Connection& from)
{
    Deliver(from.address, from.guid, &id, 1);
}

// Only appends a copy to the queue, so no user code runs while a datagram or a connection loop is
// in progress. The copy also lets the caller remove the connection straight afterwards.
void NetPeer::Deliver(const SystemAddress& from, uint64_t guid, const uint8_t* data, size_t size)
{
    Packet& packet = m_Received.emplace_back();
    packet.systemAddress = from;
    packet.guid = guid;
    packet.data.assign(data, data + size);
}

// Sends one message to the connected target or, with broadcast, to every connected peer except
// target. True means that at least one connection matched, not that anything arrived. Bad
// arguments are refused before any counter moves.
bool NetPeer::Send(const uint8_t* data, size_t size, PacketPriority, PacketReliability reliability, int channel,
                   const SystemAddress& target, bool broadcast)
{
    // Every message goes out at once in its own datagrams, so priorities never reorder
    // anything here; they are accepted for the callers' sake.
    if (!IsActive() || data == nullptr || size == 0 || size > kMaxSendSize || channel < 0 || channel >= kChannels ||
        reliability < UNRELIABLE || reliability > RELIABLE_SEQUENCED)
        return false;
    const bool split = size > kMaxMessageSize;
    // Losing one fragment would lose the whole message, so a split message is raised to the
    // matching reliable mode. HandleData refuses fragments in an unreliable mode.
    if (split && reliability == UNRELIABLE)
        reliability = RELIABLE;
    else if (split && reliability == UNRELIABLE_SEQUENCED)
        reliability = RELIABLE_SEQUENCED;
    // Rounds up: one byte more than kMaxMessageSize gives a count of 2, and the second fragment
    // carries that single byte.
    const uint16_t count = static_cast<uint16_t>((size + kMaxMessageSize - 1) / kMaxMessageSize);
    bool sent = false;
    for (auto& [address, c] : m_Connections)
    {
        if (c.state != Connection::kConnected || (broadcast ? address == target : !(address == target)))
            continue;
        uint32_t order = 0;
        // The order number is taken once per message, so its fragments share it. Both sequenced
        // modes draw from one counter per channel, as the receiver compares them against one
        // value.
        if (reliability == RELIABLE_ORDERED)
            order = c.orderedSend[channel]++;
        else if (HasOrderIndex(reliability))
            order = c.sequencedSend[channel]++;
        const uint32_t splitID = split ? c.nextSplitID++ : 0;
        for (uint16_t index = 0; index < (split ? count : 1); ++index)
        {
            const size_t offset = static_cast<size_t>(index) * kMaxMessageSize;
            const size_t length = split ? std::min(kMaxMessageSize, size - offset) : size;
            std::vector<uint8_t> frame;
            // The longest header is 21 bytes: kind, mode and channel 3, reliable number 4, order
            // 4, split fields 8, length 2.
            frame.reserve(length + 24);
            frame.push_back(kFrameData);
            // The top bit of the mode byte marks a fragment; the modes themselves fit in the low
            // seven bits.
            frame.push_back(static_cast<uint8_t>(reliability | (split ? 0x80 : 0)));
            frame.push_back(static_cast<uint8_t>(channel));
            uint32_t number = 0;
            if (IsReliable(reliability))
            {
                // Every fragment gets its own reliable number, so a lost one is resent alone.
                number = c.nextReliable++;
                PutU32(frame, number);
            }
            if (HasOrderIndex(reliability))
                PutU32(frame, order);
            if (split)
            {
                PutU32(frame, splitID);
                PutU16(frame, index);
                PutU16(frame, count);
            }
            PutU16(frame, static_cast<uint16_t>(length));
            frame.insert(frame.end(), data + offset, data + offset + length);
            SendDatagram(frame.data(), frame.size(), address);
            if (IsReliable(reliability))
                QueueReliable(c, frame, number);
        }
        sent = true;
    }
    return sent;
}

void NetPeer::QueueReliable(Connection& c, std::vector<uint8_t>& frame, uint32_t number)
{
    Outgoing& pending = c.unacked[number];
    // Stored without the kind byte, which Tick puts back in front when it resends. The number
    // inside stays the same, and that is how the receiver recognises a duplicate.
    pending.encoded.assign(frame.begin() + 1, frame.end());
    pending.lastSent = Now();
}

// Needs no connection. The body is the local time, which the other side echoes; the answer reaches
// the user as a one-byte ID_PONG packet.
bool NetPeer::Ping(const char* host, uint16_t port)
{
    SystemAddress target;
    if (!IsActive() || !SystemAddress::FromHost(host, port, target))
        return false;
    std::vector<uint8_t> body;
    PutU64(body, Now());
    SendControl(kFramePing, target, body.data(), body.size());
    return true;
}

std::unique_ptr<Packet> NetPeer::Receive()
{
    // The queue is refreshed on each call, but only one packet is handed out, so a user drains it
    // by calling until null comes back.
    Update();
    if (m_Received.empty())
        return nullptr;
    auto packet = std::make_unique<Packet>(std::move(m_Received.front()));
    m_Received.pop_front();
    return packet;
}

void NetPeer::Update()
{
    if (!IsActive())
        return;
    // Reading first lets waiting datagrams refresh the timeouts and clear acknowledged messages
    // before Tick judges them. Acknowledgements noted by Poll then leave in the same Update.
    Poll();
    Tick();
}

void NetPeer::Poll()
{
    uint8_t buffer[kMaxDatagram + 1];
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_TRUNC makes the call return the datagram's real length even when it exceeds the
        // buffer, so the size check below can spot an oversized one.
        ssize_t got = recvfrom(m_Socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
        // Usually the socket is simply empty, which a non-blocking read reports as an error.
        if (got < 0)
            break;
        SystemAddress sender{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
        if (static_cast<size_t>(got) > kMaxDatagram)
        {
            ErrorStringMsg("Dropped an oversized datagram (%zd bytes) from %s", got, sender.ToString().c_str());
            continue;
        }
        if (!ProcessDatagram(buffer, static_cast<size_t>(got), sender))
            ErrorStringMsg("Dropped a malformed datagram (%zd bytes) from %s", got, sender.ToString().c_str());
    }
}

void NetPeer::Tick()
{
    const uint64_t now = Now();
    // Connections to drop are collected first, because erasing one inside the loop would
    // invalidate the loop's iterator.
    std::vector<SystemAddress> gone;
    for (auto& [address, c] : m_Connections)
    {
        switch (c.state)
        {
        case Connection::kConnecting:
            if (now >= c.nextAttempt)
            {
                // Counts down before sending. With 3 attempts and an interval of 500 ms, requests
                // leave at 0, 500 and 1000 ms, and the failure is reported at 1500 ms, so the last
                // request also gets its full interval.
                if (c.attemptsLeft-- <= 0)
                {
                    Deliver(ID_CONNECTION_ATTEMPT_FAILED, c);
                    gone.push_back(address);
                    break;
                }
                std::vector<uint8_t> body;
                PutU32(body, kProtocolMagic);
                PutU64(body, m_Guid);
                SendControl(kFrameRequest, address, body.data(), body.size());
                c.nextAttempt = now + c.attemptInterval;
            }
            break;
        case Connection::kAwaitingResponse:
            // A client that never answers the challenge frees its slot.
            if (now - c.lastReceived > kTimeoutMs)
                gone.push_back(address);
            break;
        case Connection::kConnected:
            if (now - c.lastReceived > kTimeoutMs)
            {
                // Queued before the removal below, since the packet takes its address and GUID
                // from the connection.
                Deliver(ID_CONNECTION_LOST, c);
                gone.push_back(address);
                break;
            }
            // There is no limit on the number of resends; a message is repeated until it is
            // acknowledged or the connection goes.
            for (auto& [number, pending] : c.unacked)
                if (now - pending.lastSent >= kResendMs)
                {
                    std::vector<uint8_t> frame;
                    frame.reserve(pending.encoded.size() + 1);
                    frame.push_back(kFrameData);
                    frame.insert(frame.end(), pending.encoded.begin(), pending.encoded.end());
                    pending.lastSent = now;
                    SendDatagram(frame.data(), frame.size(), address);
                }
            SendAcks(c);
            // Comes after resends and acknowledgements, which may already have refreshed lastSent
            // and made this frame unnecessary.
            if (now - c.lastSent >= kKeepAliveMs)
                SendControl(kFrameKeepAlive, address);
            break;
        }
    }
    for (const SystemAddress& address : gone)
        Remove(address);
}

void NetPeer::SendAcks(Connection& c)
{
    size_t i = 0;
    while (i < c.acksToSend.size())
    {
        size_t n = std::min(kMaxAcksPerFrame, c.acksToSend.size() - i);
        std::vector<uint8_t> frame;
        frame.reserve(3 + n * 4);
        frame.push_back(kFrameAck);
        PutU16(frame, static_cast<uint16_t>(n));
        for (size_t k = 0; k < n; ++k)
            PutU32(frame, c.acksToSend[i + k]);
        SendDatagram(frame.data(), frame.size(), c.address);
        i += n;
    }
    // The list is cleared whether or not the frames arrive. If one is lost, the sender repeats its
    // messages and HandleData notes their numbers again.
    c.acksToSend.clear();
}

// Completes the accepting side. If the accept frame is lost, the client repeats its request and
// ProcessDatagram answers with another one, without delivering the new-connection packet twice.
void NetPeer::Accept(Connection& c)
{
    c.state = Connection::kConnected;
    c.lastReceived = Now();
    std::vector<uint8_t> body;
    PutU64(body, m_Guid);
    SendControl(kFrameAccept, c.address, body.data(), body.size());
    Deliver(ID_NEW_INCOMING_CONNECTION, c);
}

// Handles one datagram according to its kind. False means malformed and makes Poll log it; a
// well-formed frame that does not suit the connection's state returns true and is ignored, as late
// and repeated frames are normal over UDP.
bool NetPeer::ProcessDatagram(const uint8_t* data, size_t size, const SystemAddress& from)
{
    FrameReader in{data, size};
    uint8_t kind = 0;
    if (!in.U8(kind))
        return false;
    // May be null: requests, pings and pongs are also handled for addresses without a connection.
    Connection* c = Find(from);
    if (c != nullptr)
        c->lastReceived = Now();
    switch (kind)
    {
    case kFrameData:
        // Data can overtake the accept frame as well. It is not acknowledged then, so reliable
        // messages are sent again once the connection stands.
        if (c == nullptr || c->state != Connection::kConnected)
            return true; // late data after a close: ignored
        return HandleData(*c, in.p, in.left);
    case kFrameAck:
    {
        uint16_t count = 0;
        // The size must match the count exactly, so the reads in the loop below cannot fail.
        if (!in.U16(count) || in.left != static_cast<size_t>(count) * 4)
            return false;
        if (c == nullptr)
            return true;
        for (uint16_t i = 0; i < count; ++i)
        {
            uint32_t number = 0;
            in.U32(number);
            // Erasing a number that is already gone does nothing, so repeated acknowledgements do
            // no harm.
            c->unacked.erase(number);
        }
        return true;
    }
    case kFrameRequest:
    {
        uint32_t magic = 0;
        uint64_t guid = 0;
        if (!in.U32(magic) || !in.U64(guid) || in.left != 0 || magic != kProtocolMagic)
            return false;
        if (c != nullptr)
        {
            // A repeated request: the earlier answer was lost.
            if (c->incoming && c->state == Connection::kConnected && c->guid == guid)
            {
                std::vector<uint8_t> body;
                PutU64(body, m_Guid);
                SendControl(kFrameAccept, from, body.data(), body.size());
            }
            else if (c->incoming && c->state == Connection::kAwaitingResponse)
                SendControl(kFrameChallenge, from, c->nonce, sizeof c->nonce);
            return true;
        }
        // Counts entries still awaiting a response too, so unfinished handshakes take up slots
        // until they finish or time out.
        size_t incoming = static_cast<size_t>(std::count_if(m_Connections.begin(), m_Connections.end(),
                                                            [](const auto& e) { return e.second.incoming; }));
        if (incoming >= m_MaxIncoming)
        {
            uint8_t reason = ID_NO_FREE_INCOMING_CONNECTIONS;
            SendControl(kFrameReject, from, &reason, 1);
            return true;
        }
        Connection& added = m_Connections[from];
        added.address = from;
        added.guid = guid;
        added.incoming = true;
        added.lastReceived = Now();
        // Without a password there is nothing to prove, and the connection is open after the
        // request alone.
        if (m_IncomingPassword.empty())
            Accept(added);
        else
        {
            added.state = Connection::kAwaitingResponse;
            if (RAND_bytes(added.nonce, sizeof added.nonce) != 1)
            {
                ErrorString("Cannot draw a random challenge for a connecting peer");
                // The half-made entry goes away, so the client's next request starts afresh with
                // another draw.
                Remove(from);
                return true;
            }
            SendControl(kFrameChallenge, from, added.nonce, sizeof added.nonce);
        }
        return true;
    }
    case kFrameChallenge:
    {
        const uint8_t* nonce = nullptr;
        if (!in.Bytes(nonce, 32) || in.left != 0)
            return false;
        // The state stays kConnecting after answering, so if the response is lost, the next
        // request brings the challenge back and it is answered again.
        if (c == nullptr || c->incoming || c->state != Connection::kConnecting)
            return true;
        std::vector<uint8_t> body;
        PutU64(body, m_Guid);
        uint8_t proof[32];
        PasswordProof(c->password, nonce, proof);
        body.insert(body.end(), proof, proof + 32);
        SendControl(kFrameResponse, from, body.data(), body.size());
        return true;
    }
    case kFrameResponse:
    {
        uint64_t guid = 0;
        const uint8_t* proof = nullptr;
        if (!in.U64(guid) || !in.Bytes(proof, 32) || in.left != 0)
            return false;
        // The GUID has to be the one from the request that opened this entry.
        if (c == nullptr || !c->incoming || c->state != Connection::kAwaitingResponse || c->guid != guid)
            return true;
        uint8_t expected[32];
        PasswordProof(m_IncomingPassword, c->nonce, expected);
        // Unlike memcmp, this comparison takes the same time wherever the first difference lies.
        if (CRYPTO_memcmp(expected, proof, 32) != 0)
        {
            uint8_t reason = ID_INVALID_PASSWORD;
            SendControl(kFrameReject, from, &reason, 1);
            // The entry and its nonce are dropped, so another try has to begin with a new request
            // and gets a new challenge.
            Remove(from);
            return true;
        }
        Accept(*c);
        return true;
    }
    case kFrameAccept:
    {
        uint64_t guid = 0;
        if (!in.U64(guid) || in.left != 0)
            return false;
        if (c == nullptr || c->incoming || c->state != Connection::kConnecting)
            return true;
        c->guid = guid;
        c->state = Connection::kConnected;
        // The password is needed only to answer a challenge, so it is not kept once the connection
        // stands.
        c->password.clear();
        Deliver(ID_CONNECTION_REQUEST_ACCEPTED, *c);
        return true;
    }
    case kFrameReject:
    {
        uint8_t reason = 0;
        if (!in.U8(reason) || in.left != 0)
            return false;
        if (c == nullptr || c->incoming || c->state != Connection::kConnecting)
            return true;
        // The reason byte becomes the ID of a local packet. Passing only the two known reasons
        // keeps the remote side from producing some other message ID, such as ID_RPC.
        if (reason != ID_NO_FREE_INCOMING_CONNECTIONS && reason != ID_INVALID_PASSWORD)
            reason = ID_CONNECTION_ATTEMPT_FAILED;
        Deliver(reason, *c);
        Remove(from);
        return true;
    }
    case kFrameDisconnect:
        if (in.left != 0)
            return false;
        if (c != nullptr && c->state == Connection::kConnected)
        {
            // Goes before Remove, which destroys the connection that c points to.
            Deliver(ID_DISCONNECTION_NOTIFICATION, *c);
            Remove(from);
        }
        return true;
    case kFrameKeepAlive:
        return in.left == 0;
    case kFramePing:
    {
        uint64_t time = 0;
        if (!in.U64(time) || in.left != 0)
            return false;
        std::vector<uint8_t> body;
        PutU64(body, time);
        SendControl(kFramePong, from, body.data(), body.size());
        return true;
    }
    case kFramePong:
    {
        uint64_t time = 0;
        if (!in.U64(time) || in.left != 0)
            return false;
        uint8_t id = ID_PONG;
        // A pong from an address without a connection is reported with GUID 0.
        Deliver(from, c ? c->guid : 0, &id, 1);
        return true;
    }
    default:
        return false;
    }
}

// Parses every message of a data frame, then acknowledges, reassembles and passes them on. Send
// puts one message in a frame, but the loop accepts several. False is returned only from the
// parsing pass, before the connection has been changed.
bool NetPeer::HandleData(Connection& c, const uint8_t* data, size_t size)
{
    struct Message
    {
        int reliability, channel;
        uint32_t number, order;
        bool split;
        uint32_t splitID;
        uint16_t splitIndex, splitCount;
        const uint8_t* payload;
        size_t size;
    };
    // Check the whole datagram before acting on any of it.
    std::vector<Message> messages;
    FrameReader in{data, size};
    while (in.left != 0)
    {
        Message m{};
        uint8_t reliability = 0, channel = 0;
        uint16_t length = 0;
        if (!in.U8(reliability) || !in.U8(channel))
            return false;
        m.split = (reliability & 0x80) != 0;
        reliability &= 0x7F;
        if (reliability > RELIABLE_SEQUENCED || channel >= kChannels || (m.split && !IsReliable(reliability)))
            return false;
        m.reliability = reliability;
        m.channel = channel;
        if (IsReliable(reliability) && !in.U32(m.number))
            return false;
        if (HasOrderIndex(reliability) && !in.U32(m.order))
            return false;
        // A split message has at least two fragments. The reassembly below relies on that, as it
        // takes a count of 0 for a new entry.
        if (m.split && (!in.U32(m.splitID) || !in.U16(m.splitIndex) || !in.U16(m.splitCount) || m.splitCount < 2 ||
                        m.splitCount > kMaxSplitCount || m.splitIndex >= m.splitCount))
            return false;
        // Zero lengths are refused, which lets an empty part stand for a fragment that has not
        // arrived.
        if (!in.U16(length) || length == 0 || !in.Bytes(m.payload, length))
            return false;
        m.size = length;
        messages.push_back(m);
    }
    if (messages.empty())
        return false;
    for (const Message& m : messages)
    {
        if (IsReliable(m.reliability))
        {
            if (m.number < c.receivedBase || c.receivedAbove.count(m.number))
            {
                c.acksToSend.push_back(m.number); // a resend: our ack was lost
                continue;
            }
            // The check above has ruled out numbers below the base, so this subtraction cannot
            // wrap.
            if (m.number - c.receivedBase >= kMaxReceiveWindow)
                continue; // too far ahead to track; the sender will resend
            // Room has to be checked before the acknowledgement: once acknowledged, the sender
            // forgets the message and could not supply it again. A message that is next in line
            // always passes, since it can release the held ones.
            if (m.reliability == RELIABLE_ORDERED && m.order != c.orderedExpected[m.channel] &&
                (c.heldCount >= kMaxHeldPerConnection || c.heldBytes >= kMaxSplitBytes))
                continue; // no room to hold it back; left unacknowledged for a resend
            if (m.split && c.splitBytes + m.size > kMaxSplitBytes)
                continue; // no room for another fragment; left unacknowledged for a resend
            MarkReceived(c, m.number);
            c.acksToSend.push_back(m.number);
        }
        if (!m.split)
        {
            HandleMessage(c, m.reliability, m.channel, m.order, m.payload, m.size);
            continue;
        }
        // Creates the entry on the first fragment to arrive, whichever index that is.
        Connection::Split& split = c.splits[m.splitID];
        if (split.count == 0)
        {
            split.reliability = m.reliability;
            split.channel = m.channel;
            split.order = m.order;
            split.count = m.splitCount;
            split.parts.resize(m.splitCount);
        }
        // Fragments of one message agree on its shape; a fragment that does not is dropped.
        if (split.count != m.splitCount || split.reliability != m.reliability || split.channel != m.channel ||
            split.order != m.order || !split.parts[m.splitIndex].empty())
            continue;
        split.parts[m.splitIndex].assign(m.payload, m.payload + m.size);
        c.splitBytes += m.size;
        if (++split.received < split.count)
            continue;
        std::vector<uint8_t> whole;
        for (const std::vector<uint8_t>& part : split.parts)
            whole.insert(whole.end(), part.begin(), part.end());
        // split refers into the map, so its contents are moved out before the entry is erased.
        const Connection::Split done = std::move(split);
        c.splits.erase(m.splitID);
        // whole is as long as its fragments together, so this takes back exactly what they added.
        c.splitBytes -= whole.size();
        HandleMessage(c, done.reliability, done.channel, done.order, whole.data(), whole.size());
    }
    return true;
}

// Records a reliable number. Everything below receivedBase has arrived, and receivedAbove holds
// the numbers beyond the first gap. With base 5 and 6 and 7 above it, the arrival of 5 moves the
// base to 8 and empties the set, so the set grows only while there is a gap.
bool NetPeer::MarkReceived(Connection& c, uint32_t number)
{
    if (number == c.receivedBase)
    {
        ++c.receivedBase;
        while (!c.receivedAbove.empty() && *c.receivedAbove.begin() == c.receivedBase)
        {
            c.receivedAbove.erase(c.receivedAbove.begin());
            ++c.receivedBase;
        }
    }
    else
        c.receivedAbove.insert(number);
    return true;
}

void NetPeer::HandleMessage(Connection& c, int reliability, int channel, uint32_t order, const uint8_t* payload, size_t size)
{
    switch (reliability)
    {
    case RELIABLE_ORDERED:
    {
        // A reference, so the increments below advance the channel's own counter.
        uint32_t& expected = c.orderedExpected[channel];
        if (order != expected)
        {
            // An order number already delivered wraps to a huge difference and is dropped: 9 - 10
            // is 0xFFFFFFFF, well over the window. emplace also refuses a number already held, so
            // the counters grow only for a message really stored.
            if (order - expected < kMaxReceiveWindow && c.orderedHeld[channel].emplace(order, std::vector<uint8_t>(payload, payload + size)).second)
            {
                ++c.heldCount;
                c.heldBytes += size;
            }
            return;
        }
        Deliver(c.address, c.guid, payload, size);
        ++expected;
        auto& held = c.orderedHeld[channel];
        // Delivers the held messages that have now become next in line. If 4 was expected and 5, 6
        // and 8 are held, the arrival of 4 releases 5 and 6, and 8 waits for 7.
        for (auto it = held.find(expected); it != held.end(); it = held.find(expected))
        {
            Deliver(c.address, c.guid, it->second.data(), it->second.size());
            c.heldBytes -= it->second.size();
            held.erase(it);
            --c.heldCount;
            ++expected;
        }
        return;
    }
    case UNRELIABLE_SEQUENCED:
    case RELIABLE_SEQUENCED:
        // Only messages newer than the newest one delivered on the channel.
        if (order < c.sequencedNext[channel])
            return;
        // After 8 the next accepted number is 9, so a late 6 is dropped even if it was sent
        // reliably; it has been acknowledged all the same.
        c.sequencedNext[channel] = order + 1;
        Deliver(c.address, c.guid, payload, size);
        return;
    default:
        Deliver(c.address, c.guid, payload, size);
        return;
    }
}

void NetPeer::RegisterAsRemoteProcedureCall(const std::string& name, RPCHandler handler)
{
    m_RPCs[name] = std::move(handler);
}

void NetPeer::UnregisterAsRemoteProcedureCall(const std::string& name)
{
    m_RPCs.erase(name);
}

// Appends one call: an optional timestamp block, the RPC ID, the name, the argument length in bits
// and the arguments. It returns false before writing anything if the name is empty or longer than
// 255 bytes, the limit HandleRPCPacket reads with.
bool NetPeer::WriteRPC(BitStream& out, const std::string& name, const BitStream* arguments, const uint64_t* timestamp)
{
    if (name.empty() || name.size() > 255)
        return false;
    if (timestamp != nullptr)
    {
        out.WriteU8(ID_TIMESTAMP);
        out.WriteU64(*timestamp);
    }
    out.WriteU8(ID_RPC);
    out.WriteText(name);
    const size_t bits = arguments != nullptr ? arguments->GetNumberOfBitsUsed() : 0;
    // The length is in bits because the message is sent in whole bytes. Ten argument bits occupy
    // two bytes, and the count tells the receiver to ignore the other six.
    out.WriteU32(static_cast<uint32_t>(bits));
    if (bits != 0)
        out.WriteBitsFrom(arguments->GetData(), bits);
    return true;
}

bool NetPeer::RPC(const std::string& name, const BitStream* arguments, PacketPriority priority, PacketReliability reliability,
                  int channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp, const BitStream* header)
{
    BitStream out;
    // The header comes before the call, so the receiver has to strip it before passing the rest to
    // HandleRPCPacket, which expects the timestamp or RPC ID first.
    if (header != nullptr)
        out.WriteBitsFrom(header->GetData(), header->GetNumberOfBitsUsed());
    if (!WriteRPC(out, name, arguments, timestamp))
        return false;
    return Send(out.GetData(), out.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

// Decodes one call and runs its handler before returning. An empty string means that the handler
// was called; otherwise the text says why it was not.
std::string NetPeer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender, uint64_t senderGuid)
{
    BitStream in(data, size);
    RPCParameters call;
    uint8_t id = 0;
    if (!in.ReadU8(id))
        return "RPC message is empty";
    if (id == ID_TIMESTAMP)
    {
        call.hasTimestamp = true;
        // After a timestamp the real message ID follows, so id is read a second time.
        if (!in.ReadU64(call.remoteTimestamp) || !in.ReadU8(id))
            return "RPC message is truncated";
    }
    std::string name;
    uint32_t bits = 0;
    if (id != ID_RPC || !in.ReadText(name, 255) || name.empty() || !in.ReadU32(bits))
        return "RPC message is malformed";
    if (bits > in.GetNumberOfUnreadBits())
        return "RPC message is truncated";
    auto it = m_RPCs.find(name);
    // The fallback receives calls whose name has no entry; without one they are reported as
    // unknown.
    if (it == m_RPCs.end() && !m_FallbackRPC)
        return "Unknown RPC function '" + name + "'";
    BitStream arguments;
    in.ReadBitsInto(arguments, bits);
    // This pointer and functionName below refer to local objects, so a handler that needs them
    // after it returns has to copy the data.
    call.input = arguments.GetData();
    call.numberOfBitsOfData = bits;
    call.sender = sender;
    call.senderGuid = senderGuid;
    call.functionName = name.c_str();
    // The handler may change the table: call a copy.
    RPCHandler handler = it != m_RPCs.end() ? it->second : m_FallbackRPC;
    handler(call);
    return std::string();
}
} // namespace netpeer
