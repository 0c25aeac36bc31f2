#pragma once
// The Qnet transport manager: hosts with their connections, served by one worker thread.
// The main thread queues a host's messages and flushes; the worker takes them off the queue and
// hands each to its connection as a packet, which the main thread then receives. Shutting
// the manager down stops and joins the worker before anything the two share is freed.
// Every allocation uses the "Qnet" label.
#include <atomic>
#include <cstdint>

#include "core/threads/Mutex.h"
#include "online/transport/QnetTransport.h"

class MemoryPool;
class Semaphore;
class Thread;
class ThreadsafeLinearAllocator;

namespace qnet
{
// A message waiting on its host's queue: the connection it goes to and its bytes.
struct Message
{
    int32_t connection;
    uint32_t size;
    void* bytes;
};

// A message delivered to a connection, waiting for the main thread to receive it.
struct Packet
{
    uint32_t size;
    void* bytes;
};

// The process-wide connection-id generator.
ConnectionIdGenerator& GetConnectionIdGenerator();

class Host;

// One end of a host's link: an id drawn when it is reset, its queue of delivered packets, and
// its timers and windows (the packets sent but not yet delivered, and delivered but not yet
// received).
class Connection
{
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Drains the queue (releasing its packets to the host), clears the timers and windows and
    // draws a new id.
    void Reset(Host& host);

    uint32_t GetId() const { return m_Id; }
    MessageQueue& GetPackets() { return m_Packets; }
    double lastSendTime = 0.0;
    double lastReceiveTime = 0.0;
    int32_t sendWindow = 0;
    int32_t receiveWindow = 0;

private:
    uint32_t m_Id = 0;
    MessageQueue m_Packets;
};

// A host and its connections; its packets come from its own pool. Destroying it resets every
// connection and frees the pool.
class Host
{
public:
    Host(int32_t connectionCount, MemoryPool& connectionPool, ThreadsafeLinearAllocator& packetBytes);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    int32_t GetConnectionCount() const { return m_ConnectionCount; }
    Connection& GetConnection(int32_t index) { return *m_Connections[index]; }
    // A packet holding a copy of the bytes; null when memory ran out.
    Packet* MakePacket(const void* bytes, uint32_t size);
    void ReleasePacket(Packet* packet);
    int32_t GetLivePacketCount() const { return m_LivePackets; }
    // Resets every connection and frees them and the packet pool (the destructor does it when
    // nobody did): the packets the resets released, and those still taken after them.
    struct CloseCounts
    {
        int32_t packetsReleased = 0;
        int32_t packetsLeftLive = 0;
    };
    CloseCounts Close();

private:
    friend class Connection;
    int32_t m_ConnectionCount;
    Connection** m_Connections;
    MemoryPool& m_ConnectionPool;
    MemoryPool* m_PacketPool;
    ThreadsafeLinearAllocator& m_PacketBytes;
    int32_t m_LivePackets = 0;
    int32_t m_ReleasedByReset = 0;
    bool m_Closed = false;
};

// What the last shutdown of a live manager did (tests and diagnostics read it).
struct ShutdownReport
{
    bool unregisteredSuspendNotice = false;
    bool stoppedWorker = false;  // false when the worker had already stopped
    int32_t messagesReturned = 0;
    int32_t messagesLeftLive = 0;  // still taken from the message pool after step 3
    int32_t hostsDestroyed = 0;
    int32_t connectionsReset = 0;
    int32_t packetsReleased = 0;
    int32_t packetsLeftLive = 0;  // still taken from the hosts' pools after their destruction
};
} // namespace qnet

class QnetTransportManager
{
public:
    enum State : int32_t
    {
        kStateCreated = 0,
        kStateRunning = 1,
        kStateWorkerStopped = 2,
    };
    // The largest message: the size of a work buffer less the frame's header.
    static constexpr uint32_t kWorkBufferSize = 1500;
    static constexpr uint32_t kFrameHeaderSize = 8;
    static constexpr uint32_t kMaxMessageSize = kWorkBufferSize - kFrameHeaderSize;

