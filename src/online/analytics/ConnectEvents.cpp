/*
 * Turns the analytics header and events into JSON members and gathers the device facts they carry.
 * Each event's WriteFields lets the base class write first and then appends its own members, so
 * call order is report order. Small helpers separate members that are written whatever their value
 * from those left out when empty or zero. Facts come from system calls, application info, build
 * settings and the platform services, and an optional provider then gets its turn on the same
 * object. The client compares the hash computed here with a stored one to decide whether a device
 * report is due.
 */
#include "online/analytics/ConnectEvents.h"

#include <atomic>
#include <ctime>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <xxhash.h>

#include "core/analytics/AnalyticsClientState.h"
#include "core/handles/Identifiers.h"
#include "player/platform/PlatformInfo.h"
#include "player/platform/ShellScriptServices.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"

namespace TolvaEngine::Connect
{
namespace
{
// Holds the one optional provider; null means none is installed. It is atomic so that one thread
// can set it while another collects facts.
std::atomic<ConnectDeviceFactsProvider> gProvider{nullptr};

// Passes the length explicitly, so a value with an embedded zero byte is written whole. An empty
// value still produces a member.
void String(JSONWriter& writer, const char* key, const std::string& value)
{
    writer.Key(key);
    writer.String(value.c_str(), rapidjson::SizeType(value.size()));
}

// Leaves out the key as well as the value, so the receiver sees an absent member and not an empty
// string.
void StringIfSet(JSONWriter& writer, const char* key, const std::string& value)
{
    if (!value.empty())
        String(writer, key, value);
}

// An empty list gives no member at all, but empty strings inside a non-empty list are kept as
// elements.
void StringArrayIfSet(JSONWriter& writer, const char* key, const std::vector<std::string>& values)
{
    if (values.empty())
        return;
    writer.Key(key);
    writer.StartArray();
    for (const std::string& value : values)
        writer.String(value.c_str(), rapidjson::SizeType(value.size()));
    writer.EndArray();
}

// Writes a bare object without a key, so the caller must have written a key or opened an array
// first.
void Point(JSONWriter& writer, const Vector3f& p)
{
    writer.StartObject();
    writer.Key("x");
    writer.Double(p.x);
    writer.Key("y");
    writer.Double(p.y);
    writer.Key("z");
    writer.Double(p.z);
    writer.EndObject();
}

void PointList(JSONWriter& writer, const char* key, const std::vector<Vector3f>& points)
{
    if (points.empty())
        return;
    writer.Key(key);
    writer.StartArray();
    for (const Vector3f& p : points)
        Point(writer, p);
    writer.EndArray();
}

// Only an exact zero counts as not set; a negative value is written. The float is widened to
// double, so 0.1f goes to the writer as 0.10000000149011612.
void NumberIfSet(JSONWriter& writer, const char* key, float value)
{
    if (value != 0.0f)
    {
        writer.Key(key);
        writer.Double(value);
    }
}

std::string Text(const core::string& text) { return std::string(text.c_str(), text.size()); }
} // namespace

// The members up to "sdk_ver" are written even when empty or zero; the identifiers after them
// appear only when known.
void ConnectHeader::Write(JSONWriter& writer) const
{
    writer.StartObject();
    String(writer, "appid", appid);
    String(writer, "userid", userid);
    writer.Key("sessionid");
    writer.Uint64(sessionid);
    String(writer, "platform", platform);
    writer.Key("platformid");
    writer.Uint(platformid);
    String(writer, "sdk_ver", sdkVersion);
    // Written only when true: an absent "debug_device" stands for false.
    if (debugDevice)
    {
        writer.Key("debug_device");
        writer.Bool(true);
    }
    StringIfSet(writer, "clouduserid", clouduserid);
    StringIfSet(writer, "cloudprojectid", cloudprojectid);
    StringIfSet(writer, "organizationid", organizationid);
    StringIfSet(writer, "localprojectid", localprojectid);
    StringIfSet(writer, "build_guid", buildGUID);
    StringIfSet(writer, "machineid", machineid);
    StringIfSet(writer, "deviceid", deviceid);
    writer.EndObject();
}

// Gives the header as a text of its own for the data producer. The configuration request calls
// Write directly instead, to nest the same object under a key.
std::string ConnectHeader::ToJSON() const
{
    CloudWebService::JSONBuffer buffer;
    JSONWriter writer(buffer);
    Write(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Also serves AppUpdateEvent, which inherits it. The client fills in only the versions that
// changed there, so an absent member in an update means that version is unchanged.
void AppInstallEvent::WriteFields(JSONWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    StringIfSet(writer, "tolva_ver", engineVersion);
    StringIfSet(writer, "app_ver", appVersion);
}

void AppRunningEvent::WriteFields(JSONWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    writer.Key("duration");
    writer.Uint(duration);
    // "duration" is reported even when 0, while these three are left out at 0.
    const std::pair<const char*, uint32_t> optional[] = {
        {"focus_duration", focusDuration}, {"play_duration", playDuration}, {"user_duration", userDuration}};
    for (const auto& [key, value] : optional)
        if (value != 0)
        {
            writer.Key(key);
            writer.Uint(value);
        }
    writer.Key("local_time_offset");
    writer.Int(localTimeOffset);
}

// Breaks one instant down into UTC and local fields, reads both back as local time and takes the
// difference. At 12:00 UTC in a zone two hours east, the fields are 12:00 and 14:00, so the result
// is -7200000. If either breakdown fails the answer is 0, the same as for UTC itself.
int32_t LocalTimeOffsetMilliseconds()
{
    const time_t now = time(nullptr);
    tm utc;
    tm local;
    if (gmtime_r(&now, &utc) == nullptr || localtime_r(&now, &local) == nullptr)
        return 0;
    // The UTC fields are read with the local daylight-saving flag: read as standard time they
    // would leave summer time's extra hour out of the offset.
    utc.tm_isdst = local.tm_isdst;
    const time_t utcAsLocal = mktime(&utc);
    const time_t localAgain = mktime(&local);
    return int32_t(difftime(utcAsLocal, localAgain) * 1000.0);
}

// The client stores this value between runs and compares it with a new one. Changing the order,
// the parts or the seed would make stored hashes differ, and installed applications would send
// their device report again.
uint32_t ComputeDeviceInfoHash(const std::string& osVersion, const std::string& appVersion, const std::string& engineVersion,
                               bool debugBuild, const std::string& vrName, const std::string& vrModel)
{
    const std::string text = osVersion + appVersion + engineVersion + (debugBuild ? "1" : "0") + vrName + vrModel;
    return XXH32(text.data(), text.size(), 0x8F37154Bu);
}

// For version "Metal 1.2 beta" and driver "1.2" the match is at 6: the first 5 characters,
// "Metal", are joined to " beta", giving "Metal beta". Only the first occurrence is cut.
std::string CutGfxVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // At position 0, at - 1 would wrap round to the largest size_t; at 1 nothing would be left in
    // front of the cut. Both return the text unchanged.
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

// One event name covers two forms. In the full form the hashed members come from the event itself
// and the rest from its facts; the engine version takes part in the hash but is not written as a
// member.
void DeviceInfoEvent::WriteFields(JSONWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    // The early return keeps every device member out of the advertising form.
    if (advertisingForm)
    {
        String(writer, "adsid", adsId);
        writer.Key("ads_tracking");
        writer.Bool(adsTracking);
        return;
    }
    const ConnectDeviceFacts& f = facts;
    String(writer, "os_ver", osVersion);
    String(writer, "app_ver", appVersion);
    writer.Key("debug_build");
    writer.Bool(debugBuild);
    StringIfSet(writer, "vr_device_name", vrDeviceName);
    StringIfSet(writer, "vr_device_model", vrDeviceModel);
    StringArrayIfSet(writer, "vr_devices", f.vrDevices);
    StringArrayIfSet(writer, "build_tags", f.buildTags);
    writer.Key("ar_plugin_loaded");
    writer.Bool(f.arPluginLoaded);
    // Written as the sender computed it. It must be set before the event is serialised, since
    // nothing here calculates it.
    writer.Key("device_info_hash");
    writer.Uint(deviceInfoHash);
    String(writer, "make", "iPhonePlayer");
    String(writer, "model", f.model);
    String(writer, "device_name", f.deviceName);
    String(writer, "cpu", f.cpu);
    // Zeros are written here, so a count that could not be determined is reported as 0. "cpu_freq"
    // is 0 on every device.
    const std::pair<const char*, uint32_t> counts[] = {{"cpu_count", f.cpuCount}, {"cpu_freq", 0}, {"ram", f.ramMB}, {"vram", f.vramMB}};
    for (const auto& [key, value] : counts)
    {
        writer.Key(key);
        writer.Uint(value);
    }
    // Sent as one text: a width of 750 and a height of 1334 give "750 x 1334".
    String(writer, "screen", std::to_string(f.screenWidth) + " x " + std::to_string(f.screenHeight));
    writer.Key("dpi");
    writer.Uint(f.dpi);
    String(writer, "lang", f.language);
    writer.Key("sensors");
    writer.Uint(f.sensors);
    writer.Key("flags");
    writer.Uint(f.flags);
    String(writer, "app_name", f.appName);
    String(writer, "app_install_mode", InstallModeAnalyticsName(f.installMode));
    String(writer, "app_install_store", f.installStore);
    String(writer, "app_build_ver", f.appBuildVersion);
    writer.Key("gfx_device_id");
    writer.Int(f.gfxDeviceId);
    writer.Key("gfx_device_vendor_id");
    writer.Int(f.gfxVendorId);
    String(writer, "gfx_name", f.gfxName);
    String(writer, "gfx_vendor", f.gfxVendor);
    // The driver text is cut out because it is reported separately in "gfx_driver".
    String(writer, "gfx_ver", CutGfxVersion(f.gfxVersion, f.gfxDriver));
    String(writer, "gfx_driver", f.gfxDriver);
    const std::pair<const char*, uint32_t> gfx[] = {
        {"gfx_shader", f.gfxShaderLevel}, {"gfx_api", f.gfxApi}, {"gfx_tex", f.gfxTex}, {"gfx_rt", f.gfxRT}, {"gfx_flags", f.gfxFlags}};
    for (const auto& [key, value] : gfx)
    {
        writer.Key(key);
        writer.Uint(value);
    }
    writer.Key("max_texture_size");
    writer.Int(f.maxTextureSize);
    writer.Key("copy_texture_support");
    writer.Uint(f.copyTextureSupport);
    writer.Key("max_cubemap_size");
    writer.Int(f.maxCubemapSize);
    writer.Key("render_target_count");
    writer.Int(f.renderTargetCount);
}

// What counts as not set differs by member: empty text or list, zero for most numbers, a negative
// aspect ratio and -1 for the mirror mode.
void XRDeviceInfoEvent::WriteFields(JSONWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    const ConnectVRDevice& d = device;
    StringIfSet(writer, "xr_device_name", d.name);
    StringIfSet(writer, "xr_device_model", d.model);
    NumberIfSet(writer, "vr_refresh_rate", d.refreshRate);
    const std::pair<const char*, const Vector3f*> areas[] = {{"vr_play_area_dimension", &d.playAreaDimension},
                                                              {"vr_tracked_area_dimension", &d.trackedAreaDimension}};
    // One non-zero component is enough: (2, 0, 3) is written in full, and only an all-zero area is
    // left out.
    for (const auto& [key, area] : areas)
        if (area->x != 0.0f || area->y != 0.0f || area->z != 0.0f)
        {
            writer.Key(key);
            Point(writer, *area);
        }
    PointList(writer, "vr_play_area_geometry", d.playAreaGeometry);
    PointList(writer, "vr_tracked_area_geometry", d.trackedAreaGeometry);
    NumberIfSet(writer, "vr_render_scale", d.renderScale);
    // Zero is a reportable ratio here; a negative value or NaN fails the test and leaves the
    // member out.
    if (d.aspectRatio >= 0.0f)
    {
        writer.Key("vr_aspectratio");
        writer.Double(d.aspectRatio);
    }
    NumberIfSet(writer, "vr_field_of_view", d.fieldOfView);
    NumberIfSet(writer, "vr_user_device_ipd", d.userDeviceIPD);
    if (d.mirrorMode != -1)
    {
        writer.Key("vr_device_mirror_mode");
        writer.Int(d.mirrorMode);
    }
}

// ---- Device facts ------------------------------------------------------------------------------
void FillPlayerDeviceFacts(ConnectDeviceFacts& facts)
{
    utsname name;
    // Joins the kernel's name and release, as in "Darwin 17.4.0". If the call fails, osVersion
    // keeps the value it had.
    if (uname(&name) == 0)
        facts.osVersion = std::string(name.sysname) + " " + name.release;
    if (ApplicationInfoCache* info = GetApplicationInfoCache())
    {
        facts.appVersion = Text(info->applicationVersion);
        facts.appName = Text(info->applicationIdentifier);
        facts.installStore = Text(info->installerName);
        facts.installMode = info->installMode;
    }
    // The bundle version is only a fallback for when the application info gave none. The result
    // feeds the device hash and the update check.
    if (facts.appVersion.empty())
        if (const PlayerSettings* settings = GetPlayerSettings())
            facts.appVersion = Text(settings->bundleVersion);
    if (BuildSettings* build = GetBuildSettings())
    {
        facts.debugBuild = build->isDebugBuild;
        // An invalid GUID leaves buildGUID empty, and the header then omits "build_guid".
        if (build->GetBuildGUID().IsValid())
            facts.buildGUID = GUIDToString(build->GetBuildGUID()).c_str();
        // Devices and tags are appended, so the facts must arrive with empty lists; filling the
        // same object twice would double the entries.
        for (const core::string& device : build->GetEnabledVRDevices())
            facts.vrDevices.push_back(Text(device));
        for (const core::string& tag : build->GetBuildTags())
            facts.buildTags.push_back(Text(tag));
        facts.appBuildVersion = Text(build->GetVersion());
    }
    ShellScriptServices& shell = GetShellScriptServices();
    facts.model = Text(shell.GetDeviceModel());
    facts.deviceName = Text(shell.GetDeviceName());
    // The standard library may answer 0 when the count is unknown.
    facts.cpuCount = std::thread::hardware_concurrency();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which leaves ramMB untouched. The factors are widened first
    // because the product can exceed 32 bits: 131072 pages of 16384 bytes are 2147483648 bytes, or
    // 2048 MB.
    if (pages > 0 && pageSize > 0)
        facts.ramMB = uint32_t(uint64_t(pages) * uint64_t(pageSize) / (1024u * 1024u));
    // rfind from position 0 tests the prefix alone, without searching the rest. "iPhone10,3" sets
    // bit 5, which adds 32 to the mask.
    if (facts.model.rfind("iPhone", 0) == 0)
        facts.sensors |= 1u << 5;
    if (DeviceCapabilityQuery1())
        facts.sensors |= 1u << 6;
}

// Replaces any earlier provider, and null removes it. Facts already handed out are copies and do
// not change.
void SetConnectDeviceFactsProvider(ConnectDeviceFactsProvider provider) { gProvider.store(provider); }

// Nothing is cached: each call gathers the facts anew and runs the provider again. The provider
// comes last, so whatever it sets wins over the player's own values.
ConnectDeviceFacts GetConnectDeviceFacts()
{
    ConnectDeviceFacts facts;
    FillPlayerDeviceFacts(facts);
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the provider in between.
    if (ConnectDeviceFactsProvider provider = gProvider.load())
        provider(facts);
    return facts;
}
} // namespace TolvaEngine::Connect
