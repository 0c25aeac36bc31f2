// The application, device, time, random, log and exception-report bindings, and the cursor,
// gizmo, display and graphics values of this platform, called as the script API calls them.
#include <cmath>
#include <string>
#include <thread>

#include "core/logging/Log.h"
#include "core/math/Quaternionf.h"
#include "core/math/Random.h"
#include "core/math/Vector3f.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "player/loop/PlayerLoop.h"
#include "player/time/TimeManager.h"
#include "scripting/calls/ManagedCrashReport.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Calls bindings by their registered signatures and compares the answers with native state or
// fixed values. The random tests use known steps, a copy of the generator or preset words to tell
// what the next step gives. Much of what is touched belongs to the whole process: random state,
// running flag, frame rate, time manager, console hook and exit function. A test that changes one
// of these puts it back. The last tests report an unhandled exception with the exit function
// replaced, and once with the real exit in a child process.
constexpr float kUnitScale = 1.0f / 8388607.0f;

// Restores the shared random state a test seeds.
class RandomBindings : public testing::Test
{
protected:
    void SetUp() override { m_Saved = GetGlobalRandomState(); }
    void TearDown() override { GetGlobalRandomState() = m_Saved; }
    // Sets the four words directly, so a test can choose the exact output of the next step, which
    // a seed does not allow.
    static void SetState(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { GetGlobalRandomState() = RandomState{x, y, z, w}; }
    RandomState m_Saved{};
};
} // namespace

