/*
 * Decides which fields of a script class take part in serialization and turns them into a flat
 * list of commands for one transfer kind. BuildSerializationCommands walks the bases and then the
 * class itself; a field is tested in PrepareScriptFieldInfo and then goes to AddFieldCommands,
 * which picks callbacks from the kind's table. Nested classes recurse through BuildNestedCommands
 * one depth further down, and their commands are placed right behind the command that owns them.
 * The depth limit flag travels with the lists, so one build warns at most once.
 */
#include "scriptdata/selection/ScriptFieldSelection.h"

#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "core/threads/ThreadId.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// ECMA-335 codes and flags the rule reads.
constexpr int kCodeValueType = 17;
constexpr int kCodeClass = 18;
constexpr int kCodeGenericParameter = 19;
constexpr int kCodeGenericInstance = 21;
constexpr int kCodeArray = 29;
constexpr int kCodeMethodGenericParameter = 30;
// 0x10, 0x20 and 0x80 together. A constant carries the static bit as well, so it is refused
// without listing the literal bit.
constexpr uint32_t kFieldRefusedFlags = 0xB0;   // static, read-only, not serialized
// The access level is a number in the low three bits, not a set of flags, so it is masked and
// compared: 0x26 & 7 is 6, a public field, though its 0x20 already refuses it.
constexpr uint32_t kFieldAccessMask = 7;
constexpr uint32_t kFieldPublic = 6;
constexpr uint32_t kTypeSerializable = 0x2000;
constexpr uint32_t kTypeAbstractOrInterface = 0x80 | 0x20;

ScriptingClassPtr CoreClass(const ModuleClassTable* core, int slot) { return core != nullptr ? core->GetClass(slot) : nullptr; }

int TypeCodeOfClass(ScriptingClassPtr klass)
{
    ScriptingTypePtr type = klass != nullptr ? ScriptingClassGetType(klass) : nullptr;
    return type != nullptr ? ScriptingTypeGetTypeCode(type) : 0;
}

