/*
 * Ties a native script component to its managed object and calls the script's messages. SetScript
 * or CreateInstanceForClass picks the class, and RebuildMonoInstance binds the shared script
 * cache, its method table and the instance. AddToManager then joins the lists for which the script
 * has methods and runs Awake and OnEnable; RemoveFromManager undoes this, and Start runs once
 * before the first update, GUI or render call. Script code may destroy the component, so callers
 * save its instance ID and check StillAlive before touching members again. Transfer reads the
 * script reference first, since the script's fields need the instance.
 */
#include "scripting/behaviour/MonoBehaviour.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "core/threads/ThreadId.h"
#include "files/persistent/PersistentManager.h"
#include "imgui/state/GUIState.h"
#include "objects/base/ContextLog.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "scripting/behaviour/MonoBehaviourPropertyBinding.h"
#include "scripting/behaviour/ScriptRenderServices.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/services/ManagedAttributeManager.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Not owned here: class clean-up leaves it alone. While it is null, Transfer handles the native
// fields only.
ScriptFieldTransfer* gScriptFieldTransfer = nullptr;
MonoBehaviourPropertyBinding* gPropertyBinding = nullptr;
bool gMonoBehaviourBindingRegistered = false;

// Element types of the runtime's type codes that CallMessage tells apart.
enum : int
{
    // CallMessage takes the whole range from kElementBoolean to kElementDouble (2 to 13) as
    // primitives, including the codes between them that have no name here.
    kElementBoolean = 2,
    kElementInt32 = 8,
    kElementSingle = 12,
    kElementDouble = 13,
    kElementString = 14,
    kElementValueType = 17,
    kElementClass = 18,
    kElementObject = 28,
};
// The delayed start may run at the next early, fixed-step or after-Update pass.
constexpr int32_t kDelayedStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
constexpr float kDelayedStartDelay = -10.0f;
// The custom animation binding number of script components.
constexpr int32_t kMonoBehaviourBindingNumber = 24;
// "m_Name" of a script component is hidden in the inspector.
constexpr uint32_t kComponentNameMetaFlags = 0x1;

// The object a script reference names; read without integration on the loading thread.
MonoScript* ResolveScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectOptionalLoad(instanceID, !CurrentThreadIsMainThread());
    // An ID that names an object of another type gives null, the same as a script that cannot be
    // found.
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

// Whether the component survived a call into script code: still registered under its ID
// and still bound to its managed instance.
bool StillAlive(int32_t instanceID, const MonoBehaviour* behaviour)
{
    // The ID is checked first: after a script call the component's memory may be gone, and
    // IsInstanceValid reads its members.
    return IsObjectAlive(instanceID, behaviour) && behaviour->IsInstanceValid();
}

int ElementTypeOfClass(ScriptingClassPtr klass)
{
    // 0 for a null class equals none of the codes above, so no conversion is chosen for it.
    return klass != nullptr ? ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)) : 0;
}

// A double or single to an Int32 parameter: toward zero, saturated to the int32 range, and
// 0 for NaN (a plain conversion of those is undefined).
int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are compared before the cast: 3e9 gives 2147483647, -3e9 gives -2147483648, and
    // -2.7 gives -2.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The argument of CallMessage converted for a primitive parameter. Value storage lives in
// the caller's frame for the call.
struct ConvertedValue
{
    double asDouble;
    float asFloat;
    int32_t asInt;
};

bool AddPrimitiveArgument(ScriptingCallArguments& arguments, int parameterType, ScriptingObjectPtr argument,
                          ConvertedValue& storage)
{
    const int argumentType = ElementTypeOfClass(ScriptingObjectGetClass(argument));
    void* value = ScriptingObjectUnbox(argument);
    // Equal types need no conversion, whatever primitive they are: the call reads the boxed value
    // in place.
    if (argumentType == parameterType)
    {
        arguments.AddStruct(value);
        return true;
    }
    // A double holds every int32 and single value exactly, so going through it loses nothing. An
    // argument of another type, such as a boolean for an Int32 parameter, returns false and is
    // left to the reflection call in CallMessage.
    double source = 0.0;
    if (argumentType == kElementDouble)
        source = *static_cast<const double*>(value);
    else if (argumentType == kElementSingle)
        source = *static_cast<const float*>(value);
    else if (argumentType == kElementInt32)
        source = *static_cast<const int32_t*>(value);
    else
        return false;
    // An Int32 argument 3 reaches a Single parameter as 3.0, and a Double argument 2.9 reaches an
    // Int32 parameter as 2.
    switch (parameterType)
    {
        case kElementDouble:
            if (argumentType == kElementDouble)
                return false;
            storage.asDouble = source;
            arguments.AddStruct(&storage.asDouble);
            return true;
        case kElementSingle:
            if (argumentType == kElementSingle)
                return false;
            storage.asFloat = float(source);
            arguments.AddStruct(&storage.asFloat);
            return true;
        case kElementInt32:
            if (argumentType == kElementInt32)
                return false;
            storage.asInt = SaturateToInt32(source);
            arguments.AddStruct(&storage.asInt);
            return true;
        default: return false;
    }
}

const ModuleClassTable* CoreTable() { return GetCoreModuleClassTable(); }

void HandleNativeMessageThunk(Object* receiver, int messageID, MessageData& data)
{
    // The cast is unchecked; it relies on the thunk being registered for the MonoBehaviour type
    // only.
    static_cast<MonoBehaviour*>(receiver)->HandleNativeMessage(messageID, data);
}

bool CanHandleMessageThunk(Object* receiver, int messageID, MessageData&)
{
    return static_cast<MonoBehaviour*>(receiver)->CanHandleMessage(messageID);
}

// ---- The execution-order table: one {sort category, order} per runtime type --------------
struct ExecutionOrderEntry
{
    int32_t sortCategory;
    int32_t executionOrder;
};
// Indexed by a type's runtimeTypeIndex and sized in InitializeClass to the number of types known
// then. Readers check the index and fall back to defaults when it lies past the end or the table
// is gone.
std::vector<ExecutionOrderEntry>* gExecutionOrders = nullptr;

int32_t AfterLoadOrder(int32_t instanceID, const RuntimeTypeInfo* type)
{
    return GetExecutionOrderOfInstanceOfType(instanceID, type);
}

// The awake queue the table gives a loaded object's class; 18: none, the class rules decide.
int32_t AfterLoadQueue(const RuntimeTypeInfo* type)
{
    if (type == nullptr || gExecutionOrders == nullptr || type->runtimeTypeIndex >= gExecutionOrders->size())
        return 18;
    return (*gExecutionOrders)[type->runtimeTypeIndex].sortCategory;
}

