// Calls into managed code: arguments, results, caught exceptions and their log entries, the
// raising operations of bindings, and managed stack traces for the log.
#include <gtest/gtest.h>

#include <thread>

#include "ScriptingTestSupport.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "support/LogCapture.h"

namespace
{
// Runs native-to-managed calls and checks what comes back on the native side. A test that makes a
// call finds the method by name, adds the arguments in parameter order and invokes, then looks at
// the result, the exception out-parameter and what the log captures caught. A capture has to exist
// before the call whose output it is meant to see. Switches make the extraction code fail on
// demand; they are shared state and would carry over into later tests unless reset.
ScriptingClassPtr Targets() { return ManagedClassOf("TolvaEngine", "CallTargets"); }
ScriptingMethodPtr Target(const char* name) { return ManagedMethod(Targets(), name); }

// Keeps entries whose mode equals the exception mode exactly; one with further bits set is left
// out, so the total number of entries has to be checked separately.
std::vector<LogEntryCapture::Entry> ExceptionEntries(const LogEntryCapture& capture)
{
    std::vector<LogEntryCapture::Entry> out;
    for (const LogEntryCapture::Entry& e : capture.Entries())
        if (e.mode == kScriptingExceptionMode)
            out.push_back(e);
    return out;
}

std::string ExceptionClass(ScriptingExceptionPtr e) { return ScriptingClassGetName(ScriptingObjectGetClass(e)); }
std::string ExceptionMessage(ScriptingExceptionPtr e)
{
    // Reads the pointer as the managed object itself, so it must be a real, non-null exception,
    // and its message must not be null either.
    return reinterpret_cast<System::Exception*>(e)->get_Message()->ToUtf8();
}
} // namespace

TEST(ScriptingCalls, ArgumentsAndResults)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall sum(Target("Sum"));
    sum.arguments.AddInt(40);
    sum.arguments.AddInt(2);
    EXPECT_EQ(sum.InvokeInt(&exception), 42);
    EXPECT_EQ(exception, nullptr);

    ScriptingMethodCall echo(Target("Echo"));
    echo.arguments.AddString("héllo");
    EXPECT_EQ(ScriptingStringToUtf8(echo.InvokeString(&exception)), "héllo");

    ScriptingMethodCall yes(Target("True"));
    EXPECT_TRUE(yes.InvokeBool(&exception));

    // An instance method on its object.
    ScriptingObjectPtr targets = ScriptingObjectNew(Targets());
    ScriptingMethodCall add = ScriptingMethodCall::ScriptingMethodCallOnObject(targets, ManagedMethod(Targets(), "Add"));
    add.arguments.AddInt(5);
    EXPECT_EQ(add.InvokeInt(&exception), 5);
    // The arguments stay in the call after an invoke, so this sends the same 5 again. The total
    // lives in the object: 5, then 10, then 11 through byName.
    EXPECT_EQ(add.InvokeInt(&exception), 10);
    ScriptingMethodCall byName = ScriptingMethodCall::ScriptingMethodCallByName(targets, "Add");
    byName.arguments.AddInt(1);
    EXPECT_EQ(byName.InvokeInt(&exception), 11);

    ScriptingMethodCall inAssembly = ScriptingMethodCall::ScriptingMethodCallInAssembly("TolvaEngine.dll", "TolvaEngine", "CallTargets", "FortyTwo");
    EXPECT_EQ(inAssembly.InvokeInt(&exception), 42);
    ScriptingMethodCall onClass = ScriptingMethodCall::ScriptingMethodCallOnClass(Targets(), "FortyTwo");
    EXPECT_EQ(onClass.InvokeInt(&exception), 42);

    // Copies point at their own value slots.
    ScriptingCallArguments copy(sum.arguments);
    // Overwriting the source shows whether the copy still points there: it must keep 40, and the
    // call made with the copy must still give 40 + 2 = 42.
    sum.arguments.values[0] = 1;
    EXPECT_EQ(*static_cast<int32_t*>(copy.arguments[0]), 40);
    EXPECT_EQ(copy.arguments[0], &copy.values[0]);
    ScriptingMethodCall again(Target("Sum"));
    again.arguments = copy;
    EXPECT_EQ(again.InvokeInt(&exception), 42);

    // A boolean copies as 1 only from a byte of 1.
    ScriptingCallArguments flags;
    flags.AddBoolean(true);
    ScriptingCallArguments flagsCopy(flags);
    EXPECT_EQ(flagsCopy.values[0], 1u);
    EXPECT_EQ(flagsCopy.kinds[0], kScriptingArgBoolean);
    // flagsCopy holds 1 at this point, so the 0 found after the assignment was written by it and
    // isn't left over.
    flags.values[0] = 2;
    flagsCopy = flags;
    EXPECT_EQ(flagsCopy.values[0], 0u);
    EXPECT_EQ(flagsCopy.arguments[0], &flagsCopy.values[0]);
}

