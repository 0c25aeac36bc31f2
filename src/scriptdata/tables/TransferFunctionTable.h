#pragma once
// One TransferFunctionTable per transfer kind: a row per built-in managed type a script field
// may hold, and the fixed slots for arrays and lists, nested values, engine-object references
// and the serialization callbacks. The rows are in the same order in every table; only the
// callbacks differ per kind.
#include <cstdint>

#include "scriptdata/commands/SerializationCommand.h"

class ModuleClassTable;

struct TransferFunctionEntry
{
    ScriptingClassPtr klass = nullptr;
    SerializationCallback transferField = nullptr;
    SerializationCallback transferArray = nullptr;       // one array or list, through the array view
    SerializationCallback transferFixedBuffer = nullptr; // null for types that cannot be buffer elements
    uint32_t metaFlags = 0;                              // OR-ed into the command's meta flags
    uint8_t holdsReferences = 0;
};

struct TransferFunctionTable
{
    dynamic_array<TransferFunctionEntry> entries{kMemSerialization};
    SerializationCallback invokeSerializationCallback = nullptr;
    SerializationCallback transferArrayField = nullptr;
    SerializationCallback transferNestedClass = nullptr;
    SerializationCallback transferClassArrayElement = nullptr;
    TransferFunctionEntry engineObjectReference;
};

// The built-in rows, in table order.
enum BuiltinTransferRow : int
{
    kRowInt32, kRowBoolean, kRowSingle, kRowString, kRowVector3, kRowVector3Int, kRowVector2, kRowVector2Int,
    kRowQuaternion, kRowColor, kRowBounds, kRowBoundsInt, kRowByte, kRowInt16, kRowInt64, kRowChar, kRowVector4,
    kRowRect, kRowRectInt, kRowMatrix4x4, kRowColor32, kRowLayerMask, kRowPropertyName, kRowAnimationCurve,
    kRowGradient, kRowRectOffset, kRowSByte, kRowUInt16, kRowUInt32, kRowUInt64, kRowDouble,
    kBuiltinTransferRowCount,
    // The immediate-mode GUI's style follows the built-in rows when that module is registered.
    kRowGUIStyle = kBuiltinTransferRowCount
};

// A kind's callbacks for one built-in row.
struct BuiltinRowCallbacks
{
    SerializationCallback transferField;
    SerializationCallback transferArray;
    SerializationCallback transferFixedBuffer;
};

// A kind's callbacks for the whole table.
struct TransferKindCallbacks
{
    BuiltinRowCallbacks rows[kBuiltinTransferRowCount];
    BuiltinRowCallbacks guiStyle;
    SerializationCallback invokeSerializationCallback;
    SerializationCallback transferArrayField;
    SerializationCallback transferNestedClass;
    SerializationCallback transferClassArrayElement;
    SerializationCallback referenceField;
    SerializationCallback referenceArray;
};

// Empties the table and fills it with the kind's callbacks over the classes of the loaded
// scripting world (the class library's types and the core module's), and the style row when
// an immediate-mode GUI module supplies its style class.
void FillScriptFieldTransferTable(TransferFunctionTable& table, const TransferKindCallbacks& callbacks);

// The fill operations of the kinds built here.
void FillStreamReaderTransferFunctions(TransferFunctionTable& table);
void FillStreamWriterTransferFunctions(TransferFunctionTable& table);
void FillTypeTreeTransferFunctions(TransferFunctionTable& table);
void FillConvertingReaderTransferFunctions(TransferFunctionTable& table);
void FillRemapperTransferFunctions(TransferFunctionTable& table);

// The registry of tables by table index; a second registration at an index replaces it.
void RegisterTransferFunctionTable(int index, TransferFunctionTable* table);
TransferFunctionTable* GetTransferFunctionTable(ScriptTransferKind kind);
// Creates the tables of the kinds built here (the MonoManager's step 8 after load).
void RegisterScriptTransferFunctionTables();
// Frees every table (shutdown).
void ClearTransferFunctionTables();

// The row for a class: enums by their underlying integer type (64-bit ones log their error
// and have none), then the row of exactly that class, then the engine-object reference row
// for classes deriving from TolvaEngine.Object. Field names the field for the error.
const TransferFunctionEntry* FindTransferFunctionEntry(const TransferFunctionTable& table, ScriptingClassPtr klass,
                                                       ScriptingFieldPtr field, const ModuleClassTable* coreClasses);

