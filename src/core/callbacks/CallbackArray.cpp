/*
 * Logs an error with the fatal flag when a callback array is full.
 */
#include "core/callbacks/CallbackArray.h"

void ReportCallbackArrayFull()
{
    LogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeError | kLogModeFatal);
}