// Registered once, when the animation module exists: at class initialisation, or at the
// post-initialisation the player runs after starting its modules.
void RegisterMonoBehaviourPropertyBinding()
{
    if (gPropertyBinding == nullptr || gMonoBehaviourBindingRegistered)
        return;
    // Without the animation module the flag stays false, so that the later call at
    // post-initialisation tries again.
    if (IAnimation* animation = GetIAnimation())
    {
        animation->RegisterAnimationBinding(TypeOf<MonoBehaviour>(), kMonoBehaviourBindingNumber, gPropertyBinding);
        gMonoBehaviourBindingRegistered = true;
    }
}

void MonoBehaviourClassCleanup()
{
    // The hooks are taken back before the table they read is deleted. The flag is cleared so that
    // a new initialisation registers its new binding.
    SetBehaviourDirectCalls(nullptr);
    SetAfterLoadExecutionOrderFunction(nullptr);
    SetLoadQueueOverrideFunction(nullptr);
    TOLVA_DELETE(gExecutionOrders, kMemScriptManager);
    TOLVA_DELETE(gPropertyBinding, kMemAnimation);
    gMonoBehaviourBindingRegistered = false;
}
} // namespace

void SetScriptFieldTransfer(ScriptFieldTransfer* transfer) { gScriptFieldTransfer = transfer; }

// ---- Construction -------------------------------------------------------------------------------
MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_DidAwake(0), m_DidStart(0), m_GUILayout(1), m_IsDestroying(0), m_ScriptCache(nullptr),
      m_Methods(nullptr), m_Script(0), m_Name(kMemString), m_GUIState(nullptr), m_GUIValue(1), m_AudioFilter(nullptr)
{
    // Each node points back to the component it is embedded in, so it must leave its list before
    // the component's memory goes.
    for (BehaviourManagerNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode})
        node->owner = this;
    m_GUINode.owner = m_RenderObjectNode.owner = this;
}

MonoBehaviour::~MonoBehaviour()
{
    UnlinkAllNodes();
    StopAllCoroutines();
    // The GUI state record is the GUI module's; one that outlives the module (a behaviour
    // destroyed after the module's clean-up) is freed directly.
    if (m_GUIState != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
            gui->ReleaseGUIState(m_GUIState);
        else
            DeleteControlIDList(static_cast<ControlIDList*>(m_GUIState));
    }
    // Does nothing when MainThreadCleanup has already let go of the cache, so the reference taken
    // in BindScriptCache is given back once.
    ReleaseScriptCache();
}

void MonoBehaviour::InitializeClass()
{
    GetMessageHandler().RegisterAllMessagesCallback(TypeOf<MonoBehaviour>(), &HandleNativeMessageThunk,
                                                    &CanHandleMessageThunk);
    RegisterFieldNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // The binding has to exist before the call below, which returns at once while the pointer is
    // null.
    gPropertyBinding = TOLVA_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    RegisterMonoBehaviourPropertyBinding();
    // Each type starts without a queue of its own (18) and with execution order 0.
    gExecutionOrders = TOLVA_NEW(std::vector<ExecutionOrderEntry>, kMemScriptManager)(
        GetRuntimeTypeRegistry().GetRuntimeTypeCount(), ExecutionOrderEntry{18, 0});
    SetAfterLoadExecutionOrderFunction(&AfterLoadOrder);
    SetLoadQueueOverrideFunction(&AfterLoadQueue);
    SetBehaviourDirectCalls(&MonoBehaviour::RunDirectCalls);
}

void MonoBehaviour::RegisterClass()
{
    ObjectClassDescription description{"MonoBehaviour", "", kMonoBehaviourClassID, false, true,
                                       &MonoBehaviour::InitializeClass, &RegisterMonoBehaviourPropertyBinding, &MonoBehaviourClassCleanup};
    RegisterObjectClass<MonoBehaviour>(description);
}

void MonoBehaviour::MainThreadCleanup()
{
    // No script runs from here: the component has already left the instance-ID map. Its
    // coroutines are stopped so that none keeps pointing at it.
    UnlinkAllNodes();
    StopAllCoroutines();
    if (m_AudioFilter != nullptr)
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(m_AudioFilter);
        // Cleared even when the audio module is gone, so that the filter is not used or destroyed
        // a second time.
        m_AudioFilter = nullptr;
    }
    ReleaseScriptCache();
    Super::MainThreadCleanup();
}

// ---- State -------------------------------------------------------------------------------------
bool MonoBehaviour::IsInstanceValid() const
{
    ScriptingObjectPtr instance = GetInstance();
    // The link must hold both ways: a managed object whose native pointer was cleared, or leads to
    // another object, no longer counts as this component's instance.
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) == this;
}

bool MonoBehaviour::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour != 0;
}

ScriptingMethodPtr MonoBehaviour::GetMethod(int slot) const
{
    // The unsigned cast turns a negative slot into a huge number, so -1 fails the same range check
    // as a slot past the end. Without a valid script there is no table and the result is null for
    // each slot.
    return m_Methods != nullptr && uint32_t(slot) < m_Methods->size() ? (*m_Methods)[size_t(slot)] : nullptr;
}

bool MonoBehaviour::IsGameObjectActive() const { return m_GameObject != nullptr && m_GameObject->IsActive(); }

MonoScript* MonoBehaviour::GetScript() const { return ResolveScript(m_Script); }

ScriptingClassPtr MonoBehaviour::GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->scriptClass : nullptr; }

int32_t GetScriptTypeOfBehaviour(const MonoBehaviour& behaviour)
{
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr ? cache->scriptType : kScriptTypeNotInitialized;
}

core::string MonoBehaviour::GetScriptClassName() const
{
    // Asking for a name never loads the script asset, unlike GetScript: the name comes from the
    // script if it is loaded, then from the bound class, and is empty when there is neither.
    Object* loaded = m_Script != 0 ? InstanceIDToLoadedObject(m_Script) : nullptr;
    if (loaded != nullptr && loaded->Is<MonoScript>())
        return static_cast<MonoScript*>(loaded)->GetScriptClassName();
    if (ScriptingClassPtr klass = GetClass())
        return core::string(ScriptingClassGetName(klass), kMemString);
    return core::string(kMemString);
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    Object* loaded = m_Script != 0 ? InstanceIDToLoadedObject(m_Script) : nullptr;
    if (loaded != nullptr && loaded->Is<MonoScript>())
        return static_cast<MonoScript*>(loaded)->GetScriptFullClassName();
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return core::string(kMemString);
    const char* namespaze = ScriptingClassGetNamespace(klass);
    core::string name(kMemString);
    // Class Player in namespace Game gives "Game.Player"; without a namespace the name is just
    // "Player", with no leading dot.
    if (namespaze != nullptr && namespaze[0] != '\0')
    {
        name = namespaze;
        name += ".";
    }
    name += ScriptingClassGetName(klass);
    return name;
}