TEST_F(RandomBindings, AFixedSeedGivesTheXorshiftSequence)
{
    // Seed 1: x = 1, y = 1 * 1812433253 + 1 = 1812433254, z = 1900727103, w = 3690981084.
    GetGlobalRandomState().SetSeed(1);
    EXPECT_EQ(GetGlobalRandomState().w, 3690981084u);
    auto value = Binding<float()>("TolvaEngine.Random::get_value()");
    // With unequal bounds the first can be returned and the second cannot, in either direction:
    // (0, 10) gives 0 to 9 and (5, 2) gives 5, 4 or 3. The remainder is taken from the full
    // unsigned step, while the float value keeps the low 23 bits.
    auto rangeInt = Binding<int32_t(int32_t, int32_t)>("TolvaEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    // Step 1: t = 1 ^ (1 << 11) = 2049; w = w ^ (w >> 19) ^ t ^ (t >> 8) = 3690984874.
    EXPECT_EQ(value(), float(3690984874u & 0x7FFFFFu) * kUnitScale);
    // Step 2 gives 2346916618: 0 + 2346916618 mod 10 = 8.
    EXPECT_EQ(rangeInt(0, 10), 8);
    // Step 3 gives 2899782266: 5 - 2899782266 mod 3 = 5 - 2 = 3.
    EXPECT_EQ(rangeInt(5, 2), 3);
    // Equal bounds: no step, so step 4 (2285563962) is still next.
    EXPECT_EQ(rangeInt(5, 5), 5);
    EXPECT_EQ(GetGlobalRandomState().w, 2899782266u);
    // Step 4: the span 2147483650 does not fit an int; -3 + 2285563962 mod 2147483650 = 138080309.
    EXPECT_EQ(rangeInt(-3, 2147483647), 138080309);
}

TEST_F(RandomBindings, RangesCoverTheirBounds)
{
    auto rangeInt = Binding<int32_t(int32_t, int32_t)>("TolvaEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    auto range = Binding<float(float, float)>("TolvaEngine.Random::Range(System.Single,System.Single)");
    auto value = Binding<float()>("TolvaEngine.Random::get_value()");
    GetGlobalRandomState().SetSeed(20261216);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t down = rangeInt(5, 2);
        EXPECT_TRUE(down >= 3 && down <= 5) << down;
        const int32_t up = rangeInt(2, 5);
        EXPECT_TRUE(up >= 2 && up <= 4) << up;
    }
    // With x = 0 the step is w ^ (w >> 19): w = 0 gives U = 0, w = 0x7FFFF0 gives 0x7FFFFF, U = 1.
    // Range(min, max) is U * min + (1 - U) * max, so Range(0, 1) is 1 - U.
    SetState(0, 0, 0, 0);
    EXPECT_EQ(range(0.0f, 1.0f), 1.0f);
    SetState(0, 0, 0, 0x7FFFF0u);
    EXPECT_EQ(range(0.0f, 1.0f), 0.0f);
    // Set again because the previous call moved the state on. From the same state get_value gives
    // U itself, 1, where Range(0, 1) gave 1 - U, 0.
    SetState(0, 0, 0, 0x7FFFF0u);
    EXPECT_EQ(value(), 1.0f);
    SetState(0, 0, 0, 0);
    EXPECT_EQ(value(), 0.0f);
}

TEST_F(RandomBindings, InsideUnitSphereAndRotationFollowTheirSteps)
{
    auto sphere = Binding<void(Vector3f*)>("TolvaEngine.Random::INTERNAL_get_insideUnitSphere(TolvaEngine.Vector3&)");
    auto rotation = Binding<void(Quaternionf*)>("TolvaEngine.Random::INTERNAL_get_rotation(TolvaEngine.Quaternion&)");
    // Keeps the low 23 bits of a step and divides by their largest value, 8388607, so both 0 and 1
    // can come out.
    auto unit = [](uint32_t step) { return float(step & 0x7FFFFFu) * kUnitScale; };
    for (uint32_t seed : {1u, 42u, 777u})
    {
        GetGlobalRandomState().SetSeed(seed);
        // A separate copy is stepped for the expected values, leaving the shared state for the
        // binding to advance. Both have to draw in the same order for the results to agree.
        RandomState copy = GetGlobalRandomState();
        const float u1 = unit(copy.Next()), u2 = unit(copy.Next()), u3 = unit(copy.Next());
        // This is Range(-1, 1) written out: u1 = 0.25 gives -0.25 + 0.75 = 0.5.
        const float z = u1 * -1.0f + (1.0f - u1);
        const float angle = (1.0f - u2) * 6.2831855f;
        // The cube root spreads points evenly through the volume, since volume grows with the cube
        // of the radius: u3 = 0.125 gives 0.5. Without it points would crowd the centre.
        const float radius = std::pow(u3, 0.33333334f);
        // The circle's radius at height z on the unit sphere: z = 0.6 gives 0.8. Direction and
        // height together have length 1, so the point lies at distance radius from the centre.
        const float s = std::sqrt(1.0f - z * z);
        Vector3f point;
        sphere(&point);
        EXPECT_FLOAT_EQ(point.x, s * std::cos(angle) * radius);
        EXPECT_FLOAT_EQ(point.y, s * std::sin(angle) * radius);
        EXPECT_FLOAT_EQ(point.z, z * radius);
        EXPECT_LE(Magnitude(point), 1.0f + 1e-6f);

        Quaternionf q;
        rotation(&q);
        Quaternionf expected;
        for (int c = 0; c < 4; ++c)
        {
            const float u = unit(copy.Next());
            expected[c] = 1.0f - 2.0f * u;
        }
        expected = expected * (1.0f / Magnitude(expected));
        // A quaternion and its negative are the same rotation, so the sign is settled by keeping w
        // at 0 or above; without this the components could all differ in sign.
        if (expected.w < 0.0f)
            expected = -expected;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(q[c], expected[c], 1e-6f) << "seed " << seed << " component " << c;
        EXPECT_GE(q.w, 0.0f);
        // Three steps for the point and four for the rotation. A draw more or less in the binding
        // would shift later results, and this shows it.
        EXPECT_EQ(GetGlobalRandomState().w, copy.w) << "seven steps in all";
    }
}

TEST(ApplicationBindings, ValuesOfThisPlatform)
{
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.Application::get_tolvaVersion()")()), "2017.3.1f1");
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Application::get_platform()")(), 8);
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Application::get_isEditor()")());
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.SystemInfo::get_operatingSystemFamily()")(), 0);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.SystemInfo::get_deviceType()")(), 1);
    EXPECT_TRUE(Binding<bool()>("TolvaEngine.Cursor::get_visible()")());
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Cursor::get_lockState()")(), 0);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()")(), 1023);
    int32_t x = -5, y = 99;
    EXPECT_EQ(Binding<int32_t(int32_t, int32_t, int32_t*, int32_t*)>(
                  "TolvaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)")(120, 40, &x, &y),
              0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Editor-only drawing is accepted and ignored.
    Vector3f centre(1, 2, 3);
    float colour[4] = {1, 0, 0, 1};
    Binding<void(Vector3f*, float)>("TolvaEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(TolvaEngine.Vector3&,System.Single)")(&centre, 2.0f);
    Binding<void(float*)>("TolvaEngine.Gizmos::INTERNAL_set_color(TolvaEngine.Color&)")(colour);
    Binding<void(Vector3f*, Vector3f*, float*, float, bool)>(
        "TolvaEngine.Debug::INTERNAL_CALL_DrawLine(TolvaEngine.Vector3&,TolvaEngine.Vector3&,TolvaEngine.Color&,System.Single,System.Boolean)")(
        &centre, &centre, colour, 1.0f, true);
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Debug::get_isDebugBuild()")()) << "no build settings loaded";
}

