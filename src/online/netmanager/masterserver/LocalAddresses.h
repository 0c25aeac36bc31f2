#pragma once
// The IPv4 addresses of this host's interfaces that are up, in interface order, without the
// loop-back address: the addresses a registered game is listed under.
#include <functional>
#include <string>
#include <vector>

#include <ifaddrs.h>

// The interface-list calls, replaceable by tests.
struct InterfaceListCalls
{
    std::function<int(ifaddrs**)> get = [](ifaddrs** list) { return getifaddrs(list); };
    std::function<void(ifaddrs*)> release = [](ifaddrs* list) { freeifaddrs(list); };
};

// At most `limit` addresses. Prints "Error getting interface addresses" and answers none
// when the list cannot be read.
std::vector<std::string> GetLocalIPv4Addresses(size_t limit, const InterfaceListCalls& calls = InterfaceListCalls{});
