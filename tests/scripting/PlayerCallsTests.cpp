// The player's calls into managed code: the loop's table methods, the static methods that run
// when the game starts, and the built-in resources binding.
#include <gtest/gtest.h>

#include "ScriptingTestSupport.h"
#include "cilnat/System/Exception.h"
#include "player/services/PlayerManagedCalls.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/player/ScriptingPlayerCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
const char kCore[] = "TolvaEngine.CoreModule.dll";
} // namespace

TEST(ScriptingPlayerCalls, OnlyStaticMethodsWithoutParametersAreCalled)
{
    ScriptingPlayerManagedCalls calls;
    ManagedLog().clear();
    const struct
    {
        const char* assembly;
        const char* className;
        const char* method;
        bool called;
    } cases[] = {
        {kCore, "TolvaSynchronizationContext", "InitializeSynchronizationContext", true},
        {kCore, "LookupDerived", "OnlyInBase", true},  // found in the base class
        {kCore, "LookupBase", "Act", false},           // an instance method
        {kCore, "LookupDerived", "Act", false},        // static, but with a parameter
        {kCore, "NoSuchClass", "Act", false},
        {"NotLoaded.dll", "CallTargets", "Empty", false},
    };
    LogEntryCapture capture;
    for (const auto& c : cases)
        EXPECT_EQ(c.called, calls.CallStaticMethod(c.assembly, "TolvaEngine", c.className, c.method)) << c.className << "." << c.method;
    ASSERT_EQ(1u, ManagedLog().size());
    EXPECT_EQ(0u, ManagedLog()[0].find("synchronization context images"));
    EXPECT_TRUE(capture.Entries().empty());

    // A method that raises is called; the exception is logged and the caller goes on.
    EXPECT_TRUE(calls.CallStaticMethod(kCore, "TolvaEngine", "CallTargets", "Raise"));
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(kScriptingExceptionMode, capture.Entries()[0].mode);
}

TEST(ScriptingPlayerCalls, TheLoopsTableMethodsAndTheInstalledCalls)
{
    ManagedLog().clear();
    ScriptingPlayerManagedCalls calls;
    calls.ExecuteSynchronizationContextTasks();
    EXPECT_EQ((std::vector<std::string>{"tasks"}), ManagedLog());
    // The scripting services install these calls as the player's.
    EXPECT_NE(nullptr, dynamic_cast<ScriptingPlayerManagedCalls*>(&GetPlayerManagedCalls()));
}

TEST(ScriptingPlayerCalls, BuiltinResourcesFromScriptsRefuseAnEmptyPath)
{
    ScriptingMethodCall call(ManagedMethod(ManagedClassOf("TolvaEngine", "CallTargets"), "BuiltinWidget"));
    call.logException = false;
    call.arguments.AddString("");
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("ArgumentException", ScriptingClassGetName(ScriptingObjectGetClass(exception)));
    EXPECT_EQ("Invalid path", reinterpret_cast<System::Exception*>(exception)->get_Message()->ToUtf8());

    // Before the built-in table is registered any other path gives null without a message.
    ScriptingMethodCall other(ManagedMethod(ManagedClassOf("TolvaEngine", "CallTargets"), "BuiltinWidget"));
    other.arguments.AddString("Cube.fbx");
    LogEntryCapture capture;
    EXPECT_EQ(nullptr, other.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_TRUE(capture.Entries().empty());
}