TEST(ApplicationBindings, PlayingStateAndTargetFrameRate)
{
    auto isPlaying = Binding<bool()>("TolvaEngine.Application::get_isPlaying()");
    const bool wasRunning = IsGameWorldRunning();
    // Both running states are set explicitly, so the result does not depend on how the process was
    // left. The checks are non-fatal, so the restoring calls are reached even after a failure.
    SetIsGameWorldRunning(true);
    EXPECT_TRUE(isPlaying());
    SetIsGameWorldRunning(false);
    EXPECT_FALSE(isPlaying());
    SetIsGameWorldRunning(wasRunning);

    const int32_t previous = GetTargetFrameRate();
    auto setRate = Binding<void(int32_t)>("TolvaEngine.Application::set_targetFrameRate(System.Int32)");
    setRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    setRate(-1);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    SetTargetFrameRate(previous);
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Application::get_runInBackground()")()) << "no player settings loaded";
}

TEST(TimeBindings, ReadTheTimeManagerAndRefuseScalesOutOfRange)
{
    // The bindings are fetched once, before a time manager exists, and look for the manager at
    // each call: the same getScale reads 0 here and 2.5 later.
    auto getScale = Binding<float()>("TolvaEngine.Time::get_timeScale()");
    auto setScale = Binding<void(float)>("TolvaEngine.Time::set_timeScale(System.Single)");
    auto frameCount = Binding<int32_t()>("TolvaEngine.Time::get_frameCount()");
    auto fixedDelta = Binding<float()>("TolvaEngine.Time::get_fixedDeltaTime()");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    // Without a time manager every reading is 0 and nothing is set.
    ASSERT_EQ(GetTimeManager(), nullptr);
    setScale(3.0f);
    EXPECT_EQ(getScale(), 0.0f);
    EXPECT_EQ(Binding<float()>("TolvaEngine.Time::get_time()")(), 0.0f);

    TimeManager* time = MakeNative<TimeManager>();
    time->Reset();
    SetGameManagerByIndex(kTimeManagerIndex, time);
    time->SetFixedDeltaTime(0.025f);
    EXPECT_EQ(fixedDelta(), time->GetFixedDeltaTime());
    EXPECT_EQ(frameCount(), time->GetFrameCount());
    EXPECT_EQ(Binding<float()>("TolvaEngine.Time::get_deltaTime()")(), time->GetDeltaTime());
    EXPECT_EQ(Binding<float()>("TolvaEngine.Time::get_unscaledTime()")(), float(time->GetUnscaledTime()));
    EXPECT_EQ(Binding<float()>("TolvaEngine.Time::get_smoothDeltaTime()")(), time->GetSmoothDeltaTime());
    EXPECT_GE(Binding<float()>("TolvaEngine.Time::get_realtimeSinceStartup()")(), 0.0f);
    setScale(2.5f);
    EXPECT_EQ(getScale(), 2.5f);
    {
        LogEntryCapture log;
        setScale(-1.0f);
        // 101 and -1 lie just outside the range; both are refused with the same message and the
        // scale keeps its 2.5. The limit 100 itself is accepted below.
        setScale(101.0f);
        ASSERT_EQ(log.Entries().size(), 2u);
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.message, "Time.timeScale is out of range. Needs to be between 0 and 100.");
    }
    EXPECT_EQ(getScale(), 2.5f);
    setScale(100.0f);
    EXPECT_EQ(getScale(), 100.0f);
    // The index is cleared before the manager is destroyed, so that no binding can reach a dead
    // object. It also restores the empty slot this test requires at its start.
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    DestroySingleObject(time);
}

