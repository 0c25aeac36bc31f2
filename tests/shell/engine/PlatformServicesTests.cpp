/*
 * Checks what the shell tells the engine about its application and device: install mode, identity,
 * language, fonts, loaded images, sensors and controllers. Facts about the application are read
 * from files in the bundle on first request and then kept in a cache, so a test that changes a
 * file has to call ResetShell before the change shows. Sensor, controller and neighbour state is
 * global too, and the tests that set it put it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "../ShellTestSupport.h"
#include "apple/PropertyList.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/ProvisioningProfile.h"
#include "shell/engine/ShellNeighbours.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "support/LogCapture.h"

namespace
{
// A profile as the signing tools write it: binary envelope bytes around the XML list.
std::string ProfileFile(const PropertyList& profile)
{
    // The length is passed because the bytes include a zero: built from the bare literal, the
    // string would end after three bytes. The same holds for the tail, which begins with a zero.
    std::string envelope("\x30\x82\x1f\x00\x06\x09*\x86H\x86\xf7\x0d\x01\x07\x02\xa0", 16);
    return envelope + profile.ToXML() + std::string("\x00\xa0\x82\x0b\xff", 5);
}

// A negative deviceCount leaves the device list out, while 0 writes an empty one. A null taskAllow
// leaves out the whole entitlements dictionary.
PropertyList Profile(bool allDevices, int deviceCount, const PropertyList* taskAllow)
{
    PropertyList profile = PropertyList::MakeDictionary();
    if (allDevices)
        profile.Set("ProvisionsAllDevices", PropertyList::Boolean(true));
    PropertyList::Array devices;
    for (int i = 0; i < deviceCount; ++i)
        devices.push_back(PropertyList::String("device-" + std::to_string(i)));
    if (deviceCount >= 0)
        profile.Set("ProvisionedDevices", PropertyList::MakeArray(devices));
    if (taskAllow != nullptr)
    {
        PropertyList entitlements = PropertyList::MakeDictionary();
        entitlements.Set("get-task-allow", *taskAllow);
        profile.Set("Entitlements", entitlements);
    }
    return profile;
}
} // namespace

// The analytics client state's holders exist, as between the runtime initialisation and
// clean-up of a player.
class PlatformServicesTest : public ShellFolderTest
{
protected:
    // The analytics state is set up before the base fixture and cleaned up after it, so it exists
    // for the whole of the test.
    void SetUp() override
    {
        InitializeAnalyticsClientState();
        ShellFolderTest::SetUp();
    }
    void TearDown() override
    {
        ShellFolderTest::TearDown();
        CleanupAnalyticsClientState();
    }
};

TEST_F(PlatformServicesTest, InstallModeFromTheEmbeddedProfile)
{
    const PropertyList yes = PropertyList::Boolean(true), no = PropertyList::Boolean(false);
    struct Case
    {
        const char* name;
        std::string file; // empty: no profile
        InstallMode mode;
        const char* installer;
    };
    // The order of the checks shows in the rows. ProvisionsAllDevices wins even with two devices
    // and get-task-allow set. Otherwise a non-empty device list decides: developer with
    // get-task-allow true, ad hoc when it is false or absent. An empty, absent or unreadable list
    // counts as a store install, whatever the entitlement says.
    const Case cases[] = {
        {"no profile", "", kInstallModeStore, "Apple Store"},
        {"ProvisionsAllDevices", ProfileFile(Profile(true, 2, &yes)), kInstallModeEnterprise, ""},
        {"get-task-allow true", ProfileFile(Profile(false, 1, &yes)), kInstallModeDeveloper, ""},
        {"get-task-allow false", ProfileFile(Profile(false, 3, &no)), kInstallModeAdHoc, ""},
        {"no entitlement", ProfileFile(Profile(false, 1, nullptr)), kInstallModeAdHoc, ""},
        {"no devices listed", ProfileFile(Profile(false, 0, &yes)), kInstallModeStore, "Apple Store"},
        {"no device list", ProfileFile(Profile(false, -1, &yes)), kInstallModeStore, "Apple Store"},
        {"unreadable profile", "<plist><dict><key>x</dict></plist>", kInstallModeStore, "Apple Store"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one bundle, so the profile of the case before has to go. An empty text
        // means no file at all, not an empty file.
        unlink((BundlePath() + "/embedded.mobileprovision").c_str());
        if (!c.file.empty())
            WriteBundleFile("embedded.mobileprovision", c.file);
        // Without the reset, the first case's install mode would be answered for all the others.
        ResetShell();
        EXPECT_EQ(GetInstallMode(), c.mode);
        EXPECT_STREQ(GetInstallerName().c_str(), c.installer);
    }
}

TEST(ProvisioningProfile, TheListIsFoundBetweenItsMarkers)
{
    PropertyList profile;
    // Text around the markers is skipped. The failing inputs below have no markers, no closing
    // marker, and the two markers in the wrong order.
    EXPECT_TRUE(ReadProvisioningProfile("junk<plist version=\"1.0\"><dict><key>A</key><true/></dict></plist>junk", profile));
    ASSERT_NE(profile.Find("A"), nullptr);
    EXPECT_TRUE(profile.Find("A")->AsBoolean());
    EXPECT_FALSE(ReadProvisioningProfile("no list at all", profile));
    EXPECT_FALSE(ReadProvisioningProfile("<plist version=\"1.0\"><dict></dict>", profile));
    EXPECT_FALSE(ReadProvisioningProfile("</plist><plist>", profile));
    // No profile at all is classified as a store install.
    EXPECT_EQ(ClassifyInstallMode(nullptr), kInstallModeStore);
}

TEST_F(PlatformServicesTest, IdentityComesFromTheInformationList)
{
    PropertyList info = PropertyList::MakeDictionary();
    info.Set("CFBundleIdentifier", PropertyList::String("com.example.game"));
    info.Set("CFBundleVersion", PropertyList::String("42"));
    info.Set("UILaunchStoryboardName", PropertyList::String("LaunchScreen"));
    WriteInfoPlist(info);
    // With no short version in the list yet, CFBundleVersion supplies the version.
    EXPECT_STREQ(GetApplicationIdentifier().c_str(), "com.example.game");
    EXPECT_STREQ(GetApplicationVersion().c_str(), "42");
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");

    // The short version wins; answers are kept until the process (here: the reset) ends.
    info.Set("CFBundleShortVersionString", PropertyList::String("1.2.3"));
    info.Remove("UILaunchStoryboardName");
    WriteInfoPlist(info);
    EXPECT_STREQ(GetApplicationVersion().c_str(), "42");
    ResetShell();
    EXPECT_STREQ(GetApplicationVersion().c_str(), "1.2.3");
    // A missing storyboard name is null, unlike the identifier and version, which answer with
    // empty text.
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
}

TEST_F(PlatformServicesTest, TheFactsAreKeptInTheApplicationInformationCache)
{
    PropertyList info = PropertyList::MakeDictionary();
    info.Set("CFBundleIdentifier", PropertyList::String("com.example.game"));
    info.Set("CFBundleShortVersionString", PropertyList::String("2.0"));
    WriteInfoPlist(info);
    // The pointer is taken once, and the checks below watch the same cache fill up.
    ApplicationInfoCache* cache = GetApplicationInfoCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_STREQ(cache->applicationIdentifier.c_str(), "") << "nothing is read before it is asked for";
    EXPECT_EQ(cache->installMode, kInstallModeUnknown);
    // Called only for their effect on the cache. GetInstallerName also settles the install mode,
    // which nothing here has asked for directly.
    GetApplicationIdentifier();
    GetApplicationVersion();
    GetInstallerName();
    EXPECT_STREQ(cache->applicationIdentifier.c_str(), "com.example.game");
    EXPECT_STREQ(cache->applicationVersion.c_str(), "2.0");
    EXPECT_STREQ(cache->installerName.c_str(), "Apple Store");
    EXPECT_EQ(cache->installMode, kInstallModeStore);

    // What the cache holds is the answer; an empty text counts as not read.
    cache->applicationIdentifier = "com.example.kept";
    cache->applicationVersion = "";
    EXPECT_STREQ(GetApplicationIdentifier().c_str(), "com.example.kept");
    EXPECT_STREQ(GetApplicationVersion().c_str(), "2.0");
    EXPECT_STREQ(cache->applicationVersion.c_str(), "2.0") << "read again into the cache";

    // A cache of the caller's own is filled the same way.
    ApplicationInfoCache own;
    // The answer is "com.example.game", not the "com.example.kept" placed in the shared cache, so
    // the caller's cache is filled from the bundle's list and not from the other cache.
    EXPECT_STREQ(GetApplicationIdentifier(own).c_str(), "com.example.game");
    EXPECT_EQ(GetInstallMode(own), kInstallModeStore);
    EXPECT_EQ(own.installMode, kInstallModeStore);
}

// The shell's platform read of the advertising-identifier state: this device gives no
// identifier and does not allow tracking.
TEST_F(PlatformServicesTest, TheAdvertisingIdentifierStateReadsTheDevice)
{
    // Joins the three values into one text, so a single comparison covers both the number of calls
    // and their content. "|no tracking|" means an empty identifier and an empty error.
    struct Listener : AdvertisingIdentifierListener
    {
        void OnAdvertisingIdentifier(const core::string& identifier, bool tracking, const core::string& error) override
        {
            calls.push_back(std::string(identifier.c_str()) + "|" + (tracking ? "tracking" : "no tracking") + "|" + error.c_str());
        }
        std::vector<std::string> calls;
    } listener;
    // Starting values opposite to the expected ones show that the call writes both. It returns
    // true even though there is no identifier to give.
    core::string identifier("stale");
    bool tracking = true;
    EXPECT_TRUE(FetchAdvertisingIdentifier(identifier, tracking));
    EXPECT_STREQ(identifier.c_str(), "");
    EXPECT_FALSE(tracking);

    InstallFetchAdvertisingIdentifier();
    // The answer has arrived by the time it is checked, without any waiting. The listener is a
    // local object, so it must not stay registered after its call, and the count of 0 confirms
    // that.
    EXPECT_TRUE(GetAdvertisingIdentifierState()->Request(&listener));
    RemoveFetchAdvertisingIdentifier();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"|no tracking|"}));
    EXPECT_EQ(GetAdvertisingIdentifierState()->GetListenerCount(), 0u);
}

TEST_F(PlatformServicesTest, AMissingOrBrokenInformationListAnswersEmpty)
{
    // This test has written no list so far, which is the missing case. The broken one follows.
    EXPECT_STREQ(GetApplicationIdentifier().c_str(), "");
    EXPECT_STREQ(GetApplicationVersion().c_str(), "");
    WriteBundleFile("Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>broken");
    ResetShell();
    // The capture has to start before the identifier is asked for, because the line is logged
    // while the list is being read.
    LogCapture capture;
    EXPECT_STREQ(GetApplicationIdentifier().c_str(), "");
    EXPECT_TRUE(capture.Contains("Info.plist of the bundle is not a readable property list: " + BundlePath() + "/Info.plist"));
}

TEST(SystemLanguage, CodesOfLanguageNames)
{
    struct Case
    {
        const char* name;
        int32_t code;
    };
    // Script or region decides for Chinese: "zh-Hans-CN" gives 40, "zh-HK" gives 41 and bare "zh"
    // gives 6. The older codes "iw" and "in" are understood, "hr" and "sr" share one value, and
    // unknown, one-letter or empty names give 42.
    const Case cases[] = {
        {"zh-Hans", 40}, {"zh-Hans-CN", 40}, {"zh-Hant-HK", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh", 6},
        {"pt-BR", 28},   {"en", 10},         {"iw", 17},         {"in-ID", 20}, {"nb", 26},    {"hr", 31},
        {"sr", 31},      {"vi", 39},         {"xx", 42},         {"e", 42},     {"", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromName(c.name), c.code) << c.name;
    EXPECT_EQ(SystemLanguageFromName(nullptr), kSystemLanguageUnknown);
}

TEST(SystemFont, InstalledFamiliesAreFoundOthersGiveAnEmptyRecord)
{
    // Depends on a font installed on the machine, so the test stops here if it is absent instead
    // of failing on each later check.
    const SystemFontRecord regular = FindSystemFont("DejaVu Sans", false, 0);
    ASSERT_FALSE(regular.path.empty()) << "the DejaVu fonts come with the build's packages";
    EXPECT_STREQ(regular.familyName.c_str(), "DejaVu Sans");
    EXPECT_FALSE(regular.bold);
    EXPECT_EQ(access(regular.path.c_str(), R_OK), 0);

    const SystemFontRecord bold = FindSystemFont("DejaVu Sans", true, 0);
    EXPECT_TRUE(bold.bold);
    // The bold face must come from a file of its own, not from the regular one with a flag set.
    EXPECT_NE(bold.path, regular.path);
    EXPECT_STREQ(bold.styleName.c_str(), "Bold");

    // An unknown family must not be answered with some substitute font; every text in the record
    // stays empty.
    const SystemFontRecord missing = FindSystemFont("No Such Family Anywhere", false, 0);
    EXPECT_TRUE(missing.path.empty());
    EXPECT_TRUE(missing.familyName.empty());
    EXPECT_TRUE(missing.fontName.empty());
}

TEST(PlatformServices, ExecutableAndLoadedImages)
{
    char self[4096];
    // readlink does not end the text with a zero, so one byte is held back and the terminator is
    // added by hand.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    EXPECT_STREQ(GetExecutablePath().c_str(), self);
    bool curl = false;
    for (const core::string& name : GetLoadedImageNames())
    {
        // The executable itself is not one of the listed images, so callers that need it must ask
        // GetExecutablePath.
        EXPECT_STRNE(name.c_str(), self);
        // Searched as a part of the name, because a loaded library's name can carry a folder and a
        // version.
        curl = curl || strstr(name.c_str(), "libcurl") != nullptr;
    }
    EXPECT_TRUE(curl);
}

TEST(PlatformServices, SensorAndLocationRecords)
{
    ResetPlatformServicesForTests();
    // Taken once as a reference: the setters below must write into this same record for the later
    // checks to see their values.
    const SensorRecords& sensors = GetSensorRecords();
    // At rest the attitude is the quaternion 0, 0, 0, 1, which means no rotation; the fourth
    // element is the scalar part.
    EXPECT_EQ(sensors.attitude[3], 1.0f);
    EXPECT_EQ(sensors.gravity.z, 0.0f);
    SetRotationRate(1, 2, 3);
    SetUnbiasedRotationRate(4, 5, 6);
    SetGravity(0, 0, -1);
    SetUserAcceleration(0.5f, 0, 0);
    SetAttitude(0, 0.7071f, 0, 0.7071f);
    EXPECT_EQ(sensors.rotationRate.y, 2.0f);
    EXPECT_EQ(sensors.unbiasedRotationRate.z, 6.0f);
    EXPECT_EQ(sensors.gravity.z, -1.0f);
    EXPECT_EQ(sensors.userAcceleration.x, 0.5f);
    EXPECT_EQ(sensors.attitude[1], 0.7071f);
    LocationRecord location;
    location.timestamp = 1.5e9;
    location.latitude = 38.7f;
    SetLastLocation(location);
    EXPECT_EQ(GetLastLocation().latitude, 38.7f);
    HeadingRecord heading;
    heading.trueHeading = 90;
    SetLastHeading(heading);
    EXPECT_EQ(GetLastHeading().trueHeading, 90.0f);
    ResetPlatformServicesForTests();
}

TEST(PlatformServices, ControllerValuesReachTheInputManager)
{
    // These calls come before the manager exists and must be dropped quietly. The same values are
    // sent again once it is registered.
    SetJoystickAxisValue(1, 2, 0.5f); // no input manager: nothing happens
    SetJoystickButtonState(350, true);
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kInputManagerIndex, input);
    SetJoystickAxisValue(1, 2, 0.5f);
    SetJoystickButtonState(350, true);
    EXPECT_EQ(input->GetJoystickAxisValue(1, 2), 0.5f);
    EXPECT_TRUE(input->GetKey(350));
    // The press is seen as a new one too, not just as a held key.
    EXPECT_TRUE(input->GetKeyDown(350));
    SetJoystickButtonState(350, false);
    EXPECT_FALSE(input->GetKey(350));
    // Unregistered before it is destroyed, so that no later call finds a dead manager in the slot.
    SetGameManagerByIndex(kInputManagerIndex, nullptr);
    DestroySingleObject(input);
}

TEST(PlatformServices, JoystickNamesListEveryConnectedController)
{
    // Stands in for the shell's neighbours with one ordinary name and one of 300 characters,
    // longer than the reading buffer.
    class TwoControllers : public NullShellNeighbours
    {
    public:
        int32_t GetJoystickCount() override { return 2; }
        void GetJoystickName(int32_t index, char* buffer, size_t size) override
        {
            const std::string name = index == 0 ? "[extended,wired] joystick 1 by Pad" : std::string(300, 'n');
            snprintf(buffer, size, "%s", name.c_str());
        }
    } controllers;

    // The old entry shows that the list is emptied even when no neighbours are set to supply
    // names.
    std::vector<core::string> names = {core::string("stale")};
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());

    SetShellNeighbours(&controllers);
    GetJoystickNames(names);
    // Taken back before the assertion, which could leave the test early while the shell still
    // pointed at this local object.
    SetShellNeighbours(nullptr);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "[extended,wired] joystick 1 by Pad");
    // Names are read through a 128-byte buffer.
    EXPECT_EQ(names[1].size(), 127u);

    // Eight bytes hold "unknown" and its terminator exactly.
    char unknown[8];
    NullShellNeighbours().GetJoystickName(0, unknown, sizeof(unknown));
    EXPECT_STREQ(unknown, "unknown");
}
