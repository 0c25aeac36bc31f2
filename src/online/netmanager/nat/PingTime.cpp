/*
 * Measures the round trip of one ICMP echo on a worker thread. PingWorker calls Run and then gives
 * up its reference, while other holders poll the object through getters that take the same lock.
 * Run copies the address, parses it, connects a socket, sends the packet made by BuildEchoRequest
 * and times the wait for an answer. It takes the lock for short copies in and out, not during the
 * network calls.
 */
#include "online/netmanager/nat/PingTime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/logging/Log.h"

PingTime::PingTime(const std::string& ip)
    : m_IP(ip)
{
}

void PingTime::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder: with two
    // holders the first call gets 2, and the second gets 1 and deletes.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t PingTime::GetTime()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Time;
}

bool PingTime::IsDone()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Done;
}

std::string PingTime::GetIP()
{
    Mutex::AutoLock lock(m_Lock);
    return m_IP;
}

void PingTime::SetIP(const std::string& ip)
{
    Mutex::AutoLock lock(m_Lock);
    m_IP = ip;
}

// Bytes are summed as big-endian 16-bit words, an odd last byte counting as the high half of a
// word. Carries are folded back until none is left: the IPv4 echo packet sums to 0x9B148, folds to
// 0xB151 and inverts to 0x4EAE.
uint16_t PingTime::Checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2 != 0)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void PingTime::BuildEchoRequest(bool ipv6, uint8_t (&packet)[64])
{
    std::memset(packet, 0, sizeof packet);
    packet[0] = ipv6 ? 128 : 8;
    std::memset(packet + 8, 'X', 55);
    if (!ipv6)
    {
        // The checksum field has to be zero while it is summed, which the memset of the whole
        // packet ensures.
        const uint16_t sum = Checksum(packet, sizeof packet);
        packet[2] = static_cast<uint8_t>(sum >> 8);
        packet[3] = static_cast<uint8_t>(sum & 0xFF);
    }
}

void* PingTime::PingWorker(void* pingTime)
{
    PingTime* ping = static_cast<PingTime*>(pingTime);
    ping->Run();
    // Run uses the object to its end, so the reference goes last; the object may be gone after
    // this call.
    ping->Release();
    return nullptr;
}

namespace
{
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
} // namespace

void PingTime::Run()
{
    std::string ip;
    {
        Mutex::AutoLock lock(m_Lock);
        m_Time = -1;
        m_Done = false;
        ip = m_IP;
    }
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(ip.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    {
        ErrorString("Incorrectly formatted IP address.");
        return;
    }
    sockaddr_storage address{};
    const socklen_t addressSize = found->ai_addrlen <= sizeof address ? found->ai_addrlen : sizeof address;
    // ai_addr belongs to the list that freeaddrinfo destroys, so address and family are taken out
    // first.
    std::memcpy(&address, found->ai_addr, addressSize);
    const int family = found->ai_family;
    freeaddrinfo(found);
    const bool ipv6 = family == AF_INET6;
    if (ipv6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr))
    {
        ErrorString("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        return;
    }

    const int protocol = ipv6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, protocol);
    if (fd < 0)
    {
        ErrorString("Cannot open socket");
        return;
    }
    const int bufferSize = 61440;
    // With this one-second limit, recv fails instead of blocking the worker when no answer comes.
    timeval timeout{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        ErrorString("Ping: Error setting socket options");
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), addressSize) != 0)
    {
        ErrorStringMsg("Ping: Error during connect: %s", std::strerror(errno));
        {
            Mutex::AutoLock lock(m_Lock);
            m_Done = true;
        }
        close(fd);
        return;
    }
    uint8_t packet[64];
    BuildEchoRequest(ipv6, packet);
    const uint64_t start = NowMs();
    if (send(fd, packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet))
    {
        ErrorString("Ping: Error sending ICMP packet");
        close(fd);
        return;
    }
    uint8_t answer[64];
    const ssize_t received = recv(fd, answer, sizeof answer, 0);
    int32_t time = -1;
    if (received < 0)
        ErrorString("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        ErrorString("Ping: Nothing to receive");
        close(fd);
        return;
    }
    else
        time = static_cast<int32_t>(NowMs() - start);
    if (close(fd) != 0)
        ErrorString("Ping: Error closing socket");
    {
        // The time is stored before the done flag, so a caller that sees IsDone return true reads
        // the final time. A timeout ends here too, with -1.
        Mutex::AutoLock lock(m_Lock);
        m_Time = time;
    }
    Mutex::AutoLock lock(m_Lock);
    m_Done = true;
}
