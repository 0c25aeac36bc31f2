#pragma once
// The script component: the native object hosting one managed script instance, of a class
// derived from the managed MonoBehaviour (a component on a game object) or ScriptableObject
// (a script asset instance, without a game object). It binds the instance to its class's
// message cache, decides when Awake, OnEnable, Start, the update messages, OnDisable and
// OnDestroy run, joins the update lists, hands native messages to script methods and calls
// script methods by name.
//
// Main thread only. Every call into the script may destroy this component (or anything
// else): after each one the component checks by instance ID that it still lives before it
// touches itself again.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "objects/behaviour/Behaviour.h"
#include "scripting/runtime/ScriptingTypes.h"

struct Coroutine;
struct MonoScriptCache;
class MonoScript;
struct MessageData;

inline constexpr int32_t kMonoBehaviourClassID = 114;

class AudioCustomFilter;
class MonoBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;
    // Class set-up: the native message handlers, the field-name conversions of old data, the
    // enabled-flag animation binding and the execution-order table.
    static void InitializeClass();

    // Object.
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The script's own "Reset" runs here (not from Reset, which only restores the serialized
    // defaults and runs more than once while a component is added), and only while the game
    // world is stopped.
    void ResetWithDefaults() override;
    bool HasOwnScriptInstance() const override { return true; }
    // Also makes the update passes forget the instance they call directly.
    void SetCachedScriptingObject(MonoObject* managed) override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptBehaviour() const override { return true; }
    // Serialized form: the behaviour's fields, "m_Script", "m_Name", then the script's own
    // fields behind the script field hook. Defined in the source file and instantiated there
    // for every back end.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Component.
    uint32_t GetSupportedMessages() override;
    // Pre-destruction: OnDisable for script asset instances, then OnDestroy.
    void WillDestroyGameObject() override;

    // Behaviour.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Stops every coroutine, then leaves the managers.
    void Deactivate(int mode) override;
    // The update passes' direct calls (installed with the class): each slot's method on its
    // instance, while the instance is still bound to the slot's component.
    static size_t RunDirectCalls(BehaviourSlots::Entry* slots, size_t begin, size_t count);

    // Runs OnGUI through the immediate-mode GUI module; false without one.
    virtual bool DoGUI(void* guiArguments);
    // What the GUI module keeps per behaviour: whether OnGUI uses GUI layout ("useGUILayout"),
    // the display mask it computed for the class, and its state record (made on first use).
    bool GetUseGUILayout() const { return m_GUILayout != 0; }
    void SetUseGUILayout(bool use) { m_GUILayout = use ? 1 : 0; }
    int32_t GetGUIValue() const { return m_GUIValue; }
    void*& GetGUIStateSlot() { return m_GUIState; }

    // ---- The script -------------------------------------------------------------------------
    void SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existingInstance = nullptr);
    bool IsScriptAcceptable(int32_t scriptInstanceID) const;
    void ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance = nullptr);
    void RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance, MonoScript* script);
    void CreateInstanceForClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& source);
    void WarnMissingScript();

    int32_t GetScriptInstanceID() const { return m_Script; }
    MonoScript* GetScript() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClassPtr GetClass() const;
    core::string GetScriptClassName() const;
    core::string GetScriptFullClassName() const;
    ScriptingMethodPtr GetMethod(int slot) const;
    // The managed instance, or null.
    ScriptingObjectPtr GetInstance() const
    {
        // A component holds its instance by a strong handle, whose target the holder keeps.
        const ScriptingGCHandle& handle = GetScriptingHandle();
        return handle.kind == kScriptingHandleStrong ? handle.cachedObject : handle.Resolve();
    }
    // An instance exists and is still bound to this component.
    bool IsInstanceValid() const;
    bool IsStateMachineBehaviour() const;

    // ---- Calls into the script ------------------------------------------------------------------
    ScriptingMethodPtr FindMethod(const char* name) const;
    bool CallMethod(ScriptingMethodPtr method);
    bool CallMethodByName(const char* name);
    // The method with one argument (or none); the exception goes to the slot, unlogged.
    ScriptingObjectPtr CallMessage(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
    // CallMessage; an exception is logged, a returned enumerator starts a coroutine (the
    // coroutine while it still runs, else null).
    Coroutine* CallMethodAndStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    Coroutine* StartCoroutineFromMethod(ScriptingMethodPtr method, ScriptingObjectPtr returned);
    void HandleNativeMessage(int messageIndex, MessageData& data);
    bool CanHandleMessage(int messageIndex) const;
    void CallAwake();
    void CallUpdateMethod(int slot);
    // The Start part of the first update, scheduled when the component joins the managers.
    static int DelayedStartCall(Object* target, void* userData);
    void RenderObject();
    static void RenderImageFilter(MonoBehaviour& behaviour, Object* source, Object* destination);
    void AddImageFilter();
    void SetAudioFilterBypass(bool bypass);
    bool WillUnloadScriptableObject();

    // ---- Coroutines (scripting/coroutines) --------------------------------------------------------
    // Creates the record and runs the first step. True with the record while something still
    // holds it, true with null when it ended cleanly in that step, false when it could not
    // start or raised.
    bool CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineManaged(const char* name, ScriptingObjectPtr argument);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByRecord(Coroutine* coroutine);
    void StopAllCoroutines();
    IntrusiveList<Coroutine>& GetCoroutines() { return m_Coroutines; }

    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }
    // The script filter ("OnAudioFilterRead"): made the first time its unit is asked for
    // while the script has the method and the GameObject is active.
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioFilter; }
    void* GetOrCreateAudioFilterDSP();
    void* GetAudioFilterDSP() const;