// A component goes by its game object's name; m_Name counts only for scripts without one, such as
// script assets. SetName makes the same choice.
const char* MonoBehaviour::GetName() const { return m_GameObject != nullptr ? m_GameObject->GetName() : m_Name.c_str(); }

void MonoBehaviour::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
    else
        m_Name = name;
}

// ---- Binding the script --------------------------------------------------------------------------
void MonoBehaviour::SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existingInstance)
{
    // The same script again keeps the current managed object and its field values;
    // `existingInstance` is not used then. Only a missing class is reported.
    if (scriptInstanceID == m_Script)
    {
        WarnMissingScript();
        return;
    }
    if (IsScriptAcceptable(scriptInstanceID))
        m_Script = scriptInstanceID;
    else
    {
        if (MonoScript* rejected = ResolveScript(scriptInstanceID))
            rejected->ReleaseCache();
        // A refused script leaves the component without one: the ID 0 resolves to null, and the
        // class is changed to null below.
        m_Script = 0;
    }
    MonoScript* script = ResolveScript(m_Script);
    ChangeScriptClass(script != nullptr ? script->GetClass() : nullptr, existingInstance);
}

bool MonoBehaviour::IsScriptAcceptable(int32_t scriptInstanceID) const
{
    MonoScript* script = ResolveScript(scriptInstanceID);
    // A script that cannot be resolved is accepted, so the reference is kept although no class can
    // be bound for it.
    if (script == nullptr)
        return true;
    const int32_t newType = script->GetScriptType();
    // Without a game object a first script may be of any type, and a script asset may change to
    // anything but a component script. In the remaining cases, above all on a game object, script
    // asset types are refused.
    if (m_GameObject == nullptr)
    {
        if (m_Script == 0)
            return true;
        const int32_t current = m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
        if (current == kScriptTypeScriptableObject || current == kScriptTypeEditorScriptableObject)
            return newType != kScriptTypeMonoBehaviour;
    }
    return newType != kScriptTypeScriptableObject && newType != kScriptTypeEditorScriptableObject;
}

void MonoBehaviour::ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    // Leaving the managers runs OnDisable and the rebuild runs a constructor. Either may destroy
    // the component, so its ID is kept in a local and checked after both.
    const int32_t id = GetInstanceID();
    if (IsAddedToManager())
    {
        RemoveFromManager();
        if (!IsObjectAlive(id, this))
            return;
    }
    RebuildMonoInstance(klass, existingInstance, ResolveScript(m_Script));
    // Asked again after the rebuild, because the script's constructor ran in between. Joining anew
    // puts the component on the lists that the new class has methods for.
    if (IsObjectAlive(id, this) && IsAddedToManager())
        AddToManager();
}

void MonoBehaviour::ForgetDirectCalls()
{
    // A direct call stores the instance and the method themselves, so it must be dropped whenever
    // either changes; CallUpdateSlot sets it again at the next update.
    for (BehaviourManagerNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode})
        node->ClearDirectCall();
}

void MonoBehaviour::SetCachedScriptingObject(MonoObject* managed)
{
    // Each change of the managed object passes through here, so no update pass can call a replaced
    // instance from its slot.
    ForgetDirectCalls();
    Super::SetCachedScriptingObject(managed);
}

void MonoBehaviour::ReleaseScriptCache()
{
    ForgetDirectCalls();
    // The method table is part of the cache, so the pointer to it goes before the reference that
    // keeps the cache alive.
    m_Methods = nullptr;
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoBehaviour::ReleaseMonoInstance()
{
    // The managed object goes first, while the cache that describes its class is still held.
    SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();
}

void MonoBehaviour::BindScriptCache(ScriptingClassPtr klass, MonoScript* script)
{
    // A bound cache is kept; to change the class, ReleaseMonoInstance must come first, as in
    // RebuildMonoInstance.
    if (m_ScriptCache != nullptr)
        return;
    // With a script asset, the class and the execution order are taken from it and `klass` is not
    // used. Without one, the class stands alone with order 0.
    MonoScriptCache* cache = script != nullptr
                                 ? FindOrCreateScriptCache(script->GetClass(), script, script->GetExecutionOrder())
                                 : FindOrCreateScriptCache(klass, this, 0);
    // The component holds one reference, given back by ReleaseScriptCache.
    cache->Retain();
    m_ScriptCache = cache;
}

void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance, MonoScript* script)
{
    ReleaseMonoInstance();
    BindScriptCache(klass, script);
    // With an invalid type the cache stays bound, so the type can still be asked for, but
    // m_Methods stays null and so GetMethod finds nothing. The warning is logged only while the
    // game world runs.
    if (!IsValidScriptType(m_ScriptCache->scriptType))
    {
        if (IsGameWorldRunning())
            LogMessage(FormatScriptLoadError(m_ScriptCache->scriptType, GetScriptFullClassName().c_str()).c_str(), 0, "",
                       __LINE__, kLogWarning, GetInstanceID(), 0, this);
        return;
    }
    m_Methods = &m_ScriptCache->methods;
    // An object that managed code has already made is only bound; its constructor is not run here.
    if (existingInstance != nullptr)
    {
        BindScriptingWrapper(existingInstance, this);
        return;
    }
    ScriptingObjectPtr instance = ScriptingObjectNew(m_ScriptCache->scriptClass);
    if (instance == nullptr)
    {
        if (IsGameWorldRunning())
            LogMessage(FormatToString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str())
                           .c_str(),
                       0, "", __LINE__, kLogWarning, GetInstanceID(), 0, this);
        return;
    }
    // Bound before the constructor runs, so that script code called from it already finds its
    // native component.
    BindScriptingWrapper(instance, this);
    RuntimeException* raised = nullptr;
    const int32_t id = GetInstanceID();
    RuntimeApiRunDefaultConstructor(ToRuntimeObject(instance), &raised);
    // An exception in the constructor is logged and the instance stays bound.
    if (raised != nullptr)
        LogScriptingException(FromRuntimeObject(raised), id, nullptr, true);
}

void MonoBehaviour::WarnMissingScript()
{
    // Silent while the game world is not running or when a class is bound after all.
    if (!IsGameWorldRunning() || (m_ScriptCache != nullptr && m_ScriptCache->scriptClass != nullptr))
        return;
    LogMessage(FormatToString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                              m_GameObject != nullptr ? m_GameObject->GetName() : "<null>")
                   .c_str(),
               0, "", __LINE__, kLogWarning, GetInstanceID(), 0, this);
}

