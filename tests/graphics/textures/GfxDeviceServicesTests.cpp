// What device creation asks of the modules below and beside it, answered by the modules
// themselves once the player runs: the player settings' baked threading choice and the
// shell's physical memory size; the texture side's deferred GPU request queue; and the
// release of the shader side's device caches with the device.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shell/GfxShellHooks.h"
#include "graphics/textures/GpuRequestQueue.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/TextureTestDevice.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/ShaderRuntimeTestSupport.h"
#include "shaders/runtime/ShaderPassState.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"

namespace
{
// The hook takes no arguments, so the value it answers with has to travel through a global that
// the test sets before each query.
int32_t gMemoryAnswer = 0;
int32_t AnswerMemory()
{
    return gMemoryAnswer;
}
} // namespace

// Two questions are asked for each state: whether settings exist, and what they say. The first row
// sets the baked flag on an object that is not registered, so the answer must still be false: the
// flag counts only when the manager is in its slot.
TEST(GfxDeviceServices, ThePlayerSettingsManagerAnswersTheBakedThreadingChoice)
{
    struct Case
    {
        const char* name;
        bool settingsLoaded;
        bool baked;
        bool hasSettings;
        bool answersBaked;
    };
    const Case cases[] = {
        {"no manager", false, true, false, false},
        {"loaded, not baked", true, false, true, false},
        {"loaded, baked", true, true, true, true},
    };
    GfxDeviceServices services;
    for (const Case& c : cases)
    {
        PlayerSettings* settings = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
        // Reset runs first so that the value of this case is the last one written to the field.
        settings->Reset();
        settings->mobileMTRenderingBaked = c.baked;
        SetGameManagerByIndex(kPlayerSettingsIndex, c.settingsLoaded ? settings : nullptr);
        EXPECT_EQ(services.HasPlayerSettings(), c.hasSettings) << c.name;
        EXPECT_EQ(services.GetMobileMTRenderingBaked(), c.answersBaked) << c.name;
        // The slot is emptied before the object is destroyed; the other order would leave the
        // manager table pointing at a dead object.
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(settings);
    }
}

// The shell answers with a signed number and the service with an unsigned one. A negative answer
// has to become 0, the same as unknown, since converting -1 directly to uint64_t would give an
// enormous size.
TEST(GfxDeviceServices, TheShellAnswersThePhysicalMemorySize)
{
    GfxDeviceServices services;
    // No shell installed: unknown.
    EXPECT_EQ(services.GetPhysicalMemoryMB(), 0u);
    const struct
    {
        int32_t shellAnswer;
        uint64_t megabytes;
    } cases[] = {{3072, 3072}, {0, 0}, {-1, 0}};
    GfxShellHooks hooks = {};
    hooks.GetPhysicalMemoryMB = &AnswerMemory;
    SetGfxShellHooks(&hooks);
    for (const auto& c : cases)
    {
        gMemoryAnswer = c.shellAnswer;
        EXPECT_EQ(services.GetPhysicalMemoryMB(), c.megabytes) << c.shellAnswer;
    }
    // Removes the hooks before the local `hooks` goes out of scope, and leaves later tests without
    // a shell again.
    SetGfxShellHooks(nullptr);
}

namespace
{
// A device whose GPU requests finish when the test says so; it keeps every release.
class RequestDevice : public TextureTestDevice
{
public:
    bool IsGpuRequestComplete(GfxGpuRequestHandle handle) override { return complete.count(handle) != 0; }
    void ReleaseGpuRequest(GfxGpuRequestHandle handle) override { released.push_back(handle); }
    std::set<GfxGpuRequestHandle> complete;
    std::vector<GfxGpuRequestHandle> released;
};
} // namespace

TEST(GfxDeviceServices, TheTextureSidesGpuRequestQueueReleasesFinishedRequestsOnTheRealDevice)
{
    InstallTextureDeviceServices();
    GfxDeviceServices& services = GetGfxDeviceServices();
    ASSERT_FALSE(services.HasGpuRequestQueue());
    // A pass without a queue does nothing.
    services.ProcessGpuRequestQueue();
    services.CreateGpuRequestQueue();
    ASSERT_TRUE(services.HasGpuRequestQueue());
    // This reference is good until ReleaseGpuRequestQueue, after which Get returns null.
    GpuRequestQueue& queue = *GpuRequestQueue::Get();

    RequestDevice device;
    // The rows are steps in sequence, not independent cases: they share one queue, so each pending
    // count builds on the row before (3, 3, 3 - 1 = 2, 2 - 2 = 0). The last row reports all three
    // handles finished yet expects no release, which shows that a handle leaves the queue once it
    // is released.
    const struct
    {
        const char* name;
        bool realDevice;
        std::set<GfxGpuRequestHandle> complete;
        std::vector<GfxGpuRequestHandle> released;
        size_t stillPending;
    } passes[] = {
        {"no real device: all wait", false, {1, 2, 3}, {}, 3},
        {"none finished", true, {}, {}, 3},
        {"the second finished", true, {2}, {2}, 2},
        {"the rest finished", true, {1, 3}, {1, 3}, 0},
        {"nothing left", true, {1, 2, 3}, {}, 0},
    };
    for (GfxGpuRequestHandle handle : {1, 2, 3})
        queue.Enqueue(handle);
    for (const auto& pass : passes)
    {
        // With no real device the pass must leave the queue alone, even though `device` itself
        // would call all three requests finished.
        SetRealGfxDevice(pass.realDevice ? &device : nullptr);
        device.complete = pass.complete;
        // Cleared so that the comparison covers the releases of this pass alone; they are expected
        // in the order the handles were queued.
        device.released.clear();
        services.ProcessGpuRequestQueue();
        EXPECT_EQ(device.released, pass.released) << pass.name;
        EXPECT_EQ(queue.GetPendingCount(), pass.stillPending) << pass.name;
    }
    // `device` is a local, so it is withdrawn as the real device before the function ends.
    SetRealGfxDevice(nullptr);
    services.ReleaseGpuRequestQueue();
    EXPECT_FALSE(services.HasGpuRequestQueue());
    EXPECT_EQ(GpuRequestQueue::Get(), nullptr);
}

// The shader side's device caches go with the device.
class GfxDeviceServicesShaderTest : public ShaderRuntimeTest
{
};

// `state` outlives the device here, so the drop cannot come from its own destructor: destroying
// the device has to reach the pass state and empty it.
TEST_F(GfxDeviceServicesShaderTest, DestroyingTheDeviceDropsEveryPasssDeviceStates)
{
    InstallTextureDeviceServices();
    ShaderPropertySheet global;
    ShaderPassState state;
    ASSERT_TRUE(state.GetOrCreateStates(0, &global, &global));
    // Makes sure there is an entry to lose; otherwise the zero count at the end would prove
    // nothing.
    ASSERT_EQ(state.GetStateEntryCount(), 1u);
    m_Device.reset();
    EXPECT_EQ(state.GetStateEntryCount(), 0u);
}
