/*
 * Moves messages from the main thread to in-process connections through one worker. Send copies
 * the bytes into a pooled message and queues it on its host; Flush wakes the worker, which turns
 * each message into a packet on the target connection, where Receive picks it up. A slot's lock
 * covers its host and connections, and a separate lock covers the message pool. Create publishes
 * the manager before setting it up, and ShutdownQnetTransport takes it down in an order that joins
 * the worker before freeing what it used.
 */
#include "online/transport/QnetTransportManager.h"

#include <cstring>
#include <new>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "player/platform/PlatformClock.h"

namespace
{
QnetTransportManager* gManager = nullptr;
qnet::ShutdownReport gLastShutdown;
constexpr int32_t kMaxHostSlots = 256;
constexpr int32_t kMaxConnections = 1024;

// Pool blocks are laid end to end; a whole number of 16-byte units keeps each one aligned.
int PoolBlockSize(size_t size) { return int((size + 15) & ~size_t(15)); }

double MillisecondsSinceStartup() { return GetTimeSinceStartup() * 1000.0; }

// memcpy lets a word sit at any buffer offset without an aligned access. The byte order is the
// machine's own, which suffices because the frame is read back in the same process.
void WriteWord(uint8_t* at, uint32_t value) { memcpy(at, &value, sizeof(value)); }
uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}
} // namespace

namespace qnet
{
ConnectionIdGenerator& GetConnectionIdGenerator()
{
    // Connections of every host draw from this one sequence. Next takes no lock; Connection::Reset
    // calls it while a host is being opened or closed.
    static ConnectionIdGenerator generator;
    return generator;
}

// Packets go back through the host because their blocks belong to its pool. The running count of
// releases lets Host::Close work out how many its own resets caused.
void Connection::Reset(Host& host)
{
    void* payload = nullptr;
    while (m_Packets.Pop(payload))
    {
        host.ReleasePacket(static_cast<Packet*>(payload));
        ++host.m_ReleasedByReset;
    }
    lastSendTime = lastReceiveTime = 0.0;
    sendWindow = receiveWindow = 0;
    m_Id = GetConnectionIdGenerator().Next();
}

Host::Host(int32_t connectionCount, MemoryPool& connectionPool, ThreadsafeLinearAllocator& packetBytes)
    : m_ConnectionCount(connectionCount), m_ConnectionPool(connectionPool), m_PacketBytes(packetBytes)
{
    m_PacketPool = TOLVA_NEW(MemoryPool, kMemQnet)(true, "QnetPackets", PoolBlockSize(sizeof(Packet)), 4096, 16, kMemQnet);
    m_Connections = static_cast<Connection**>(TOLVA_MALLOC(kMemQnet, sizeof(Connection*) * size_t(connectionCount)));
    for (int32_t i = 0; i < connectionCount; ++i)
    {
        // The blocks come from a pool shared by all hosts, so connections are built in place and
        // later need an explicit destructor call and Deallocate. The Reset that follows finds an
        // empty queue and serves to draw the first id.
        m_Connections[i] = new (m_ConnectionPool.Allocate()) Connection();
        m_Connections[i]->Reset(*this);
    }
}

Host::~Host()
{
    if (!m_Closed)
        Close();
}

// Connections are reset first, while the packet pool still exists to take their packets back, and
// the pool is deleted last. With three unread packets and no others taken, the result is 3
// released and 0 left live. A second call returns zeros, which lets Shutdown collect the counts
// before the destructor runs.
Host::CloseCounts Host::Close()
{
    CloseCounts counts;
    if (m_Closed)
        return counts;
    const int32_t releasedBefore = m_ReleasedByReset;
    for (int32_t i = 0; i < m_ConnectionCount; ++i)
    {
        m_Connections[i]->Reset(*this);
        m_Connections[i]->~Connection();
        m_ConnectionPool.Deallocate(m_Connections[i]);
    }
    counts.packetsReleased = m_ReleasedByReset - releasedBefore;
    counts.packetsLeftLive = m_LivePackets;
    TOLVA_FREE(kMemQnet, m_Connections);
    m_Connections = nullptr;
    TOLVA_DELETE(m_PacketPool, kMemQnet);
    m_Closed = true;
    return counts;
}

Packet* Host::MakePacket(const void* bytes, uint32_t size)
{
    // Both allocations are made before either is tested, so the failure path has to give back
    // whichever one succeeded. An empty packet takes no byte storage and keeps a null pointer.
    void* block = m_PacketPool->Allocate();
    void* copy = size != 0 ? m_PacketBytes.Allocate(size, 16) : nullptr;
    if (block == nullptr || (size != 0 && copy == nullptr))
    {
        m_PacketPool->Deallocate(block);
        if (copy != nullptr)
            m_PacketBytes.Deallocate(copy);
        return nullptr;
    }
    if (size != 0)
        memcpy(copy, bytes, size);
    ++m_LivePackets;
    return new (block) Packet{size, copy};
}

void Host::ReleasePacket(Packet* packet)
{
    // The bytes go first, because the pointer to them lives in the packet's block.
    if (packet->bytes != nullptr)
        m_PacketBytes.Deallocate(packet->bytes);
    m_PacketPool->Deallocate(packet);
    --m_LivePackets;
}
} // namespace qnet

