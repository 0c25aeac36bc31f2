#pragma once
// The native records that native-handle objects (curves, gradients, rectangle offsets) own
// in their first field: Init stores a new record, the finalizer's Cleanup frees it once and
// clears the field so a resurrected object raises instead of reading freed memory.
#include "core/memory/MemoryManager.h"
#include "scripting/bindings/BindingChecks.h"

template<class Record>
void FreeNativeRecord(ScriptingObjectPtr self, MemLabelId label)
{
    if (self == nullptr)
        return;
    void*& field = NativeRecordField(self);
    Record* record = static_cast<Record*>(field);
    field = nullptr;
    if (record != nullptr)
        TOLVA_DELETE(record, label);
}

// A new record in `self`; one already there (Init run twice) is freed rather than leaked.
template<class Record>
Record& CreateNativeRecord(ScriptingObjectPtr self, MemLabelId label)
{
    FreeNativeRecord<Record>(CheckArgumentNotNull(self), label);
    Record* record = TOLVA_NEW(Record, label)();
    NativeRecordField(self) = record;
    return *record;
}
