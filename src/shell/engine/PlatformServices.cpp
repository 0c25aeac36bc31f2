/*
 * Answers the engine's questions about the application, its language, fonts and controllers, and
 * stores the latest sensor readings. Application facts are kept in an ApplicationInfoCache; the
 * overloads without a cache argument choose one through AskWithProcessCache. One mutex guards the
 * filling of those caches and the shell's own kept answers. Key and axis input goes straight to
 * the input manager, and the sensor, location and heading setters overwrite plain records without
 * that lock.
 */
#include "shell/engine/PlatformServices.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "apple/Bundle.h"
#include "apple/FontCatalog.h"
#include "apple/LoadedImages.h"
#include "apple/PropertyList.h"
#include "player/input/InputManager.h"
#include "shell/device/DeviceInformation.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/device/SystemFonts.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
// The application facts are kept in the analytics client state's application-information
// cache (an empty text: not read yet); these are the shell's own kept answers.
struct KeptAnswers
{
    // Empty until first asked, which keeps "not asked yet" apart from an unknown language; the
    // unknown answer is kept as well.
    std::optional<SystemLanguage> language;
    // A flag of its own, so that the name is read once even if the kept pointer is null.
    bool storyboardRead = false;
    const char* storyboard = nullptr; // kept for the life of the process
};
// Not recursive: a function holding it must not call another one here that locks it.
std::mutex gMutex;
KeptAnswers gKept;

SensorRecords gSensors;
LocationRecord gLocation;
HeadingRecord gHeading;

// A missing key and an empty value both come back as empty text, so callers need only test
// empty().
std::string InfoString(const char* key)
{
    const PropertyList* value = GetMainBundle().GetInfoValue(key);
    return value != nullptr ? value->AsString() : std::string();
}

struct LanguagePrefix
{
    const char* prefix;
    int32_t code;
};

// These are tried before the two-letter codes, where "zh" would claim them all and give 6.
const LanguagePrefix kLanguagePrefixes[] = {
    {"zh-Hans", 40},
    {"zh-Hant", 41},
    {"zh-HK", 41},
    {"zh-TW", 41},
};

// Several codes share a value: "he" and "iw" give 17, "id" and "in" 20, "no" and "nb" 26, "hr" and
// "sr" 31.
const LanguagePrefix kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},
    {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17},
    {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26},
    {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
    {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

core::string GetApplicationIdentifier(ApplicationInfoCache& cache)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Empty text stands for "not read yet", so an empty identifier is looked up again on each
    // call.
    if (cache.applicationIdentifier.empty())
        cache.applicationIdentifier = GetMainBundle().GetBundleIdentifier().c_str();
    return cache.applicationIdentifier;
}

core::string GetApplicationVersion(ApplicationInfoCache& cache)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (cache.applicationVersion.empty())
    {
        std::string version = InfoString("CFBundleShortVersionString");
        // The short version wins; the build version answers only when that is missing or empty.
        // With no short version and "CFBundleVersion" set to "42", the answer is "42".
        cache.applicationVersion = (version.empty() ? InfoString("CFBundleVersion") : version).c_str();
    }
    return cache.applicationVersion;
}

namespace
{
// Under gMutex, which is the once-only guard of the install mode.
InstallMode InstallModeLocked(ApplicationInfoCache& cache)
{
    if (cache.installMode == kInstallModeUnknown)
    {
        PropertyList profile;
        // Without an embedded profile the classifier is given null and decides from that.
        cache.installMode = ClassifyInstallMode(GetEmbeddedProvisioningProfile(profile) ? &profile : nullptr);
    }
    return InstallMode(cache.installMode);
}
} // namespace

InstallMode GetInstallMode(ApplicationInfoCache& cache)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return InstallModeLocked(cache);
}

core::string GetInstallerName(ApplicationInfoCache& cache)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The helper is used because GetInstallMode would lock the mutex already held here. For other
    // install modes the name stays empty.
    if (cache.installerName.empty() && InstallModeLocked(cache) == kInstallModeStore)
        cache.installerName = "Apple Store";
    return cache.installerName;
}

namespace
{
// The process's cache; outside the runtime initialisation window a fresh one answers, so
// nothing is kept.
template <typename Result>
Result AskWithProcessCache(Result (*ask)(ApplicationInfoCache&))
{
    // The cache is asked for on each call and not remembered, since it exists only for part of the
    // process's life. The result is returned by value, so it outlives the temporary cache below.
    if (ApplicationInfoCache* cache = GetApplicationInfoCache())
        return ask(*cache);
    ApplicationInfoCache unkept;
    return ask(unkept);
}
} // namespace

// Spelling out the result type fixes the pointer type, which selects the overload that takes a
// cache.
core::string GetApplicationIdentifier() { return AskWithProcessCache<core::string>(&GetApplicationIdentifier); }
core::string GetApplicationVersion() { return AskWithProcessCache<core::string>(&GetApplicationVersion); }
core::string GetInstallerName() { return AskWithProcessCache<core::string>(&GetInstallerName); }
InstallMode GetInstallMode() { return AskWithProcessCache<InstallMode>(&GetInstallMode); }

// Reports success even when there is no identifier; the text is then empty, and the tracking flag
// is filled in either way.
bool FetchAdvertisingIdentifier(core::string& identifier, bool& trackingEnabled)
{
    const char* text = TolvaAdvertisingIdentifier();
    identifier = text != nullptr ? text : "";
    trackingEnabled = TolvaAdvertisingTrackingEnabled();
    return true;
}

