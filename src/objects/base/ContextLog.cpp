/*
 * Logs errors against an object and, where a file name can be found, puts that name in front of
 * the text. The namer and the batch name are thread-local pointers that a scope sets and puts back
 * when it ends, so scopes on one thread nest and must end in reverse order. The batch name is held
 * by address, so its string must outlive the scope.
 */
#include "objects/base/ContextLog.h"

#include <cstdarg>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/base/Object.h"

namespace
{
thread_local ContextFileNamer tContextFileNamer = nullptr;
thread_local const core::string* tBatchFileName = nullptr;

bool ContextFileName(int32_t instanceID, core::string& fileName)
{
    // A namer that returns true but leaves the name empty counts as not knowing the file, and the
    // batch name is tried next.
    if (tContextFileNamer != nullptr && tContextFileNamer(instanceID, fileName) && !fileName.empty())
        return true;
    if (tBatchFileName == nullptr || tBatchFileName->empty())
        return false;
    fileName = *tBatchFileName;
    return true;
}
} // namespace

ScopedContextFileNamer::ScopedContextFileNamer(ContextFileNamer namer) : m_PreviousNamer(tContextFileNamer), m_PreviousBatchFileName(tBatchFileName)
{
    tContextFileNamer = namer;
}

ScopedContextFileNamer::ScopedContextFileNamer(const core::string& batchFileName)
    : m_PreviousNamer(tContextFileNamer), m_PreviousBatchFileName(tBatchFileName)
{
    tBatchFileName = &batchFileName;
}

ScopedContextFileNamer::~ScopedContextFileNamer()
{
    tContextFileNamer = m_PreviousNamer;
    tBatchFileName = m_PreviousBatchFileName;
}

void LogErrorWithContext(Object* context, const char* text)
{
    const int32_t instanceID = context != nullptr ? context->GetInstanceID() : 0;
    core::string fileName;
    if (context != nullptr && ContextFileName(instanceID, fileName))
    {
        const core::string named = fileName + ": " + text;
        LogMessage(named.c_str(), 0, "", __LINE__, kLogError, instanceID, 0, context);
        return;
    }
    LogMessage(text, 0, "", __LINE__, kLogError, instanceID, 0, context);
}

void LogErrorWithContextFormat(Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const TextString text = FormatToStringVA(format, args);
    va_end(args);
    LogErrorWithContext(context, text.c_str());
}
