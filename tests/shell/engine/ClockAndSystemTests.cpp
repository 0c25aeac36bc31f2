/*
 * Checks the clock that counts from its own first reading, the time since boot, and the system
 * facts: version numbers, memory estimates and architecture. The clock tests sleep briefly and
 * compare within tolerances. The device overrides and installed services are process-wide, so the
 * tests that set them also take them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <sys/utsname.h>

#include "apple/Device.h"

#include "shell/engine/BootClock.h"
#include "shell/engine/ShellPlatformServices.h"
#include "shell/engine/SystemInformation.h"

TEST(BootClock, FirstReadingIsZeroThenTimeGoesOn)
{
    BootPlatformClock clock;
    // The first reading sets the zero point, so it has to come before the sleep for the sleep to
    // be counted.
    EXPECT_EQ(clock.GetTimeSinceStartup(), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double later = clock.GetTimeSinceStartup();
    // The lower bound lies a little under the 20 ms slept, and the upper one is wide enough for a
    // busy machine.
    EXPECT_GE(later, 0.015);
    EXPECT_LT(later, 5.0);
    EXPECT_GE(clock.GetTimeSinceStartup(), later);
}

TEST(BootClock, TimeSinceBootMatchesTheSystemUptime)
{
    double uptime = 0;
    // The first number in this Linux file is the uptime in seconds. The one-second tolerance
    // covers the time between the two readings.
    FILE* file = fopen("/proc/uptime", "r");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fscanf(file, "%lf", &uptime), 1);
    fclose(file);
    EXPECT_NEAR(GetTimeSinceBoot(), uptime, 1.0);
}

TEST(BootClock, InstalledAsThePlayersClock)
{
    StartStartupClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    InstallShellPlatformServices();
    // The player's time and the boot clock are read one after the other, so they can only agree
    // closely, here within 10 ms.
    const double seam = GetTimeSinceStartup();
    const double boot = GetBootPlatformClock().GetTimeSinceStartup();
    EXPECT_GT(seam, 0.0);
    EXPECT_NEAR(seam, boot, 0.01);
    RemoveShellPlatformServices();
}

TEST(SystemInformation, VersionNumbersAndMemoryEstimates)
{
    struct Case
    {
        const char* version;
        int32_t number;
    };
    // The number is major * 10000 + minor * 100 + patch, with absent parts as zero: "12.4.1" gives
    // 120000 + 400 + 1 = 120401. Text that does not begin with a number gives 0.
    const Case cases[] = {{"11.4", 110400}, {"11.2", 110200}, {"12.4.1", 120401}, {"10", 100000}, {"", 0}, {"x.1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OperatingSystemVersionNumberFromText(c.version), c.number) << c.version;
    EXPECT_EQ(OperatingSystemVersionNumberFromText(nullptr), 0);
    EXPECT_EQ(GetOperatingSystemVersionNumber(), 110200);
    EXPECT_STREQ(GetOperatingSystemDescription().c_str(), "Linux 11.2");

    // Not a plain quarter: 1500 MB gives 512 although a quarter is 375, and 3 MB gives 1 where
    // whole-number division would give 0.
    EXPECT_EQ(VideoMemoryEstimateFromPhysicalMB(1024), 256);
    EXPECT_EQ(VideoMemoryEstimateFromPhysicalMB(1500), 512);
    EXPECT_EQ(VideoMemoryEstimateFromPhysicalMB(3), 1);
    EXPECT_EQ(VideoMemoryEstimateFromPhysicalMB(0), 0);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_EQ(GetVideoMemoryEstimateMB(), VideoMemoryEstimateFromPhysicalMB(GetPhysicalMemoryMB()));
    EXPECT_STRNE(GetArchitectureName().c_str(), "");
    // The architecture is the host's, whatever device model the device answers.
    struct utsname host;
    ASSERT_EQ(uname(&host), 0);
    Device::SetMachineModel("iPhone9,1");
    EXPECT_STREQ(GetArchitectureName().c_str(), host.machine);
    Device::SetMachineModel(nullptr);
    EXPECT_FALSE(IsIPhone());
    EXPECT_FALSE(IsARKitLoaded());
    EXPECT_EQ(GetDeviceConstantQueryZero(), 0);
    EXPECT_TRUE(GetDeviceConstantQueryTrue());
}
