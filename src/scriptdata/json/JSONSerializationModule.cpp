/*
 * Connects JSON transfers of script objects to the engine's table and command list machinery. Once
 * registered, the module's initialise callback hooks two functions: one fills and registers a
 * table for each kind, the other adds a class's command lists for both. A direct transfer instead
 * builds a temporary list for its kind and runs it over the instance's bytes.
 */
#include <memory>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/modules/ModuleCallbacks.h"
#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/json/JSONRead.h"
#include "scriptdata/json/JSONScriptFields.h"
#include "scriptdata/json/JSONWrite.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/bindings/StaticModuleList.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
void Nothing() {}

// The reading table first, then the writing one.
void BuildJSONCommandLists(ScriptingClassPtr klass, ScriptSerializationCache& cache, bool& depthLimitReported)
{
    AddCommandListForKindFromTable(kScriptTransferJSONRead, klass, cache, depthLimitReported);
    AddCommandListForKindFromTable(kScriptTransferJSONWrite, klass, cache, depthLimitReported);
}

void InitializeJSONSerialization()
{
    GlobalCallbacks::Get().scriptingManagersInitialized.Register(&BuildJSONScriptTransferTables);
    RegisterSerializationCacheBuilder(&BuildJSONCommandLists);
}

// Undoes InitializeJSONSerialization with the same two function pointers; a hook added there needs
// its removal here.
void CleanupJSONSerialization()
{
    GlobalCallbacks::Get().scriptingManagersInitialized.Unregister(&BuildJSONScriptTransferTables);
    UnregisterSerializationCacheBuilder(&BuildJSONCommandLists);
}

// The transfer pointer carries no type, so kind has to name the back end it really points to: kind
// 9 goes with a JSONRead, kind 8 with a JSONWrite. The two public overloads keep that pairing.
void RunJSONScriptTransfer(void* transfer, ScriptTransferKind kind, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    if (instance == nullptr || klass == nullptr)
        return;
    // The list belongs to this call and is freed on return; a null result ends the transfer with
    // the instance untouched.
    std::unique_ptr<SerializationCommandList> list(BuildTemporarySerializationCommands(klass, kind));
    if (list == nullptr)
        return;
    ManagedTransferState state;
    state.isObject = 1;
    state.data = ScriptingObjectBytes(instance);
    state.klass = klass;
    state.baseOffset = -1;
    state.transfer = transfer;
    RunSubCommands(list->commands.begin(), int32_t(list->commands.size()), state);
}
} // namespace

void BuildJSONScriptTransferTables()
{
    const std::pair<ScriptTransferKind, void (*)(TransferFunctionTable&)> kinds[] = {
        {kScriptTransferJSONRead, &FillJSONReadTransferFunctions},
        {kScriptTransferJSONWrite, &FillJSONWriteTransferFunctions},
    };
    for (const auto& [kind, fill] : kinds)
    {
        TransferFunctionTable* table = new TransferFunctionTable();
        // Filled first and registered last, so the registry gets a complete table.
        fill(*table);
        RegisterTransferFunctionTable(kScriptTransferTableIndex(kind), table);
    }
}

void RegisterJSONSerializationModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &InitializeJSONSerialization, &CleanupJSONSerialization);
}

void InstallJSONSerializationModule() { SetJSONSerializationModuleRegistration(&RegisterJSONSerializationModule); }

void RemoveJSONSerializationModule()
{
    SetJSONSerializationModuleRegistration(nullptr);
    // Clearing the registration does not undo an initialisation that already ran, so the hooks are
    // taken out directly.
    CleanupJSONSerialization();
}

void TransferScriptObjectJSON(JSONRead& reader, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    RunJSONScriptTransfer(&reader, kScriptTransferJSONRead, instance, klass);
}

void TransferScriptObjectJSON(JSONWrite& writer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    RunJSONScriptTransfer(&writer, kScriptTransferJSONWrite, instance, klass);
}
