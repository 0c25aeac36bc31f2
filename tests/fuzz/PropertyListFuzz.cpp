// Fuzz target: the property-list reader over arbitrary bytes, the provisioning-profile scan
// that finds a list inside a signed envelope, and the install-mode walk over what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apple/PropertyList.h"
#include "shell/engine/ProvisioningProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PropertyList parsed;
    if (PropertyList::Parse(data, size, parsed))
    {
        ClassifyInstallMode(&parsed);
        // What was read can be written and read again.
        const std::string xml = parsed.ToXML();
        PropertyList again;
        PropertyList::Parse(xml.data(), xml.size(), again);
    }
    PropertyList profile;
    if (ReadProvisioningProfile(std::string(reinterpret_cast<const char*>(data), size), profile))
        ClassifyInstallMode(&profile);
    return 0;
}
