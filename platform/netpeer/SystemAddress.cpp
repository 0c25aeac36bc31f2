/*
 * Turns an IPv4 address and port into text, and a host string back into an address. Parsing tries
 * the dotted form first and asks the system resolver only when that fails.
 */
#include "netpeer/SystemAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace netpeer
{
std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

bool SystemAddress::FromHost(const char* host, uint16_t port, SystemAddress& out)
{
    if (host == nullptr || *host == '\0')
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1)
    {
        out.ip = ntohl(parsed.s_addr);
        out.port = port;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // The lookup can block. On failure the output keeps its old value.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // The first result is used; the AF_INET hint makes the cast valid.
    out.ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    out.port = port;
    freeaddrinfo(found);
    return true;
}
} // namespace netpeer
