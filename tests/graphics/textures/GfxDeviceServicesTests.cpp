// What device creation asks of the modules below and beside it, answered by the modules
// themselves once the player runs: the player settings' baked threading choice and the
// shell's physical memory size.
#include <gtest/gtest.h>

#include "gfx/device/GfxDeviceServices.h"
#include "gfx/shell/GfxShellHooks.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"

namespace
{
int32_t gMemoryAnswer = 0;
int32_t AnswerMemory()
{
    return gMemoryAnswer;
}
} // namespace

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
        settings->Reset();
        settings->mobileMTRenderingBaked = c.baked;
        SetGameManagerByIndex(kPlayerSettingsIndex, c.settingsLoaded ? settings : nullptr);
        EXPECT_EQ(services.HasPlayerSettings(), c.hasSettings) << c.name;
        EXPECT_EQ(services.GetMobileMTRenderingBaked(), c.answersBaked) << c.name;
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(settings);
    }
}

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
    SetGfxShellHooks(nullptr);
}
