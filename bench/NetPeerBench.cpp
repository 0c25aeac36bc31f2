// The reliable-UDP peer against plain sockets: 10,000 reliable ordered 64-byte messages
// between two loopback peers, and the same number of 64-byte datagrams through sendto and
// recvfrom, both in chunks of 100 drained by the receiver before the next chunk.
// "ratio" is the peer's time over the plain sockets' time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "BenchSupport.h"
#include "netpeer/NetPeer.h"

namespace
{
constexpr int kMessages = 10000;
// Has to divide kMessages evenly, because both Run loops send whole chunks: 10,000 / 100 gives 100
// chunks.
constexpr int kChunk = 100;

struct PeerPair
{
    netpeer::NetPeer server, client;
    // The server starts first because the client connects to the port read back from it. Both ends
    // live on this thread, so the loop polls them in turn until each has seen its own side of the
    // handshake, for at most 10,000 passes. Other packets that arrive meanwhile are drained and
    // ignored.
    PeerPair()
    {
        server.Startup(1, 0, "127.0.0.1");
        client.Startup(0, 0, "127.0.0.1");
        client.Connect("127.0.0.1", server.GetInternalID().port, "");
        bool accepted = false, incoming = false;
        for (int i = 0; i < 10000 && !(accepted && incoming); ++i)
        {
            while (auto p = client.Receive())
                accepted |= p->data[0] == netpeer::ID_CONNECTION_REQUEST_ACCEPTED;
            while (auto p = server.Receive())
                incoming |= p->data[0] == netpeer::ID_NEW_INCOMING_CONNECTION;
        }
    }

    void Run()
    {
        uint8_t message[64] = {200};
        int received = 0;
        for (int sent = 0; sent < kMessages; sent += kChunk)
        {
            for (int i = 0; i < kChunk; ++i)
                client.Send(message, sizeof message, netpeer::HIGH_PRIORITY, netpeer::RELIABLE_ORDERED, 0,
                            server.GetInternalID(), false);
            // received runs on across chunks, so the second chunk, with sent at 100, waits for a
            // total of 200.
            while (received < sent + kChunk)
            {
                while (auto p = server.Receive())
                    ++received;
                client.Update(); // takes the acknowledgements
            }
        }
        client.Update();
    }
};

struct SocketPair
{
    // The destructor closes both descriptors, so a copy of this struct would close them twice;
    // keep it in one place.
    int a = -1, b = -1;
    sockaddr_in to{};
    SocketPair()
    {
        a = socket(AF_INET, SOCK_DGRAM, 0);
        // Non-blocking, so recvfrom returns -1 on an empty queue and Run polls again instead of
        // sleeping in the kernel.
        b = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        int size = 1 << 20;
        // Asks for 1 MiB so that a whole chunk can queue before Run starts reading. UDP does not
        // resend, and Run waits for the full count, so a datagram dropped from a full queue would
        // keep it waiting.
        setsockopt(b, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001);
        // The port in to is still zero, so the kernel picks a free one. getsockname then writes
        // that port back into to, which is the address Run sends to; the order of the two calls
        // matters.
        bind(b, reinterpret_cast<sockaddr*>(&to), sizeof to);
        socklen_t length = sizeof to;
        getsockname(b, reinterpret_cast<sockaddr*>(&to), &length);
    }
    ~SocketPair()
    {
        close(a);
        close(b);
    }

    void Run()
    {
        uint8_t message[64] = {200};
        uint8_t buffer[2048];
        int received = 0;
        for (int sent = 0; sent < kMessages; sent += kChunk)
        {
            for (int i = 0; i < kChunk; ++i)
                sendto(a, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            while (received < sent + kChunk)
                if (recvfrom(b, buffer, sizeof buffer, 0, nullptr, nullptr) > 0)
                    ++received;
        }
    }
};

void BM_NetPeerVsPlainSockets(benchmark::State& state)
{
    PeerPair peers;
    SocketPair sockets;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { peers.Run(); }, [&] { sockets.Run(); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_NetPeerVsPlainSockets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
