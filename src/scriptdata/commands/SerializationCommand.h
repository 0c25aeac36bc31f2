#pragma once
// The compiled form of a script class's serialized fields: a flat program of commands, one
// callback plus the data it needs per field (or per nested value, or per serialization
// callback), run over one managed instance with one transfer back end. A class is compiled
// once per transfer kind; running it touches only the command array.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "scripting/runtime/ScriptingTypes.h"

// Low byte: the index of the kind's TransferFunctionTable; high byte 1: only fields that can
// hold engine-object references produce commands.
typedef uint16_t ScriptTransferKind;
inline constexpr ScriptTransferKind kScriptTransferStreamRead = 1;
inline constexpr ScriptTransferKind kScriptTransferStreamWrite = 3;
inline constexpr ScriptTransferKind kScriptTransferConvertingRead = 5;
inline constexpr ScriptTransferKind kScriptTransferTypeTree = 6;
inline constexpr ScriptTransferKind kScriptTransferReferenceRemap = 263;
inline constexpr int kScriptTransferTableIndex(ScriptTransferKind kind) { return kind & 0xff; }
inline constexpr bool IsReferencesOnlyKind(ScriptTransferKind kind) { return (kind >> 8) != 0; }

// Meta flags the selection puts on commands.
inline constexpr uint32_t kScriptMetaFixedBuffer = 0x8000000;

struct SerializationCommandData;
struct ManagedTransferState;
typedef void (*SerializationCallback)(const SerializationCommandData& data, ManagedTransferState& state);

// Names a renamed field was stored under before, kept for readers of older data.
inline constexpr int32_t kMaxFormerFieldNames = 4;

struct SerializationCommandData
{
    ScriptingFieldPtr field = nullptr;
    const char* fieldName = "";
    const char* typeName = "";            // the name of the field's class
    ScriptingClassPtr fieldClass = nullptr;
    int32_t typeCode = 0;
    int32_t fieldOffset = 0;              // in the holder, object header included
    uint32_t metaFlags = 0;
    ScriptingClassPtr valueClass = nullptr; // the field class, or the element class of an array or list
    int32_t valueTypeCode = 0;
    const char* elementClassName = nullptr;
    SerializationCallback elementCallback = nullptr;
    int32_t subCommandCount = 0;
    uint8_t isValueType = 0;
    ScriptingMethodPtr method = nullptr;
    uint8_t before = 0;
    uint8_t after = 0;
    // Worked out once while compiling, so transfers make no metadata query: the size of one
    // element of the value class in a managed array, whether the field is a List<T>, where
    // its items array lies in the list object, and how many elements a fixed buffer holds.
    int32_t valueElementSize = 0;
    uint8_t isList = 0;
    int32_t listItemsOffset = 0;
    int32_t fixedBufferCapacity = 0;      // elements a fixed buffer holds
    // The field's former names (its FormerlySerializedAs attributes), null after the last.
    const char* formerNames[kMaxFormerFieldNames] = {};
};

struct SerializationCommand
{
    SerializationCallback callback = nullptr;
    SerializationCommandData data;
};

struct SerializationCommandList
{
    dynamic_array<SerializationCommand> commands{kMemSerialization};
    // The depth-limit warning was logged for this build; handed from one kind's build to the next.
    bool depthLimitReported = false;
};

struct SerializationCommandCursor
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    int32_t remaining = 0;
    int32_t total = 0;
};

// {managed array, element count} of an array or list being moved; {null, -1} for none.
struct ScriptArrayView
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

struct ManagedTransferState
{
    uint8_t isObject = 1;
    // The object, or the storage holding an unboxed value; null while a type tree is built
    // for a class without an instance.
    char* data = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t baseOffset = -1;
    SerializationCommandCursor cursor;
    void* transfer = nullptr;            // the kind's back end
    ScriptArrayView* arrayView = nullptr;

    template<class TransferFunction>
    TransferFunction& Transfer() const { return *static_cast<TransferFunction*>(transfer); }

    // The address of a command's field, or null without data.
    char* FieldAddress(const SerializationCommandData& command) const
    {
        if (data == nullptr)
            return nullptr;
        return isObject ? data + command.fieldOffset : data + command.fieldOffset + baseOffset - int32_t(kScriptingObjectHeaderSize);
    }
};

// Runs the commands between the state's cursor and its end.
void RunScriptFieldCommands(ManagedTransferState& state);
// Takes the next count commands from the state's cursor (the caller's sub-commands) and
// returns the first of them.
const SerializationCommand* TakeSubCommands(ManagedTransferState& state, int32_t count);
// Runs count commands starting at first on the state.
void RunSubCommands(const SerializationCommand* first, int32_t count, ManagedTransferState state);
