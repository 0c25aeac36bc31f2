/*
 * Answers questions about the device by asking the platform once and keeping the result. Text
 * answers go through a CachedText, which stores a pointer from KeepText; the processor count and
 * the generation sit in atomics where 0 means "not known yet". The generation is derived from the
 * model name, and the stylus and density answers are derived from the generation, so one model
 * string drives all three. The vendor identifier is the one answer that is also written back, into
 * the defaults store.
 */
#include "shell/device/DeviceInformation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/random.h>

#include "apple/Device.h"
#include "apple/UserDefaults.h"
#include "shell/device/ShellEnvironment.h"

namespace
{
// A string answer computed once and kept for the life of the process.
class CachedText
{
public:
    // The lock is held while compute runs, so two threads asking at once get one computation and
    // the same pointer. For that reason compute must not call Get or Reset on the same object,
    // since the mutex is not recursive.
    template<class Compute>
    const char* Get(Compute compute)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Filled)
        {
            // KeepText turns an empty string into null. The flag is set only after this line, so a
            // compute that throws leaves the object unfilled and the next call tries again.
            m_Value = KeepText(compute());
            m_Filled = true;
        }
        return m_Value;
    }
    void Reset()
    {
        // Only the flag is cleared. The old text still belongs to KeepText's list, so pointers
        // handed out earlier keep working, and the next Get adds a new entry beside it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Filled = false;
    }

private:
    std::mutex m_Mutex;
    // Kept apart from m_Value because null is a valid answer: a device without a name is asked
    // once, not on every call.
    bool m_Filled = false;
    const char* m_Value = nullptr;
};

CachedText gVendor, gDeviceName, gSystemName, gSystemVersion, gModel, gLanguage;
std::atomic<int32_t> gProcessorCount{0};
std::atomic<int32_t> gGeneration{0};

const char* kVendorIdentifierKey = "TolvaVendorIdentifier";

std::string NewRandomUUID()
{
    uint8_t bytes[16] = {};
    // A short read counts as a failure too, and then all 16 bytes are filled again from random().
    if (getrandom(bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes)))
        for (uint8_t& b : bytes)
            b = uint8_t(random());
    // Keeps the low four bits and forces the high four to 4, so 0xAB becomes 0x4B. Two lines of
    // masking are enough to mark the random bytes as a version 4 UUID; on the next one 0xFF
    // becomes 0xBF.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // variant 1
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
             bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12],
             bytes[13], bytes[14], bytes[15]);
    return text;
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The number after the comma of "<prefix>N,M" models.
int32_t NumberAfterComma(const char* model)
{
    // A name without a comma gives 0, as does one with no digits after it. "iPad4,7" gives 7.
    const char* comma = strchr(model, ',');
    return comma != nullptr ? atoi(comma + 1) : 0;
}
} // namespace

const char* TolvaAdvertisingIdentifier() { return nullptr; }
bool TolvaAdvertisingTrackingEnabled() { return false; }

const char* TolvaVendorIdentifier()
{
    return gVendor.Get([] {
        UserDefaults& defaults = GetStandardUserDefaults();
        const PropertyList kept = defaults.GetGlobalObject(kVendorIdentifierKey);
        // 36 is the length NewRandomUUID produces. A missing value, another type or another length
        // is replaced by a fresh identifier; the characters themselves are not checked.
        if (kept.Is(PropertyList::kString) && kept.AsString().size() == 36)
            return kept.AsString();
        const std::string made = NewRandomUUID();
        defaults.SetGlobalObject(kVendorIdentifierKey, PropertyList::String(made));
        return made;
    });
}

// This getter and the next three pass the Device function itself, so it runs only on the first
// call or after a reset. An empty answer reaches the caller as null.
const char* TolvaDeviceName() { return gDeviceName.Get(Device::GetName); }
const char* TolvaSystemName() { return gSystemName.Get(Device::GetSystemName); }
const char* TolvaSystemVersion() { return gSystemVersion.Get(Device::GetSystemVersion); }
const char* TolvaDeviceModel() { return gModel.Get(Device::GetMachineModel); }

int32_t TolvaCPUCount()
{
    int32_t count = gProcessorCount.load(std::memory_order_acquire);
    if (count <= 0)
    {
        count = Device::GetProcessorCount();
        // Only a positive count is kept. A zero or negative one is returned as it is, and the next
        // call asks the platform again.
        if (count > 0)
            gProcessorCount.store(count, std::memory_order_release);
    }
    return count;
}

const char* TolvaSystemLanguage()
{
    return gLanguage.Get([] {
        const PropertyList languages = GetStandardUserDefaults().GetObject("AppleLanguages");
        const PropertyList::Array& list = languages.AsArray();
        // An empty list becomes an empty string here, which KeepText then turns into null.
        return list.empty() ? std::string() : list.front().AsString();
    });
}