QnetTransportManager* GetQnetTransportManager() { return gManager; }
const qnet::ShutdownReport& GetLastQnetShutdownReport() { return gLastShutdown; }

QnetTransportManager* QnetTransportManager::Create(int32_t hostSlots)
{
    if (gManager != nullptr)
    {
        ErrorString("The Qnet transport manager exists already");
        return nullptr;
    }
    if (hostSlots < 1 || hostSlots > kMaxHostSlots)
    {
        ErrorStringMsg("Qnet transport manager: %d host slots is not in 1..%d", hostSlots, kMaxHostSlots);
        return nullptr;
    }
    QnetTransportManager* manager = TOLVA_NEW(QnetTransportManager, kMemQnet)();
    // The pointer is set before Initialize so that a failed start can be undone by
    // ShutdownQnetTransport, which works on gManager. Initialize reports failure only at the
    // worker's start, when everything Shutdown touches has been set up.
    gManager = manager;
    if (!manager->Initialize(hostSlots))
    {
        ShutdownQnetTransport();
        return nullptr;
    }
    return manager;
}

bool QnetTransportManager::Initialize(int32_t hostSlots)
{
    m_HostSlotCount = hostSlots;
    m_HostTable = static_cast<HostSlot*>(TOLVA_MALLOC(kMemQnet, sizeof(HostSlot) * size_t(hostSlots)));
    m_HostQueues = static_cast<qnet::MessageQueue**>(TOLVA_MALLOC(kMemQnet, sizeof(qnet::MessageQueue*) * size_t(hostSlots)));
    for (int32_t i = 0; i < hostSlots; ++i)
    {
        // The table is raw memory, so each slot, with its mutex, has to be constructed in place;
        // Shutdown destroys them by hand in the same way. Every slot gets a queue now, even though
        // it has no host yet.
        new (&m_HostTable[i]) HostSlot();
        m_HostQueues[i] = TOLVA_NEW(qnet::MessageQueue, kMemQnet)();
    }
    for (uint8_t*& buffer : m_WorkBuffers)
        buffer = static_cast<uint8_t*>(TOLVA_MALLOC(kMemQnet, kWorkBufferSize));
    m_MessageBytes = TOLVA_NEW(ThreadsafeLinearAllocator, kMemQnet)(64 * 1024, 16, "QnetMessageBytes");
    m_PacketBytes = TOLVA_NEW(ThreadsafeLinearAllocator, kMemQnet)(64 * 1024, 16, "QnetPacketBytes");
    // With 8-byte pointers a Message is 4 + 4 + 8 = 16 bytes, and (16 + 15) & ~15 leaves it at 16;
    // a 17-byte type would take 32.
    m_MessagePool = TOLVA_NEW(MemoryPool, kMemQnet)(true, "QnetMessages", PoolBlockSize(sizeof(qnet::Message)), 4096, 16, kMemQnet);
    m_HostPool = TOLVA_NEW(MemoryPool, kMemQnet)(true, "QnetHosts", PoolBlockSize(sizeof(qnet::Host)), 4096, 16, kMemQnet);
    m_ConnectionPool = TOLVA_NEW(MemoryPool, kMemQnet)(true, "QnetConnections", PoolBlockSize(sizeof(qnet::Connection)), 16384, 16, kMemQnet);

    // Shutdown has to pass the same function and pointer to take this registration back.
    GlobalCallbacks::Get().pauseStateChanged.Register(&OnPauseStateChanged, this);
    m_WorkerSemaphore = TOLVA_NEW(Semaphore, kMemQnet)();
    m_Worker = TOLVA_NEW(Thread, kMemQnet)();
    m_Worker->SetName("Qnet Worker");
    // The state is running before the worker starts, so a worker that stops at once is seen.
    m_State.store(kStateRunning, std::memory_order_release);
    if (!m_Worker->Run(&WorkerMain, this))
    {
        ErrorString("Qnet transport manager: the worker thread could not start");
        // Marking the worker as stopped keeps the following Shutdown from signalling and joining a
        // thread that never ran.
        m_State.store(kStateWorkerStopped, std::memory_order_release);
        return false;
    }
    // Set only once the worker runs; a pause notice arriving earlier sees false and logs nothing.
    m_Initialized = true;
    return true;
}

