#include "scriptdata/transfer/ScriptInstanceTransfer.h"

#include <memory>

#include "core/threads/ThreadId.h"
#include "scriptdata/cache/ScriptSerializationCache.h"
#include "scriptdata/json/JSONScriptFields.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"

namespace
{
void RunScriptTransfer(void* transfer, ScriptTransferKind kind, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                       MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    // Threads other than the main thread (the loading thread) make managed objects here.
    if (!CurrentThreadIsMainThread())
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
    const SerializationCommandList* list =
        cache != nullptr && cache->scriptClass == klass ? GetSerializationCommands(cache, kind) : nullptr;
    std::unique_ptr<SerializationCommandList> temporary;
    if (list == nullptr)
    {
        temporary.reset(BuildTemporarySerializationCommands(klass, kind));
        list = temporary.get();
    }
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

// The script components' field transfers.
class ScriptComponentFieldTransfer : public ScriptFieldTransfer
{
public:
    void Transfer(TransferStreamWriter& transfer, MonoBehaviour& behaviour) override { Run(transfer, behaviour); }
    void Transfer(TransferStreamReader& transfer, MonoBehaviour& behaviour) override { Run(transfer, behaviour); }
    void Transfer(TransferPPtrRemapper& transfer, MonoBehaviour& behaviour) override { Run(transfer, behaviour); }
    void Transfer(TransferTypeTreeBuilder& transfer, MonoBehaviour& behaviour) override { Run(transfer, behaviour); }
    void Transfer(TransferConvertingReader& transfer, MonoBehaviour& behaviour) override { Run(transfer, behaviour); }

private:
    template<class TransferFunction>
    static void Run(TransferFunction& transfer, MonoBehaviour& behaviour)
    {
        TransferScriptFields(transfer, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    }
};

ScriptComponentFieldTransfer gComponentFieldTransfer;

void DeleteSerializationCache(ScriptSerializationCache* cache) { DestroyScriptSerializationCache(cache); }
} // namespace

void TransferScriptFields(TransferStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    RunScriptTransfer(&transfer, kScriptTransferStreamRead, instance, klass, cache);
}

void TransferScriptFields(TransferStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    RunScriptTransfer(&transfer, kScriptTransferStreamWrite, instance, klass, cache);
}

void TransferScriptFields(TransferTypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    RunScriptTransfer(&transfer, kScriptTransferTypeTree, instance, klass, cache);
}

void TransferScriptFields(TransferConvertingReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    RunScriptTransfer(&transfer, kScriptTransferConvertingRead, instance, klass, cache);
}

void TransferScriptFields(TransferPPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    RunScriptTransfer(&transfer, kScriptTransferReferenceRemap, instance, klass, cache);
}

void InstallScriptFieldSerialization()
{
    SetScriptSerializationCacheDeleter(&DeleteSerializationCache);
    SetRegisterScriptTransferFunctionTables(&RegisterScriptTransferFunctionTables, &ClearTransferFunctionTables);
    SetScriptFieldTransfer(&gComponentFieldTransfer);
    InstallJSONSerializationModule();
}

void RemoveScriptFieldSerialization()
{
    RemoveJSONSerializationModule();
    SetScriptFieldTransfer(nullptr);
    SetRegisterScriptTransferFunctionTables(nullptr);
    ClearTransferFunctionTables();
}
