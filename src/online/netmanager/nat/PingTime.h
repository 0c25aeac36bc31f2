#pragma once
// One ICMP echo to an address, shared between whoever asked for it and the ping worker
// thread. The reference count is atomic and the last release destroys the object; time,
// done and the address are read and written only under the object's lock.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/threads/Mutex.h"

class PingTime
{
public:
    // Starts with one reference, held by the caller.
    explicit PingTime(const std::string& ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the object when this was the last reference.
    void Release();
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

    // Round-trip milliseconds; -1 while pending and after a failure.
    int32_t GetTime();
    bool IsDone();
    std::string GetIP();
    void SetIP(const std::string& ip);

    // The worker's entry (an engine thread entry): takes over one reference of the PingTime
    // it is given and releases it when it ends.
    static void* PingWorker(void* pingTime);
    // The 64-byte echo request: type 8 (IPv4, with its checksum) or 128 (IPv6, checksum left
    // to the system), code, checksum, identifier and sequence zero, 'X' filling, last byte 0.
    static void BuildEchoRequest(bool ipv6, uint8_t (&packet)[64]);
    // The Internet checksum (RFC 1071).
    static uint16_t Checksum(const uint8_t* data, size_t size);

private:
    ~PingTime() = default;
    void Run();

    std::atomic<int32_t> m_References{1};
    Mutex m_Lock;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
};