private:
    // The fields an update pass reads come first, right after the base's, so that one
    // component's Update touches as few cache lines as possible: the flags, the bound
    // cache and its methods, and the three update-list nodes.
    uint8_t m_DidAwake;
    uint8_t m_DidStart;
    uint8_t m_GUILayout;
    uint8_t m_IsDestroying;
    MonoScriptCache* m_ScriptCache;
    const dynamic_array<ScriptingMethodPtr>* m_Methods;
    BehaviourManagerNode m_UpdateNode;
    BehaviourManagerNode m_FixedUpdateNode;
    BehaviourManagerNode m_LateUpdateNode;

public:
    // Serialized as "m_Script" and "m_Name"; public so the transfer routines reach them.
    int32_t m_Script;
    core::string m_Name;

private:
    friend class MonoBehaviourTestAccess;
    void ReleaseMonoInstance();
    void ReleaseScriptCache();
    // OnDisable, then OnDisableINTERNAL, each when set; false when the component did not
    // survive them.
    bool CallDisable();
    // Main and Start before the first update-like call; false when the component did not
    // survive them.
    bool StartIfNeeded();
    void BindScriptCache(ScriptingClassPtr klass, MonoScript* script);
    void JoinUpdateLists();
    void UnlinkAllNodes();
    // Calls a parameterless message slot with this component as log context; true when
    // nothing was raised.
    bool CallSlot(int slot);
    // Main, then Start, each through CallMethodAndStartCoroutine.
    void CallStart();
    bool IsGameObjectActive() const;
    // CallUpdateMethod for one update slot, with the steady state of a pass checked inline.
    template<int kSlot>
    void CallUpdateSlot();
    template<int kSlot>
    BehaviourManagerNode& UpdateNode();
    // Clears what the update passes call directly, before the instance or the method table
    // it was taken from changes.
    void ForgetDirectCalls();

    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    IntrusiveList<Coroutine> m_Coroutines;
    void* m_GUIState;
    int32_t m_GUIValue;
    AudioCustomFilter* m_AudioFilter;
};

// The script field transfers of a component's instance run behind this hook (the script
// field serialization installs it); without it only the component's own fields move.
class ScriptFieldTransfer
{
public:
    virtual ~ScriptFieldTransfer() = default;
    virtual void Transfer(TransferStreamWriter& transfer, MonoBehaviour& behaviour) = 0;
    virtual void Transfer(TransferStreamReader& transfer, MonoBehaviour& behaviour) = 0;
    virtual void Transfer(TransferPPtrRemapper& transfer, MonoBehaviour& behaviour) = 0;
    virtual void Transfer(TransferTypeTreeBuilder& transfer, MonoBehaviour& behaviour) = 0;
    virtual void Transfer(TransferConvertingReader& transfer, MonoBehaviour& behaviour) = 0;
};
void SetScriptFieldTransfer(ScriptFieldTransfer* transfer);

// ---- Execution order ------------------------------------------------------------------------
// A script component's cache order (0 without a cache); any other object's type entry.
int32_t GetExecutionOrderOfInstance(int32_t instanceID);
int32_t GetExecutionOrderOfInstanceOfType(int32_t instanceID, const RuntimeTypeInfo* type);
bool CompareExecutionOrder(int32_t a, int32_t b);

// The managed object of an object reference a script field transfer reads; on the loading
// thread (transfer flag 0x800000) objects are found or read without integration.
ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags);
// AttributeHelperEngine.GetRequiredComponents for the class.
ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass);
int32_t GetScriptTypeOfBehaviour(const MonoBehaviour& behaviour);

// Texts the component logs.
inline constexpr const char* kOnGUIStrippedMessage =
    "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
inline constexpr const char* kDestroyImmediateInOnDestroy =
    "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour";
