// Notification handles destroy their native record from their finalizer, once each.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/platform/Notifications.h"
#include "cilnat/RuntimeApi.h"
#include "support/ManagedThread.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine::iOS;

// The destroy functions append to calls and the test clears and reads it, each while holding
// mutex.
struct Destroyed
{
    std::mutex mutex;
    std::vector<std::pair<char, uintptr_t>> calls;   // 'L' or 'R', the pointer
};
Destroyed& Record()
{
    static Destroyed destroyed;
    return destroyed;
}
void DestroyLocalNative(void* target)
{
    std::lock_guard<std::mutex> lock(Record().mutex);
    Record().calls.push_back({'L', reinterpret_cast<uintptr_t>(target)});
}
void DestroyRemoteNative(void* target)
{
    std::lock_guard<std::mutex> lock(Record().mutex);
    Record().calls.push_back({'R', reinterpret_cast<uintptr_t>(target)});
}

// Takes the lock itself, so a caller must not already hold it: std::mutex cannot be locked twice
// by one thread. Each comparison adds 0 or 1 to n.
size_t CountOf(char kind, uintptr_t pointer)
{
    std::lock_guard<std::mutex> lock(Record().mutex);
    size_t n = 0;
    for (const auto& call : Record().calls)
        n += call.first == kind && call.second == pointer;
    return n;
}

TEST(ApiNotificationHandles, EachFinalizerCallsItsDestroyBindingOnce)
{
    ApiTests::RegisterNative("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)", &DestroyLocalNative);
    ApiTests::RegisterNative("TolvaEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)", &DestroyRemoteNative);
    {
        std::lock_guard<std::mutex> lock(Record().mutex);
        Record().calls.clear();
    }
    // Made as the engine makes them: the object with its pointer filled in, no constructor.
    const uintptr_t local = 0x1110, remote = 0x2220;
    // The handles are referred to only from inside this function, so the test's own frame holds
    // none of them when the collections below run.
    testsupport::OnTemporaryThread([&] {
        auto make = [](cilnat::ClassInfo* klass, uintptr_t pointer) {
            RuntimeObject* handle = RuntimeObjectNewOrNull(reinterpret_cast<const RuntimeClass*>(klass));
            ASSERT_NE(handle, nullptr);
            // The pointer is written at byte 16 of the object, the place the destroy call has to
            // read it from for the counts below to come out.
            std::memcpy(reinterpret_cast<char*>(handle) + 16, &pointer, sizeof(pointer));
        };
        make(LocalNotification::StaticClass(), local);
        make(RemoteNotification::StaticClass(), remote);
        make(LocalNotification::StaticClass(), 0);
        make(RemoteNotification::StaticClass(), 0);
    });
    // Further rounds after the first would expose a handle finalized twice, since its count would
    // then be 2 and not 1.
    for (int i = 0; i < 3; ++i)
    {
        RuntimeApiGcCollect(0);
        RuntimeApiRunFinalizers();
    }
    EXPECT_EQ(CountOf('L', local), 1u);
    EXPECT_EQ(CountOf('R', remote), 1u);
    // A handle without a record still calls its binding once, with null.
    EXPECT_EQ(CountOf('L', 0), 1u);
    EXPECT_EQ(CountOf('R', 0), 1u);
    // Neither kind of handle may reach the other kind's binding.
    EXPECT_EQ(CountOf('L', remote) + CountOf('R', local), 0u);
}
} // namespace
