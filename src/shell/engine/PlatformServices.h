#pragma once
// The engine's small platform questions: application identity and install mode, the system
// language, the launch storyboard, system fonts, the executable and the loaded images, and
// the records the shell's sensor and location updates keep for the engine. Answers that
// cannot change are computed on first use and kept (any thread may ask).
#include <cstdint>
#include <vector>

#include "core/strings/String.h"
#include "shell/engine/ProvisioningProfile.h"

// The engine's language codes; kSystemLanguageUnknown when nothing matches.
enum SystemLanguage : int32_t
{
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42,
};

// The application facts, each read into the application-information cache on first use (an
// empty text is read again): "CFBundleIdentifier" of the main bundle; the
// "CFBundleShortVersionString", else "CFBundleVersion"; "Apple Store" for a store install,
// else empty; the install mode of the embedded provisioning profile, determined once.
core::string GetApplicationIdentifier(ApplicationInfoCache& cache);
core::string GetApplicationVersion(ApplicationInfoCache& cache);
core::string GetInstallerName(ApplicationInfoCache& cache);
InstallMode GetInstallMode(ApplicationInfoCache& cache);
// The same over the process's cache (GetApplicationInfoCache).
core::string GetApplicationIdentifier();
core::string GetApplicationVersion();
core::string GetInstallerName();
InstallMode GetInstallMode();

// The platform read of the advertising-identifier state: the device's advertising
// identifier ("" when it gives none) and its advertising-tracking setting; always true.
// Installed for the state at launch.
bool FetchAdvertisingIdentifier(core::string& identifier, bool& trackingEnabled);
void InstallFetchAdvertisingIdentifier();
void RemoveFetchAdvertisingIdentifier();
SystemLanguage GetSystemLanguage();
// The language code of a language name such as "pt-BR" or "zh-Hant-HK".
SystemLanguage SystemLanguageFromName(const char* name);
// "UILaunchStoryboardName" of the main bundle; null when absent.
const char* GetLaunchStoryboardName();
// TolvaSystemFontsForLanguage: the fallback fonts for the system language.
const char* const* GetSystemFontsForLanguage();

struct SystemFontRecord
{
    core::string fontName;
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};
// The installed face of a family for the traits (bit 0 italic, bit 1 bold; bold adds bit
// 1); an empty record when the family is not installed. Paths of 256 bytes or more are
// left empty.
SystemFontRecord FindSystemFont(const char* familyName, bool bold, uint32_t symbolicTraits);

core::string GetExecutablePath();
// Every loaded image but the executable itself.
std::vector<core::string> GetLoadedImageNames();

// The names of the connected game controllers, in their order; the list is cleared first.
void GetJoystickNames(std::vector<core::string>& names);
// A game controller's axis value and button state, for the input manager (nothing while
// none is loaded). The button is the key code of that controller's button.
void SetJoystickAxisValue(int32_t joystick, int32_t axis, float value);
void SetJoystickButtonState(int32_t keyCode, bool pressed);
// A key's state for the input manager (nothing while none is loaded): the window's keyboard.
void SetKeyState(int32_t keyCode, bool pressed);

// Sensor and location records, written by the shell's updates on the main thread.
struct SensorVector
{
    float x = 0, y = 0, z = 0;
};
struct SensorRecords
{
    SensorVector rotationRate;
    SensorVector unbiasedRotationRate;
    SensorVector gravity;
    SensorVector userAcceleration;
    float attitude[4] = {0, 0, 0, 1};
};
struct LocationRecord
{
    double timestamp = 0; // seconds since 1970
    float latitude = 0, longitude = 0, altitude = 0;
    float horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingRecord
{
    float magneticHeading = 0, trueHeading = 0;
    float rawX = 0, rawY = 0, rawZ = 0;
    double timestamp = 0;
};
void SetRotationRate(float x, float y, float z);
void SetUnbiasedRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
const SensorRecords& GetSensorRecords();
void SetLastLocation(const LocationRecord& location);
const LocationRecord& GetLastLocation();
void SetLastHeading(const HeadingRecord& heading);
const HeadingRecord& GetLastHeading();

// Forgets the kept answers and clears the records (tests).
void ResetPlatformServicesForTests();