// The instance ID of the script asset of the class, looked up on the main thread only.
int32_t ScriptAssetInstanceIDOfClass(ScriptingClassPtr klass)
{
    if (!CurrentThreadIsMainThread())
        return 0;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return 0;
    MonoScript* script = FindMonoScriptOfClass(manager->GetScripts(), klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

void LogDepthLimitWarning(const ScriptFieldInfo& refused)
{
    core::string hierarchy(kMemTempAlloc);
    // One line per level, from the refused field (numbered by its depth) up to the top.
    int32_t number = refused.depth;
    for (const ScriptFieldInfo* info = &refused; info != nullptr; info = info->parent, --number)
        hierarchy += FormatToString("%i: %s\n", number, GetScriptFieldFullName(*info).c_str());
    const core::string message = FormatToString(kSerializationDepthLimitMessage, kMaxSerializationDepth,
                                                GetScriptFieldFullName(refused).c_str(), hierarchy.c_str());
    LogMessage(message.c_str(), 0, "", 76, kLogModeScriptingWarning,
               ScriptAssetInstanceIDOfClass(ScriptingFieldGetParent(refused.field)));
}

bool IsDepthLimited(const ScriptFieldInfo& info)
{
    // These kinds can lead back to their own class and nest without end: Node[] inside Node, or A
    // holding B holding A. A struct cannot contain itself by value, so struct fields pass at any
    // depth.
    return info.typeCode == kCodeClass || info.typeCode == kCodeArray || IsCorlibGenericList(info.fieldClass);
}

// A class whose fields belong to the native object (or to the class library), where the
// walk up the bases stops.
bool IsWalkStop(ScriptingClassPtr klass, const ModuleClassTable* core)
{
    return klass == nullptr || klass == CoreClass(core, CoreModuleClass::kMonoBehaviour) ||
           klass == CoreClass(core, CoreModuleClass::kScriptableObject) || klass == CoreClass(core, CoreModuleClass::kObject) ||
           IsCorlibGenericDictionary(klass);
}

void AppendCommands(SerializationCommandList& to, const SerializationCommandList& from)
{
    for (const SerializationCommand& command : from.commands)
        to.commands.push_back(command);
}

} // namespace

bool PrepareScriptFieldInfo(const SerializationBuildContext& context, ScriptingClassPtr walkedClass, ScriptingFieldPtr field,
                            const ScriptFieldInfo* parentField, SerializationCommandList& list, ScriptFieldInfo& info)
{
    info = ScriptFieldInfo{};
    info.field = field;
    info.fieldType = ScriptingFieldGetType(field);
    info.fieldClass = info.fieldType != nullptr ? ScriptingClassFromType(info.fieldType) : nullptr;
    info.typeCode = info.fieldType != nullptr ? ScriptingTypeGetTypeCode(info.fieldType) : 0;
    info.attributeFlags = ScriptingFieldGetFlags(field);
    info.name = ScriptingFieldGetName(field);
    info.transferKind = context.kind;
    info.depth = context.depth;
    info.coreClasses = context.coreClasses;
    // Points at the caller's info, not at a copy. The parents sit in the stack frames of the
    // enclosing AddFieldCommands and AddOwnFieldCommands calls, so the chain is valid only while
    // the build runs.
    info.parent = parentField;
    return IsSerializableScriptField(list, walkedClass, context.depth, info, context.coreClasses);
}

namespace
{
// The fields the walked class declares itself, each tested and added.
void AddOwnFieldCommands(const SerializationBuildContext& context, ScriptingClassPtr walkedClass, SerializationCommandList& list,
                         const ScriptFieldInfo* parentField)
{
    ScriptingFieldVector fields(kMemTempAlloc);
    ScriptingClassGetFields(walkedClass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        if (PrepareScriptFieldInfo(context, walkedClass, field, parentField, list, info))
            AddFieldCommands(context, info, list);
    }
}

SerializationCommand MakeFieldCommand(const ScriptFieldInfo& info)
{
    SerializationCommand command;
    SerializationCommandData& data = command.data;
    data.field = info.field;
    data.fieldName = info.name;
    data.typeName = info.fieldClass != nullptr ? ScriptingClassGetName(info.fieldClass) : "";
    data.fieldClass = info.fieldClass;
    data.typeCode = info.typeCode;
    data.fieldOffset = int32_t(ScriptingFieldGetOffset(info.field));
    data.metaFlags = info.metaFlags;
    data.valueClass = info.fieldClass;
    data.valueTypeCode = info.typeCode;
    data.isValueType = info.fieldClass != nullptr && ScriptingClassIsValueType(info.fieldClass) ? 1 : 0;
    if (ScriptingClassPtr former = CoreClass(info.coreClasses, CoreModuleClass::kSerialization_FormerlySerializedAsAttribute))
        ScriptingFieldGetAttributeTexts(info.field, former, data.formerNames, kMaxFormerFieldNames);
    return command;
}

// The commands of a nested class at depth + 1 under the field, with the list's depth flag
// handed in and back.
SerializationCommandList BuildNestedCommands(const SerializationBuildContext& context, ScriptingClassPtr klass,
                                             const ScriptFieldInfo& field, SerializationCommandList& list)
{
    SerializationCommandList nested;
    // Handing the flag in keeps a nested level from repeating a warning already given, and handing
    // it back does the same for the fields that follow.
    nested.depthLimitReported = list.depthLimitReported;
    SerializationBuildContext inner = context;
    inner.klass = klass;
    inner.depth = context.depth + 1;
    // isBase is false, so the nested class gets its own callback commands around its fields, and
    // field becomes the parent of what is found there.
    BuildSerializationCommands(inner, nested, false, &field);
    list.depthLimitReported = nested.depthLimitReported;
    return nested;
}

bool SkippedAsReferenceFree(ScriptTransferKind kind, const TransferFunctionEntry& entry)
{
    return IsReferencesOnlyKind(kind) && entry.holdsReferences == 0;
}
} // namespace

// Gives for instance Game::Player.health, or Player.health without a namespace. The class named is
// the declaring one, which can be a base of the class being built.
core::string GetScriptFieldFullName(const ScriptFieldInfo& info)
{
    ScriptingClassPtr declaring = ScriptingFieldGetParent(info.field);
    const char* namespaze = declaring != nullptr ? ScriptingClassGetNamespace(declaring) : "";
    const char* className = declaring != nullptr ? ScriptingClassGetName(declaring) : "";
    if (namespaze != nullptr && namespaze[0] != '\0')
        return FormatToString("%s::%s.%s", namespaze, className, info.name);
    return FormatToString("%s.%s", className, info.name);
}

bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || ScriptingClassIsEnum(klass))
        return false;
    const uint32_t flags = ScriptingClassGetFlags(klass);
    if ((flags & kTypeSerializable) == 0 || (flags & kTypeAbstractOrInterface) != 0)
        return false;
    const int code = TypeCodeOfClass(klass);
    if (code == kCodeGenericParameter || code == kCodeMethodGenericParameter)
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    // Class library types fail even when marked serializable; those with a row in the transfer
    // table are found there before AddFieldCommands reaches this test.
    if (image == nullptr || image == ScriptingGetCorlib())
        return false;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return false;
    for (ScriptingImagePtr scriptImage : manager->GetImages())
        if (scriptImage == image)
            return true;
    return false;
}

