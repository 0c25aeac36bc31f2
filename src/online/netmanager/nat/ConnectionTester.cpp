/*
 * Runs one reachability test at a time over a peer of its own and keeps the outcome as a status
 * number. Begin starts the peer and the connection, and StartTest sends the request once the
 * connection stands. From there progress depends on repeated Step calls, which watch the time-out
 * and feed received packets to HandlePacket. Outcomes end in Finish, which stores the status and
 * shuts the peer down, so the next Begin starts it again.
 */
#include "online/netmanager/nat/ConnectionTester.h"

#include "core/logging/Log.h"
#include "netpeer/BitStream.h"
#include "netpeer/MessageIdentifiers.h"
#include "online/netmanager/NetworkManager.h"

#include <cstdarg>
#include <cstdio>

void ConnectionTester::Log(bool error, const char* format, ...) const
{
    // Longer messages are cut to 511 characters. The finished text is passed on as an argument of
    // "%s", so a percent sign in it is not read as a format again.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_Owner == nullptr)
        error ? ErrorString(text) : LogString(text);
    else if (error)
        m_Owner->ErrorLog("%s", text);
    else
        m_Owner->InfoLog("%s", text);
}

ConnectionTester::ConnectionTester(const netpeer::SystemAddress& tester, const NetworkManager* owner)
    : m_Owner(owner)
    , m_Peer(std::make_unique<netpeer::NetPeer>())
    , m_NatTypeDetection(std::make_unique<netpeer::NatTypeDetectionClient>())
    , m_Address(tester)
{
    m_NatTypeDetection->Attach(*m_Peer);
}

ConnectionTester::~ConnectionTester()
{
    // The plug-in lets go of the peer while the peer still exists.
    m_NatTypeDetection->Detach();
    m_NatTypeDetection.reset();
    m_Peer->Shutdown(0);
}

int32_t ConnectionTester::Begin(int32_t kind)
{
    // Zero and negative kinds become a port test, because m_Running must be positive for Step to
    // do its work.
    m_Running = kind > 0 ? kind : kPortTest;
    m_Status = kUndetermined;
    m_StartTime = Now();
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0))
    {
        Finish(kError);
        return m_Status;
    }
    const std::string host = m_Address.ToString(false);
    // An existing connection brings no new acceptance packet, so the test has to start here.
    if (m_Peer->IsConnected(m_Address))
        StartTest();
    else if (m_Address.ip == 0 || !m_Peer->Connect(host.c_str(), m_Address.port, "", 12, 500))
    {
        Log(true, "Failed to connect to connection tester at %s", m_Address.ToString().c_str());
        Finish(kError);
    }
    return m_Status;
}

int32_t ConnectionTester::StatusOfNATType(uint8_t natType)
{
    // NAT type 0 .. 4 as the tester numbers them -> the status scripts see.
    static const int32_t kStatusOfType[] = {2, 7, 8, 5, 6};
    // The table has five entries: type 1 gives 7, type 4 gives 6, and type 5 is out of range and
    // gives -2.
    return natType < sizeof kStatusOfType / sizeof kStatusOfType[0] ? kStatusOfType[natType] : kError;
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_Running = 0;
    m_Peer->Shutdown(200);
}

int32_t ConnectionTester::Step()
{
    // The limit counts from Begin, so connecting uses up part of it. A test begun at 100.0 still
    // runs at 160.0 and fails at 160.5.
    if (m_Running > 0 && Now() - m_StartTime > kTimeoutSeconds)
    {
        Log(true, "Timeout during connection test");
        Finish(kError);
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_Running <= 0)
        return m_Status;
    // HandlePacket may call Finish, which sets m_Running to 0; the loop then stops reading from
    // the peer just shut down.
    while (m_Running > 0)
    {
        std::unique_ptr<netpeer::Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        HandlePacket(*packet);
    }
    return m_Status;
}

bool ConnectionTester::HandlePacket(const netpeer::Packet& packet)
{
    if (packet.data.empty())
        return false;
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case netpeer::ID_CONNECTION_REQUEST_ACCEPTED:
        StartTest();
        return false;
    case netpeer::ID_ALREADY_CONNECTED:
        Log(false, "Already connected to connection tester, attempting to trigger new test.");
        StartTest();
        return false;
    case netpeer::ID_CONNECTION_ATTEMPT_FAILED:
        Log(false, "Failed to connect to connection tester at %s", sender.c_str());
        Finish(kError);
        return true;
    case netpeer::ID_NO_FREE_INCOMING_CONNECTIONS:
        Log(true, "The connection tester is not accepting new connections, test finished.");
        Finish(kError);
        return true;
    case netpeer::ID_DISCONNECTION_NOTIFICATION:
        Log(false, "Disconnected from connection tester.");
        Finish(kError);
        return true;
    case netpeer::ID_CONNECTION_LOST:
        Log(true, "Lost connection to connection tester.");
        Finish(kError);
        return true;
    case netpeer::ID_CONNECTION_BANNED:
        Log(false, "The connection tester has banned this connection.");
        Finish(kError);
        return true;
    case netpeer::ID_NAT_TYPE_DETECTION_RESULT:
    {
        // A packet without the type byte counts as an error, like an unknown type.
        const int32_t status = packet.data.size() >= 2 ? StatusOfNATType(packet.data[1]) : kError;
        if (status == kError)
            Log(true, "Connection Tester returned invalid NAT type.");
        Finish(status);
        return true;
    }
    case ID_CONNECTION_TEST_SUCCEEDED:
        // No NAT type maps to 3, so this status marks a successful port test.
        Finish(3);
        return true;
    default:
        // The test keeps running here; a later answer or the time-out ends it.
        Log(false, "Received invalid message type %d from connection tester at %s", packet.data[0], sender.c_str());
        return false;
    }
}

void ConnectionTester::StartTest()
{
    if (m_Running == kNATTest)
    {
        Log(false, "Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_Address);
        return;
    }
    // The port is read when the request goes out, not in Begin, and is 0 without an owner.
    const uint16_t port = m_Owner != nullptr ? m_Owner->GetServerPort() : 0;
    netpeer::BitStream out;
    out.WriteU8(ID_CONNECTION_TEST_REQUEST);
    out.WriteI32(port);
    m_Peer->Send(out.GetData(), out.GetNumberOfBytesUsed(), netpeer::HIGH_PRIORITY, netpeer::RELIABLE, 0, m_Address, false);
    Log(false, "Connection Tester requesting test on external IP and port %d", port);
}
