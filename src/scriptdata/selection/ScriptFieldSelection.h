#pragma once
// Which managed fields of a script class are serialized, in which order and as what: the
// selection rule and the class walk that compile a class into its SerializationCommandList
// for one transfer kind.
#include <cstdint>

#include "core/strings/String.h"
#include "scriptdata/commands/SerializationCommand.h"

class ModuleClassTable;
struct TransferFunctionTable;

// The record the selection decides on: one per field and nesting level.
struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr; // for an array, the array class
    ScriptingTypePtr fieldType = nullptr;
    int32_t typeCode = 0;
    uint32_t attributeFlags = 0;
    const char* name = "";
    ScriptTransferKind transferKind = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const ModuleClassTable* coreClasses = nullptr;
    const ScriptFieldInfo* parent = nullptr;
    ScriptingClassPtr elementClass = nullptr;
};

// Nesting deeper than this is refused for classes, arrays and lists (value types go on).
inline constexpr int kMaxSerializationDepth = 7;

// "%s::%s.%s" (namespace, declaring class, field) or "%s.%s" without a namespace.
core::string GetScriptFieldFullName(const ScriptFieldInfo& info);
// A class or struct that may be serialized as a nested value: Serializable, neither abstract
// nor an interface nor an enum nor a generic parameter, from one of the MonoManager's script
// assemblies (never the class library).
bool IsSerializableScriptClass(ScriptingClassPtr klass);
// Whether the field takes part; may log the depth-limit warning once per list build.
bool IsSerializableScriptField(SerializationCommandList& list, ScriptingClassPtr walkedClass, int32_t depth,
                               ScriptFieldInfo& info, const ModuleClassTable* coreClasses);

// What one class build runs with.
struct SerializationBuildContext
{
    ScriptingClassPtr klass = nullptr;
    const ModuleClassTable* coreClasses = nullptr;
    int32_t depth = 0;
    ScriptTransferKind kind = 0;
    const TransferFunctionTable* table = nullptr;
};

// Fills info for one field the runtime lists for walkedClass (the build's kind and depth,
// meta flags 0, linked to the enclosing nested field for the depth-limit message) and
// answers whether the field is serialized.
bool PrepareScriptFieldInfo(const SerializationBuildContext& context, ScriptingClassPtr walkedClass, ScriptingFieldPtr field,
                            const ScriptFieldInfo* parentField, SerializationCommandList& list, ScriptFieldInfo& info);
// The class walk into list: callback before, the bases' fields (farthest first), the class's
// own fields, callback after. A base walk (isBase) adds no callback commands.
void BuildSerializationCommands(const SerializationBuildContext& context, SerializationCommandList& list, bool isBase,
                                const ScriptFieldInfo* parentField);
// The command or commands of one accepted field.
void AddFieldCommands(const SerializationBuildContext& context, const ScriptFieldInfo& info, SerializationCommandList& list);
// Appends a serialization-callback command when the class implements the callback receiver.
void AddSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr interfaceClass, ScriptingClassPtr klass,
                                     SerializationCommandList& list, const TransferFunctionTable& table, bool after, bool before);

inline constexpr const char* kSerializationDepthLimitMessage =
    "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of your "
    "serialized classes.\n\nSerialization hierarchy:\n%s";