void MonoBehaviour::CreateInstanceForClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    if (klass == nullptr)
    {
        WarnMissingScript();
        return;
    }
    // Goes through the class's script asset when there is a usable one, so that m_Script refers to
    // it and can be saved. Otherwise the class is bound directly and m_Script stays as it was.
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? FindMonoScriptOfClass(manager->GetScripts(), klass) : nullptr;
    if (script != nullptr)
    {
        const int32_t type = script->GetScriptType();
        const char* name = ScriptingClassGetName(klass);
        if (type == kScriptTypeClassIsAbstract)
            LogErrorWithContextFormat(this, "Can not create instance of abstract class '%s'.", name);
        else if (!IsValidScriptType(type))
            LogErrorWithContextFormat(
                this, "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name);
        else if (script->GetClass() == nullptr)
            LogErrorWithContextFormat(this, "Instance of %s couldn't be created. All script needs to successfully compile first!",
                                      name);
        // The same three conditions as above: after the error is logged the script is dropped, and
        // the class alone is handed to ChangeScriptClass.
        if (type == kScriptTypeClassIsAbstract || !IsValidScriptType(type) || script->GetClass() == nullptr)
            script = nullptr;
    }
    if (script != nullptr)
        SetScript(script->GetInstanceID(), existingInstance);
    else
        ChangeScriptClass(klass, existingInstance);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    // A source without a script asset, made from a class alone, is copied by its class.
    if (MonoScript* script = ResolveScript(source.m_Script))
        SetScript(script->GetInstanceID());
    else
        CreateInstanceForClass(source.GetClass());
}

// ---- Calls into the script -------------------------------------------------------------------------
bool MonoBehaviour::CallSlot(int slot)
{
    // The slot must have a method: callers check GetMethod first. False means that the script
    // raised, not that the component is gone, which callers have to check with StillAlive.
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(GetInstance(), GetMethod(slot));
    call.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    // Without an instance there is nothing to call the method on, so none is reported.
    if (GetInstance() == nullptr)
        return nullptr;
    return ScriptingFindMethodByName(GetClass(), name, kScriptingAnyParameterCount, kScriptingMethodInstanceOnly);
}

bool MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    // A missing method or one with parameters is skipped and counts as success, since nothing
    // raised.
    if (method == nullptr || ScriptingMethodGetParamCount(method) != 0)
        return true;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(GetInstance(), method);
    call.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingMethodPtr method =
        ScriptingFindMethodByName(GetClass(), name, kScriptingAnyParameterCount, kScriptingMethodNoParameters);
    // False means either that there is no such method or, through CallMethod, that the script
    // raised.
    if (method == nullptr)
        return false;
    return CallMethod(method);
}

ScriptingObjectPtr MonoBehaviour::CallMessage(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                              ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    const int count = ScriptingMethodGetParamCount(method);
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(GetInstance(), method);
    // The exception goes back to the caller, who decides about logging it;
    // CallMethodAndStartCoroutine does so. Logging here as well would report it twice.
    call.logException = false;
    call.contextInstanceID = GetInstanceID();
    // An argument for a method without parameters is dropped without an error.
    if (count == 0)
        return call.Invoke(exception);
    const core::string className = GetScriptClassName();
    const char* methodName = ScriptingMethodGetName(method);
    // Null means that no argument was passed, so this is an error even when the parameter is a
    // reference type that could hold null.
    if (argument == nullptr)
    {
        LogErrorWithContextFormat(this, "Failed to call function %s of class %s\nCalling function %s with no parameters but the function requires %d.",
                                  methodName, className.c_str(), methodName, count);
        return nullptr;
    }
    if (count > 1)
    {
        LogErrorWithContextFormat(this, "Failed to call function %s of class %s\nCalling function %s with 1 parameter but the function requires %d.",
                                  methodName, className.c_str(), methodName, count);
        return nullptr;
    }
    ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method, 0);
    const int parameter = ScriptingTypeGetTypeCode(parameterType);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameterType);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    // Lives until the function returns, because the argument list may hold its address during the
    // call.
    ConvertedValue storage{};
    // Set when the argument fits as it is or after a number conversion. Strings and value types
    // must match exactly, a class parameter also takes derived classes, and an object parameter
    // takes anything. Whatever is left goes to the reflection call below.
    bool added = false;
    if (parameter >= kElementBoolean && parameter <= kElementDouble)
        added = AddPrimitiveArgument(call.arguments, parameter, argument, storage);
    else if (parameter == kElementString)
    {
        if ((added = ElementTypeOfClass(argumentClass) == kElementString))
            call.arguments.AddManagedString(argument);
    }
    else if (parameter == kElementObject)
    {
        call.arguments.AddObject(argument);
        added = true;
    }
    else if (parameter == kElementValueType)
    {
        if ((added = argumentClass == parameterClass))
            call.arguments.AddStruct(ScriptingObjectUnbox(argument));
    }
    else if (parameter == kElementClass)
    {
        if ((added = ScriptingClassIsSubclassOf(argumentClass, parameterClass)))
            call.arguments.AddObject(argument);
    }
    if (added)
        return call.Invoke(exception);

    // The class library's reflection converts the argument, or raises as it would.
    const ModuleClassTable* core = CoreTable();
    ScriptingMethodCall invoke(core != nullptr ? core->GetMethod(CoreModuleClass::kSetupCoroutine_InvokeMember) : nullptr);
    invoke.logException = false;
    invoke.contextInstanceID = GetInstanceID();
    // InvokeMember is given the instance, the method's name and the argument, in this order; the
    // method is found again by its name there.
    invoke.arguments.AddObject(GetInstance());
    invoke.arguments.AddString(methodName);
    invoke.arguments.AddObject(argument);
    return invoke.Invoke(exception);
}

Coroutine* MonoBehaviour::CallMethodAndStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    const int32_t id = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr returned = CallMessage(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, nullptr, true);
        return nullptr;
    }
    // The method may have destroyed its own component, and a coroutine must not be started for one
    // that is gone.
    if (returned != nullptr && IsObjectAlive(id, this))
        return StartCoroutineFromMethod(method, returned);
    return nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineFromMethod(ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    // The method's declared return type decides: the result of a method that returns anything else
    // is ignored.
    if (!ScriptingMethodReturnsEnumerator(method))
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(returned, method, &coroutine);
    return coroutine;
}