TEST(LogBindings, ScriptLogTypesMapToLogModes)
{
    auto log = Binding<void(int32_t, Ptr, Ptr)>("TolvaEngine.DebugLogHandler::Internal_Log(TolvaEngine.LogType,System.String,TolvaEngine.Object)");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    GameObject* go = CreateGameObjectWithComponents("Speaker", true, {"Transform"});
    Ptr context = GetScriptingWrapper(go);
    struct Case
    {
        int32_t logType;
        int32_t mode;
    };
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}};
    for (const Case& c : cases)
    {
        LogEntryCapture capture;
        log(c.logType, NewString("said"), context);
        ASSERT_EQ(capture.Entries().size(), 1u) << c.logType;
        const auto& entry = capture.Entries()[0];
        EXPECT_EQ(entry.message, "said");
        EXPECT_EQ(entry.mode, c.mode) << c.logType;
        // File and line are the same for all six types, because they name the place in the binding
        // that logs and not the script's position.
        EXPECT_EQ(entry.file, "DebugBindings.gen");
        EXPECT_EQ(entry.line, 51);
        EXPECT_EQ(entry.instanceID, go->GetInstanceID());
    }
    // A null or destroyed context and any call off the main thread name no object.
    {
        LogEntryCapture capture;
        log(3, NewString("no context"), nullptr);
        Ptr elsewhere = NewString("elsewhere"); // managed objects are made on the main thread
        std::thread worker([&] { log(3, elsewhere, context); });
        worker.join();
        DestroyObjectChecked(go);
        // A null text is logged as an empty message instead of being dropped. The wrapper is still
        // valid as a managed object, but its native object is gone, so the ID is 0.
        log(3, nullptr, context);
        ASSERT_EQ(capture.Entries().size(), 3u);
        EXPECT_EQ(capture.Entries()[1].message, "elsewhere");
        EXPECT_EQ(capture.Entries()[2].message, "");
        for (const auto& entry : capture.Entries())
            EXPECT_EQ(entry.instanceID, 0);
    }
}

TEST(LogBindings, ExceptionsCarryTheContextOnlyOnTheMainThread)
{
    auto logException = Binding<void(Ptr, Ptr)>("TolvaEngine.DebugLogHandler::Internal_LogException(System.Exception,TolvaEngine.Object)");
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    GameObject* go = CreateGameObjectWithComponents("Thrower", true, {"Transform"});
    Ptr context = GetScriptingWrapper(go);
    Ptr exception = CreateInvalidOperationExceptionFromFormat("The queue is empty");
    LogEntryCapture capture;
    logException(exception, context);
    std::thread worker([&] {
        // The worker joins the scripting runtime before it handles the managed exception, and
        // detaches before the thread ends so that the runtime does not keep a record of it.
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
        logException(exception, context);
        ScriptingThreadDetach(ScriptingThreadCurrent());
    });
    worker.join();
    ASSERT_EQ(capture.Entries().size(), 2u);
    for (const auto& entry : capture.Entries())
    {
        EXPECT_EQ(entry.mode, kScriptingExceptionMode);
        EXPECT_NE(entry.message.find("The queue is empty"), std::string::npos) << entry.message;
    }
    EXPECT_EQ(capture.Entries()[0].instanceID, go->GetInstanceID());
    EXPECT_EQ(capture.Entries()[1].instanceID, 0);
    DestroyObjectChecked(go);
}