void InstallFetchAdvertisingIdentifier() { SetFetchAdvertisingIdentifierFunction(&FetchAdvertisingIdentifier); }
void RemoveFetchAdvertisingIdentifier() { SetFetchAdvertisingIdentifierFunction(nullptr); }

SystemLanguage SystemLanguageFromName(const char* name)
{
    if (name == nullptr)
        return kSystemLanguageUnknown;
    // "zh-Hant-TW" matches "zh-Hant" and gives 41; "zh-CN" matches none of these and falls through
    // to "zh", 6.
    for (const LanguagePrefix& entry : kLanguagePrefixes)
        if (strncmp(name, entry.prefix, strlen(entry.prefix)) == 0)
            return SystemLanguage(entry.code);
    // Only the first two characters count, so "en-GB" gives 10. An empty or one-letter name
    // differs at its terminator and matches nothing.
    for (const LanguagePrefix& entry : kLanguageCodes)
        if (strncmp(name, entry.prefix, 2) == 0)
            return SystemLanguage(entry.code);
    return kSystemLanguageUnknown;
}

SystemLanguage GetSystemLanguage()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Asked once per process: a language change while running is not seen until the kept answers
    // are reset.
    if (!gKept.language)
        gKept.language = SystemLanguageFromName(TolvaSystemLanguage());
    return *gKept.language;
}

const char* GetLaunchStoryboardName()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gKept.storyboardRead)
    {
        // InfoString returns a temporary, so its text must be put into lasting storage before a
        // bare pointer to it can be handed out.
        gKept.storyboard = KeepText(InfoString("UILaunchStoryboardName"));
        gKept.storyboardRead = true;
    }
    return gKept.storyboard;
}

const char* const* GetSystemFontsForLanguage()
{
    return TolvaSystemFontsForLanguage();
}

SystemFontRecord FindSystemFont(const char* familyName, bool bold, uint32_t symbolicTraits)
{
    SystemFontRecord record;
    FontMatch match;
    // The bold flag is added to the requested traits, so either way of asking works. Without a
    // match the record goes back with its defaults.
    if (!FontCatalog::FindFont(familyName, symbolicTraits | (bold ? kFontBoldTrait : 0u), match))
        return record;
    // A path of up to 255 characters is passed on; a longer one leaves the path at its default
    // while the names are still filled in.
    if (match.path.size() < 256)
        record.path = match.path.c_str();
    record.familyName = match.family.c_str();
    record.fontName = match.name.c_str();
    record.styleName = match.style.c_str();
    // Taken from the font that was found, not from the request, so a bold request can come back as
    // not bold.
    record.italic = (match.symbolicTraits & kFontItalicTrait) != 0;
    record.bold = (match.symbolicTraits & kFontBoldTrait) != 0;
    return record;
}

core::string GetExecutablePath()
{
    return core::string(GetMainBundle().GetExecutablePath().c_str());
}

std::vector<core::string> GetLoadedImageNames()
{
    std::vector<core::string> names;
    for (const std::string& name : LoadedImages::GetLoadedImageNames())
        names.emplace_back(name.c_str());
    return names;
}

void GetJoystickNames(std::vector<core::string>& names)
{
    names.clear();
    ShellNeighbours& controllers = GetShellNeighbours();
    const int32_t count = controllers.GetJoystickCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // A fresh zeroed buffer per controller: nothing carries over from the one before, and a
        // name left unwritten is added as empty text, so entry i still belongs to controller i.
        char name[128] = {};
        controllers.GetJoystickName(i, name, sizeof(name));
        names.emplace_back(name);
    }
}

void SetJoystickAxisValue(int32_t joystick, int32_t axis, float value)
{
    // Without an input manager the value is dropped, not queued; SetKeyState does the same.
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxisValue(joystick, axis, value);
}

void SetKeyState(int32_t keyCode, bool pressed)
{
    if (InputManager* input = GetInputManager())
        input->SetKeyState(keyCode, pressed);
}

// Controller buttons share the key-state path, so a button is just another key code.
void SetJoystickButtonState(int32_t keyCode, bool pressed) { SetKeyState(keyCode, pressed); }

void SetRotationRate(float x, float y, float z) { gSensors.rotationRate = {x, y, z}; }
void SetUnbiasedRotationRate(float x, float y, float z) { gSensors.unbiasedRotationRate = {x, y, z}; }
void SetGravity(float x, float y, float z) { gSensors.gravity = {x, y, z}; }
void SetUserAcceleration(float x, float y, float z) { gSensors.userAcceleration = {x, y, z}; }

void SetAttitude(float x, float y, float z, float w)
{
    gSensors.attitude[0] = x;
    gSensors.attitude[1] = y;
    gSensors.attitude[2] = z;
    gSensors.attitude[3] = w;
}

// A reference to the live record: later setter calls show through it, so a caller that needs a
// fixed reading must copy it.
const SensorRecords& GetSensorRecords() { return gSensors; }
void SetLastLocation(const LocationRecord& location) { gLocation = location; }
const LocationRecord& GetLastLocation() { return gLocation; }
void SetLastHeading(const HeadingRecord& heading) { gHeading = heading; }
const HeadingRecord& GetLastHeading() { return gHeading; }

void ResetPlatformServicesForTests()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gKept = KeptAnswers();
    // Clearing the process's cache makes its texts empty again, so the next question reads the
    // facts afresh. Outside the cache's lifetime there is nothing to clear.
    if (ApplicationInfoCache* cache = GetApplicationInfoCache())
        *cache = ApplicationInfoCache();
    gSensors = SensorRecords();
    gLocation = LocationRecord();
    gHeading = HeadingRecord();
}