void MonoBehaviour::HandleNativeMessage(int messageIndex, MessageData& data)
{
    // State machine behaviours get no engine messages; their own messages come from the animator.
    if (IsStateMachineBehaviour() || !IsInstanceValid())
        return;
    // Engine messages follow the named script messages in the method table, so message 5 is looked
    // up at kScriptMessageEngineBase + 5.
    ScriptingMethodPtr method = GetMethod(kScriptMessageEngineBase + messageIndex);
    if (method == nullptr)
        return;
    const MessageIdentifier* message = GetMessageHandler().GetMessageByID(messageIndex);
    // A disabled script still gets a message unless the message is marked for enabled scripts
    // only.
    if (!GetEnabled() && message != nullptr && (message->options & MessageIdentifier::kSendToEnabledScriptsOnly) != 0)
        return;
    const int32_t id = GetInstanceID();
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(GetInstance(), method);
    call.contextInstanceID = id;
    // Without a data type the method gets no argument.
    const RuntimeTypeInfo* type = data.type;
    if (type == TypeOf<int>())
        call.arguments.AddInt(data.intData);
    else if (type == TypeOf<float>())
        call.arguments.AddFloat(data.floatData);
    else if (type == TypeOf<bool>())
        call.arguments.AddBoolean(data.boolData);
    else if (type == TypeOf<Collision>())
    {
        IPhysics* physics = GetIPhysics();
        // Without the physics module the method is still called, with a null argument.
        call.arguments.AddObject(physics != nullptr ? physics->CreateCollisionObject(data.objectData) : nullptr);
    }
    else if (type == TypeOf<Collision2D>())
    {
        IPhysics2D* physics = GetIPhysics2D();
        call.arguments.AddObject(physics != nullptr ? physics->CreateCollision2D(data.objectData) : nullptr);
    }
    else if (type == TypeOf<MonoObject>())
    {
        ScriptingObjectPtr object = data.scriptingObjectData;
        ScriptingClassPtr parameter = ScriptingMethodGetParamCount(method) == 1
                                          ? ScriptingClassFromType(ScriptingMethodGetParamType(method, 0))
                                          : nullptr;
        // The type is checked only when the method has exactly one parameter. A null object fits
        // any class and is passed on.
        if (object != nullptr && parameter != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), parameter))
        {
            LogErrorWithContextFormat(this, "%s couldn't be called because the expected parameter %s doesn't match %s.",
                                      ScriptingMethodGetName(method), ScriptingClassGetName(parameter),
                                      ScriptingClassGetName(ScriptingObjectGetClass(object)));
            return;
        }
        call.arguments.AddObject(object);
    }
    else if (type != nullptr)
        call.arguments.AddObject(GetScriptingWrapper(data.objectData));
    // A message without data to a method that wants a parameter is not called.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr returned = call.InvokeIfCountMatches(&exception);
    // A message method that returns an enumerator runs on as a coroutine, provided that it did not
    // raise and the component outlived the call.
    if (returned != nullptr && exception == nullptr && IsObjectAlive(id, this))
        StartCoroutineFromMethod(method, returned);
}

bool MonoBehaviour::CanHandleMessage(int messageIndex) const
{
    // Whether the component is enabled is not looked at here; HandleNativeMessage decides that for
    // each message.
    return IsInstanceValid() && GetMethod(kScriptMessageEngineBase + messageIndex) != nullptr;
}

