#include "objects/base/ContextLog.h"

#include <cstdarg>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/base/Object.h"

void LogErrorWithContext(Object* context, const char* text)
{
    LogMessage(text, 0, "", __LINE__, kLogError, context != nullptr ? context->GetInstanceID() : 0, 0, context);
}

void LogErrorWithContextFormat(Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const TextString text = FormatToStringVA(format, args);
    va_end(args);
    LogErrorWithContext(context, text.c_str());
}
