#pragma once
// The provisioning profile embedded in the bundle ("embedded.mobileprovision") and the
// install mode it implies. The profile file is a signed envelope with an XML property list
// inside; the list is found between "<plist" and "</plist>" and parsed on its own.
#include <cstdint>
#include <string>

class PropertyList;

enum InstallMode : int32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloper = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// The property list inside a profile file's bytes; false when either marker is missing or
// the text between them is not a property list.
bool ReadProvisioningProfile(const std::string& fileBytes, PropertyList& out);
// The main bundle's profile; false when the bundle has none or it cannot be read.
bool GetEmbeddedProvisioningProfile(PropertyList& out);
// Store without a profile; enterprise when it provisions all devices; with listed devices,
// developer or ad hoc by the "get-task-allow" entitlement; store otherwise.
InstallMode ClassifyInstallMode(const PropertyList* profile);
