/*
 * Checks two start-up pieces: the native debugger prompt, which is driven by a boot config key,
 * and the copying of an InputEvent. The prompt test works on process-wide state, the boot config
 * and the shown flag, so it resets both at its start and again at its end.
 */
#include <gtest/gtest.h>

#include "core/config/BootConfig.h"
#include "objects/application/ApplicationStartup.h"
#include "support/LogCapture.h"

TEST(ApplicationStartup, AttachDialogShownOnceWhenRequested)
{
    ResetAttachDialogShown();
    GetBootConfig().Clear();
    {
        LogCapture log;
        WaitForNativeDebuggerIfRequested();
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_FALSE(WasAttachDialogShown());
    }
    GetBootConfig().Set("wait-for-native-debugger", "1");
    {
        LogCapture log;
        WaitForNativeDebuggerIfRequested();
        // The repeated call must add nothing, since the text is expected in the log exactly once.
        WaitForNativeDebuggerIfRequested();
        EXPECT_EQ(1u, log.Count("DisplayAttachDialog:'You can attach a native debugger now if you want' not implemented.\n"))
            << log.Text();
        EXPECT_TRUE(WasAttachDialogShown());
    }
    GetBootConfig().Clear();
    ResetAttachDialogShown();
}

TEST(ApplicationStartup, InputEventEmptyAndCopyOwnsItsCommandName)
{
    InputEvent empty(3);
    EXPECT_EQ(11, empty.type);
    EXPECT_EQ(3, empty.displayIndex);
    EXPECT_EQ(nullptr, empty.commandName);
    EXPECT_EQ(0, empty.extra);

    InputEvent source(1);
    source.type = 4;
    source.mousePosition[1] = 2.5f;
    source.keyCode = 97;
    source.SetCommandName("Copy");
    InputEvent copy(0);
    // With a name already set, CopyFrom has to replace a string and not just fill an empty slot.
    copy.SetCommandName("Old");
    copy.CopyFrom(source);
    EXPECT_EQ(4, copy.type);
    EXPECT_FLOAT_EQ(2.5f, copy.mousePosition[1]);
    EXPECT_EQ(97, copy.keyCode);
    EXPECT_EQ(1, copy.displayIndex);
    ASSERT_NE(nullptr, copy.commandName);
    EXPECT_STREQ("Copy", copy.commandName);
    EXPECT_NE(source.commandName, copy.commandName);
    // Dropping the source's name must leave the copy readable, which holds only if the copy has
    // its own characters.
    source.SetCommandName(nullptr);
    EXPECT_STREQ("Copy", copy.commandName);
}
