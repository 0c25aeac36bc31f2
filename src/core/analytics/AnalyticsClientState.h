#pragma once
// Two process-wide holders from which the analytics client takes device and application
// facts: the advertising-identifier state (reads the device's advertising identifier and
// tracking setting from the platform and hands them to waiting listeners) and the
// application-information cache (identifier, version, installer name and install mode,
// kept once the platform layer has read them).
#include <cstddef>
#include <cstdint>

#include "core/strings/String.h"
#include "core/threads/Mutex.h"

class AdvertisingIdentifierListener
{
public:
    virtual ~AdvertisingIdentifierListener() = default;
    virtual void OnAdvertisingIdentifier(const core::string& identifier, bool trackingEnabled, const core::string& errorText) = 0;
};

// The platform read of the advertising identifier: fills the identifier (empty when the
// device gives none) and the tracking setting; returns success. Installed by the platform
// layer; without one the identifier is empty and tracking is off.
typedef bool (*FetchAdvertisingIdentifierFunction)(core::string& identifier, bool& trackingEnabled);
void SetFetchAdvertisingIdentifierFunction(FetchAdvertisingIdentifierFunction function);

class AdvertisingIdentifierState
{
public:
    AdvertisingIdentifierState();
    ~AdvertisingIdentifierState();
    AdvertisingIdentifierState(const AdvertisingIdentifierState&) = delete;
    AdvertisingIdentifierState& operator=(const AdvertisingIdentifierState&) = delete;

    // Queues the listener, reads the platform anew and calls every queued listener, this
    // one included, before returning. Always true.
    bool Request(AdvertisingIdentifierListener* listener);

    // Appends a listener (under the mutex).
    void AddListener(AdvertisingIdentifierListener* listener);
    // Detaches the queued listeners and the current values under the mutex, then calls the
    // detached listeners in request order and frees their nodes. A listener may therefore
    // request again without disturbing the pass that called it.
    void NotifyListeners();

    size_t GetListenerCount() const;
    core::string GetIdentifier() const;
    bool GetTrackingEnabled() const;

private:
    struct Node
    {
        Node* previous;
        Node* next;
        AdvertisingIdentifierListener* listener;
    };

    core::string m_Identifier;
    bool m_TrackingEnabled;
    core::string m_ErrorText; // nothing fills it: always empty
    Node m_Sentinel;
    size_t m_Count;
    mutable Mutex m_Mutex;
};

// Install modes: 0 not yet determined, 1 store, 2 developer, 3 ad hoc, 4 enterprise.
enum ApplicationInstallMode : int32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloper = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
    kInstallModeEditor = 5,
};

// The analytics client's text of an install mode: "store", "dev_release", "adhoc",
// "enterprise", "editor"; any other value gives "".
const char* InstallModeAnalyticsName(int32_t mode);

// An empty string means the value has not been read yet. No lock of its own: the platform
// accessors fill each field on first use (the install mode under the platform's once-guard).
struct ApplicationInfoCache
{
    core::string applicationIdentifier{kMemString};
    core::string applicationVersion{kMemString};
    core::string installerName{kMemString};
    int32_t installMode = kInstallModeUnknown;
};

// Both holders exist from the runtime initialisation to the runtime clean-up (label
// Manager, alignment 16), made in this order: the state, then the cache. The getters give
// null outside that time.
void InitializeAnalyticsClientState();
void CleanupAnalyticsClientState();
AdvertisingIdentifierState* GetAdvertisingIdentifierState();
ApplicationInfoCache* GetApplicationInfoCache();
