#pragma once
// Tells a host how reachable it is, with the help of an outside connection tester: the
// tester's own peer connects to it and either asks for the kind of NAT in front of this host
// (message 107, answered by 108 with the NAT type) or asks it to connect back to the
// manager's server port from outside (message 253, answered by 254 when that worked).
#include <cstdint>
#include <functional>
#include <memory>

#include "netpeer/NatPlugins.h"
#include "netpeer/NetPeer.h"

class NetworkManager;

class ConnectionTester
{
public:
    // Results: -2 error, -1 not determined yet; 2, 3, 5, 6, 7, 8 by the tester's answers.
    enum Status : int32_t
    {
        kError = -2,
        kUndetermined = -1,
    };
    // A test of kind 1 asks for the NAT type; any other positive kind tests the server port.
    static constexpr int32_t kNATTest = 1;
    static constexpr int32_t kPortTest = 2;
    static constexpr double kTimeoutSeconds = 60.0;
    static constexpr uint8_t ID_CONNECTION_TEST_REQUEST = 253;
    static constexpr uint8_t ID_CONNECTION_TEST_SUCCEEDED = 254;

    using Clock = std::function<double()>;
    // `owner` (may be null) gives the debug level of the log lines and the server port a port
    // test asks about.
    ConnectionTester(const netpeer::SystemAddress& tester, const NetworkManager* owner);
    ~ConnectionTester();

    // Starts a test of `kind`: the tester's peer connects to the tester, and the request goes
    // out once the connection is accepted. Answers the status (-2 when nothing could start).
    int32_t Begin(int32_t kind);
    // Per frame: reads the tester's answers and the time-out; answers the status.
    int32_t Step();
    void StartTest();
    // The status a NAT type reported in message 108 maps to (-2 for an unknown type).
    static int32_t StatusOfNATType(uint8_t natType);
    // One packet of the tester's peer; false when it was not a result (the next one is read).
    bool HandlePacket(const netpeer::Packet& packet);

    // Ends the test with `status`; the tester's peer goes down.
    void Finish(int32_t status);

    int32_t GetStatus() const { return m_Status; }
    int32_t GetRunning() const { return m_Running; }
    const netpeer::SystemAddress& GetAddress() const { return m_Address; }
    netpeer::NetPeer& GetPeer() { return *m_Peer; }
    // Seconds; the peer's clock unless replaced (tests).
    void SetClock(Clock clock) { m_Clock = std::move(clock); }

private:
    double Now() const { return m_Clock ? m_Clock() : static_cast<double>(m_Peer->GetTime()) / 1000.0; }
    void Log(bool error, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    const NetworkManager* m_Owner;
    int32_t m_Status = kUndetermined;
    int32_t m_Running = 0;
    std::unique_ptr<netpeer::NetPeer> m_Peer;
    std::unique_ptr<netpeer::NatTypeDetectionClient> m_NatTypeDetection;
    netpeer::SystemAddress m_Address;
    double m_StartTime = 0.0;
    Clock m_Clock;
};