namespace
{
std::string gConsoleText;
// Takes the place of console output. The format is expanded here and the text appended, so several
// prints add up in gConsoleText until a test clears it; a single print is cut at 2047 characters.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    gConsoleText += buffer;
    return 0;
}
int gExitStatus = -1;
// Returns, unlike a real exit, so the handler comes back and the test can look at what was
// recorded.
void RecordExit(int status) { gExitStatus = status; }

const char* kHandlerSignature = "TolvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)";
} // namespace

TEST(LogBindings, WriteStringToLogPrintsTheTextAsItIs)
{
    auto write = Binding<void(Ptr)>("TolvaEngine.TolvaLogWriter::WriteStringToTolvaLog(System.String)");
    ConsoleOutputHook previous = GetConsoleOutputHook();
    gConsoleText.clear();
    SetConsoleOutputHook(&CaptureConsole);
    // The percent signs come through only if the binding passes the text as an argument. Used as
    // the format, the %s would read an argument that is not there. The null that follows must
    // print nothing.
    write(NewString("100% sure %s\n"));
    write(nullptr);
    SetConsoleOutputHook(previous);
    EXPECT_EQ(gConsoleText, "100% sure %s\n");
}

TEST(UnhandledExceptionBindings, OffTheMainThreadTheReportIsOneErrorEntry)
{
    auto handler = Binding<void(Ptr, Ptr, Ptr)>(kHandlerSignature);
    GetCoreModuleClassTable(); // built before the capture: its lookups log
    gExitStatus = -1;
    // If the report did try to end the process, this would record the status and let the test fail
    // normally. Setting null afterwards takes the replacement out.
    SetManagedCrashExitFunction(&RecordExit);
    Ptr type = NewString("System.InvalidOperationException");
    Ptr message = NewString("The queue is empty");
    Ptr trace = NewString("Game.Loader.Next ()");
    LogEntryCapture capture;
    std::thread worker([&] { handler(type, message, trace); });
    worker.join();
    SetManagedCrashExitFunction(nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "System.InvalidOperationException: The queue is empty\nGame.Loader.Next ()");
    EXPECT_EQ(capture.Entries()[0].mode, kLogError);
    EXPECT_EQ(gExitStatus, -1) << "the process goes on";
}

TEST(UnhandledExceptionBindings, OnTheMainThreadTheTextsAreRecordedPrintedAndTheProcessEnds)
{
    auto handler = Binding<void(Ptr, Ptr, Ptr)>(kHandlerSignature);
    gExitStatus = -1;
    gConsoleText.clear();
    ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&CaptureConsole);
    SetManagedCrashExitFunction(&RecordExit);
    handler(NewString("System.NullReferenceException"), NewString("Object reference not set"), nullptr);
    SetManagedCrashExitFunction(nullptr);
    SetConsoleOutputHook(previous);
    EXPECT_EQ(gExitStatus, 1);
    // The record stays filled after the handler returns, since in ordinary use the process would
    // have ended. This test does not reset it.
    const ManagedCrashInfo& info = GetManagedCrashInfo();
    EXPECT_TRUE(info.reporting);
    EXPECT_EQ(info.typeName, "System.NullReferenceException");
    EXPECT_EQ(info.message, "Object reference not set");
    EXPECT_EQ(info.stackTrace, "");
    EXPECT_NE(gConsoleText.find("System.NullReferenceException: Object reference not set"), std::string::npos) << gConsoleText;
}

// googletest runs suites whose names end in DeathTest before the others, so the child does not
// inherit the crash record left by the test above.
TEST(UnhandledExceptionBindingsDeathTest, TheMainThreadReportEndsTheProcessWithAFailureStatus)
{
    auto handler = Binding<void(Ptr, Ptr, Ptr)>(kHandlerSignature);
    // Made before the fork: the child only converts, prints and ends.
    Ptr type = NewString("System.Exception");
    Ptr message = NewString("boom");
    Ptr trace = NewString("at Main ()");
    // No exit function is installed here, so the handler ends the child for real and the parent
    // checks for status 1.
    EXPECT_EXIT(handler(type, message, trace), testing::ExitedWithCode(1), "");
}