uint32_t MonoBehaviour::GetSupportedMessages()
{
    uint32_t mask = 0;
    if (m_Methods == nullptr)
        return 0;
    const int32_t wanted = MessageIdentifier::kSendToScripts | MessageIdentifier::kSupportedMessage;
    // Message 5 sets bit 5 (value 32). The modulo keeps the shift below 32, so message 37 sets the
    // same bit.
    for (const MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
        if ((message->options & wanted) == wanted && GetMethod(kScriptMessageEngineBase + message->messageID) != nullptr)
            mask |= 1u << (uint32_t(message->messageID) % 32u);
    return mask;
}

// ---- Message order ---------------------------------------------------------------------------------
void MonoBehaviour::CallAwake()
{
    // Set before any script code runs, so that a call that gets back to AddToManager from inside
    // Awake does not run Awake twice.
    m_DidAwake = 1;
    const int32_t id = GetInstanceID();
    if (GetMethod(kScriptMessageInternalAwake) != nullptr)
    {
        CallSlot(kScriptMessageInternalAwake);
        if (!StillAlive(id, this))
            return;
    }
    // A script whose Awake raises is disabled, if it still exists. An exception in the internal
    // awake above has no such effect.
    if (GetMethod(kScriptMessageAwake) != nullptr && !CallSlot(kScriptMessageAwake) && StillAlive(id, this))
        SetEnabled(false);
}

bool MonoBehaviour::CallDisable()
{
    const int32_t id = GetInstanceID();
    // The script's own OnDisable runs before the internal one, and an exception in the first does
    // not keep the second from running. False tells the caller to stop, because the component is
    // gone.
    for (int slot : {kScriptMessageDisable, kScriptMessageDisableInternal})
    {
        if (GetMethod(slot) == nullptr)
            continue;
        CallSlot(slot);
        if (!StillAlive(id, this))
            return false;
    }
    return true;
}

bool MonoBehaviour::StartIfNeeded()
{
    if (m_DidStart != 0)
        return true;
    const int32_t id = GetInstanceID();
    // Set before the call, so that an update or GUI call that arrives while Start runs does not
    // start the script again. An exception in Start does not clear it.
    m_DidStart = 1;
    CallStart();
    return StillAlive(id, this);
}

void MonoBehaviour::CallStart()
{
    const int32_t id = GetInstanceID();
    // Main comes before Start, and each may return an enumerator that becomes a coroutine.
    if (ScriptingMethodPtr main = GetMethod(kScriptMessageMain))
    {
        CallMethodAndStartCoroutine(main, nullptr);
        if (!StillAlive(id, this))
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kScriptMessageStart))
        CallMethodAndStartCoroutine(start, nullptr);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    // The checked path: it takes what CallUpdateSlot cannot settle, such as the first update of a
    // script that has not started yet.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || ScriptingObjectGetCachedPtr(instance) != this || IsStateMachineBehaviour())
        return;
    if (m_DidStart == 0)
    {
        if (!StartIfNeeded())
            return;
        // Start may have changed the script or its instance, so the instance is read again here
        // and the method is looked up only afterwards.
        instance = GetInstance();
    }
    ScriptingMethodPtr method = GetMethod(slot);
    // Checked after Start, which may have deactivated the game object.
    if (method == nullptr || !IsGameObjectActive())
        return;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
    call.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

template<int kSlot>
inline BehaviourManagerNode& MonoBehaviour::UpdateNode()
{
    // A slot other than FixedUpdate and LateUpdate gets the Update node, so only the three update
    // slots may be passed.
    if constexpr (kSlot == kScriptMessageFixedUpdate)
        return m_FixedUpdateNode;
    else if constexpr (kSlot == kScriptMessageLateUpdate)
        return m_LateUpdateNode;
    else
        return m_UpdateNode;
}

namespace
{
// An update-like call; an exception is logged with the component as context.
inline void InvokeUpdate(const Behaviour* owner, ScriptingObjectPtr instance, ScriptingMethodPtr method)
{
    RuntimeException* raised = nullptr;
    // The null argument array means a call without arguments, so the method must take none.
    RuntimeApiInvoke(method, ToRuntimeObject(instance), nullptr, &raised);
    if (__builtin_expect(raised != nullptr, 0))
        LogScriptingException(FromRuntimeObject(raised), owner->GetInstanceID(), nullptr, true);
}
} // namespace

// The update passes call this for every listed component, every frame. In the steady state
// (started, joined to the managers, so on an active game object, bound to its instance, not a
// state-machine behaviour, the slot set) it reads this component's first cache lines, the
// shared method table and the instance, and makes the runtime's invoke directly; anything
// else takes CallUpdateMethod.
template<int kSlot>
inline void MonoBehaviour::CallUpdateSlot()
{
    // Only a strong holder keeps a target here; any other holder leaves it null.
    ScriptingObjectPtr instance = GetScriptingHandle().cachedObject;
    // The methods are set only with a bound cache of a valid script, whose table holds every
    // named slot.
    ScriptingMethodPtr method = m_Methods != nullptr ? (*m_Methods)[kSlot] : nullptr;
    if (__builtin_expect(instance == nullptr || method == nullptr ||
                             m_DidStart == 0 || !IsAddedToManager() || ScriptingObjectGetCachedPtr(instance) != this ||
                             m_ScriptCache->isStateMachineBehaviour != 0,
                         0))
    {
        CallUpdateMethod(kSlot);
        return;
    }
    // Settled: until the instance or the method table changes (or the component leaves the
    // list, which empties its slot), the pass can make this call from the slot alone.
    UpdateNode<kSlot>().SetDirectCall(instance, method);
    InvokeUpdate(this, instance, method);
}

size_t MonoBehaviour::RunDirectCalls(BehaviourSlots::Entry* slots, size_t begin, size_t count)
{
    // Instances lie in the order their components were made, not in slot order: ask ahead.
    constexpr size_t kAhead = 8;
    // Returns `count` when the range is done, or the index of the first slot whose instance is no
    // longer bound to its owner. That slot has not been called, and neither have those after it.
    for (size_t i = begin; i < count; ++i)
    {
        // Keeps the look-ahead inside the range: with 10 slots, slots 0 and 1 fetch the targets of
        // 8 and 9, and the rest fetch nothing.
        if (i + kAhead < count)
            __builtin_prefetch(slots[i + kAhead].target);
        // Read on its own turn, not earlier, since the script called before it may have emptied or
        // changed the slot.
        const BehaviourSlots::Entry& slot = slots[i];
        // Emptied slots are passed over and do not end the run.
        if (slot.owner == nullptr)
            continue;
        ScriptingObjectPtr instance = static_cast<ScriptingObjectPtr>(slot.target);
        // The one fact a slot cannot vouch for: its instance may have been unbound from the
        // component without the component changing (the wrapper's native pointer cleared).
        if (instance == nullptr || __builtin_expect(ScriptingObjectGetCachedPtr(instance) != slot.owner, 0))
            return i;
        InvokeUpdate(slot.owner, instance, static_cast<ScriptingMethodPtr>(slot.method));
    }
    return count;
}

void MonoBehaviour::Update() { CallUpdateSlot<kScriptMessageUpdate>(); }
void MonoBehaviour::FixedUpdate() { CallUpdateSlot<kScriptMessageFixedUpdate>(); }
void MonoBehaviour::LateUpdate() { CallUpdateSlot<kScriptMessageLateUpdate>(); }

int MonoBehaviour::DelayedStartCall(Object* target, void*)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(target);
    // Time has passed since the call was queued, so the instance is checked again. If an update
    // has already started the script, StartIfNeeded does nothing.
    if (!behaviour->IsStateMachineBehaviour() && behaviour->IsInstanceValid())
        behaviour->StartIfNeeded();
    return 1;
}

void MonoBehaviour::JoinUpdateLists()
{
    // Only messages that the script has are joined, so a script without Update costs the update
    // pass nothing. A lower order is meant to run earlier, as in CompareExecutionOrder.
    const int32_t order = m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
    if (GetMethod(kScriptMessageUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptMessageFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptMessageLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kScriptMessageRenderObject) != nullptr)
        GetScriptRenderServices().AddRenderObjectBehaviour(m_RenderObjectNode);
    if (GetMethod(kScriptMessageGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            // The value is asked for by script class and kept in the component, as the GUI module
            // is given it together with the node.
            m_GUIValue = gui->GetScriptGUIValue(GetClass());
            gui->AddGUIBehaviour(m_GUINode, m_GUIValue);
        }
        else
            PrintConsole("%s", kOnGUIStrippedMessage);
    }
}

void MonoBehaviour::UnlinkAllNodes()
{
    // Nodes that were never linked are included: JoinUpdateLists links only those with a method,
    // and no record is kept of which they were.
    for (BehaviourManagerNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode})
        node->RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void MonoBehaviour::AddToManager()
{
    if (!IsInstanceValid() || IsStateMachineBehaviour())
        return;
    const int32_t id = GetInstanceID();
    // The start is queued before Awake runs, and RemoveFromManager cancels it under the same
    // condition. The two conditions must stay alike, or a start could be left in the queue.
    if (GetMethod(kScriptMessageStart) != nullptr || GetMethod(kScriptMessageMain) != nullptr)
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&MonoBehaviour::DelayedStartCall, id, nullptr, nullptr, kDelayedStartMode, kDelayedStartDelay);
    // The lists are joined before Awake and OnEnable, so a script that disables itself in one of
    // them is already linked and can be taken out in the ordinary way.
    JoinUpdateLists();
    // Awake runs once in the component's life, while OnEnable below runs each time it joins the
    // managers.
    if (m_DidAwake == 0)
    {
        CallAwake();
        // A script that disabled itself in Awake, or was disabled because Awake raised, gets no
        // OnEnable.
        if (!StillAlive(id, this) || !GetEnabled())
            return;
    }
    if (GetMethod(kScriptMessageEnable) != nullptr && IsGameObjectActive())
    {
        CallSlot(kScriptMessageEnable);
        if (!StillAlive(id, this) || !GetEnabled())
            return;
    }
    AddImageFilter();
    // Makes the audio filter if the script has the filter method and none exists yet, then lets it
    // take part in the sound.
    SetAudioFilterBypass(false);
}