TEST(ScriptingCalls, ANullMethodMakesNoCall)
{
    // Starts out non-null to show that Invoke clears the out-parameter even when it has no method
    // to call.
    ScriptingExceptionPtr exception = ScriptingStringNew("stale");
    ScriptingMethodCall call(nullptr);
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // Nothing was returned, so there is no byte to read.
    EXPECT_FALSE(call.InvokeBool(&exception));
    EXPECT_EQ(call.InvokeInt(&exception), 0);
    // This method does exist, unlike the null one, yet the typed invokes fall back to the same
    // false and 0.
    ScriptingMethodCall nothing(Target("Empty"));
    EXPECT_FALSE(nothing.InvokeBool(&exception));
    EXPECT_EQ(nothing.InvokeInt(&exception), 0);
}

TEST(ScriptingCalls, ARaisingMethodLogsOneEntryAndLeavesTheException)
{
    LogEntryCapture capture;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall call(Target("Raise"));
    // Comes out again as the log entry's instanceID.
    call.contextInstanceID = 1234;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ExceptionClass(exception), "InvalidOperationException");
    std::vector<LogEntryCapture::Entry> entries = ExceptionEntries(capture);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "InvalidOperationException: boom");
    EXPECT_EQ(entries[0].rawStackTrace, "raw trace of InvalidOperationException");
    // The entry keeps both forms: the trace as extracted, and the same text after postprocessing,
    // which is marked by "post[...]" here.
    EXPECT_EQ(entries[0].stackTrace, "post[raw trace of InvalidOperationException]");
    EXPECT_EQ(entries[0].file, "currently not available on cilnat");
    EXPECT_EQ(entries[0].line, -1);
    // The filter already matched the named constant, so this line pins its number.
    EXPECT_EQ(entries[0].mode, 0x20100);
    EXPECT_EQ(entries[0].instanceID, 1234);
    EXPECT_EQ(capture.Entries().size(), 1u) << "one entry in all";

    // Taken by the caller: nothing is logged.
    LogEntryCapture quiet;
    ScriptingMethodCall unlogged(Target("Raise"));
    // Turns off only the log entry; the exception still reaches the caller through the
    // out-parameter.
    unlogged.logException = false;
    EXPECT_EQ(unlogged.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(quiet.Entries().empty());

    ScriptingMethodCall raisesBool(Target("RaiseBool"));
    raisesBool.logException = false;
    // A raised exception gives the same false or 0 as a genuine result, so only the out-parameter
    // tells the two apart.
    EXPECT_FALSE(raisesBool.InvokeBool(&exception));
    ScriptingMethodCall raisesInt(Target("RaiseInt"));
    raisesInt.logException = false;
    EXPECT_EQ(raisesInt.InvokeInt(&exception), 0);
    EXPECT_NE(exception, nullptr);
}

TEST(ScriptingCalls, InvokeIfCountMatches)
{
    ScriptingMethodCall one(Target("Sum"));
    one.arguments.AddInt(1);
    // One argument for a method that takes two: null comes back instead of a call with a parameter
    // missing.
    EXPECT_EQ(one.InvokeIfCountMatches(nullptr), nullptr);
    one.arguments.AddInt(2);
    ScriptingObjectPtr result = one.InvokeIfCountMatches(nullptr);
    ASSERT_NE(result, nullptr);
    // The result is a boxed integer, so the value 1 + 2 = 3 is read through the unboxed pointer.
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(result)), 3);
    one.arguments.AddInt(3);
    // Cuts the count back to what the method takes, from three to two.
    one.arguments.ClampCount(one.method);
    EXPECT_EQ(one.arguments.count, 2);
}

TEST(ScriptingCalls, AThirteenthArgumentIsRefusedAndNoCallIsMade)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall twelve(Target("SumTwelve"));
    for (int i = 1; i <= 12; ++i)
        twelve.arguments.AddInt(i);
    // Twelve is the most a call can hold, and 1 + 2 + ... + 12 = 78 shows that all of them arrive.
    EXPECT_EQ(twelve.InvokeInt(&exception), 78);

    LogCapture log;
    twelve.arguments.AddInt(13);
    twelve.arguments.AddInt(14);
    EXPECT_EQ(twelve.arguments.count, 12);
    EXPECT_TRUE(twelve.arguments.WasRefused());
    EXPECT_EQ(log.Count("A managed call takes at most 12 arguments: argument 13 was refused and the call will not be made."), 1u)
        << log.Text();
    // The whole call is dropped, not made with the twelve arguments that fit, which would have
    // returned 78 again. No exception is set either, so the caller learns of it from the null
    // result, WasRefused or the log.
    EXPECT_EQ(twelve.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
}