void QnetTransportManager::OnPauseStateChanged(const void* manager, bool paused)
{
    QnetSuspendNotice(paused, static_cast<const QnetTransportManager*>(manager)->IsInitialized());
}

// The quit flag is tested right after each wake-up, so a worker told to stop leaves without
// another pass and Shutdown returns what is still queued. The flush counter rises after the pass,
// so a caller that sees it change can already receive that pass's packets.
void* QnetTransportManager::WorkerMain(void* data)
{
    QnetTransportManager& manager = *static_cast<QnetTransportManager*>(data);
    for (;;)
    {
        manager.m_WorkerSemaphore->Wait();
        if (manager.m_Quit.load(std::memory_order_acquire))
            break;
        manager.ServiceHosts();
        manager.m_FinishedFlushes.fetch_add(1, std::memory_order_acq_rel);
    }
    return nullptr;
}

// The slot count, table and queues stay fixed while the worker runs, so they are read without a
// lock, and popping needs none because the worker is the only consumer. The slot lock is held just
// for the delivery and dropped before ReturnMessage takes the pool lock, so the worker never holds
// both. The message is returned whether or not it was delivered.
void QnetTransportManager::ServiceHosts()
{
    for (int32_t i = 0; i < m_HostSlotCount; ++i)
    {
        HostSlot& slot = m_HostTable[i];
        void* payload = nullptr;
        while (m_HostQueues[i]->Pop(payload))
        {
            qnet::Message* message = static_cast<qnet::Message*>(payload);
            {
                Mutex::AutoLock lock(slot.lock);
                if (slot.active)
                    Deliver(slot, *message);
            }
            ReturnMessage(message);
        }
    }
}

