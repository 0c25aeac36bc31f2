/*
 * Starts and stops managed scripting for the engine and answers which managed class wraps which
 * native type. InitializeScriptingRuntime comes first; AwakeAfterLoad on the loaded manager then
 * opens the assembly images, fills the common classes and builds the type maps, and later queries
 * read those results instead of searching again. The manager is reached through its slot in the
 * game manager table, so lookups made while it loads depend on it being registered there. Script
 * caches live in a locked registry that shares ownership of its records by reference count. Hooks
 * for bindings and transfer tables are file-level pointers and must be set before the step that
 * calls them.
 */
#include "scripting/manager/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "files/vfs/FileSystem.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/bindings/InternalCallList.h"
#include "objects/type/TypeManager.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

// The script set is an array like a vector; files name its type "set".
template<>
struct SerializeTraits<MonoScriptSet> : SerializeTraitsContainer<MonoScriptSet, ObjectReferenceField<MonoScript>>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        // Function-local static: the common string is fetched on the first call and the same
        // pointer is returned afterwards.
        static const char* const name = SerializeCommonString("set");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(MonoScriptSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, false, 0);
    }
};

namespace
{
// While this is null, step 8 of AwakeAfterLoad is skipped and the manager does not count as having
// registered tables.
RegisterScriptTransferTablesFunction gRegisterTransferTables = nullptr;
ReleaseScriptTransferTablesFunction gReleaseTransferTables = nullptr;
// Starts out as the build's own list, so the runtime start works without a setter call; setting it
// to null makes the start register nothing.
RegisterNativeBindingsFunction gRegisterNativeBindings = &RegisterBuildInternalCalls;
CommonScriptingClasses gNoCommonClasses{};

// The namespaces a native type's managed class is looked for in, in this order.
const char* const kEngineClassNamespaces[] = {
    "TolvaEngine",           "TolvaEngine.Audio",     "TolvaEngine.Playables", "TolvaEngine.Playables.Audio",
    "TolvaEngine.U2D",       "TolvaEngine.AI",        "TolvaEngine.Profiling", "TolvaEngine.XR",
    "TolvaEngine.Rendering", "TolvaEngine.Tilemaps",  "TolvaEngine.Video",
};

// The first class of that name in the module's assembly, over the engine namespaces.
ScriptingClassPtr FindModuleClass(const char* module, const char* className)
{
    // Module "Physics" gives "TolvaEngine.PhysicsModule.dll". A class name present in two of the
    // namespaces resolves to the one listed earlier, so reordering the list can change which class
    // a native type gets.
    const core::string assembly = FormatToString("TolvaEngine.%sModule.dll", module);
    for (const char* namespaze : kEngineClassNamespaces)
        if (ScriptingClassPtr klass = FindClassInAssembly(assembly.c_str(), namespaze, className))
            return klass;
    return nullptr;
}

// Ties a member of CommonScriptingClasses to the name it is looked up by, so one loop can fill
// them. The 28 class rows and 3 method rows cover 31 of the 33 slots; engineCoreImage and
// floatArray are derived in FillCommonScriptingClasses. A new field without a row or code of its
// own stays null.
struct CommonClassSlot
{
    ScriptingClassPtr CommonScriptingClasses::*slot;
    const char* namespaze;
    const char* name;
};
const CommonClassSlot kCommonClassSlots[] = {
    {&CommonScriptingClasses::enumClass, "System", "Enum"},
    {&CommonScriptingClasses::iEnumerator, "System.Collections", "IEnumerator"},
    {&CommonScriptingClasses::systemObject, "System", "Object"},
    {&CommonScriptingClasses::systemType, "System", "Type"},
    {&CommonScriptingClasses::valueType, "System", "ValueType"},
    {&CommonScriptingClasses::attribute, "System", "Attribute"},
    {&CommonScriptingClasses::fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute"},
    {&CommonScriptingClasses::intPtr, "System", "IntPtr"},
    {&CommonScriptingClasses::uInt16, "System", "UInt16"},
    {&CommonScriptingClasses::uInt32, "System", "UInt32"},
    {&CommonScriptingClasses::uInt64, "System", "UInt64"},
    {&CommonScriptingClasses::int16, "System", "Int16"},
    {&CommonScriptingClasses::int32, "System", "Int32"},
    {&CommonScriptingClasses::int64, "System", "Int64"},
    {&CommonScriptingClasses::boolean, "System", "Boolean"},
    {&CommonScriptingClasses::multicastDelegate, "System", "MulticastDelegate"},
    {&CommonScriptingClasses::attributeUsageAttribute, "System", "AttributeUsageAttribute"},
    {&CommonScriptingClasses::hashtable, "System.Collections", "Hashtable"},
    {&CommonScriptingClasses::arrayList, "System.Collections", "ArrayList"},
    {&CommonScriptingClasses::dateTime, "System", "DateTime"},
    {&CommonScriptingClasses::iDictionary, "System.Collections", "IDictionary"},
    {&CommonScriptingClasses::iList, "System.Collections", "IList"},
    {&CommonScriptingClasses::sByte, "System", "SByte"},
    {&CommonScriptingClasses::byteClass, "System", "Byte"},
    {&CommonScriptingClasses::charClass, "System", "Char"},
    {&CommonScriptingClasses::string, "System", "String"},
    {&CommonScriptingClasses::single, "System", "Single"},
    {&CommonScriptingClasses::doubleClass, "System", "Double"},
};

// Same scheme for methods, with the declaring class named as well. Property getters go by their
// method name, which is why the Current property appears as "get_Current".
struct CommonMethodSlot
{
    ScriptingMethodPtr CommonScriptingClasses::*slot;
    const char* namespaze;
    const char* className;
    const char* name;
};
const CommonMethodSlot kCommonMethodSlots[] = {
    {&CommonScriptingClasses::iEnumeratorMoveNext, "System.Collections", "IEnumerator", "MoveNext"},
    {&CommonScriptingClasses::iEnumeratorGetCurrent, "System.Collections", "IEnumerator", "get_Current"},
    {&CommonScriptingClasses::iDisposableDispose, "System", "IDisposable", "Dispose"},
};

void FillCommonScriptingClasses(CommonScriptingClasses& common)
{
    // The tables are rebuilt before the core table is read, because the class of "Object" taken
    // from it supplies engineCoreImage. Without a core table or that class the image stays null
    // and the remaining slots are still filled.
    RebuildRegisteredModuleClassTables();
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr engineObject = core != nullptr ? core->GetClass(CoreModuleClass::kObject) : nullptr;
    common.engineCoreImage = engineObject != nullptr ? ScriptingClassGetImage(engineObject) : nullptr;
    for (const CommonClassSlot& s : kCommonClassSlots)
        common.*s.slot = FindCorlibClass(s.namespaze, s.name);
    for (const CommonMethodSlot& s : kCommonMethodSlots)
        common.*s.slot = FindCorlibMethod(s.namespaze, s.className, s.name);
    // The array class is made from the element class with rank 1, so this has to follow the loop
    // that sets single.
    common.floatArray = common.single != nullptr ? ScriptingArrayClassGet(common.single, 1) : nullptr;
}

// Calls a static method of the core module's table with the arguments the caller added;
// a managed exception is logged by the call and does not stop the caller.
void InvokeCoreTableMethod(int slot, const char* stringArgument = nullptr)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr method = core != nullptr ? core->GetMethod(slot) : nullptr;
    // A missing table or method turns the call into a no-op, so the load steps built on this
    // helper carry on without it.
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    // Null means the method takes no argument; an empty string is still passed as one.
    if (stringArgument != nullptr)
        call.arguments.AddString(stringArgument);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}
} // namespace

