/*
 * Starts the script field world once for the test program through a global gtest environment,
 * stops it after the tests, and collects log messages for as long as a LogEntries object lives.
 */
#include "ScriptFieldTestSupport.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "support/LogCapture.h"

namespace
{
class ScriptFieldEnvironment : public testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartScriptFieldWorld()); }
    void TearDown() override { StopScriptFieldWorld(); }
};
// gtest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ScriptFieldEnvironment());
} // namespace

LogEntries::LogEntries() { GlobalCallbacks::Get().logMessage.Register(&LogEntries::Record, this); }
// Has to pass the same function and object as Register, or later messages would reach a destroyed
// object.
LogEntries::~LogEntries() { GlobalCallbacks::Get().logMessage.Unregister(&LogEntries::Record, this); }

void LogEntries::Record(const void* self, const LogEntry& entry, LogType, bool)
{
    auto* entries = static_cast<LogEntries*>(const_cast<void*>(self));
    if (entry.message != nullptr && IsDroppedHeapWindowReport(entry.message))
        return;
    entries->m_Entries.push_back(Entry{entry.message != nullptr ? entry.message : "", entry.line, entry.mode, entry.instanceID});
}

size_t LogEntries::Count(const std::string& part) const
{
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        count += entry.message.find(part) != std::string::npos ? 1 : 0;
    return count;
}