TEST(ScriptingCalls, ExtractionFailuresAreReportedNotRaised)
{
    LogCapture log;
    LogEntryCapture capture;
    Switches().extractString = true;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall call(Target("Raise"));
    call.Invoke(&exception);
    // Reset before the checks, so that a failing ASSERT, which leaves the test at once, can't
    // leave the switch on.
    Switches() = FixtureSwitches{};
    EXPECT_EQ(log.Count("Couldn't extract exception string from exception (another exception of class 'ArgumentException' "
                        "was thrown while processing the stack trace)"),
              1u)
        << log.Text();
    std::vector<LogEntryCapture::Entry> entries = ExceptionEntries(capture);
    ASSERT_EQ(entries.size(), 1u);
    // The exception is still logged when its text can't be extracted, only with an empty message.
    EXPECT_EQ(entries[0].message, "");
    EXPECT_EQ(entries[0].line, -1);

    LogCapture console;
    Switches().postprocess = true;
    // A marker text: when postprocessing fails, the output string must be left as it was.
    core::string out("unchanged", kMemString);
    PostprocessStackTrace(core::string("raw", kMemString), out);
    Switches() = FixtureSwitches{};
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(console.Contains("Failed to postprocess stacktrace\n"));
}

TEST(ScriptingCalls, BindingsRaiseIntoTheirManagedCaller)
{
    const struct
    {
        int which;
        const char* className;
        // Null where only the class is compared; the call then passes "parameter" as its text.
        const char* message;
    } cases[] = {
        {0, "NullReferenceException", "no target"},
        {1, "ArgumentException", "bad value"},
        {2, "InvalidOperationException", "not now"},
        {3, "ArgumentNullException", nullptr},
        {4, "TolvaException", "engine says no"},
        {5, "NullReferenceException", ""},
        {6, "NullReferenceException", "(null)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.which);
        ScriptingMethodCall call(Target("BindingRaises"));
        call.logException = false;
        call.arguments.AddInt(c.which);
        call.arguments.AddString(c.message != nullptr ? c.message : "parameter");
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ExceptionClass(exception), c.className);
        if (c.message != nullptr)
        {
            EXPECT_EQ(ExceptionMessage(exception), c.message);
        }
    }
    // A value that isn't null is handed straight back.
    EXPECT_EQ(CheckArgumentNotNull(7), 7);
}

TEST(ScriptingCalls, FormattedMessagesAreCutTo5119Bytes)
{
    const std::string longText(6000, 'x');
    ScriptingExceptionPtr e = CreateInvalidOperationExceptionFromFormat("%s", longText.c_str());
    EXPECT_EQ(ExceptionClass(e), "InvalidOperationException");
    // Of 6000 bytes the first 5119 remain; the other 881 are dropped with nothing added to mark
    // the cut.
    EXPECT_EQ(ExceptionMessage(e), std::string(5119, 'x'));
    EXPECT_EQ(ExceptionMessage(CreateNullReferenceExceptionFromFormat("%d items", 3)), "3 items");
    // Without a text the message is an empty string, not null, so it can be read like any other.
    EXPECT_EQ(ExceptionMessage(CreateNullReferenceException()), "");
    EXPECT_EQ(ExceptionClass(CreateArgumentNullException("name")), "ArgumentNullException");
}

TEST(ScriptingCalls, ScriptStackTracesForTheLog)
{
    core::string file("Assets/Player.cs", kMemString);
    int line = 12;
    const core::string message("m", kMemString);
    // %TRACE% stands for frames known only at run time. A plain error gets the file and line added
    // below them, one marked as coming from a script gets the frames alone, and the third mode
    // leaves both strings untouched.
    const struct
    {
        int mode;
        const char* raw;   // null: nothing changes
    } cases[] = {
        {kLogModeError, "%TRACE%\n[Assets/Player.cs line 12]"},
        {kLogModeError | kLogModeFromScript, "%TRACE%"},
        {kLogModeError | kLogModeDontExtractStacktrace, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Emptied for each case, so that the emptiness check below speaks for this call alone.
        ManagedLog().clear();
        core::string trace("before", kMemString);
        core::string raw("before", kMemString);
        ExtractScriptStackTraceForLog(message, trace, raw, 0, file, line, c.mode, 0);
        if (c.raw == nullptr)
        {
            EXPECT_EQ(raw, "before");
            EXPECT_EQ(trace, "before");
            EXPECT_TRUE(ManagedLog().empty());
            continue;
        }
        // The trace of the managed frames, which is the extraction call's own frame here.
        const std::string frames = std::string(raw.c_str()).substr(0, std::string(raw.c_str()).find('\n'));
        std::string expected = c.raw;
        expected.replace(expected.find("%TRACE%"), 7, frames);
        // The frames were cut from raw itself, so without this check an empty raw would pass the
        // case that expects nothing but the trace.
        EXPECT_NE(frames, "");
        EXPECT_EQ(std::string(raw.c_str()), expected);
        EXPECT_EQ(std::string(trace.c_str()), "post[" + expected + "]");
    }
    // A thread the runtime does not know gets nothing.
    std::thread stranger([&] {
        core::string trace("before", kMemString);
        core::string raw("before", kMemString);
        ExtractScriptStackTraceForLog(message, trace, raw, 0, file, line, kLogModeError, 0);
        EXPECT_EQ(raw, "before");
    });
    // The thread uses this function's locals by reference, so it has to finish before they go;
    // destroying a std::thread that hasn't been joined would also end the process.
    stranger.join();
}
