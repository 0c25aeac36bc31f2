/*
 * Builds, shares and frees the per-class record that maps message slots to managed methods.
 * FindOrCreateScriptCache asks the manager's registry first and otherwise builds a record: it
 * classifies the class, collects its methods by name, then fills the named slots from
 * gScriptMessages and the engine slots from the registered messages. A method that fails its
 * checks is reported and leaves its slot null. A new record enters the registry only on its first
 * Retain, so a caller that keeps one must retain it. Finished records are not refilled, so module
 * messages have to be registered before the classes that use them are built.
 */
#include "scripting/scripts/MonoScriptCache.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/type/TypeManager.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ManagedAttributeManager.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// ---- Logging ------------------------------------------------------------------------------
// The build's reports name the host object and carry the MonoManager as identifier.
void LogCacheMessage(const core::string& text, int mode, Object* host)
{
    const ScriptingManager* manager = GetScriptingManagerPtr();
    LogMessage(text.c_str(), 0, kScriptCacheLogSource, __LINE__, mode, host != nullptr ? host->GetInstanceID() : 0,
               manager != nullptr ? manager->GetInstanceID() : 0);
}

const char* NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

bool IsSystemObject(ScriptingClassPtr klass)
{
    // The null test keeps a parameter without a class from matching when the lookup of
    // System.Object itself gives null.
    return klass != nullptr && klass == FindCorlibClass("System", "Object");
}

// ---- Checks of the parameter-bound slots --------------------------------------------------
ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    ScriptingClassPtr texture = GetCoreModuleClass(CoreModuleClass::kRenderTexture);
    const ScriptingClassPtr expected[] = {texture, texture};
    return CheckScriptMessageParameters(method, klass, expected, 2, host) ? method : nullptr;
}

ScriptingMethodPtr CheckSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    const ScriptingClassPtr expected[] = {GetCoreModuleClass(CoreModuleClass::kBitStream),
                                          GetCoreModuleClass(CoreModuleClass::kNetworkMessageInfo)};
    // The second parameter is optional. A method with one parameter is checked against the first
    // class only; with any other count, zero included, two are demanded and the error says so.
    const int n = ScriptingMethodGetParamCount(method) == 1 ? 1 : 2;
    return CheckScriptMessageParameters(method, klass, expected, n, host) ? method : nullptr;
}

ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    const ScriptingClassPtr expected[] = {GetCoreModuleClass(CoreModuleClass::kNetworkMessageInfo)};
    return CheckScriptMessageParameters(method, klass, expected, 1, host) ? method : nullptr;
}

ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    ScriptingClassPtr single = FindCorlibClass("System", "Single");
    // The method takes a one-dimensional float array and an int. The array class can only be
    // formed once the element class is found; a null entry here lets only a System.Object
    // parameter pass.
    const ScriptingClassPtr expected[] = {single != nullptr ? ScriptingArrayClassGet(single, 1) : nullptr,
                                          FindCorlibClass("System", "Int32")};
    return CheckScriptMessageParameters(method, klass, expected, 2, host) ? method : nullptr;
}

// One named slot: the method name to look for and how its signature is judged.
struct ScriptMessageEntry
{
    // Null marks an unused slot, which FillNamedSlots passes over. The pointer is stored as given.
    const char* name;
    // Returns the method to store, or null to refuse it. Without a check the general rule applies:
    // no parameters, and a coroutine only for Start and Main.
    ScriptMessageCheck check;
};
// The position in this table is the slot number, so entries must stay in the order of the slot
// constants. Start and Main appear twice because one slot of each also takes a coroutine while the
// plain one does not.
ScriptMessageEntry gScriptMessages[kScriptMessageNamedSlotCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
};

