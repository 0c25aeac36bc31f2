/*
 * Walks the system's linked interface list, turns the wanted IPv4 entries into text and releases
 * the list once the strings have been copied out.
 */
#include "online/netmanager/masterserver/LocalAddresses.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

#include "core/logging/Log.h"

std::vector<std::string> GetLocalIPv4Addresses(size_t limit, const InterfaceListCalls& calls)
{
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (calls.get(&list) != 0)
    {
        ErrorStringMsg("Error getting interface addresses: %s", std::strerror(errno));
        return found;
    }
    for (ifaddrs* entry = list; entry != nullptr && found.size() < limit; entry = entry->ifa_next)
    {
        // An interface may be listed without an address, so the pointer is tested before its
        // family; the family test in turn makes the cast to sockaddr_in below valid.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr)
        {
            // One address that can't be converted is skipped; the others are still returned.
            LogStringMsg("%s: inet_ntop failed!", entry->ifa_name != nullptr ? entry->ifa_name : "");
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        found.emplace_back(text);
    }
    if (list != nullptr)
        calls.release(list);
    return found;
}