// Rows are tried from top to bottom and the first match wins. Prefixes that end in a comma take
// the whole family, and n then splits it where its members differ: "iPhone5,2" gives 13 and
// "iPhone5,3" gives 17.
int32_t DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    const int32_t n = NumberAfterComma(model);
    if (strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    if (StartsWith(model, "iPhone5,"))
        return n <= 2 ? 13 : 17;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    if (StartsWith(model, "iPhone8,4"))
        return 29;
    if (StartsWith(model, "iPhone9,1") || StartsWith(model, "iPhone9,3"))
        return 31;
    if (StartsWith(model, "iPhone9,2") || StartsWith(model, "iPhone9,4"))
        return 32;
    if (StartsWith(model, "iPhone10,1") || StartsWith(model, "iPhone10,4"))
        return 37;
    if (StartsWith(model, "iPhone10,2") || StartsWith(model, "iPhone10,5"))
        return 38;
    if (StartsWith(model, "iPhone10,3") || StartsWith(model, "iPhone10,6"))
        return 39;
    if (strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPod7,"))
        return 33;
    if (StartsWith(model, "iPad2,"))
        return n <= 4 ? 10 : 15;
    if (StartsWith(model, "iPad3,"))
        return n <= 3 ? 12 : 16;
    // Three ranges in one row: up to 3 gives 19, 4 to 6 gives 20, and 7 or more gives 23.
    if (StartsWith(model, "iPad4,"))
        return n <= 3 ? 19 : n >= 7 ? 23 : 20;
    // The next three rows fall through to "any other iPad" for numbers not listed.
    if (StartsWith(model, "iPad5,") && n >= 1)
        return n <= 2 ? 28 : 24;
    if (StartsWith(model, "iPad6,") && (n == 7 || n == 8))
        return 27;
    if (StartsWith(model, "iPad6,") && (n == 3 || n == 4))
        return 30;
    if (StartsWith(model, "iPad6,") && (n == 11 || n == 12))
        return 34;
    if (StartsWith(model, "iPad7,") && (n == 1 || n == 2))
        return 35;
    if (StartsWith(model, "iPad7,") && (n == 3 || n == 4))
        return 36;
    // These family rows must stay below the specific ones, or they would swallow them. They give
    // an unlisted model a usable code: "iPad6,5" matches no row above and ends as 10002.
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

int32_t DeviceDPIFromGeneration(int32_t generation)
{
    switch (generation)
    {
    case 3:
    case 15:
        return 163;
    case 10:
        return 132;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 30:
    case 34:
    case 35:
    case 36:
    case 10002:
        return 264;
    case 22:
    case 26:
    case 32:
    case 38:
        return 401;
    case 39:
        return 458;
    case 10001:
    case 10003:
        return 326;
    default:
        // Codes from 8 to 38 without a case of their own share 326, for example 11 or 28. Outside
        // that range an unlisted code gives 0, so a new generation above 38 needs its own case.
        return generation >= 8 && generation <= 38 ? 326 : 0;
    }
}

int32_t TolvaDeviceGeneration()
{
    int32_t generation = gGeneration.load(std::memory_order_acquire);
    if (generation == 0)
    {
        // A null model gives 0 here. Threads that race through this block compute the same value,
        // so a double store does no harm.
        generation = DeviceGenerationFromModel(TolvaDeviceModel());
        // An unknown model is not kept and is matched again on each call; the model string itself
        // comes from gModel, so the platform is not asked again.
        if (generation != 0)
            gGeneration.store(generation, std::memory_order_release);
    }
    return generation;
}

bool TolvaDeviceSupportsStylus()
{
    const int32_t generation = TolvaDeviceGeneration();
    // In terms of models these are iPad6,7 and 6,8 (27), iPad6,3 and 6,4 (30), iPad7,1 and 7,2
    // (35), and iPad7,3 and 7,4 (36). A new code in DeviceGenerationFromModel has to be added here
    // as well if it takes a stylus.
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

bool TolvaDisplayWideGamut() { return false; }

float TolvaDeviceDPI()
{
    // Cheap to compute from the kept generation; nothing more to keep.
    return float(DeviceDPIFromGeneration(TolvaDeviceGeneration()));
}

void ResetDeviceInformationForTests()
{
    // A new CachedText must be added to this list, or it keeps its old answer across tests. The
    // defaults store is not touched, so a vendor identifier still held there comes back unchanged.
    for (CachedText* text : {&gVendor, &gDeviceName, &gSystemName, &gSystemVersion, &gModel, &gLanguage})
        text->Reset();
    gProcessorCount.store(0);
    gGeneration.store(0);
}