// Applies the refusals first and then looks for one reason to accept: public access, the private
// variables attribute on the walked class, or the field's own attribute. True means just that the
// field is wanted; AddFieldCommands can still drop it when its type has no transfer.
bool IsSerializableScriptField(SerializationCommandList& list, ScriptingClassPtr walkedClass, int32_t depth, ScriptFieldInfo& info,
                               const ModuleClassTable* coreClasses)
{
    info.metaFlags = 0;
    if ((info.attributeFlags & kFieldRefusedFlags) != 0 || IsCorlibGenericDictionary(info.fieldClass))
        return false;
    if (info.typeCode == kCodeClass)
    {
        ScriptingClassPtr multicastDelegate = GetCommonScriptingClasses().multicastDelegate;
        if (multicastDelegate != nullptr && ScriptingClassHasParent(info.fieldClass, multicastDelegate))
            return false;
        ScriptingClassPtr engineObject = CoreClass(coreClasses, CoreModuleClass::kObject);
        // A field of its own declaring class would nest without end, so Node.next of type Node is
        // refused. Types derived from the engine object are exempt. Node[] has the array code, so
        // it passes here and is bounded by the depth limit below.
        if (info.fieldClass == ScriptingFieldGetParent(info.field) &&
            !(engineObject != nullptr && ScriptingClassHasParent(info.fieldClass, engineObject)))
            return false;
    }
    // The comparison is strict, so a field at exactly kMaxSerializationDepth is still taken and
    // the next level down is the first that can be refused.
    if (depth > kMaxSerializationDepth && IsDepthLimited(info))
    {
        if (!list.depthLimitReported)
            LogDepthLimitWarning(info);
        list.depthLimitReported = true;
        return false;
    }
    if (strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributeFlags & kFieldAccessMask) == kFieldPublic)
        return true;
    ScriptingClassPtr privateVariables = CoreClass(coreClasses, CoreModuleClass::kSerializePrivateVariables);
    // Asked of the class being walked: while a base's fields are added, the attribute is looked up
    // on that base, not on the derived class that started the build.
    if (privateVariables != nullptr && ScriptingClassHasAttribute(walkedClass, privateVariables))
        return true;
    ScriptingClassPtr serializeField = CoreClass(coreClasses, CoreModuleClass::kSerializeField);
    return serializeField != nullptr && ScriptingFieldHasAttribute(info.field, serializeField);
}

// Commands come out in this order: the before callback, the fields from the topmost base down, the
// class's own fields, the after callback. With isBase set, both callbacks are left out.
void BuildSerializationCommands(const SerializationBuildContext& context, SerializationCommandList& list, bool isBase,
                                const ScriptFieldInfo* parentField)
{
    const ModuleClassTable* core = context.coreClasses;
    ScriptingClassPtr receiver = CoreClass(core, CoreModuleClass::kISerializationCallbackReceiver);
    if (!isBase && context.table != nullptr)
        AddSerializationCallbackCommand(core != nullptr ? core->GetMethod(CoreModuleClass::kISerializationCallbackReceiver_OnBeforeSerialize) : nullptr,
                                        receiver, context.klass, list, *context.table, false, true);

    std::vector<ScriptingClassPtr> bases;
    // Collected from the nearest base upwards and then read backwards: for C : B : A :
    // MonoBehaviour the vector holds B, A, and fields are added for A, B and then C. The stop
    // class itself is not included.
    for (ScriptingClassPtr base = ScriptingClassGetParent(context.klass); !IsWalkStop(base, core); base = ScriptingClassGetParent(base))
        bases.push_back(base);
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
        AddOwnFieldCommands(context, *base, list, parentField);
    AddOwnFieldCommands(context, context.klass, list, parentField);

    if (!isBase && context.table != nullptr)
        AddSerializationCallbackCommand(core != nullptr ? core->GetMethod(CoreModuleClass::kISerializationCallbackReceiver_OnAfterDeserialize) : nullptr,
                                        receiver, context.klass, list, *context.table, true, false);
}

void AddSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr interfaceClass, ScriptingClassPtr klass,
                                     SerializationCommandList& list, const TransferFunctionTable& table, bool after, bool before)
{
    if (interfaceMethod == nullptr || interfaceClass == nullptr || klass == nullptr || !ScriptingClassIsSubclassOf(klass, interfaceClass))
        return;
    // The implementation is the one a new (unconstructed) instance dispatches to.
    ScriptingObjectPtr probe = ScriptingObjectNew(klass);
    ScriptingMethodPtr implementation = probe != nullptr ? ScriptingObjectGetVirtualMethod(probe, interfaceMethod) : nullptr;
    if (implementation == nullptr)
        return;
    SerializationCommand command;
    command.callback = table.invokeSerializationCallback;
    command.data.method = implementation;
    command.data.valueClass = klass;
    // These tell the callback which end of the list it stands at, and the kind's function can
    // decide from them whether to call.
    command.data.after = after ? 1 : 0;
    command.data.before = before ? 1 : 0;
    list.commands.push_back(command);
}

// Tries the forms in a fixed order: array or list, fixed buffer, table row, nested class. The
// first form that fits settles the field even when it yields no command, so a field of an
// unsupported type is dropped silently.
void AddFieldCommands(const SerializationBuildContext& context, const ScriptFieldInfo& info, SerializationCommandList& list)
{
    const TransferFunctionTable& table = *context.table;
    const ModuleClassTable* core = context.coreClasses;
    SerializationCommand command = MakeFieldCommand(info);
    SerializationCommandData& data = command.data;

    // Arrays and lists.
    const bool isList = IsCorlibGenericList(info.fieldClass);
    if (info.typeCode == kCodeArray || isList)
    {
        ScriptingClassPtr elementClass = nullptr;
        if (isList)
        {
            ScriptingFieldPtr items = GetGenericListItemsField(info.fieldClass);
            if (items == nullptr)
                return;
            // A list is handled through its backing array: the items field of List<int> has type
            // int[], whose element class is int.
            elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
            data.isList = 1;
            data.listItemsOffset = int32_t(ScriptingFieldGetOffset(items));
        }
        else
        {
            elementClass = ScriptingTypeGetClassOrElementClass(info.fieldType);
        }
        if (elementClass == nullptr)
            return;
        data.valueClass = elementClass;
        data.valueTypeCode = TypeCodeOfClass(elementClass);
        data.valueElementSize = ScriptingClassArrayElementSize(elementClass);
        if (data.valueElementSize <= 0)
            return;
        if (const TransferFunctionEntry* entry = FindTransferFunctionEntry(table, elementClass, info.field, core);
            entry != nullptr && entry->transferArray != nullptr)
        {
            if (SkippedAsReferenceFree(context.kind, *entry))
                return;
            command.callback = table.transferArrayField;
            data.elementCallback = entry->transferArray;
            data.metaFlags |= entry->metaFlags;
            list.commands.push_back(command);
            return;
        }
        // An element without a table row has to be a serializable class or struct. The int[]
        // elements of int[][] have code 29 and the elements of List<List<int>> code 21, so neither
        // passes.
        if ((data.valueTypeCode != kCodeValueType && data.valueTypeCode != kCodeClass) || !IsSerializableScriptClass(elementClass))
            return;
        // A copy, so that the element class is recorded for the nested fields' parent without
        // altering info. It has to outlive the nested build, which keeps a pointer to it.
        ScriptFieldInfo element = info;
        element.elementClass = elementClass;
        SerializationCommandList nested = BuildNestedCommands(context, elementClass, element, list);
        // A references-only kind drops an array whose elements hold nothing to visit. Callback
        // commands count too, so an element class with callbacks is kept.
        if (IsReferencesOnlyKind(context.kind) && nested.commands.empty())
            return;
        command.callback = table.transferArrayField;
        data.elementCallback = table.transferClassArrayElement;
        data.elementClassName = ScriptingClassGetName(elementClass);
        // Counts the whole flattened subtree. In a kind that visits every value, an element with
        // two ints and a struct of three floats, all without callbacks, gives 2 + 1 + 3 = 6.
        data.subCommandCount = int32_t(nested.commands.size());
        list.commands.push_back(command);
        AppendCommands(list, nested);
        return;
    }

    // Fixed buffers (inside structs only).
    ScriptingClassPtr fixedBuffer = GetCommonScriptingClasses().fixedBufferAttribute;
    if (info.typeCode == kCodeValueType && info.parent != nullptr && fixedBuffer != nullptr &&
        ScriptingFieldHasAttribute(info.field, fixedBuffer))
    {
        ScriptingFieldPtr elementField = ScriptingClassGetFieldFromName(info.fieldClass, "FixedElementField");
        ScriptingClassPtr elementClass = elementField != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(elementField)) : nullptr;
        for (const TransferFunctionEntry& entry : table.entries)
        {
            // Rows without a class are skipped first, so a null elementClass matches none of them
            // and the field gets no command.
            if (entry.klass == nullptr || entry.klass != elementClass)
                continue;
            if (entry.transferFixedBuffer == nullptr)
                return;
            command.callback = entry.transferFixedBuffer;
            data.valueClass = elementClass;
            data.valueTypeCode = TypeCodeOfClass(elementClass);
            data.valueElementSize = ScriptingClassArrayElementSize(elementClass);
            data.metaFlags |= entry.metaFlags | kScriptMetaFixedBuffer;
            // The struct's bytes behind the object header divided by the element size give the
            // buffer length: fixed int data[8] has 32 bytes, and 32 / 4 = 8. The size test also
            // guards the division.
            if (data.valueElementSize > 0)
                data.fixedBufferCapacity = (ScriptingClassGetInstanceSize(info.fieldClass) - int32_t(kScriptingObjectHeaderSize)) /
                                           data.valueElementSize;
            if (data.valueElementSize > 0 && data.fixedBufferCapacity >= 0)
                list.commands.push_back(command);
            return;
        }
        return;
    }

    // Built-in values and engine-object references.
    if (const TransferFunctionEntry* entry = FindTransferFunctionEntry(table, info.fieldClass, info.field, core))
    {
        if (entry->transferField == nullptr || SkippedAsReferenceFree(context.kind, *entry))
            return;
        command.callback = entry->transferField;
        data.metaFlags |= entry->metaFlags;
        list.commands.push_back(command);
        return;
    }
    if (info.fieldClass != nullptr && ScriptingClassIsEnum(info.fieldClass))
        return;

    // Generic instances: only exposed references nest.
    if (info.typeCode == kCodeGenericInstance)
    {
        // Compared by name, because the field's class is a closed generic instance and so a
        // different class object from the open generic one in the table.
        ScriptingClassPtr exposedReference = CoreClass(core, CoreModuleClass::kExposedReference_1);
        if (exposedReference == nullptr || strcmp(ScriptingClassGetName(info.fieldClass), ScriptingClassGetName(exposedReference)) != 0)
            return;
    }
    else if (info.typeCode != kCodeValueType && info.typeCode != kCodeClass)
    {
        return;
    }

    // Nested serializable classes and structs.
    if (!IsSerializableScriptClass(info.fieldClass))
        return;
    // Built before the owner's command is appended, because the owner needs the count and an empty
    // result can cancel the field.
    SerializationCommandList nested = BuildNestedCommands(context, info.fieldClass, info, list);
    if (IsReferencesOnlyKind(context.kind) && nested.commands.empty())
        return;
    command.callback = table.transferNestedClass;
    // For kinds that visit more than references, a class without fields still gets its command,
    // with a count of 0.
    data.subCommandCount = int32_t(nested.commands.size());
    list.commands.push_back(command);
    AppendCommands(list, nested);
}
