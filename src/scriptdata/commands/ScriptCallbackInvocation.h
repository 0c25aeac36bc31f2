#pragma once
// Calls the method of a serialization-callback command on the current value: on the object,
// or on a struct in place (no object, so the method's changes stay in the containing value).
// A managed exception is logged by the call and the transfer goes on.
#include "scriptdata/commands/SerializationCommand.h"

void InvokeScriptSerializationCallback(const SerializationCommandData& command, const ManagedTransferState& state);
