/*
 * Answers queued listeners with an advertising identifier and tracking flag read through a
 * function the platform installs, and owns two runtime statics. A request appends its listener,
 * reads the platform, stores the result under the mutex and then drains the whole list, so
 * listeners queued earlier through AddListener are answered by the same read. The list is a ring
 * closed by a sentinel node held inside the state object.
 */
#include "core/analytics/AnalyticsClientState.h"

#include "core/init/RuntimeStatic.h"
#include "core/memory/MemoryManager.h"

namespace
{
FetchAdvertisingIdentifierFunction gFetchAdvertisingIdentifier = nullptr;
// Registered in this order, both created by the runtime initialisation.
RuntimeStatic<AdvertisingIdentifierState> gAdvertisingIdentifierState(kMemManager, "", nullptr, kRuntimeStaticCreateOnInitialize, 0, 16);
RuntimeStatic<ApplicationInfoCache> gApplicationInfoCache(kMemManager, "", nullptr, kRuntimeStaticCreateOnInitialize, 0, 16);
} // namespace

void SetFetchAdvertisingIdentifierFunction(FetchAdvertisingIdentifierFunction function)
{
    gFetchAdvertisingIdentifier = function;
}

AdvertisingIdentifierState::AdvertisingIdentifierState() : m_TrackingEnabled(false), m_Count(0)
{
    // An empty ring is the sentinel linked to itself, so appending and draining need no special
    // case for a missing head or tail.
    m_Sentinel.previous = &m_Sentinel;
    m_Sentinel.next = &m_Sentinel;
    m_Sentinel.listener = nullptr;
}

AdvertisingIdentifierState::~AdvertisingIdentifierState()
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = m_Sentinel.next;
    while (node != &m_Sentinel)
    {
        Node* next = node->next;
        TOLVA_FREE(kMemDefault, node);
        node = next;
    }
    m_Sentinel.previous = m_Sentinel.next = &m_Sentinel;
    m_Count = 0;
}

void AdvertisingIdentifierState::AddListener(AdvertisingIdentifierListener* listener)
{
    Node* node = static_cast<Node*>(TOLVA_MALLOC_ALIGNED(kMemDefault, sizeof(Node), 16));
    node->listener = listener;
    Mutex::AutoLock lock(m_Mutex);
    node->next = &m_Sentinel;
    node->previous = m_Sentinel.previous;
    // Link the old tail before line-up of the new one: the sentinel's previous pointer still names
    // the old tail here. In an empty ring that is the sentinel itself, so this also sets the head.
    m_Sentinel.previous->next = node;
    m_Sentinel.previous = node;
    ++m_Count;
}

bool AdvertisingIdentifierState::Request(AdvertisingIdentifierListener* listener)
{
    AddListener(listener);

    // Read the platform outside the lock (it may block), then store under it.
    core::string identifier(kMemString);
    bool tracking = false;
    if (gFetchAdvertisingIdentifier != nullptr && !gFetchAdvertisingIdentifier(identifier, tracking))
    {
        // Drop whatever a failed read left in the two locals, so listeners get an empty identifier
        // with tracking off.
        identifier.clear();
        tracking = false;
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Identifier = identifier;
        m_TrackingEnabled = tracking;
    }
    NotifyListeners();
    return true;
}

void AdvertisingIdentifierState::NotifyListeners()
{
    // Detach the list and copy the values under the lock, so the calls see one consistent
    // set of values and a listener that requests again queues into a fresh list.
    Mutex::AutoLock lock(m_Mutex);
    Node* first = m_Sentinel.next;
    Node* last = m_Sentinel.previous;
    m_Sentinel.next = m_Sentinel.previous = &m_Sentinel;
    m_Count = 0;
    // This test must precede the cut below: with nothing queued, last is the sentinel, and a null
    // next would break the ring.
    if (first == &m_Sentinel)
        return;
    // Ends the detached chain with null, which is what stops the loop below.
    last->next = nullptr;
    // Local copies are needed because a listener that requests again overwrites the members during
    // this pass.
    const core::string identifier(m_Identifier);
    const bool tracking = m_TrackingEnabled;
    const core::string errorText(m_ErrorText);

    // The (recursive) mutex stays held while listeners run, so requests of other threads
    // wait for this pass.
    for (Node* node = first; node != nullptr;)
    {
        Node* next = node->next;
        if (node->listener != nullptr)
            node->listener->OnAdvertisingIdentifier(identifier, tracking, errorText);
        TOLVA_FREE(kMemDefault, node);
        node = next;
    }
}

// Called from inside a listener, this leaves out the nodes of the running pass, since the count
// was reset when they were detached.
size_t AdvertisingIdentifierState::GetListenerCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Count;
}

core::string AdvertisingIdentifierState::GetIdentifier() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Identifier;
}

bool AdvertisingIdentifierState::GetTrackingEnabled() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_TrackingEnabled;
}

const char* InstallModeAnalyticsName(int32_t mode)
{
    switch (mode)
    {
        case kInstallModeStore: return "store";
        case kInstallModeDeveloper: return "dev_release";
        case kInstallModeAdHoc: return "adhoc";
        case kInstallModeEnterprise: return "enterprise";
        case kInstallModeEditor: return "editor";
        default: return "";
    }
}

void InitializeAnalyticsClientState()
{
    gAdvertisingIdentifierState.Create();
    gApplicationInfoCache.Create();
}

void CleanupAnalyticsClientState()
{
    // Reverse of the creation order.
    gApplicationInfoCache.Destroy();
    gAdvertisingIdentifierState.Destroy();
}

AdvertisingIdentifierState* GetAdvertisingIdentifierState()
{
    return gAdvertisingIdentifierState.Get();
}

ApplicationInfoCache* GetApplicationInfoCache()
{
    return gApplicationInfoCache.Get();
}
