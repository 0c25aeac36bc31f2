// Script logging: the logger's filter, the default handler's road to the log binding, and
// the line drawing that only evaluates its arguments.
#include "EngineTestWorld.h"

#include "api/logging/Debug.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Debug;
using TolvaEngine::DebugLogHandler;
using TolvaEngine::ILogHandler;
using TolvaEngine::LogType;
using TolvaEngine::ScriptLogger;

class LoggingTest : public EngineTest
{
};

// Each call builds a separate logger over the default handler, so a filter set on it leaves the
// logger behind Debug alone while its messages still reach the shared record.
Ref<ScriptLogger> NewLogger()
{
    return cilnat::NewObject<ScriptLogger>(Ref<ILogHandler>(cilnat::NewObject<DebugLogHandler>()));
}

// Keeps the order of the calls, so comparing the result checks sequence as well as content.
std::vector<int32_t> LoggedTypes()
{
    std::vector<int32_t> types;
    for (const Recorded::LogCall& call : Record().logs)
        types.push_back(call.type);
    return types;
}

TEST_F(LoggingTest, FilterTable)
{
    struct Case
    {
        LogType filter;
        bool enabled;
        std::vector<int32_t> logged;  // of Error, Assert, Warning, Log
        bool exceptionPasses;
    };
    // A message passes when its type's number is not above the filter's: Warning is 2, so 0, 1 and
    // 2 pass and Log, 3, is dropped. Exceptions do not follow that rule: they pass under every
    // filter here and stop only when the logger is disabled.
    const Case cases[] = {
        {LogType::Log, true, {0, 1, 2, 3}, true},
        {LogType::Warning, true, {0, 1, 2}, true},
        {LogType::Error, true, {0}, true},
        {LogType::Exception, true, {}, true},
        {LogType::Log, false, {}, false},
    };
    for (const Case& c : cases)
    {
        // The record is shared by all rows, so without this the calls of earlier rows would be
        // counted again.
        Record().Clear();
        Ref<ScriptLogger> logger = NewLogger();
        logger->set_filter(c.filter);
        logger->set_enabled(c.enabled);
        for (LogType type : {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log})
            logger->Log(type, Ref<System::Object>(Str("m")));
        // An exception object lands in loggedExceptions, while text logged with type Exception on
        // the next line lands in logs as type 4.
        logger->LogException(cilnat::NewObject<System::Exception>(Str("boom")), nullptr);
        logger->Log(LogType::Exception, Ref<System::Object>(Str("as text")));
        std::vector<int32_t> expected = c.logged;
        // The text is logged last, so its 4 goes at the end: the Warning row expects 0, 1, 2, 4.
        if (c.exceptionPasses)
            expected.push_back(4);
        EXPECT_EQ(LoggedTypes(), expected) << "filter " << int32_t(c.filter) << " enabled " << c.enabled;
        EXPECT_EQ(Record().loggedExceptions.size(), c.exceptionPasses ? 1u : 0u) << "filter " << int32_t(c.filter);
        EXPECT_EQ(logger->IsTypeEnabled(LogType::Exception), c.enabled);
    }
}

TEST_F(LoggingTest, MessagesReachTheLogBindingWithTheirTypes)
{
    Ref<TolvaEngine::GameObject> context = NewGameObject("Context");
    Debug::LogError(Ref<System::Object>(Str("error")));
    Debug::LogWarning(Ref<System::Object>(Str("warning")), Ref<TolvaEngine::Object>(context));
    // The number is boxed and turned into text on the way, arriving as "42"; the null below
    // arrives as the word "Null".
    Debug::Log(Ref<System::Object>(int32_t(42)));
    Debug::Log(nullptr);
    auto args = cilnat::Array<Ref<System::Object>>::New(1);
    (*args.Get())[0] = Ref<System::Object>(Str("x"));
    Debug::LogWarningFormat(nullptr, Str("value {0}!"), args);
    // Formatting runs even with no arguments, so the doubled braces collapse to single ones.
    Debug::LogErrorFormat(nullptr, Str("empty {{}}"), cilnat::Array<Ref<System::Object>>::New(0));
    Debug::get_defaultLogger()->Log(LogType::Assert, Ref<System::Object>(Str("assert")));
    Debug::LogException(cilnat::NewObject<System::Exception>(Str("thrown")));

    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "error"}, {2, "warning"}, {3, "42"}, {3, "Null"}, {2, "value x!"}, {0, "empty {}"}, {1, "assert"}};
    // Must stop the test on a mismatch, because the loop indexes the record by the expected count.
    // Seven entries for eight calls: the exception is recorded separately.
    ASSERT_EQ(Record().logs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Record().logs[i].type, expected[i].first) << i;
        EXPECT_EQ(Record().logs[i].text, expected[i].second) << i;
    }
    EXPECT_EQ(Record().logs[1].context, context.Object());
    EXPECT_EQ(Record().logs[0].context, nullptr);
    EXPECT_EQ(Record().loggedExceptions, (std::vector<std::string>{"System.Exception: thrown"}));
}

TEST_F(LoggingTest, FormattingErrorsReachTheCaller)
{
    EXPECT_EQ(Catch([] { Debug::LogWarningFormat(nullptr, nullptr, cilnat::Array<Ref<System::Object>>::New(0)); }).className,
              "System.ArgumentNullException");
    // Index 1 has no argument in an empty array. The error comes out of the logging call itself
    // and is not swallowed or logged.
    EXPECT_EQ(Catch([] { Debug::LogWarningFormat(nullptr, Str("{1}"), cilnat::Array<Ref<System::Object>>::New(0)); }).className,
              "System.FormatException");
    // With no handler, any message that gets past the filter raises a null reference, which shows
    // that the filter is consulted before the handler.
    Ref<ScriptLogger> logger = cilnat::NewObject<ScriptLogger>(Ref<ILogHandler>());
    logger->set_filter(LogType::Error);
    EXPECT_EQ(Catch([&] { logger->Log(LogType::Log, Ref<System::Object>(Str("dropped"))); }).className, "")
        << "a dropped message does not touch the handler";
    EXPECT_EQ(Catch([&] { logger->Log(LogType::Error, Ref<System::Object>(Str("kept"))); }).className,
              "System.NullReferenceException");
}

TEST_F(LoggingTest, RayEndsAtStartPlusDirection)
{
    // The second argument is a direction, not an end point: 1 + 10 gives 11 for x, and likewise 22
    // and 33. Depth testing is on when the caller does not say.
    Debug::DrawRay(TolvaEngine::Vector3{1, 2, 3}, TolvaEngine::Vector3{10, 20, 30}, TolvaEngine::Color{1, 0, 0, 1});
    EXPECT_EQ(Record().lineStart[0], 1.0f);
    EXPECT_EQ(Record().lineEnd[0], 11.0f);
    EXPECT_EQ(Record().lineEnd[1], 22.0f);
    EXPECT_EQ(Record().lineEnd[2], 33.0f);
    EXPECT_TRUE(Record().lineDepthTest);
}
} // namespace
} // namespace EngineTests