// The caller holds the slot's lock, and Send has already checked the connection index and the
// size. A 5-byte message is framed as the id in bytes 0 to 3, the size in 4 to 7 and the data in 8
// to 12, so 13 bytes are copied. The largest message, 1492 bytes, fills the 1500-byte buffer
// exactly.
void QnetTransportManager::Deliver(HostSlot& slot, qnet::Message& message)
{
    qnet::Connection& connection = slot.host->GetConnection(message.connection);
    // Framed in the send buffer as {connection id, size, bytes}, read back from the receive one.
    uint8_t* out = m_WorkBuffers[0];
    WriteWord(out, connection.GetId());
    WriteWord(out + 4, message.size);
    if (message.size != 0)
        memcpy(out + kFrameHeaderSize, message.bytes, message.size);
    uint8_t* in = m_WorkBuffers[1];
    memcpy(in, out, kFrameHeaderSize + message.size);
    // The message leaves the send window here even if no packet can be made for it; the receive
    // window grows only for a packet that is really queued.
    --connection.sendWindow;
    if (ReadWord(in) != connection.GetId())
        return;
    qnet::Packet* packet = slot.host->MakePacket(in + kFrameHeaderSize, ReadWord(in + 4));
    if (packet == nullptr)
        return;
    connection.lastReceiveTime = MillisecondsSinceStartup();
    ++connection.receiveWindow;
    connection.GetPackets().Push(packet);
}

// Runs on the worker after a delivery and on the shutting-down thread once the worker is joined.
// The live count falls last, so a message stops counting only when its memory is back.
void QnetTransportManager::ReturnMessage(qnet::Message* message)
{
    if (message->bytes != nullptr)
        m_MessageBytes->Deallocate(message->bytes);
    {
        Mutex::AutoLock lock(m_MessagePoolLock);
        m_MessagePool->Deallocate(message);
    }
    m_LiveMessages.fetch_sub(1, std::memory_order_acq_rel);
}

int32_t QnetTransportManager::AddHost(int32_t connections)
{
    if (connections < 1 || connections > kMaxConnections)
    {
        ErrorStringMsg("Qnet transport manager: %d connections is not in 1..%d", connections, kMaxConnections);
        return -1;
    }
    for (int32_t i = 0; i < m_HostSlotCount; ++i)
    {
        HostSlot& slot = m_HostTable[i];
        Mutex::AutoLock lock(slot.lock);
        if (slot.active)
            continue;
        // The host is complete before the slot is marked active, and both happen under the lock,
        // so the worker cannot see an active slot without a host. The slot then stays taken until
        // Shutdown, which keeps the returned index valid.
        slot.host = new (m_HostPool->Allocate()) qnet::Host(connections, *m_ConnectionPool, *m_PacketBytes);
        slot.active = true;
        return i;
    }
    ErrorStringMsg("Qnet transport manager: all %d host slots are in use", m_HostSlotCount);
    return -1;
}

bool QnetTransportManager::IsLiveConnection(int32_t host, int32_t connection) const
{
    // Hosts are opened and closed on the main thread only, so the main thread reads them unlocked.
    return host >= 0 && host < m_HostSlotCount && m_HostTable[host].active && connection >= 0 &&
           connection < m_HostTable[host].host->GetConnectionCount();
}

