/*
 * Checks three things about the VR device registry: which device descriptors it keeps, what
 * plug-ins get when they ask for the active device's interface, and what the start-up and clean-up
 * entries do. The fixture installs fresh build settings as a game manager and makes the device
 * list, so each test begins with nothing enabled. Registrations go through the plug-in interface
 * table, as a plug-in's would, and are then read back with the registry's count and index
 * functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "online/transport/QnetTransport.h"
#include "online/transport/QnetTransportManager.h"
#include "online/vr/VRDeviceRegistry.h"
#include "player/settings/BuildSettings.h"

namespace
{
// Fills the whole block with the tag and then writes the name and its terminator over the start.
// The last byte still holds the tag, so a test can tell which of two same-named descriptors was
// kept. The name must be short enough to leave that byte alone.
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
        // The slot is emptied before the object is destroyed, so the manager table does not hold a
        // dangling pointer.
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
    // "Visor" and "goggles" match the enabled names whatever their case, and "Other" is dropped.
    // "VISOR" then removes the first entry and is added at the end, which leaves goggles at 0 and
    // VISOR at 1.
    ASSERT_EQ(GetRegisteredVRDeviceCount(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(0)), "goggles");
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(1)), "VISOR");
    // The last byte carries the tag 4, so the whole descriptor was replaced and not just the name.
    EXPECT_EQ(GetRegisteredVRDevice(1)[kVRDeviceDescriptorSize - 1], 4);
    EXPECT_EQ(table.GetVRDeviceInterface(), nullptr);
    EXPECT_EQ(GetRegisteredVRDevice(2), nullptr);
}

namespace
{
// A VR device module that hands plug-ins an interface of its own.
class PluginVRDevice : public IVRDevice
{
public:
    void* GetPluginInterface() override { return &token; }
    int token = 0;
};
} // namespace

TEST_F(VRRegistryTest, PluginsAskingForTheDeviceGetTheActiveDevicesInterface)
{
    IVRDevicePluginInterface& table = GetVRDevicePluginInterface();
    EXPECT_EQ(table.GetVRDeviceInterface(), nullptr) << "no VR device";
    PluginVRDevice device;
    SetIVRDevice(&device);
    void* handed = table.GetVRDeviceInterface();
    // The device is a local object, so the global pointer to it is cleared before any expectation
    // runs and before it goes out of scope.
    SetIVRDevice(nullptr);
    EXPECT_EQ(handed, &device.token);
    EXPECT_EQ(table.GetVRDeviceInterface(), nullptr);
}

namespace
{
struct Published
{
    uint64_t high = 0;
    uint64_t low = 0;
    void* table = nullptr;
    int calls = 0;
};
Published gPublished;
void RecordPublish(uint64_t high, uint64_t low, void* table)
{
    // The new value is built from the old call count before it is assigned, so the count grows
    // while the other fields show the latest call only.
    gPublished = Published{high, low, table, gPublished.calls + 1};
}
} // namespace

// The start-up entries: at order 0 the interface goes into the plug-in registry under its
// identifier and the device list is made; the clean-ups free the list and shut the transport
// down.
TEST_F(VRRegistryTest, StartUpPublishesTheInterfaceAndCleanUpEndsTheListAndTheTransport)
{
    // Drops the list SetUp made, so the one used below can only come from the start-up entry.
    // TearDown cleans up once more at the end, so a clean-up must also work when there is no list.
    CleanupVRDeviceRegistry();
    gPublished = Published();
    RuntimeInitializationRegistry* registry = new RuntimeInitializationRegistry();
    RegisterOnlineRuntimeInitializers(&RecordPublish, registry);
    ASSERT_EQ(registry->GetCount(), 2);
    for (int32_t i = 0; i < registry->GetCount(); ++i)
    {
        EXPECT_EQ(registry->GetEntry(i).order, 0) << i;
        EXPECT_NE(registry->GetEntry(i).cleanup, nullptr) << i;
    }
    // Counts the entries without an initialiser, so the check holds whichever of the two was
    // registered first.
    EXPECT_EQ((registry->GetEntry(0).initialize == nullptr) + (registry->GetEntry(1).initialize == nullptr), 1)
        << "the transport registers a clean-up only";

    registry->ExecuteInitializations();
    EXPECT_EQ(gPublished.calls, 1);
    EXPECT_EQ(gPublished.high, 0x3C1FEEFF22F14E65ull);
    EXPECT_EQ(gPublished.low, 0x80CCBA4F19682DF3ull);
    EXPECT_EQ(gPublished.table, &GetVRDevicePluginInterface());
    m_Build->GetEnabledVRDevices() = {"visor"};
    GetVRDevicePluginInterface().RegisterVRDevice(Descriptor("Visor", 1).data());
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 1u);

    // Gives the transport clean-up a live manager to end; without it the null check below would
    // prove nothing.
    ASSERT_NE(QnetTransportManager::Create(1), nullptr);
    registry->ExecuteCleanup();
    EXPECT_EQ(GetQnetTransportManager(), nullptr);
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 0u);
    GetVRDevicePluginInterface().RegisterVRDevice(Descriptor("Visor", 1).data());
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 0u) << "no list after the clean-up";
    delete registry;
}
