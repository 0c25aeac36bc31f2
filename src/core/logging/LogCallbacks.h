#pragma once
// Log callbacks: the engine-wide list of functions that see every delivered report.
#include "core/callbacks/GlobalCallbacks.h"

typedef CallbackArray3<const LogEntry&, LogType, bool> LogCallbackArray;

// Calls every log callback in registration order with (entry, log type, is main thread);
// one registered with user data gets the user data first.
void CallLogCallbacks(const LogCallbackArray& list, const LogEntry& entry, LogType type, bool isMainThread);

inline LogCallbackArray& GetLogCallbacks() { return GlobalCallbacks::Get().logMessage; }
