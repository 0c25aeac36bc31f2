/*
 * Turns an array view of managed references into plain instance ID records and back, so a back end
 * can work on native data between the two calls.
 */
#include "scriptdata/commands/ScriptReferenceRecords.h"

#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scripting/runtime/ScriptingRuntime.h"

void ScriptReferencesToRecords(const SerializationCommandData& command, const ScriptArrayView& view,
                               dynamic_array<ScriptReferenceRecord>& records)
{
    // An empty view has count -1, which becomes 0 here rather than a huge size.
    const int32_t count = view.array != nullptr && view.count > 0 ? view.count : 0;
    records.resize_initialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptReferenceRecord& record = records[size_t(i)];
        record.instanceID = ScriptingObjectGetInstanceID(*ScriptingArrayRefElementPtr(view.array, uint32_t(i)));
        record.elementClass = command.valueClass;
    }
}

bool RecordsToScriptReferences(const SerializationCommandData& command, const dynamic_array<ScriptReferenceRecord>& records,
                               uint32_t transferFlags, ScriptArrayView& view)
{
    // The view may get a new array here, so the caller must store it back into the field.
    if (!ResizeScriptArrayView(command, view, int32_t(records.size())))
        return false;
    for (size_t i = 0; i < records.size(); ++i)
        ScriptingArraySetObject(view.array, uint32_t(i), ResolveReferenceForField(records[i].instanceID, transferFlags, command.valueClass));
    return true;
}
