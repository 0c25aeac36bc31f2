#pragma once
// An IPv4 address and port of a peer.
#include <cstdint>
#include <string>

namespace netpeer
{
struct SystemAddress
{
    // The four address bytes in network order, as one value: 10.0.0.1 is 0x0A000001.
    uint32_t ip = 0;
    uint16_t port = 0;

    bool IsAssigned() const { return ip != 0 || port != 0; }
    bool operator==(const SystemAddress&) const = default;
    bool operator<(const SystemAddress& o) const { return ip != o.ip ? ip < o.ip : port < o.port; }

    // "a.b.c.d:port" (with port) or "a.b.c.d".
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 address or resolves a host name (IPv4 only); false when neither.
    static bool FromHost(const char* host, uint16_t port, SystemAddress& out);
};

inline const SystemAddress kUnassignedSystemAddress{};
} // namespace netpeer