    // Makes the process-wide manager with that many host slots, starts its worker and
    // registers its suspend notice; null (with an error) when one exists already, the slot
    // count is out of range or the worker cannot start.
    static QnetTransportManager* Create(int32_t hostSlots);
    ~QnetTransportManager() = default;

    bool IsInitialized() const { return m_Initialized; }
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    // Milliseconds since start-up when the worker was told to stop; 0 before.
    double GetStopTime() const { return m_StopTime.load(std::memory_order_acquire); }
    int32_t GetHostSlotCount() const { return m_HostSlotCount; }

    // Opens a host with that many connections in the first free slot: its index, or -1.
    int32_t AddHost(int32_t connections);
    // Queues the bytes for the host's connection; they go out at the next Flush. False (with an
    // error) for an unknown host or connection, a message too large, or a stopped worker.
    bool Send(int32_t host, int32_t connection, const void* bytes, uint32_t size);
    // Wakes the worker to deliver every queued message (once a frame, or after a burst).
    void Flush();
    // The flushes the worker has finished: each flush is one pass over the hosts.
    int32_t GetFinishedFlushCount() const { return m_FinishedFlushes.load(std::memory_order_acquire); }
    // Takes the connection's oldest delivered packet, copying at most capacity bytes: the
    // packet's size, or -1 when none is waiting or the host or connection is unknown.
    int32_t Receive(int32_t host, int32_t connection, void* out, uint32_t capacity);
    // Stops and joins the worker (state 2); nothing when it already stopped.
    void StopWorker();

    int32_t GetQueuedMessageCount(int32_t host) const;
    // The packets delivered to the connection and not yet received; 0 for an unknown one.
    int32_t GetWaitingPacketCount(int32_t host, int32_t connection);
    int32_t GetLiveMessageCount() const { return m_LiveMessages.load(std::memory_order_acquire); }
    uint32_t GetConnectionId(int32_t host, int32_t connection);

private:
    friend void ShutdownQnetTransport();
    struct HostSlot
    {
        bool active = false;
        qnet::Host* host = nullptr;
        Mutex lock;
    };

    QnetTransportManager() = default;
    bool Initialize(int32_t hostSlots);
    void Shutdown(qnet::ShutdownReport& report);
    bool IsLiveConnection(int32_t host, int32_t connection) const;
    void ReturnMessage(qnet::Message* message);
    static void* WorkerMain(void* manager);
    void ServiceHosts();
    void Deliver(HostSlot& slot, qnet::Message& message);
    static void OnPauseStateChanged(const void* manager, bool paused);

    Thread* m_Worker = nullptr;
    Semaphore* m_WorkerSemaphore = nullptr;
    std::atomic<bool> m_Quit{false};
    std::atomic<double> m_StopTime{0.0};
    std::atomic<int32_t> m_State{kStateCreated};
    bool m_Initialized = false;

    int32_t m_HostSlotCount = 0;
    HostSlot* m_HostTable = nullptr;
    qnet::MessageQueue** m_HostQueues = nullptr;
    // The worker frames a message in the send buffer and reads it back from the receive one.
    uint8_t* m_WorkBuffers[2] = {nullptr, nullptr};
    // Message bytes (main thread allocates, worker frees) and packet bytes (the other way).
    ThreadsafeLinearAllocator* m_MessageBytes = nullptr;
    ThreadsafeLinearAllocator* m_PacketBytes = nullptr;
    // Messages, hosts and connections; the message pool is shared with the worker.
    MemoryPool* m_MessagePool = nullptr;
    MemoryPool* m_HostPool = nullptr;
    MemoryPool* m_ConnectionPool = nullptr;
    Mutex m_MessagePoolLock;
    std::atomic<int32_t> m_LiveMessages{0};
    std::atomic<int32_t> m_FinishedFlushes{0};
};

// What the last ShutdownQnetTransport found and did with a live manager.
const qnet::ShutdownReport& GetLastQnetShutdownReport();
