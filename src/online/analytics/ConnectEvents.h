#pragma once
// What the analytics client reports: the common header sent with every batch and with the
// configuration request, and the life-cycle events (appStart, appStop, appInstall,
// appUpdate, appRunning, deviceInfo, xrDeviceInfo) with their members in report order.
#include <cstdint>
#include <string>
#include <vector>

#include "online/analytics/ConnectDeviceFacts.h"
#include "online/cloud/CloudServiceEvent.h"

namespace TolvaEngine::Connect
{
using CloudWebService::CloudServiceEvent;
using CloudWebService::JSONWriter;

// The engine version the reports carry.
inline constexpr const char* kConnectEngineVersion = "2017.3.1f1";

struct ConnectHeader
{
    std::string appid;
    std::string userid;
    uint64_t sessionid = 0;
    std::string platform;
    uint32_t platformid = 0;
    std::string sdkVersion;
    bool debugDevice = false;
    std::string clouduserid;
    std::string cloudprojectid;
    std::string organizationid;
    std::string localprojectid;
    std::string buildGUID;
    std::string machineid;
    std::string deviceid;

    void Write(JSONWriter& writer) const;
    std::string ToJSON() const;
};

class AppStartEvent : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void WriteFields(JSONWriter& writer) const override;

    std::string engineVersion; // "tolva_ver", when not empty
    std::string appVersion;    // "app_ver", when not empty

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudServiceEvent
{
public:
    AppRunningEvent() : CloudServiceEvent("appRunning", 0) {}
    void WriteFields(JSONWriter& writer) const override;

    uint32_t duration = 0;
    uint32_t focusDuration = 0;
    uint32_t playDuration = 0;
    uint32_t userDuration = 0;
    int32_t localTimeOffset = 0;
};
// Milliseconds between local time and UTC, negative east of UTC.
int32_t LocalTimeOffsetMilliseconds();

class DeviceInfoEvent : public CloudServiceEvent
{
public:
    DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2) {}
    void WriteFields(JSONWriter& writer) const override;

    // The advertising form writes only "adsid" and "ads_tracking".
    bool advertisingForm = false;
    std::string adsId;
    bool adsTracking = false;

    // The first members, hashed at once.
    std::string osVersion;
    std::string appVersion;
    std::string engineVersion = kConnectEngineVersion;
    bool debugBuild = false;
    std::string vrDeviceName;
    std::string vrDeviceModel;
    uint32_t deviceInfoHash = 0;
    // The remaining members (filled when the device check reports a change).
    ConnectDeviceFacts facts;
};
// xxHash32 (seed 0x8F37154B) of os_ver, app_ver, engine version, the debug flag as a digit,
// VR device name and model, concatenated.
uint32_t ComputeDeviceInfoHash(const std::string& osVersion, const std::string& appVersion, const std::string& engineVersion,
                               bool debugBuild, const std::string& vrName, const std::string& vrModel);
// The version text without the driver text and the character before it, when the driver
// text occurs in it at position 2 or later.
std::string CutGfxVersion(const std::string& version, const std::string& driver);

class XRDeviceInfoEvent : public CloudServiceEvent
{
public:
    XRDeviceInfoEvent() : CloudServiceEvent("xrDeviceInfo", 2) {}
    void WriteFields(JSONWriter& writer) const override;

    ConnectVRDevice device;
};
} // namespace TolvaEngine::Connect