bool QnetTransportManager::Send(int32_t host, int32_t connection, const void* bytes, uint32_t size)
{
    if (!IsLiveConnection(host, connection))
    {
        ErrorStringMsg("Qnet transport manager: no connection %d on host %d", connection, host);
        return false;
    }
    if (size > kMaxMessageSize || (size != 0 && bytes == nullptr))
    {
        ErrorStringMsg("Qnet transport manager: a message of %u bytes cannot be sent (at most %u)", size, kMaxMessageSize);
        return false;
    }
    // With no worker to drain the queue, a message accepted now would sit there until shutdown.
    if (GetState() != kStateRunning)
    {
        ErrorString("Qnet transport manager: the worker has stopped");
        return false;
    }
    // The bytes are copied, so the caller may reuse its buffer as soon as Send returns. An empty
    // message carries a null pointer and is still delivered.
    void* copy = size != 0 ? m_MessageBytes->Allocate(size, 16) : nullptr;
    qnet::Message* message;
    {
        Mutex::AutoLock lock(m_MessagePoolLock);
        message = static_cast<qnet::Message*>(m_MessagePool->Allocate());
    }
    if (message == nullptr || (size != 0 && copy == nullptr))
    {
        ErrorString("Qnet transport manager: out of memory for a message");
        if (copy != nullptr)
            m_MessageBytes->Deallocate(copy);
        Mutex::AutoLock lock(m_MessagePoolLock);
        m_MessagePool->Deallocate(message);
        return false;
    }
    if (size != 0)
        memcpy(copy, bytes, size);
    *message = qnet::Message{connection, size, copy};
    {
        HostSlot& slot = m_HostTable[host];
        Mutex::AutoLock lock(slot.lock);
        qnet::Connection& target = slot.host->GetConnection(connection);
        target.lastSendTime = MillisecondsSinceStartup();
        // The window and the live count are raised before the push. A worker already in a pass
        // could otherwise deliver the message first and take both below their true values.
        ++target.sendWindow;
    }
    m_LiveMessages.fetch_add(1, std::memory_order_acq_rel);
    // From here the message belongs to the worker, which may free it at any moment, so nothing
    // after this may touch it.
    m_HostQueues[host]->Push(message);
    return true;
}

void QnetTransportManager::Flush()
{
    if (GetState() == kStateRunning)
        m_WorkerSemaphore->Signal();
}

int32_t QnetTransportManager::GetWaitingPacketCount(int32_t host, int32_t connection)
{
    if (!IsLiveConnection(host, connection))
        return 0;
    Mutex::AutoLock lock(m_HostTable[host].lock);
    return m_HostTable[host].host->GetConnection(connection).GetPackets().GetCount();
}

// The return value is the packet's full size even when less was copied: a 100-byte packet read
// with a capacity of 64 copies 64 bytes, returns 100, and the rest is lost. A null out pointer
// discards the packet and still reports its size.
int32_t QnetTransportManager::Receive(int32_t host, int32_t connection, void* out, uint32_t capacity)
{
    if (!IsLiveConnection(host, connection))
        return -1;
    HostSlot& slot = m_HostTable[host];
    Mutex::AutoLock lock(slot.lock);
    qnet::Connection& from = slot.host->GetConnection(connection);
    void* payload = nullptr;
    if (!from.GetPackets().Pop(payload))
        return -1;
    qnet::Packet* packet = static_cast<qnet::Packet*>(payload);
    // Kept in a local because ReleasePacket frees the packet before the return.
    const uint32_t size = packet->size;
    if (size != 0 && out != nullptr)
        memcpy(out, packet->bytes, size < capacity ? size : capacity);
    --from.receiveWindow;
    slot.host->ReleasePacket(packet);
    return int32_t(size);
}

uint32_t QnetTransportManager::GetConnectionId(int32_t host, int32_t connection)
{
    if (!IsLiveConnection(host, connection))
        return 0;
    Mutex::AutoLock lock(m_HostTable[host].lock);
    return m_HostTable[host].host->GetConnection(connection).GetId();
}

int32_t QnetTransportManager::GetQueuedMessageCount(int32_t host) const
{
    // Needs no slot lock: the count is atomic and every slot has a queue, which is empty while no
    // host is open there.
    return host >= 0 && host < m_HostSlotCount ? m_HostQueues[host]->GetCount() : 0;
}

