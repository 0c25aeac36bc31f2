#pragma once
// An array or List of engine-object references seen as one record per element while it is
// transferred: what the back ends that cannot move the managed elements one by one (the
// converting reader, the PPtr remapper and the JSON transfers) read, map and write.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/commands/SerializationCommand.h"

struct ScriptReferenceRecord
{
    int32_t instanceID = 0;                    // 0 for no object
    const char* typeName = nullptr;            // "PPtr<$" + class + ">", or null for "PPtr<$>"
    ScriptingClassPtr elementClass = nullptr;

    static const char* GetTypeString() { return "PPtr<$>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferObjectReferenceFields(transfer, instanceID, kReferenceFieldMetaFlags); }
};

// One record per element of the view (none without an array), record i holding the
// instance ID of element i: 0 for null or for an object whose engine object is gone.
void ScriptReferencesToRecords(const SerializationCommandData& command, const ScriptArrayView& view,
                               dynamic_array<ScriptReferenceRecord>& records);
// Element i becomes the object record i resolves to with the transfer flags (null for an
// object of another class than the command's); a view of another length first gets a new
// array of that many elements. False when no array could be made.
bool RecordsToScriptReferences(const SerializationCommandData& command, const dynamic_array<ScriptReferenceRecord>& records,
                               uint32_t transferFlags, ScriptArrayView& view);