// ---- The build ----------------------------------------------------------------------------
int32_t DecideScriptType(ScriptingClassPtr klass)
{
    // The order decides which reason is reported: an abstract class derived from MonoBehaviour is
    // called abstract, since the derivation is tested later. The first three tests need no engine
    // classes.
    if (klass == nullptr)
        return kScriptTypeNothingAssigned;
    if (ScriptingClassIsAbstract(klass))
        return kScriptTypeClassIsAbstract;
    if (ScriptingClassIsGenericTypeDefinition(klass) || ScriptingClassIsGenericInstance(klass))
        return kScriptTypeClassIsGeneric;
    ScriptingClassPtr behaviour = GetCoreModuleClass(CoreModuleClass::kMonoBehaviour);
    if (behaviour != nullptr && ScriptingClassHasParent(klass, behaviour))
        return kScriptTypeMonoBehaviour;
    ScriptingClassPtr scriptable = GetCoreModuleClass(CoreModuleClass::kScriptableObject);
    if (scriptable != nullptr && ScriptingClassHasParent(klass, scriptable))
        return kScriptTypeScriptableObject;
    return kScriptTypeClassNotDerived;
}

// The keys are views of the names the runtime returns, not copies, so the map is meant to live
// only for one build.
typedef std::unordered_map<std::string_view, ScriptingMethodPtr> MethodsByName;

// Every instance method of the class and its bases up to the engine's Object: the most
// derived class's method wins, and within one class the first declared.
void CollectInstanceMethods(ScriptingClassPtr klass, MethodsByName& out)
{
    ScriptingClassPtr engineObject = GetCoreModuleClass(CoreModuleClass::kObject);
    ScriptingMethodVector all(kMemTempAlloc);
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        // The methods gather in one list, the most derived class first. The engine's Object is
        // still included before the walk stops, and its own bases are not.
        ScriptingClassGetMethods(k, all);
        if (k == engineObject)
            break;
    }
    // Walking backwards lets later writes replace earlier ones, so the entry nearest the front
    // wins. With Update at index 0 from the derived class and at index 4 from its base, index 4 is
    // stored first and index 0 then overwrites it. The name alone is the key, so one overload
    // survives.
    for (size_t i = all.size(); i-- > 0;)
        if (ScriptingMethodIsInstance(all[i]))
            out[std::string_view(ScriptingMethodGetName(all[i]))] = all[i];
}

ScriptingMethodPtr Lookup(const MethodsByName& methods, const char* name)
{
    auto it = methods.find(std::string_view(name));
    return it != methods.end() ? it->second : nullptr;
}

void FillNamedSlots(MonoScriptCache& cache, const MethodsByName& methods, Object* host)
{
    const char* className = ScriptingClassGetName(cache.scriptClass);
    for (int slot = 0; slot < kScriptMessageNamedSlotCount; ++slot)
    {
        const ScriptMessageEntry& entry = gScriptMessages[slot];
        if (entry.name == nullptr)
            continue;
        ScriptingMethodPtr method = Lookup(methods, entry.name);
        if (method == nullptr)
            continue;
        if (entry.check != nullptr)
        {
            // A check judges the whole signature, so the general tests below are skipped. A
            // refusal stores null, and the check has already reported it.
            cache.methods[size_t(slot)] = entry.check(method, cache.scriptClass, host);
            continue;
        }
        if (ScriptingMethodGetParamCount(method) > 0)
        {
            LogCacheMessage(FormatToString("Script error (%s): %s() can not take parameters.", className, entry.name),
                            kLogError, host);
            continue;
        }
        if (ScriptingMethodReturnsEnumerator(method))
        {
            // A Start that returns an enumerator goes into kScriptMessageStart and leaves
            // kScriptMessagePlainStart null without an error, while an ordinary Start fills both.
            // A filled slot beside an empty plain one therefore marks a coroutine. Main works the
            // same way.
            if (slot == kScriptMessageStart || slot == kScriptMessageMain)
                cache.methods[size_t(slot)] = method;
            else if (slot != kScriptMessagePlainStart && slot != kScriptMessagePlainMain)
                LogCacheMessage(FormatToString("Script error (%s): %s() can not be a coroutine.", className, entry.name),
                                kLogError, host);
            continue;
        }
        cache.methods[size_t(slot)] = method;
    }
}

// The native type hosting a managed class: the class's own, else its nearest base's.
const RuntimeTypeInfo* HostingNativeType(const ScriptingManager& manager, ScriptingClassPtr klass)
{
    // A script class usually has no native type of its own, so the walk climbs to the nearest base
    // that has one. Null means that neither the class nor its bases are mapped.
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        if (const RuntimeTypeInfo* type = manager.FindNativeTypeForClass(k))
            return type;
    return nullptr;
}

bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter)
{
    // The cheapest match comes first: the managed class the message names, then System.Object,
    // which can hold whatever is sent. Only after these do the native types decide.
    if (message.scriptParameterName != nullptr &&
        FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", message.scriptParameterName) == parameter)
        return true;
    if (IsSystemObject(parameter))
        return true;
    const RuntimeTypeInfo* type = message.parameterType;
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (type == nullptr || manager == nullptr)
        return false;
    // A message declared to carry a MonoObject puts no limit on the parameter's class.
    if (type == TypeOf<MonoObject>())
        return true;
    if (IsDerivedFrom(type, TypeOf<Object>()))
    {
        const RuntimeTypeInfo* host = HostingNativeType(*manager, parameter);
        // The sent type must be the host type or derive from it, so a method may ask for a base of
        // what is sent but not for something narrower.
        return host != nullptr && IsDerivedFrom(type, host);
    }
    // Types outside the Object hierarchy have no base to fall back on, so the mapping must match
    // exactly.
    return manager->FindNativeTypeForClass(parameter) == type;
}

void FillEngineMessageSlots(MonoScriptCache& cache, const MethodsByName& methods, Object* host)
{
    const char* className = ScriptingClassGetName(cache.scriptClass);
    for (const MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        // Messages without this option are for native receivers, and a script method that shares
        // such a name is left alone without a report.
        if ((message->options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        ScriptingMethodPtr method = Lookup(methods, message->messageName);
        if (method == nullptr)
            continue;
        // This is only a warning: the method goes on through the checks below and can still be
        // bound.
        if (strcmp(message->messageName, "OnLevelWasLoaded") == 0)
            LogCacheMessage(FormatToString("%s was found on %s\n%s", message->messageName, className,
                                           kOnLevelWasLoadedDeprecation),
                            kLogWarning, host);
        // A method may leave the parameter out even when the message carries one, so a count of 0
        // passes every test below.
        const int count = ScriptingMethodGetParamCount(method);
        if (count > 1)
        {
            LogCacheMessage(FormatToString("Script error: %s\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
                                           message->messageName),
                            kLogError, host);
            continue;
        }
        if (count == 1 && message->parameterType == nullptr)
        {
            LogCacheMessage(FormatToString("Script error: %s\nThe message may not have any parameters.\nThe message will be ignored.",
                                           message->messageName),
                            kLogError, host);
            continue;
        }
        if (count == 1 && !AcceptsMessageParameter(*message, ParameterClass(method, 0)))
        {
            // The parameter type can be read here without a test, because a null one with a count
            // of 1 was turned away above.
            const char* expected = message->scriptParameterName != nullptr ? message->scriptParameterName
                                                                            : message->parameterType->className;
            LogCacheMessage(FormatToString("Script error: %s\nThis message parameter has to be of type: %s\nThe message will be ignored.",
                                           message->messageName, expected),
                            kLogError, host);
            continue;
        }
        // Engine messages follow the named slots, ordered by ID: message 3 sits at
        // kScriptMessageEngineBase + 3. The array was sized from the number of registered
        // messages, so an ID beyond that range is dropped instead of written past the end.
        const size_t slot = size_t(kScriptMessageEngineBase) + size_t(message->messageID);
        if (slot < cache.methods.size())
            cache.methods[slot] = method;
    }
}

int32_t DefaultExecutionOrderOf(ScriptingClassPtr klass)
{
    // The attribute helper answers 0 when the class names no order or its call raised.
    return ManagedAttributeManager().GetDefaultExecutionOrderFor(klass);
}
} // namespace

// ---- Texts ----------------------------------------------------------------------------------
core::string FormatScriptLoadError(int32_t type, const char* fullClassName)
{
    // A null or empty name is reported as "Unknown", so the texts never print an empty pair of
    // quotes.
    const char* name = fullClassName != nullptr && fullClassName[0] != '\0' ? fullClassName : "Unknown";
    switch (type)
    {
        case kScriptTypeNotInitialized: return FormatToString("The class named '%s' is not yet initialized!", name);
        case kScriptTypeClassNotDerived:
            return FormatToString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
        case kScriptTypeClassMissing: return FormatToString("The class named '%s' does not exist!", name);
        case kScriptTypeClassIsAbstract:
            return FormatToString("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptTypeClassIsInterface:
            return FormatToString("The class named '%s' is an interface. The script can't be an interface!", name);
        case kScriptTypeClassIsGeneric:
            return FormatToString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        case kScriptTypeNothingAssigned: return core::string("The referenced script on this Behaviour is missing!", kMemString);
        // Types without a text of their own, such as the two usable script types, give an empty
        // string.
        default: return core::string(kMemString);
    }
}

// ---- The record -------------------------------------------------------------------------------
MonoScriptCache::MonoScriptCache(ScriptingClassPtr klass, int32_t order)
    : refCount(1), scriptClass(klass), methods(kMemDynamicArray), scriptType(kScriptTypeNotInitialized),
      classKey(ScriptCacheKeyOfClass(klass)), isStateMachineBehaviour(0), sharedBetweenAnimators(0),
      executionOrder(order), registryCountUnclaimed(true), serializationCache(nullptr)
{
}

namespace
{
// The hook that frees a record's serialization cache. It is atomic so that it can be set while a
// record is destroyed on another thread.
std::atomic<ScriptSerializationCacheDeleter> gSerializationCacheDeleter{nullptr};
}

void SetScriptSerializationCacheDeleter(ScriptSerializationCacheDeleter deleter) { gSerializationCacheDeleter.store(deleter); }

MonoScriptCache::~MonoScriptCache()
{
    ScriptSerializationCache* cache = serializationCache.load(std::memory_order_acquire);
    ScriptSerializationCacheDeleter deleter = gSerializationCacheDeleter.load();
    if (cache != nullptr && deleter != nullptr)
        deleter(cache);
}

// Counts a holder and offers the record to the registry. A new record starts at 1, which stands
// for the registry's own share. If the registry stores it, the first holder raises the count to 2.
void MonoScriptCache::Retain()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScriptCache* stored = manager != nullptr ? manager->InsertScriptCache(this) : nullptr;
    // Reached when there is no manager or when another record already holds the class's key. The
    // first holder then takes the initial 1 as its own, so the count stays at 1 and its Release
    // frees the record. Later calls see the flag cleared and add 1 as usual.
    if (stored != this && registryCountUnclaimed)
    {
        // No registry keeps the build's count: the holder takes it over.
        registryCountUnclaimed = false;
        return;
    }
    refCount.fetch_add(1, std::memory_order_seq_cst);
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the old value, so subtracting 1 gives this call's own result. Reading
    // refCount again could see another thread's change, and two callers might both find zero.
    const int32_t left = refCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (left > 0)
    {
        // For a registered record with one holder the count goes from 2 to 1, leaving the
        // registry's share, and the manager is asked to drop it. The record may be gone after this
        // call, so no member may be touched before returning.
        if (ScriptingManager* manager = GetScriptingManagerPtr())
            manager->ReleaseScriptCacheIfUnused(classKey);
        return;
    }
    if (left == 0)
        DeleteLabelled(this, kMemScriptManager);
}

// ---- Building and finding -----------------------------------------------------------------------
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder)
{
    MonoScriptCache* cache = TOLVA_NEW(MonoScriptCache, kMemScriptManager)(klass, executionOrder);
    cache->scriptType = DecideScriptType(klass);
    // An unusable class keeps its record, so the reason can be reported later, but its method
    // array stays empty. Readers must check the script type before they index a slot.
    if (!IsValidScriptType(cache->scriptType))
        return cache;
    // Sized before the fill steps, which write by index. Null in a slot means that the class has
    // no usable method for that message.
    cache->methods.resize_initialized(size_t(kScriptMessageEngineBase) + MessageIdentifier::GetRegisteredMessages().size(),
                                      nullptr);
    MethodsByName methods;
    CollectInstanceMethods(klass, methods);
    FillNamedSlots(*cache, methods, host);
    FillEngineMessageSlots(*cache, methods, host);
    // Zero means that no order was given, and only then does the class's attribute count. With 0
    // passed and -50 on the class the result is -50; with 100 passed it stays 100.
    if (cache->executionOrder == 0)
        cache->executionOrder = DefaultExecutionOrderOf(klass);
    ScriptClassCacheMarks marks;
    marks.scriptClass = klass;
    // Subscribers write their answers into the marks, so these are copied to the record only after
    // the call.
    GlobalCallbacks::Get().scriptCacheBuilt.Invoke(marks);
    cache->isStateMachineBehaviour = marks.isStateMachineBehaviour;
    cache->sharedBetweenAnimators = marks.sharedBetweenAnimators;
    return cache;
}

MonoScriptCache* FindOrCreateScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (MonoScriptCache* found = manager != nullptr ? manager->FindScriptCache(ScriptCacheKeyOfClass(klass)) : nullptr)
    {
        // The record is shared, so a non-zero order changes it for every script bound to this
        // class. Zero leaves the present order, which may come from the attribute. On a hit
        // nothing is rebuilt and no signature error is logged again.
        if (executionOrder != 0)
            found->executionOrder = executionOrder;
        return found;
    }
    // The new record is not in the registry yet; the caller's Retain puts it there.
    return BuildMonoScriptCache(klass, host, executionOrder);
}