// ---- ScriptingManager -----------------------------------------------------------------------
uint32_t gNativeTypeMapGeneration = 1;

namespace
{
// Runs when a manager is made, destroyed or has its maps rebuilt. An answer cached with generation
// 7 has to be looked up again once the counter reads 8. After 4294967295 the increment gives 0,
// which is replaced by 1.
void NativeTypeMapsChanged()
{
    // Wraps past 0, which callers use for "nothing cached".
    if (++gNativeTypeMapGeneration == 0)
        gNativeTypeMapGeneration = 1;
}
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyTypes(kMemScriptManager)
{
    // A new manager starts with empty maps, so answers cached from an earlier one no longer hold.
    NativeTypeMapsChanged();
}

ScriptingManager::~ScriptingManager()
{
    NativeTypeMapsChanged();
    // The registry's counts go; records other holders keep live on until their release.
    std::map<uint64_t, MonoScriptCache*> caches;
    {
        // The map is emptied under the lock but the counts are dropped after it is released, so
        // the work done by Release does not run while the registry is locked.
        Mutex::AutoLock lock(m_ScriptCacheLock);
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        entry.second->Release();
}

size_t ScriptingManager::GetScriptCacheCount() const
{
    Mutex::AutoLock lock(m_ScriptCacheLock);
    return m_ScriptCaches.size();
}

MonoScriptCache* ScriptingManager::FindScriptCache(uint64_t key) const
{
    // The lock covers the lookup only and no count is added for the caller; whoever keeps the
    // record has to take a count of its own.
    Mutex::AutoLock lock(m_ScriptCacheLock);
    auto it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// If two threads build a record for the same class, the first one in is mapped and both get it
// back. The second caller sees a pointer other than its own and still owns the record it passed,
// whose registryCountUnclaimed flag is left as it was.
MonoScriptCache* ScriptingManager::InsertScriptCache(MonoScriptCache* cache)
{
    Mutex::AutoLock lock(m_ScriptCacheLock);
    auto [it, inserted] = m_ScriptCaches.emplace(cache->classKey, cache);
    // A key mapped to null counts as free and takes the new record.
    if (!inserted && it->second == nullptr)
    {
        it->second = cache;
        inserted = true;
    }
    // From here one of the record's counts belongs to the registry, to be dropped by
    // ReleaseScriptCacheIfUnused or the destructor.
    if (inserted)
        cache->registryCountUnclaimed = false;
    return it->second;
}

void ScriptingManager::ReleaseScriptCacheIfUnused(uint64_t key)
{
    MonoScriptCache* cache = nullptr;
    {
        // The count is tested and the entry erased under one lock, so FindScriptCache cannot hand
        // the record out in between. A count of 1 is the registry's own; 2 or more means someone
        // else still holds it.
        Mutex::AutoLock lock(m_ScriptCacheLock);
        auto it = m_ScriptCaches.find(key);
        if (it == m_ScriptCaches.end() || it->second == nullptr || it->second->refCount.load() > 1)
            return;
        cache = it->second;
        m_ScriptCaches.erase(it);
    }
    cache->Release();
}

const RuntimeTypeInfo* ScriptingManager::FindNativeTypeForClass(ScriptingClassPtr klass) const
{
    // Relies on m_TypeByClass being sorted by class pointer, as the end of
    // RebuildNativeTypeToScriptingClassMaps leaves it. lower_bound gives the first entry not below
    // klass, hence the equality test; a script class derived from a wrapper class is not matched
    // to its base.
    auto it = std::lower_bound(m_TypeByClass.begin(), m_TypeByClass.end(), klass,
                               [](const auto& pair, ScriptingClassPtr k) { return pair.first < k; });
    return it != m_TypeByClass.end() && it->first == klass ? it->second : nullptr;
}

ScriptingClassPtr ScriptingManager::GetClassForNativeType(const RuntimeTypeInfo* type) const
{
    // An index beyond the map gives null, and so does every type before the maps are first built.
    return type != nullptr ? GetClassForRuntimeTypeIndex(type->runtimeTypeIndex) : nullptr;
}

ScriptingObjectPtr ScriptingManager::InstantiateClass(ScriptingClassPtr klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

int ScriptingManager::GetAssemblyIndexOfImage(ScriptingImagePtr image) const
{
    // The position is also the index into m_AssemblyNames, because LoadAssemblyImages keeps one
    // slot for each name.
    auto it = std::find(m_Images.begin(), m_Images.end(), image);
    return it != m_Images.end() ? int(it - m_Images.begin()) : -1;
}

void ScriptingManager::SetAssemblyNames(const std::vector<core::string>& names, const dynamic_array<int32_t>& types)
{
    // Only the lists are stored; m_Images keeps its old contents until LoadAssemblyImages runs
    // again.
    m_AssemblyNames = names;
    m_AssemblyTypes = types;
}

void ScriptingManager::AddScript(int32_t instanceID)
{
    // The binary search needs m_Scripts sorted. With IDs 10 and 30 present, 20 goes between them,
    // and a second 30 changes nothing.
    auto it = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), instanceID,
                               [](const ObjectReferenceField<MonoScript>& s, int32_t id) { return s.m_InstanceID < id; });
    if (it != m_Scripts.end() && it->m_InstanceID == instanceID)
        return;
    ObjectReferenceField<MonoScript> script;
    script.m_InstanceID = instanceID;
    m_Scripts.insert(it, script);
}

void ScriptingManager::LoadAssemblyImages()
{
    // Every slot starts null and is filled by index, so an empty name or an assembly that fails to
    // open leaves a gap instead of shifting the later ones.
    m_Images.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        const RuntimeAssembly* assembly = RuntimeApiDomainAssemblyOpen(ScriptingDomainGet(), m_AssemblyNames[i].c_str());
        m_Images[i] = assembly != nullptr ? RuntimeApiAssemblyGetImage(assembly) : nullptr;
    }
}

// Builds two maps that are deliberately not mirror images. If type A has its own class K and its
// derived type B has none, m_ClassByType gives K for both A and B, while m_TypeByClass maps K to A
// alone.
void ScriptingManager::RebuildNativeTypeToScriptingClassMaps()
{
    NativeTypeMapsChanged();
    std::vector<const RuntimeTypeInfo*> types;
    FindAllDerivedTypes(TypeOf<Object>(), types, false);
    m_ClassByType.assign(GetRuntimeTypeRegistry().GetRuntimeTypeCount(), nullptr);
    m_TypeByClass.clear();
    ScriptingClassPtr engineObject = FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "Object");