void MonoBehaviour::Deactivate(int mode)
{
    // Deactivation ends the coroutines, whereas merely disabling the component goes through
    // RemoveFromManager, which leaves them running.
    StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::RemoveFromManager()
{
    // Done before any check, so that a component whose instance is already gone also leaves the
    // lists.
    UnlinkAllNodes();
    if (IsInstanceValid() && GetMethod(kScriptMessageRenderImage) != nullptr && m_GameObject != nullptr)
        GetScriptRenderServices().RemoveImageFilter(*m_GameObject, *this);
    if (IsStateMachineBehaviour() || !IsInstanceValid())
        return;
    const int32_t id = GetInstanceID();
    if (!StillAlive(id, this))
        return;
    // OnDisable is only for scripts that had their Awake. When it destroys the component, nothing
    // more is touched.
    if (m_DidAwake != 0 && !CallDisable())
        return;
    if (GetMethod(kScriptMessageStart) != nullptr || GetMethod(kScriptMessageMain) != nullptr)
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(id, &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    // The filter is only bypassed, so that enabling the component again can go on using it;
    // MainThreadCleanup destroys it.
    SetAudioFilterBypass(true);
}

void MonoBehaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (!IsInstanceValid())
    {
        Super::AwakeAfterLoad(mode);
        return;
    }
    const int32_t id = GetInstanceID();
    const bool stateMachine = IsStateMachineBehaviour();
    // Tells the script that an animation has written its properties. It comes before the awake
    // rules below, and the component may be destroyed in it.
    if ((mode & kAnimationAwakeFromLoad) != 0 && IsGameObjectActive() && !stateMachine &&
        GetMethod(kScriptMessageDidApplyAnimationProperties) != nullptr)
    {
        CallSlot(kScriptMessageDidApplyAnimationProperties);
        if (!StillAlive(id, this))
            return;
    }
    // Enabled components on active game objects do not get Awake here; AddToManager calls it once
    // they join.
    if (!stateMachine && GetEnabled() && IsGameObjectActive())
    {
        Super::AwakeAfterLoad(mode);
        return;
    }
    const int32_t type = m_ScriptCache->scriptType;
    const bool scriptAsset = type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject;
    // What gets this far with an active game object is a disabled component: it gets Awake but no
    // OnEnable.
    const bool a = !stateMachine && m_DidAwake == 0 && IsGameObjectActive();
    // A script asset has no game object to activate it, so Awake and OnEnable both run here.
    const bool b = m_DidAwake == 0 && !stateMachine && scriptAsset;
    // A state machine behaviour wakes here if it is shared between animators or not persistent. A
    // persistent one that is not shared is left asleep.
    const bool c = stateMachine && m_DidAwake == 0 && (m_ScriptCache->sharedBetweenAnimators != 0 || !IsPersistent()) &&
                   GetEnabled();
    if (a || b || c)
    {
        CallAwake();
        if (!StillAlive(id, this))
            return;
        // The cases b and c never join the managers through a game object, so this is the place
        // for their OnEnable.
        if ((b || c) && GetMethod(kScriptMessageEnable) != nullptr)
        {
            CallSlot(kScriptMessageEnable);
            if (!StillAlive(id, this))
                return;
        }
    }
    Super::AwakeAfterLoad(mode);
}

void MonoBehaviour::WillDestroyGameObject()
{
    // A second call means that the object is being destroyed from inside its own destruction. It
    // is reported, and OnDestroy does not run again.
    if (m_IsDestroying != 0)
    {
        LogErrorWithContext(this, kDestroyImmediateInOnDestroy);
        return;
    }
    m_IsDestroying = 1;
    // A script that never had its Awake gets no OnDestroy either.
    if (!IsInstanceValid() || m_DidAwake == 0)
        return;
    const int32_t id = GetInstanceID();
    const int32_t type = m_ScriptCache->scriptType;
    // Script assets get their OnDisable here, just before OnDestroy; components have theirs in
    // RemoveFromManager.
    if ((type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject) && !CallDisable())
        return;
    if (StillAlive(id, this) && GetMethod(kScriptMessageDestroy) != nullptr)
        CallSlot(kScriptMessageDestroy);
}

void MonoBehaviour::ResetWithDefaults()
{
    Super::ResetWithDefaults();
    // The script's Reset is called only while the game world is not running.
    if (IsInstanceValid() && !IsGameWorldRunning())
        CallMethodByName("Reset");
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    if (!IsInstanceValid())
        return true;
    const int32_t id = GetInstanceID();
    const int32_t type = m_ScriptCache->scriptType;
    const bool stateMachine = IsStateMachineBehaviour();
    const bool scriptAsset = !stateMachine && (type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject);
    // The same objects that AwakeAfterLoad wakes as case c get their OnDisable here, but whether
    // they are enabled is not asked.
    const bool sharedMachine = stateMachine && (m_ScriptCache->sharedBetweenAnimators != 0 || !IsPersistent());
    // The result tells the caller whether the object still exists; true does not mean that
    // OnDisable ran.
    if (scriptAsset || sharedMachine)
        return CallDisable();
    return StillAlive(id, this);
}

// ---- Render, GUI and audio hooks -------------------------------------------------------------------
bool MonoBehaviour::DoGUI(void* guiArguments)
{
    ScriptingMethodPtr method = GetMethod(kScriptMessageGUI);
    if (!IsInstanceValid() || method == nullptr)
        return false;
    // A GUI event can come before the first update, and Start has to run before any OnGUI.
    if (!StartIfNeeded())
        return false;
    IIMGUI* gui = GetIIMGUI();
    return gui != nullptr && gui->RunBehaviourGUI(guiArguments, m_GUIState, method, GetInstanceID());
}

void MonoBehaviour::RenderObject()
{
    if (!IsInstanceValid() || !StartIfNeeded())
        return;
    // Looked at after Start, which may have changed the script or deactivated the game object.
    if (GetMethod(kScriptMessageRenderObject) != nullptr && IsGameObjectActive())
        CallSlot(kScriptMessageRenderObject);
}

void MonoBehaviour::AddImageFilter()
{
    ScriptingMethodPtr method = GetMethod(kScriptMessageRenderImage);
    if (method == nullptr || m_GameObject == nullptr)
        return;
    const ModuleClassTable* core = CoreTable();
    // An attribute class that the core table does not have counts as an attribute the method does
    // not carry.
    auto has = [&](int slot) {
        ScriptingClassPtr attribute = core != nullptr ? core->GetClass(slot) : nullptr;
        return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
    };
    // The opaque attribute is asked first and wins when both are present: 0 for opaque, 2 for
    // after scale, 1 for a method with neither.
    const int32_t type = has(CoreModuleClass::kImageEffectOpaque) ? 0 : has(CoreModuleClass::kImageEffectAfterScale) ? 2 : 1;
    const ScriptImageFilter filter{this, &MonoBehaviour::RenderImageFilter, has(CoreModuleClass::kImageEffectTransformsToLDR),
                                   type};
    GetScriptRenderServices().AddImageFilter(*m_GameObject, filter);
}

void MonoBehaviour::RenderImageFilter(MonoBehaviour& behaviour, Object* source, Object* destination)
{
    // The filter is called long after it was registered, so the instance is checked again, and
    // Start runs first if it has not yet.
    if (!behaviour.IsInstanceValid() || behaviour.IsStateMachineBehaviour() || !behaviour.StartIfNeeded())
        return;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(behaviour.GetInstance(),
                                                                                behaviour.GetMethod(kScriptMessageRenderImage));
    call.contextInstanceID = behaviour.GetInstanceID();
    call.arguments.AddObject(GetScriptingWrapper(source));
    call.arguments.AddObject(GetScriptingWrapper(destination));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void* MonoBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // A filter is made only for a script with the filter method on an active game object. Once
    // made it is kept, and it is also returned while the object is inactive.
    if (m_AudioFilter == nullptr && GetMethod(kScriptMessageAudioFilterRead) != nullptr && IsGameObjectActive())
        m_AudioFilter = audio->CreateAudioCustomFilter(*this);
    return m_AudioFilter != nullptr ? audio->GetOrCreateFilterDSP(m_AudioFilter) : nullptr;
}

void* MonoBehaviour::GetAudioFilterDSP() const
{
    IAudio* audio = GetIAudio();
    // Unlike GetOrCreateAudioFilterDSP this makes nothing, so it can be asked at any time without
    // side effects on the component.
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetFilterDSP(m_AudioFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // A DSP can only come from the audio module, so the module needs no null check here. Scripts
    // without the filter method get null and nothing happens.
    if (void* dsp = GetOrCreateAudioFilterDSP())
        GetIAudio()->SetDSPBypass(dsp, bypass);
}

// ---- Serialized form --------------------------------------------------------------------------------
template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference goes through a local copy, so that SetScript can compare the ID that was read
    // with the current one and rebuild the instance only when they differ.
    ObjectReferenceField<MonoScript> script;
    script.m_InstanceID = m_Script;
    transfer.Transfer(script, "m_Script");
    if constexpr (TransferFunction::kIsReading)
    {
        // A converting read may meet data without this field; the current script is kept then,
        // where the others take over the ID that was read.
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            SetScript(script.m_InstanceID);
        // A head read stops here: the script made the managed instance, which is what a
        // reference read before this component's own data needs.
        if ((transfer.GetFlags() & kTransferReadHeadOnly) != 0)
            return;
        if constexpr (TransferFunction::kIsConverting)
        {
            // Field name conversions are registered by class name, and one of those in
            // InitializeClass is for a script class, so the transfer is told the script's own
            // class name.
            if (ScriptingClassPtr klass = GetClass())
                transfer.SetCurrentConversionData(ScriptingClassGetName(klass));
        }
    }
    else if constexpr (TransferFunction::kIsRemapping)
    {
        // Remapping visits references to replace their IDs. A changed script ID means another
        // script, whose instance must be made.
        if (script.m_InstanceID != m_Script)
            SetScript(script.m_InstanceID);
    }
    if constexpr (!TransferFunction::kIsRemapping)
    {
        // The name holds no reference, so a remapping pass has nothing to do with it.
        transfer.Transfer(m_Name, "m_Name", kComponentNameMetaFlags);
        transfer.Align();
    }
    // Last of all, because the script's class decides which fields follow. Without a valid
    // instance they are left out.
    if (gScriptFieldTransfer != nullptr && IsInstanceValid())
        gScriptFieldTransfer->Transfer(transfer, *this);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(MonoBehaviour)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(MonoBehaviour)

// ---- Execution order ---------------------------------------------------------------------------------
int32_t GetExecutionOrderOfInstanceOfType(int32_t instanceID, const RuntimeTypeInfo* type)
{
    // Script components have their order in the script cache, so the instance is asked.
    // GetExecutionOrderOfInstance comes back here only for other types, so the two never call each
    // other without end.
    if (type != nullptr && IsDerivedFrom(type, TypeOf<MonoBehaviour>()))
        return GetExecutionOrderOfInstance(instanceID);
    if (type == nullptr || gExecutionOrders == nullptr || type->runtimeTypeIndex >= gExecutionOrders->size())
        return 0;
    return (*gExecutionOrders)[type->runtimeTypeIndex].executionOrder;
}

int32_t GetExecutionOrderOfInstance(int32_t instanceID)
{
    Object* object = InstanceIDToLoadedObject(instanceID);
    // An object that is not loaded counts as order 0 and is not loaded for the question.
    if (object == nullptr)
        return 0;
    if (object->Is<MonoBehaviour>())
    {
        const MonoScriptCache* cache = static_cast<MonoBehaviour*>(object)->GetScriptCache();
        return cache != nullptr ? cache->executionOrder : 0;
    }
    return GetExecutionOrderOfInstanceOfType(instanceID, object->GetType());
}

// Strictly less: -100 comes before 0, and objects with equal orders come before neither, as a sort
// requires.
bool CompareExecutionOrder(int32_t a, int32_t b) { return GetExecutionOrderOfInstance(a) < GetExecutionOrderOfInstance(b); }

// ---- Object services of script transfers --------------------------------------------------------------
ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags)
{
    // Outside a read the ordinary lookup does; the rest is for reads, which may refer to objects
    // that are not loaded yet.
    if ((transferFlags & kTransferReadMode) == 0)
        return InstanceIDToScriptingObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    // Held only for the lookup and released before the object is read from its file below.
    LockObjectCreation();
    object = InstanceIDToLoadedObject(instanceID);
    UnlockObjectCreation();
    PersistentManagerServices* persistent = GetPersistentManagerServices();
    if (object == nullptr && persistent != nullptr)
        object = persistent->ReadObjectThreaded(instanceID);
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    // A script component described later in the file is still a placeholder without its
    // managed instance: its head is read now, which makes the instance this field refers to
    // (its fields are filled when its own data is read).
    if (wrapper == nullptr && object != nullptr && object->HasOwnScriptInstance() && persistent != nullptr)
        wrapper = GetScriptingWrapper(persistent->ReadObjectHeadThreaded(instanceID));
    // May be null, when the object can be neither found nor read; the field then refers to
    // nothing.
    return wrapper;
}

ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass)
{
    return ManagedAttributeManager().GetRequiredComponents(klass);
}