// ---- The message table ----------------------------------------------------------------------------
bool RegisterScriptMessage(int slot, ScriptMessageCheck check, const char* name)
{
    // Modules may set only their own range, so the built-in entries below it cannot be replaced. A
    // slot in range that is already taken is overwritten.
    if (slot < kScriptMessageFirstModuleSlot || slot >= kScriptMessageNamedSlotCount)
        return false;
    // The name is kept as a pointer, so its text has to outlive the registration.
    gScriptMessages[slot] = ScriptMessageEntry{name, check};
    return true;
}

void UnregisterScriptMessages()
{
    // Clears the names along with the checks, because a leftover name would still match methods in
    // later builds. Records already built keep their methods.
    for (int slot = kScriptMessageFirstModuleSlot; slot < kScriptMessageNamedSlotCount; ++slot)
        gScriptMessages[slot] = ScriptMessageEntry{nullptr, nullptr};
}

const char* GetScriptMessageName(int slot)
{
    // Null stands both for a slot outside the table and for one that has no message.
    return slot >= 0 && slot < kScriptMessageNamedSlotCount ? gScriptMessages[slot].name : nullptr;
}

// Tests a method against an exact parameter list and reports the first failure with the host as
// context. The expected array must hold at least n entries.
bool CheckScriptMessageParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                  int n, Object* host)
{
    const char* className = NameOrEmpty(ScriptingClassGetName(klass));
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != n)
    {
        const core::string prefix = FormatToString("Script error (%s): %s.\n", className, methodName);
        LogCacheMessage(FormatToString("%sThe function must have exactly %i parameters.\n%s", prefix.c_str(), n,
                                       "The function will be ignored."),
                        kLogError, host);
        return false;
    }
    for (int i = 0; i < n; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        // The expected class is tested against the declared one, so a parameter may be a base of
        // what will be passed, just as System.Object may. A null expected class is matched by
        // System.Object alone.
        if (IsSystemObject(parameter) ||
            (expected[i] != nullptr && parameter != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter)))
            continue;
        core::string text = FormatToString("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        for (int j = 0; j < n; ++j)
        {
            // The whole list is printed, not just the parameter that failed: two expected classes
            // read as "Single[] and Int32.", with " and " between them and a full stop at the end.
            text += expected[j] != nullptr ? ScriptingClassGetName(expected[j]) : "(null)";
            text += j + 1 < n ? " and " : ".";
        }
        text += "\nThe function will be ignored.";
        LogCacheMessage(text, kLogError, host);
        return false;
    }
    return true;
}

bool ScriptingMethodReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingTypePtr type = method != nullptr ? ScriptingMethodGetReturnType(method) : nullptr;
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromType(type) : nullptr;
    // Only the non-generic System.Collections.IEnumerator from the core library counts. The image
    // test rules out a type of the same name in another assembly, and the generic form fails
    // because its namespace is System.Collections.Generic.
    return klass != nullptr && ScriptingClassGetImage(klass) == ScriptingGetCorlib() &&
           strcmp(ScriptingClassGetName(klass), "IEnumerator") == 0 &&
           strcmp(ScriptingClassGetNamespace(klass), "System.Collections") == 0;
}