    // Each type's own class first; then types without one take their nearest base's.
    std::vector<ScriptingClassPtr> own(m_ClassByType.size(), nullptr);
    for (const RuntimeTypeInfo* type : types)
    {
        // A class found by name counts only if it derives from the engine's managed "Object",
        // which keeps out unrelated classes of the same name. If that base class is not found, no
        // native type gets a class.
        ScriptingClassPtr klass = FindModuleClass(type->module, type->className);
        if (klass != nullptr && engineObject != nullptr && ScriptingClassHasParent(klass, engineObject) &&
            type->runtimeTypeIndex < own.size())
            own[type->runtimeTypeIndex] = klass;
    }
    // A second pass, because the walk up the bases reads own for other types; with own complete,
    // the order of the list does not matter.
    for (const RuntimeTypeInfo* type : types)
    {
        if (type->runtimeTypeIndex >= own.size())
            continue;
        ScriptingClassPtr klass = nullptr;
        for (const RuntimeTypeInfo* t = type; t != nullptr && klass == nullptr; t = t->base)
            klass = t->runtimeTypeIndex < own.size() ? own[t->runtimeTypeIndex] : nullptr;
        m_ClassByType[type->runtimeTypeIndex] = klass;
        // Inherited classes are left out here, so each class leads back to the type it was found
        // for, not to a derived one.
        if (own[type->runtimeTypeIndex] != nullptr)
            m_TypeByClass.emplace_back(own[type->runtimeTypeIndex], type);
    }

