/*
 * Cuts the XML list out of a profile's raw bytes, parses it, and derives an install mode from a
 * few of its keys. Reading and classifying are separate steps: a caller can pass the parsed list
 * on, or null when reading failed.
 */
#include "shell/engine/ProvisioningProfile.h"

#include "apple/Bundle.h"
#include "apple/PropertyList.h"
#include "shell/device/ShellEnvironment.h"

bool ReadProvisioningProfile(const std::string& fileBytes, PropertyList& out)
{
    out = PropertyList();
    // The bytes are taken as ISO Latin 1, one character per byte: the list's own bytes
    // come back unchanged.
    const size_t start = fileBytes.find("<plist");
    if (start == std::string::npos)
        return false;
    // Searching from the opening marker ignores a closing one that stands earlier in the envelope.
    const size_t end = fileBytes.find("</plist>", start);
    if (end == std::string::npos)
        return false;
    // The end position is where the closing tag begins, so the substring lacks that tag and it is
    // appended again.
    const std::string text = fileBytes.substr(start, end - start) + "</plist>";
    return PropertyList::Parse(text.data(), text.size(), out);
}

bool GetEmbeddedProvisioningProfile(PropertyList& out)
{
    out = PropertyList();
    const std::string path = GetMainBundle().GetPathForResource("embedded", "mobileprovision");
    std::string bytes;
    // The checks run left to right, so nothing is read without a path; the size limit passed is 16
    // MiB.
    return !path.empty() && ReadWholeFile(path, bytes, size_t(16) << 20) && ReadProvisioningProfile(bytes, out);
}

InstallMode ClassifyInstallMode(const PropertyList* profile)
{
    if (profile == nullptr || !profile->Is(PropertyList::kDictionary))
        return kInstallModeStore;
    // Tested before the device list, so a profile that has both counts as enterprise.
    const PropertyList* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->AsBoolean())
        return kInstallModeEnterprise;
    const PropertyList* devices = profile->Find("ProvisionedDevices");
    if (devices != nullptr && !devices->AsArray().empty())
    {
        // A missing entitlement counts the same as a false one: ad hoc.
        const PropertyList* entitlements = profile->Find("Entitlements");
        const PropertyList* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        return taskAllow != nullptr && taskAllow->AsBoolean() ? kInstallModeDeveloper : kInstallModeAdHoc;
    }
    return kInstallModeStore;
}
