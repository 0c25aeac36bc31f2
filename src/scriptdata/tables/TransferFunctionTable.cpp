#include "scriptdata/tables/TransferFunctionTable.h"

#include <memory>
#include <mutex>
#include <vector>

#include "core/logging/Log.h"
#include "objects/modules/ModuleInterfaces.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Tables are created on the main thread before any script transfer and only read afterwards.
std::vector<std::unique_ptr<TransferFunctionTable>>& Tables()
{
    static std::vector<std::unique_ptr<TransferFunctionTable>> tables;
    return tables;
}

ScriptingClassPtr CoreClass(int slot)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    return core != nullptr ? core->GetClass(slot) : nullptr;
}

// The class of each built-in row, in row order.
void RowClasses(ScriptingClassPtr (&classes)[kBuiltinTransferRowCount])
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    classes[kRowInt32] = common.int32;
    classes[kRowBoolean] = common.boolean;
    classes[kRowSingle] = common.single;
    classes[kRowString] = common.string;
    classes[kRowVector3] = CoreClass(CoreModuleClass::kVector3);
    classes[kRowVector3Int] = CoreClass(CoreModuleClass::kVector3Int);
    classes[kRowVector2] = CoreClass(CoreModuleClass::kVector2);
    classes[kRowVector2Int] = CoreClass(CoreModuleClass::kVector2Int);
    classes[kRowQuaternion] = CoreClass(CoreModuleClass::kQuaternion);
    classes[kRowColor] = CoreClass(CoreModuleClass::kColor);
    classes[kRowBounds] = CoreClass(CoreModuleClass::kBounds);
    classes[kRowBoundsInt] = CoreClass(CoreModuleClass::kBoundsInt);
    classes[kRowByte] = common.byteClass;
    classes[kRowInt16] = common.int16;
    classes[kRowInt64] = common.int64;
    classes[kRowChar] = common.charClass;
    classes[kRowVector4] = CoreClass(CoreModuleClass::kVector4);
    classes[kRowRect] = CoreClass(CoreModuleClass::kRect);
    classes[kRowRectInt] = CoreClass(CoreModuleClass::kRectInt);
    classes[kRowMatrix4x4] = CoreClass(CoreModuleClass::kMatrix4x4);
    classes[kRowColor32] = CoreClass(CoreModuleClass::kColor32);
    classes[kRowLayerMask] = CoreClass(CoreModuleClass::kLayerMask);
    classes[kRowPropertyName] = CoreClass(CoreModuleClass::kPropertyName);
    classes[kRowAnimationCurve] = CoreClass(CoreModuleClass::kAnimationCurve);
    classes[kRowGradient] = CoreClass(CoreModuleClass::kGradient);
    classes[kRowRectOffset] = CoreClass(CoreModuleClass::kRectOffset);
    classes[kRowSByte] = common.sByte;
    classes[kRowUInt16] = common.uInt16;
    classes[kRowUInt32] = common.uInt32;
    classes[kRowUInt64] = common.uInt64;
    classes[kRowDouble] = common.doubleClass;
}
} // namespace

void FillScriptFieldTransferTable(TransferFunctionTable& table, const TransferKindCallbacks& callbacks)
{
    table.entries.clear();
    ScriptingClassPtr classes[kBuiltinTransferRowCount];
    RowClasses(classes);
    for (int row = 0; row < kBuiltinTransferRowCount; ++row)
    {
        TransferFunctionEntry entry;
        entry.klass = classes[row];
        entry.transferField = callbacks.rows[row].transferField;
        entry.transferArray = callbacks.rows[row].transferArray;
        entry.transferFixedBuffer = callbacks.rows[row].transferFixedBuffer;
        // Booleans and chars keep their meaning in the type tree; bytes and UInt16 share
        // their callbacks and differ only here.
        entry.metaFlags = row == kRowBoolean ? 0x100u : row == kRowChar ? 0x2000000u : 0u;
        entry.holdsReferences = 0;
        table.entries.push_back(entry);
    }
    // The style row: the only built-in row whose values hold engine-object references.
    IIMGUI* gui = GetIIMGUI();
    if (ScriptingClassPtr style = gui != nullptr ? static_cast<ScriptingClassPtr>(gui->GetGUIStyleClass()) : nullptr)
        table.entries.push_back(TransferFunctionEntry{style, callbacks.guiStyle.transferField, callbacks.guiStyle.transferArray,
                                                      nullptr, 0, 1});
    table.invokeSerializationCallback = callbacks.invokeSerializationCallback;
    table.transferArrayField = callbacks.transferArrayField;
    table.transferNestedClass = callbacks.transferNestedClass;
    table.transferClassArrayElement = callbacks.transferClassArrayElement;
    table.engineObjectReference = TransferFunctionEntry{CoreClass(CoreModuleClass::kObject), callbacks.referenceField,
                                                        callbacks.referenceArray, nullptr, 0, 1};
}

void RegisterTransferFunctionTable(int index, TransferFunctionTable* table)
{
    auto& tables = Tables();
    if (index < 0)
        return;
    if (size_t(index) >= tables.size())
        tables.resize(size_t(index) + 1);
    tables[size_t(index)].reset(table);
}

TransferFunctionTable* GetTransferFunctionTable(ScriptTransferKind kind)
{
    auto& tables = Tables();
    const size_t index = size_t(kScriptTransferTableIndex(kind));
    return index < tables.size() ? tables[index].get() : nullptr;
}

void RegisterScriptTransferFunctionTables()
{
    struct KindFill
    {
        int index;
        void (*fill)(TransferFunctionTable&);
    };
    const KindFill kinds[] = {
        {kScriptTransferStreamRead, &FillStreamReaderTransferFunctions},
        {kScriptTransferStreamWrite, &FillStreamWriterTransferFunctions},
        {kScriptTransferTypeTree, &FillTypeTreeTransferFunctions},
        {kScriptTransferTableIndex(kScriptTransferReferenceRemap), &FillRemapperTransferFunctions},
        {kScriptTransferConvertingRead, &FillConvertingReaderTransferFunctions},
    };
    for (const KindFill& kind : kinds)
    {
        TransferFunctionTable* table = new TransferFunctionTable();
        kind.fill(*table);
        RegisterTransferFunctionTable(kind.index, table);
    }
}

void ClearTransferFunctionTables() { Tables().clear(); }

const TransferFunctionEntry* FindTransferFunctionEntry(const TransferFunctionTable& table, ScriptingClassPtr klass,
                                                       ScriptingFieldPtr field, const ModuleClassTable* coreClasses)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingTypePtr base = ScriptingClassGetEnumBaseType(klass);
        const int code = base != nullptr ? ScriptingTypeGetTypeCode(base) : 0;
        if (code == 10 || code == 11)
        {
            if (field != nullptr)
                LogMessage(FormatUnsupportedEnumFieldMessage(field).c_str(), 0, "", 115, kLogModeError);
            return nullptr;
        }
        klass = base != nullptr ? ScriptingClassFromType(base) : nullptr;
        if (klass == nullptr)
            return nullptr;
    }
    for (const TransferFunctionEntry& entry : table.entries)
        if (entry.klass == klass)
            return &entry;
    ScriptingClassPtr engineObject = coreClasses != nullptr ? coreClasses->GetClass(CoreModuleClass::kObject) : nullptr;
    if (engineObject != nullptr && ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)) == 18 &&
        ScriptingClassHasParent(klass, engineObject))
        return &table.engineObjectReference;
    return nullptr;
}
