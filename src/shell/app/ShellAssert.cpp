/*
 * Logs the message and returns, so the caller must handle the failure.
 */
#include "shell/app/ShellAssert.h"

#include "core/logging/Log.h"

void ShellAssertionFailure(const char* message)
{
    ErrorString(message);
}
