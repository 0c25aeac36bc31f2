/*
 * Runs the advertising identifier state and the application info cache against a fake platform
 * read. The fixture creates the state and installs FakeFetch; a test then sets the gPlatform
 * values, calls Request and checks what its listeners recorded. A request reads the platform,
 * stores the identifier and notifies the queued listeners before it returns, so results are
 * checked without waiting. The identifier and tracking values are plain globals, so a test sets
 * them before it starts threads. The state getters return null after cleanup, so initialization
 * has to come first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/analytics/AnalyticsClientState.h"

namespace
{
struct Call
{
    std::string identifier;
    bool tracking;
    std::string error;
};

// Keeps each notification as copied strings, so the checks don't depend on how long the callback's
// arguments live. With requestAgain set, it also makes a nested request from inside the callback.
class RecordingListener : public AdvertisingIdentifierListener
{
public:
    void OnAdvertisingIdentifier(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override
    {
        calls.push_back(Call{identifier.c_str(), trackingEnabled, errorText.c_str()});
        if (requestAgain != nullptr)
        {
            AdvertisingIdentifierListener* again = requestAgain;
            // Cleared before the nested call so that one notification leads to at most one extra
            // request. A listener that named itself would otherwise request again on each callback
            // and recurse without end.
            requestAgain = nullptr;
            GetAdvertisingIdentifierState()->Request(again);
        }
    }
    std::vector<Call> calls;
    AdvertisingIdentifierListener* requestAgain = nullptr;
};

const char* gPlatformIdentifier = nullptr;
bool gPlatformTracking = false;
// Atomic because the threads of the concurrent test may run FakeFetch at the same time.
std::atomic<int> gPlatformReads{0};
bool FakeFetch(core::string& identifier, bool& tracking)
{
    ++gPlatformReads;
    // A null identifier stands for a device that has none: the output string stays as the caller
    // passed it, while the tracking flag is still written and the fetch still succeeds.
    if (gPlatformIdentifier != nullptr)
        identifier = gPlatformIdentifier;
    tracking = gPlatformTracking;
    return true;
}

class AnalyticsStateTest : public testing::Test
{
protected:
    // The globals outlive a test, so they are put back to no identifier, no tracking and zero
    // reads each time.
    void SetUp() override
    {
        InitializeAnalyticsClientState();
        SetFetchAdvertisingIdentifierFunction(&FakeFetch);
        gPlatformIdentifier = nullptr;
        gPlatformTracking = false;
        gPlatformReads = 0;
    }
    // Takes FakeFetch out again, so the fake isn't left installed for tests of other suites in the
    // same process.
    void TearDown() override
    {
        SetFetchAdvertisingIdentifierFunction(nullptr);
        CleanupAnalyticsClientState();
    }
};
} // namespace

TEST_F(AnalyticsStateTest, DeviceWithoutIdentifierGivesEmptyIdentifierAndTheTrackingSetting)
{
    gPlatformTracking = true;
    RecordingListener listener;
    EXPECT_TRUE(GetAdvertisingIdentifierState()->Request(&listener));
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].identifier, "");
    EXPECT_TRUE(listener.calls[0].tracking);
    EXPECT_EQ(listener.calls[0].error, "");
}

TEST_F(AnalyticsStateTest, EachRequestReadsThePlatformAndCallsOnlyItsOwnListenerOnce)
{
    RecordingListener a, b;
    gPlatformIdentifier = "AAAA-1111-advertising-identifier";
    gPlatformTracking = false;
    GetAdvertisingIdentifierState()->Request(&a);
    // The values change between the two requests. Had the first listener stayed queued, the second
    // request would call it again and its count would be 2.
    gPlatformIdentifier = "BBBB";
    gPlatformTracking = true;
    GetAdvertisingIdentifierState()->Request(&b);
    EXPECT_EQ(gPlatformReads.load(), 2);
    ASSERT_EQ(a.calls.size(), 1u);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].identifier, "AAAA-1111-advertising-identifier");
    EXPECT_FALSE(a.calls[0].tracking);
    EXPECT_EQ(b.calls[0].identifier, "BBBB");
    EXPECT_TRUE(b.calls[0].tracking);
    EXPECT_EQ(b.calls[0].error, "");
    EXPECT_EQ(GetAdvertisingIdentifierState()->GetListenerCount(), 0u);
    // The state keeps the identifier of the latest read, here the shorter second one, with nothing
    // left over from the longer first.
    EXPECT_EQ(std::string(GetAdvertisingIdentifierState()->GetIdentifier().c_str()), "BBBB");
}

TEST_F(AnalyticsStateTest, ListenersQueuedBeforeANotifyAreCalledInRequestOrder)
{
    std::vector<int> order;
    // Writes its id into a vector shared by the three listeners, so the vector shows the order
    // across them and not just the number of calls.
    struct Ordered : AdvertisingIdentifierListener
    {
        std::vector<int>* out;
        int id;
        void OnAdvertisingIdentifier(const core::string&, bool, const core::string&) override { out->push_back(id); }
    } l1, l2, l3;
    l1.out = l2.out = l3.out = &order;
    l1.id = 1, l2.id = 2, l3.id = 3;
    AdvertisingIdentifierState* state = GetAdvertisingIdentifierState();
    // AddListener only queues; nobody is called until the request for l3, which then serves all
    // three in one pass.
    state->AddListener(&l1);
    state->AddListener(&l2);
    EXPECT_EQ(state->GetListenerCount(), 2u);
    state->Request(&l3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(state->GetListenerCount(), 0u);
}

TEST_F(AnalyticsStateTest, ListenerThatRequestsAgainIsServedByAFreshPass)
{
    RecordingListener outer, inner;
    // The outer callback requests for the inner listener while the outer pass is still running.
    // Each request does its own platform read, which gives 2 reads, and the nested pass must not
    // call the outer listener a second time.
    outer.requestAgain = &inner;
    gPlatformIdentifier = "X";
    GetAdvertisingIdentifierState()->Request(&outer);
    EXPECT_EQ(outer.calls.size(), 1u);
    EXPECT_EQ(inner.calls.size(), 1u);
    EXPECT_EQ(gPlatformReads.load(), 2);
    EXPECT_EQ(GetAdvertisingIdentifierState()->GetListenerCount(), 0u);
}

TEST_F(AnalyticsStateTest, ConcurrentRequestsCallEveryListenerExactlyOnce)
{
    constexpr int kThreads = 4, kPerThread = 200;
    struct Counting : AdvertisingIdentifierListener
    {
        // Atomic so that the count holds even when a listener is called from another thread than
        // the one that requested it.
        std::atomic<int> calls{0};
        void OnAdvertisingIdentifier(const core::string& id, bool, const core::string&) override
        {
            // Counts a call only if the identifier arrives intact, so a count of 1 proves both a
            // single delivery and the right content.
            if (std::string(id.c_str()) == "same")
                ++calls;
        }
    };
    gPlatformIdentifier = "same";
    // Sized once with 4 * 200 = 800 elements. An atomic member can be neither copied nor moved, so
    // the vector could not grow later; fixed addresses also keep the queued pointers valid.
    std::vector<Counting> listeners(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread uses its own range of listeners: thread 2 at i = 5 takes index 2 * 200 +
            // 5 = 405, so no listener is requested twice.
            for (int i = 0; i < kPerThread; ++i)
                GetAdvertisingIdentifierState()->Request(&listeners[size_t(t * kPerThread + i)]);
        });
    // Joined before the counts are read, since a listener may be notified up to the moment the
    // last request returns.
    for (auto& th : threads)
        th.join();
    for (auto& l : listeners)
        ASSERT_EQ(l.calls.load(), 1);
    EXPECT_EQ(GetAdvertisingIdentifierState()->GetListenerCount(), 0u);
}

TEST_F(AnalyticsStateTest, CleanupFreesListenersThatWereNeverNotified)
{
    RecordingListener never;
    GetAdvertisingIdentifierState()->AddListener(&never);
    CleanupAnalyticsClientState();
    EXPECT_EQ(GetAdvertisingIdentifierState(), nullptr);
    EXPECT_EQ(GetApplicationInfoCache(), nullptr);
    EXPECT_TRUE(never.calls.empty());
    // Creates the state anew, so TearDown finds the same situation as after the other tests.
    InitializeAnalyticsClientState();
}

TEST(ApplicationInfoCache, StartsUnreadAndNamesInstallModes)
{
    // There is no fixture here, so the test pairs the initialization with its own cleanup. The
    // name lookup further down runs after that cleanup and needs no state.
    InitializeAnalyticsClientState();
    ApplicationInfoCache* cache = GetApplicationInfoCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->applicationIdentifier.empty());
    EXPECT_TRUE(cache->applicationVersion.empty());
    EXPECT_TRUE(cache->installerName.empty());
    EXPECT_EQ(cache->installMode, 0);
    EXPECT_EQ(cache->applicationIdentifier.get_memory_label(), kMemString);
    CleanupAnalyticsClientState();

    const struct
    {
        int32_t mode;
        const char* name;
    } names[] = {{0, ""}, {1, "store"}, {2, "dev_release"}, {3, "adhoc"}, {4, "enterprise"}, {5, "editor"}, {6, ""}, {-1, ""}};
    // Modes 1 to 5 have names. Values outside that range, such as 0, 6 and -1, must give an empty
    // string and not null, which EXPECT_STREQ would tell apart.
    for (const auto& n : names)
        EXPECT_STREQ(InstallModeAnalyticsName(n.mode), n.name) << n.mode;
}
