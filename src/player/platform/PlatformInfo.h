#pragma once
// The player's answers about the platform it runs as: what the script API and the analytics
// client read. The player reports itself as the iPhone player on every host.
#include <cstdint>

inline constexpr int32_t kRuntimePlatformIPhonePlayer = 8;

int32_t GetRuntimePlatform();
const char* GetPlatformName();
// 0; the first call sets a once-flag nothing reads.
int32_t GetOperatingSystemFamily();
// Both true: the device-capability bits 1 and 2 (values 2 and 4) of the analytics report.
bool DeviceCapabilityQuery1();
bool DeviceCapabilityQuery2();
// The language code of a system-language number (0 "af" .. 41 "zh-hans"); "" outside 0..41.
const char* SystemLanguageToCode(int32_t language);
