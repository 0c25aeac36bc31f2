/*
 * Answers questions about the system, memory and device from the shell's device functions and the
 * host's own system calls. Facts that cannot change while the process runs are computed on the
 * first call and kept in function-local statics.
 */
#include "shell/engine/SystemInformation.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "core/text/StringUtilities.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/PlatformServices.h"

core::string GetOperatingSystemDescription()
{
    const char* name = TolvaSystemName();
    const char* version = TolvaSystemVersion();
    // A missing name or version becomes an empty text, since a null must not reach %s; the space
    // between them stays.
    return FormatToString("%s %s", name != nullptr ? name : "", version != nullptr ? version : "");
}

int32_t OperatingSystemVersionNumberFromText(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    // Parsing stops at the first part that does not match and leaves the rest 0: "10.3.2" gives
    // 100302 and "9.1" gives 90100.
    if (version != nullptr)
        sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return int32_t(major * 10000 + minor * 100 + patch);
}

int32_t GetOperatingSystemVersionNumber()
{
    static const int32_t number = OperatingSystemVersionNumberFromText(TolvaSystemVersion());
    return number;
}

core::string GetArchitectureName()
{
    // The host's own architecture: the device model (which may name another device) is not it.
    struct utsname names;
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return core::string("UNKNOWN");
    return core::string(names.machine);
}

int32_t GetPhysicalMemoryMB()
{
    static const int32_t megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // sysconf answers -1 when it cannot tell. Both factors are widened before multiplying, so
        // the byte count does not overflow where long has 32 bits: 2097152 pages of 4096 bytes
        // give 8192.
        if (pages > 0 && pageSize > 0)
            return int32_t((uint64_t(pages) * uint64_t(pageSize)) / 1048576u);
        struct sysinfo info;
        // The fallback's totalram counts units of mem_unit bytes, not always bytes.
        if (sysinfo(&info) == 0)
            return int32_t((uint64_t(info.totalram) * info.mem_unit) >> 20);
        return int32_t(0);
    }();
    return megabytes;
}

int32_t VideoMemoryEstimateFromPhysicalMB(int32_t physicalMB)
{
    // 64 bits let the doubling pass the largest int32_t input without overflow. 3000 rises to 4096
    // and gives 1024; an exact 4096 also gives 1024; 0 stops at 1 and gives 0.
    int64_t power = 1;
    while (power < physicalMB)
        power <<= 1;
    return int32_t(power / 4);
}

int32_t GetVideoMemoryEstimateMB()
{
    return VideoMemoryEstimateFromPhysicalMB(GetPhysicalMemoryMB());
}

bool IsIPhone()
{
    static const bool iPhone = [] {
        const char* model = TolvaDeviceModel();
        return model != nullptr && strncmp(model, "iPhone", 6) == 0;
    }();
    return iPhone;
}

bool IsARKitLoaded()
{
    // Not kept, unlike the answers above: a library loaded later is found by the next call.
    for (const core::string& name : GetLoadedImageNames())
        if (strstr(name.c_str(), "ARKit") != nullptr)
            return true;
    return false;
}

int32_t GetDeviceConstantQueryZero() { return 0; }
bool GetDeviceConstantQueryTrue() { return true; }
