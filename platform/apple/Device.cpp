/*
 * Answers questions about the host and keeps a few process-wide settings that can be changed at
 * run time. The two strings share a mutex and are returned as copies; the flags and the idiom are
 * atomics. Only the idle timer reports changes, through a single observer.
 */
#include "apple/Device.h"

#include <atomic>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
std::mutex gVersionMutex;
std::string gSystemVersion = "11.2";
// Empty: the hardware name.
std::string gMachineModel;
std::atomic<bool> gIdleTimerEnabled{true};
std::atomic<int> gIdiom{0};
std::atomic<void (*)(bool)> gIdleTimerObserver{nullptr};
std::atomic<bool> gGeneratingOrientationNotifications{false};
} // namespace

std::string Device::GetName()
{
    char name[256] = {};
    // The zeroed buffer and the length one short of its size keep the name terminated even if it
    // is cut.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return name;
}

std::string Device::GetSystemName()
{
    return "Linux";
}

std::string Device::GetSystemVersion()
{
    std::lock_guard<std::mutex> lock(gVersionMutex);
    return gSystemVersion;
}

void Device::SetSystemVersion(const char* version)
{
    std::lock_guard<std::mutex> lock(gVersionMutex);
    gSystemVersion = version != nullptr ? version : "11.2";
}

void Device::SetMachineModel(const char* model)
{
    std::lock_guard<std::mutex> lock(gVersionMutex);
    gMachineModel = model != nullptr ? model : "";
}

std::string Device::GetMachineModel()
{
    {
        // The lock covers only the configured model; the uname query below needs none.
        std::lock_guard<std::mutex> lock(gVersionMutex);
        if (!gMachineModel.empty())
            return gMachineModel;
    }
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

int Device::GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure, which becomes 0.
    return count > 0 ? int(count) : 0;
}

bool Device::IsIdleTimerEnabled()
{
    return gIdleTimerEnabled.load(std::memory_order_acquire);
}

void Device::SetIdleTimerEnabled(bool enabled)
{
    // The exchange lets only a real change through, so when two threads set the same new value,
    // one of them notifies. The timer starts enabled, so enabling it first does nothing.
    if (gIdleTimerEnabled.exchange(enabled, std::memory_order_acq_rel) == enabled)
        return;
    if (void (*observer)(bool) = gIdleTimerObserver.load(std::memory_order_acquire))
        observer(enabled);
}

void Device::SetIdleTimerObserver(void (*observer)(bool enabled))
{
    // The observer is not told the current state on registration. It later runs on whichever
    // thread changes the timer.
    gIdleTimerObserver.store(observer, std::memory_order_release);
}

int Device::GetUserInterfaceIdiom()
{
    return gIdiom.load();
}

void Device::SetUserInterfaceIdiom(int idiom)
{
    gIdiom.store(idiom);
}

bool Device::IsGeneratingDeviceOrientationNotifications()
{
    return gGeneratingOrientationNotifications.load(std::memory_order_acquire);
}

void Device::BeginGeneratingDeviceOrientationNotifications()
{
    gGeneratingOrientationNotifications.store(true, std::memory_order_release);
}

void Device::EndGeneratingDeviceOrientationNotifications()
{
    // Begin and End are not counted: one End cancels any number of Begins.
    gGeneratingOrientationNotifications.store(false, std::memory_order_release);
}
