#pragma once
// The provisioning profile embedded in the bundle ("embedded.mobileprovision") and the
// install mode it implies. The profile file is a signed envelope with an XML property list
// inside; the list is found between "<plist" and "</plist>" and parsed on its own.
#include <cstdint>
#include <string>

#include "core/analytics/AnalyticsClientState.h"

class PropertyList;

// The install modes are the analytics client state's (0 not yet determined, 1 store, 2
// developer, 3 ad hoc, 4 enterprise).
typedef ApplicationInstallMode InstallMode;

// The property list inside a profile file's bytes; false when either marker is missing or
// the text between them is not a property list.
bool ReadProvisioningProfile(const std::string& fileBytes, PropertyList& out);
// The main bundle's profile; false when the bundle has none or it cannot be read.
bool GetEmbeddedProvisioningProfile(PropertyList& out);
// Store without a profile; enterprise when it provisions all devices; with listed devices,
// developer or ad hoc by the "get-task-allow" entitlement; store otherwise.
InstallMode ClassifyInstallMode(const PropertyList* profile);
