#pragma once
// Handing a native asynchronous operation to the scripts: a managed AsyncOperation of the
// core module whose first field holds the operation. The managed object takes over the
// caller's reference (its InternalDestroy binding drops it, from the finalizer), and the
// operation holds the managed object through a strong handle so its completion can reach
// the script. Without a managed AsyncOperation class the reference is dropped and the
// result is null.
#include "scripting/runtime/ScriptingTypes.h"

class AsyncOperation;

ScriptingObjectPtr WrapAsyncOperationForScripts(AsyncOperation* operation);
// Once per wrapper (from its finalizer, or when the domain unloads with the wrapper still
// held, by a load that never finished): the operation forgets its wrapper and the wrapper
// drops its reference. The field is cleared too, so a resurrected wrapper raises rather than
// reading a freed operation.
void ReleaseAsyncOperationWrapper(ScriptingObjectPtr wrapper);