// The flag has to be set before the signal, since the worker looks at it only after waking and
// would otherwise go back to waiting. A pass already under way finishes before the join returns.
// The state changes last, so whoever reads it as stopped knows the thread has ended.
void QnetTransportManager::StopWorker()
{
    if (GetState() == kStateWorkerStopped)
        return;
    m_Quit.store(true, std::memory_order_relaxed);
    m_StopTime.store(MillisecondsSinceStartup(), std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WorkerSemaphore->Signal();
    m_Worker->WaitForExit(false);
    m_State.store(kStateWorkerStopped, std::memory_order_release);
}

void QnetTransportManager::Shutdown(qnet::ShutdownReport& report)
{
    // 1. The suspend notice.
    GlobalCallbacks::Get().pauseStateChanged.Unregister(&OnPauseStateChanged, this);
    report.unregisteredSuspendNotice = true;
    // 2. The worker, unless it already stopped; nothing below is shared with it any more.
    report.stoppedWorker = GetState() != kStateWorkerStopped;
    // The report reads the state before this call, because afterwards it is always stopped.
    StopWorker();
    m_Initialized = false;
    // 3. Messages still queued by active hosts go back to their pool.
    for (int32_t i = 0; i < m_HostSlotCount; ++i)
    {
        if (!m_HostTable[i].active)
            continue;
        void* payload = nullptr;
        // With the worker joined, this thread may act as the queue's consumer. Slots without a
        // host are skipped because Send never queues anything for them.
        while (m_HostQueues[i]->Pop(payload))
        {
            ReturnMessage(static_cast<qnet::Message*>(payload));
            ++report.messagesReturned;
        }
    }
    report.messagesLeftLive = GetLiveMessageCount();
    // 4. The work buffers, the worker thread and its semaphore.
    for (uint8_t*& buffer : m_WorkBuffers)
    {
        TOLVA_FREE(kMemQnet, buffer);
        buffer = nullptr;
    }
    TOLVA_DELETE(m_Worker, kMemQnet);
    TOLVA_DELETE(m_WorkerSemaphore, kMemQnet);
    // 5. The per-host queues and the host table; each host resets its connections.
    for (int32_t i = 0; i < m_HostSlotCount; ++i)
    {
        // The queue's destructor frees its nodes but not the messages they point to, which is why
        // step 3 had to empty it.
        TOLVA_DELETE(m_HostQueues[i], kMemQnet);
        HostSlot& slot = m_HostTable[i];
        if (slot.host != nullptr)
        {
            report.connectionsReset += slot.host->GetConnectionCount();
            // Closing explicitly yields the counts for the report; the destructor below then finds
            // the host closed and does nothing more.
            const qnet::Host::CloseCounts closed = slot.host->Close();
            report.packetsReleased += closed.packetsReleased;
            report.packetsLeftLive += closed.packetsLeftLive;
            slot.host->~Host();
            m_HostPool->Deallocate(slot.host);
            slot.host = nullptr;
            ++report.hostsDestroyed;
        }
        slot.active = false;
        // Ends the slot's mutex, since freeing the raw table runs no destructors.
        slot.~HostSlot();
    }
    TOLVA_FREE(kMemQnet, m_HostQueues);
    TOLVA_FREE(kMemQnet, m_HostTable);
    m_HostQueues = nullptr;
    m_HostTable = nullptr;
    m_HostSlotCount = 0;
    // 6. The allocators and pools.
    TOLVA_DELETE(m_MessageBytes, kMemQnet);
    // The allocators and pools outlive the hosts because closing a host hands packet bytes and
    // connection blocks back to them.
    TOLVA_DELETE(m_PacketBytes, kMemQnet);
    TOLVA_DELETE(m_MessagePool, kMemQnet);
    TOLVA_DELETE(m_HostPool, kMemQnet);
    TOLVA_DELETE(m_ConnectionPool, kMemQnet);
}

void ShutdownQnetTransport()
{
    if (gManager == nullptr)
        return;
    qnet::ShutdownReport report;
    QnetTransportManager* manager = gManager;
    manager->Shutdown(report);
    // Cleared before the delete, so GetQnetTransportManager does not return a destroyed manager
    // and a repeated call does nothing.
    gManager = nullptr;
    TOLVA_DELETE(manager, kMemQnet);
    // Stored only when a manager was really shut down, so a call that finds none leaves the
    // previous report in place.
    gLastShutdown = report;
}
