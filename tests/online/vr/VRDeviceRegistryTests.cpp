#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "online/vr/VRDeviceRegistry.h"
#include "player/settings/BuildSettings.h"

namespace
{
std::vector<uint8_t> Descriptor(const char* name, uint8_t tag)
{
    std::vector<uint8_t> bytes(kVRDeviceDescriptorSize, tag);
    std::memcpy(bytes.data(), name, std::strlen(name) + 1);
    return bytes;
}

class VRRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemTest, kCreateObjectDefault));
        m_Build->Reset();
        SetGameManagerByIndex(kBuildSettingsIndex, m_Build);
        InitializeVRDeviceRegistry();
    }
    void TearDown() override
    {
        CleanupVRDeviceRegistry();
        SetGameManagerByIndex(kBuildSettingsIndex, nullptr);
        DestroySingleObject(m_Build);
    }
    BuildSettings* m_Build = nullptr;
};
} // namespace

TEST_F(VRRegistryTest, OnlyEnabledDevicesAreKeptAndALaterSameNameReplacesTheEarlier)
{
    IVRDevicePluginInterface& table = GetVRDevicePluginInterface();
    table.RegisterVRDevice(Descriptor("Visor", 1).data());
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 0u) << "nothing is enabled";

    m_Build->GetEnabledVRDevices() = {"visor", "Goggles"};
    table.RegisterVRDevice(Descriptor("Visor", 1).data());
    table.RegisterVRDevice(Descriptor("goggles", 2).data());
    table.RegisterVRDevice(Descriptor("Other", 3).data());
    table.RegisterVRDevice(Descriptor("VISOR", 4).data());
    ASSERT_EQ(GetRegisteredVRDeviceCount(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(0)), "goggles");
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(1)), "VISOR");
    EXPECT_EQ(GetRegisteredVRDevice(1)[kVRDeviceDescriptorSize - 1], 4);
    EXPECT_EQ(table.GetVRDeviceInterface(), nullptr);
    EXPECT_EQ(GetRegisteredVRDevice(2), nullptr);
}