    // The classes of the message argument types that are not engine objects.
    const ScriptingImagePtr corlib = ScriptingGetCorlib();
    // Pairs each managed class with the name its native type is registered under, which can
    // differ: System.Int32 is "int" and System.Single is "float". A pair with either side missing
    // is skipped.
    const std::pair<ScriptingClassPtr, const char*> messageArguments[] = {
        {FindModuleClass("Physics", "Collision"), "Collision"},
        {FindModuleClass("Physics2D", "Collision2D"), "Collision2D"},
        {ScriptingClassFromName(corlib, "System", "Boolean"), "bool"},
        {ScriptingClassFromName(corlib, "System", "Int32"), "int"},
        {ScriptingClassFromName(corlib, "System", "Single"), "float"},
    };
    for (const auto& [klass, typeName] : messageArguments)
    {
        const RuntimeTypeInfo* type = FindTypeByName(typeName);
        if (klass != nullptr && type != nullptr)
            m_TypeByClass.emplace_back(klass, type);
    }

    // The sort is stable and the erase keeps the first entry of each run, so when a class occurs
    // twice the one added earlier wins, engine types before message arguments.
    std::stable_sort(m_TypeByClass.begin(), m_TypeByClass.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_TypeByClass.erase(std::unique(m_TypeByClass.begin(), m_TypeByClass.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        m_TypeByClass.end());
}

// ---- MonoManager --------------------------------------------------------------------------
MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}

// This body runs before the base destructor, so the transfer tables and module class tables are
// released before the script caches.
MonoManager::~MonoManager()
{
    // The transfer tables this manager registered go with it.
    if (m_RegisteredTransferTables && gReleaseTransferTables != nullptr)
        gReleaseTransferTables();
    ReleaseRegisteredModuleClassTables();
    m_CommonClasses = CommonScriptingClasses{};
}

void MonoManager::AwakeAfterLoad(AwakeFromLoadMode)
{
    // A manager read from the global settings wakes inside its own load, before the loader
    // fills the manager table: every lookup below finds classes through the registered
    // manager, so it registers itself first.
    if (GetGameManagerByIndex(kScriptManagerIndex) != this)
        SetGameManagerByIndex(kScriptManagerIndex, this);
    // 1. The images of the script assemblies.
    LoadAssemblyImages();
    // 2. The managed synchronization context.
    InvokeCoreTableMethod(CoreModuleClass::kTolvaSynchronizationContext_InitializeSynchronizationContext);
    // The class library's console writes into the engine's log from here on, so what
    // scripts print is not lost.
    InvokeCoreTableMethod(CoreModuleClass::kClassLibraryInitializer_Init);
    // 3. Unhandled managed exceptions reach the engine's log.
    if (ScriptingClassPtr handler = FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "UnhandledExceptionHandler"))
    {
        ScriptingMethodCall call(ScriptingFindMethodByName(handler, "RegisterUECatcher", kScriptingAnyParameterCount));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
    // 4. The module tables again, now over the loaded assemblies, and the common classes.
    FillCommonScriptingClasses(m_CommonClasses);
    // 5. The project folder the managed stack traces are shown relative to.
    {
        // The folder is passed with a trailing slash, "/work/game" becoming "/work/game/". Without
        // a file system it stays empty, gets no slash, and is passed as an empty string.
        core::string folder = GetFileSystem() != nullptr ? core::string(GetFileSystem()->GetCurrentDirectory().c_str(), kMemString)
                                                         : core::string(kMemString);
        if (!folder.empty())
            folder += "/";
        InvokeCoreTableMethod(CoreModuleClass::kStackTraceUtility_SetProjectFolder, folder.c_str());
    }
    // 6. Which managed class wraps which native type.
    RebuildNativeTypeToScriptingClassMaps();
    // 7. Script stack traces for log entries.
    SetScriptStackTraceCallback(&ExtractScriptStackTraceForLog);
    // 8. The script field transfer tables.
    if (gRegisterTransferTables != nullptr)
    {
        gRegisterTransferTables();
        // Remembered per manager, so a manager that never got this far does not release tables it
        // did not register.
        m_RegisteredTransferTables = true;
    }
    // 9. Everything waiting for managed code to be usable.
    GlobalCallbacks::Get().scriptingManagersInitialized.Invoke();
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    // Scripts come first because they are the object references; a remapping pass needs only those
    // and returns before the assembly lists.
    transfer.SetVersion(3);
    transfer.Transfer(m_Scripts, "m_Scripts");
    // The assembly lists reference nothing.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    TransferAlignedArray(transfer, m_AssemblyNames, "m_AssemblyNames");
    TransferAlignedArray(transfer, m_AssemblyTypes, "m_AssemblyTypes");
    // AddScript searches m_Scripts by bisection, so order is restored after reading whatever order
    // the data had. Duplicate IDs in the data are kept.
    if constexpr (TransferFunction::kIsReading)
        std::stable_sort(m_Scripts.begin(), m_Scripts.end(),
                         [](const auto& a, const auto& b) { return a.m_InstanceID < b.m_InstanceID; });
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(MonoManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(MonoManager)

void MonoManager::RegisterClass()
{
    ObjectClassDescription description{"MonoManager", "", kMonoManagerClassID, false, true, nullptr, nullptr, nullptr};
    RegisterObjectClass<MonoManager>(description);
}

// ---- Access ---------------------------------------------------------------------------------
ScriptingManager* GetScriptingManagerPtr()
{
    return GetMonoManager();
}

MonoManager* GetMonoManager()
{
    // The type test guards the cast: an empty slot, or one holding another kind of manager, gives
    // null.
    GameManager* manager = GetGameManagerByIndex(kScriptManagerIndex);
    return manager != nullptr && manager->Is<MonoManager>() ? static_cast<MonoManager*>(manager) : nullptr;
}

CommonScriptingClasses& GetCommonScriptingClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr)
        return manager->GetCommonClasses();
    // Callers get a mutable reference, so the shared fallback is cleared on each call and nothing
    // written through an earlier one shows up.
    gNoCommonClasses = CommonScriptingClasses{};
    return gNoCommonClasses;
}

void SetRegisterScriptTransferFunctionTables(RegisterScriptTransferTablesFunction function,
                                            ReleaseScriptTransferTablesFunction release)
{
    // Registration is read only in step 8 of AwakeAfterLoad, so a manager already loaded is not
    // affected. The release hook is read when the manager is destroyed, so the one set last is the
    // one called.
    gRegisterTransferTables = function;
    gReleaseTransferTables = release;
}
void SetRegisterNativeBindings(RegisterNativeBindingsFunction function) { gRegisterNativeBindings = function; }

// ---- Runtime start and shutdown ---------------------------------------------------------------
bool InitializeScriptingRuntime(const char* configDir, const char* dataDir, int argc, const char* const argv[])
{
    if (gRegisterNativeBindings != nullptr)
        gRegisterNativeBindings();
    RuntimeApiSetUnhandledExceptionPolicy(0);
    RuntimeApiSetCommandLineArguments(argc, argv, dataDir);
    RuntimeApiSetConfigDir(configDir);
    RuntimeApiSetDataDir(dataDir);
    // A runtime that cannot start (missing or stale metadata) fails start-up.
    if (!RuntimeApiInit("CILNAT Root Domain"))
        return false;
    RuntimeApiSetConfig("unused_application_configuration");
    // Reached only once the runtime has started; a failed start returns earlier with no services
    // installed.
    InstallScriptingServices();
    return true;
}

void ShutdownScriptingRuntime()
{
    // Listeners are told first, while the domain still exists and they can still reach managed
    // objects.
    GlobalCallbacks::Get().scriptingDomainUnloading.Invoke();
    // The managed modules let go of their run-long objects and the finalizers of everything
    // let go run while the bindings their clean-ups call are still registered.
    RuntimeApiUnloadDomain();
    // Cleared after the unload, so entries logged by finalizers can still carry script stack
    // traces, and before the runtime stops, so later log entries do not call into it.
    SetScriptStackTraceCallback(nullptr);
    RemoveScriptingServices();
    RuntimeApiShutdown();
}

// ---- Class predicates of script serialization -------------------------------------------------
namespace
{
bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    // The image test keeps a script's own class of the same name from matching. The namespace is
    // not compared.
    return klass != nullptr && ScriptingClassGetImage(klass) == ScriptingGetCorlib() &&
           strcmp(ScriptingClassGetName(klass), name) == 0;
}
} // namespace

bool IsCorlibGenericList(ScriptingClassPtr klass) { return IsCorlibClassNamed(klass, "List`1"); }
bool IsCorlibGenericDictionary(ScriptingClassPtr klass) { return IsCorlibClassNamed(klass, "Dictionary`2"); }

ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    if (!IsCorlibGenericList(klass))
        return nullptr;
    // The iterator starts at null and each call advances it by one field. The first result is
    // dropped and the second returned, so this depends on the items array being the second field
    // the class library's list declares.
    void* iter = nullptr;
    RuntimeApiClassGetFields(klass, &iter);
    return RuntimeApiClassGetFields(klass, &iter);
}

core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field)
{
    // The runtime allocates this name, so it is freed here, but only after the message has copied
    // it. A field "mode" of type "BigEnum" in class "Door" gives "Unsupported enum type 'BigEnum'
    // used for field 'mode' in class 'Door'"; a null name prints as empty.
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    core::string message = FormatToString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                          typeName != nullptr ? typeName : "", ScriptingFieldGetName(field),
                                          ScriptingClassGetName(ScriptingFieldGetParent(field)));
    RuntimeApiFree(typeName);
    return message;
}
