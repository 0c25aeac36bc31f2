#pragma once
// The device and system queries of the engine's system information and analytics.
#include <cstdint>

#include "core/strings/String.h"

// "<system name> <system version>".
core::string GetOperatingSystemDescription();
// "major.minor.patch" as major × 10000 + minor × 100 + patch (missing parts 0), kept.
int32_t GetOperatingSystemVersionNumber();
int32_t OperatingSystemVersionNumberFromText(const char* version);
// The machine's architecture name, or "UNKNOWN".
core::string GetArchitectureName();
// Physical memory in megabytes, kept; 0 when the system cannot tell.
int32_t GetPhysicalMemoryMB();
// A quarter of the physical memory rounded up to a power of two.
int32_t GetVideoMemoryEstimateMB();
int32_t VideoMemoryEstimateFromPhysicalMB(int32_t physicalMB);
// The device model starts with "iPhone"; kept.
bool IsIPhone();
// Some loaded image other than the executable has "ARKit" in its name.
bool IsARKitLoaded();
// Two fixed answers of the analytics device record.
int32_t GetDeviceConstantQueryZero();
bool GetDeviceConstantQueryTrue();
