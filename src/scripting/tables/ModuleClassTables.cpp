/*
 * Resolves the managed classes and methods that native code needs, one table per module assembly,
 * and offers ready-made calls to some of them. A table's first getter call looks up its entries by
 * name, publishes the block of pointers and registers the table's build and release functions;
 * later calls only load the pointer. Rebuild and release walk the registered functions, so an
 * unused module is skipped. A table pointer is the block itself and dies with the next rebuild or
 * release, so it should be fetched anew for each use, as the invokers at the end do.
 */
#include "scripting/tables/ModuleClassTables.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include "core/callbacks/CallbackArray.h"
#include "core/memory/MemoryManager.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"

namespace
{
// The kind decides two things in LookUp: whether the entry is a class or a method, and whether a
// failed lookup is reported. A missing silent entry leaves nothing but a null slot, so its users
// must be ready for null.
enum ModuleClassEntryKind : uint8_t
{
    kModuleClassSilent,
    kModuleClassLogged,
    kModuleMethodSilent,
    kModuleMethodLogged,
};

// One name to resolve. The entry's position in its array is the slot index, so the entry carries
// no index of its own. The pointers refer to string literals, which live as long as the program.
struct ModuleClassEntry
{
    ModuleClassEntryKind kind;
    const char* namespaze;
    const char* className;
    // Null for the class kinds, which never read it.
    const char* methodName;
};

// Everything one module's table needs between calls. The first three fields stay as initialised;
// the last two change only under the lock, though slots is also read without it.
struct ModuleClassTableState
{
    // File name of the managed assembly in which every entry of this table is looked up.
    const char* assembly;
    const ModuleClassEntry* entries;
    // Number of entries and also of slots. It sizes the allocation and bounds the build loop, so
    // it must equal the array's length, which the asserts below check.
    int count;
    // The published table, null until first use. Published only once filled (a release
    // store), so a thread that finds it (an acquire load) sees every slot.
    std::atomic<void**> slots;
    // Under the lock: the block a build is filling. A lookup that fails while the table is
    // built logs, and the log reaches the table again on the same thread (the other threads
    // wait at the lock): it gets the block as far as it is filled.
    void** building;
};

// The tables are reached from the main thread and from the loading thread (a script read
// there rebinds its class and looks up the module classes). One lock orders the building,
// the rebuilding and the releasing of every table and the two callback lists; it is
// recursive because a lookup that fails logs, and the log may call through the core table.
std::recursive_mutex& TablesMutex()
{
    // A local static is initialised once even when two threads make the first call together.
    static std::recursive_mutex mutex;
    return mutex;
}

// Invoked as a whole by a rebuild; a table enters when it is first used.
CallbackArray gBuildList;
// Releasers fit the list's function type directly and need no user data.
CallbackArray gReleaseList;

// Resolves one entry by its kind. Class and method pointers share the return type, and nothing in
// the result tells which it is. For Physics.Raycast, say, the method lookup runs and a miss is
// logged.
const void* LookUp(const char* assembly, const ModuleClassEntry& e)
{
    switch (e.kind)
    {
        case kModuleClassSilent: return FindScriptingClass(assembly, e.namespaze, e.className);
        case kModuleClassLogged: return FindScriptingClassOrError(assembly, e.namespaze, e.className);
        case kModuleMethodSilent: return FindScriptingMethod(assembly, e.namespaze, e.className, e.methodName);
        case kModuleMethodLogged: return FindScriptingMethodOrError(assembly, e.namespaze, e.className, e.methodName);
    }
    // Reached only by a value outside the enum; the switch covers all four kinds.
    return nullptr;
}

// A rebuild fills a new block, publishes it and frees the previous one rather than dropping
// it. Rebuilds and releases come from the scripting manager on the main thread while no load
// runs (start-up, its own end), so no reader holds the previous block then.
const void* BuildModuleClassTable(ModuleClassTableState& table)
{
    // Held for the whole build, so other threads that need a table not yet published wait until it
    // is complete. Nested calls on this thread pass, the mutex being recursive.
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    // One pointer per entry: the 11 physics entries take 88 bytes where a pointer has 8.
    const size_t bytes = sizeof(void*) * size_t(table.count);
    void** slots = static_cast<void**>(TOLVA_MALLOC_ALIGNED(kMemScriptManager, bytes, 16));
    // Slots not yet looked up must read as null, since a nested call can see the block half
    // filled. While physics entry 7 is being resolved, slots 0 to 6 hold their results and 7 to 10
    // are null.
    memset(slots, 0, bytes);
    // Saved in case a lookup starts another build of this table on the same thread. The inner
    // build would publish its block and make this one current again; this build would then publish
    // its own and free the inner block.
    void** outer = table.building;
    table.building = slots;
    const void* last = nullptr;
    for (int i = 0; i < table.count; ++i)
    {
        last = LookUp(table.assembly, table.entries[i]);
        // Stored straight away, not after the loop, so a nested call sees every result up to this
        // one. The cast drops const only to fit the slot type.
        slots[i] = const_cast<void*>(last);
    }
    // No lookup runs from here on, so the block needs no further sharing. After an outermost build
    // this is null again, which GetModuleClassTable takes as no build in progress.
    table.building = outer;
    // The swap puts the full block in place in one step, so a reader sees either the old table or
    // the new one, never a mixture or a gap.
    void** previous = table.slots.exchange(slots, std::memory_order_acq_rel);
    // Null on the first build and after a release; otherwise the block just replaced, which can no
    // longer be reached through the state.
    if (previous != nullptr)
        TOLVA_FREE(kMemScriptManager, previous);
    // The pointer of the final entry, null if that lookup failed; it tells nothing about the
    // entries before it. For the UI table, with its single entry, it is the SendWillRenderCanvases
    // method.
    return last;
}

// Returns the table to its unused state, so the next getter call builds it afresh. The
// registration stays, and a rebuild also fills it again.
void ReleaseModuleClassTable(ModuleClassTableState& table)
{
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    // Swapping in null means a second release finds nothing and frees nothing.
    if (void** slots = table.slots.exchange(nullptr, std::memory_order_acq_rel))
        TOLVA_FREE(kMemScriptManager, slots);
}

// Built once: the first user (on whichever thread) builds and registers under the lock, a
// user racing it waits there and then finds the published table.
const ModuleClassTable* GetModuleClassTable(ModuleClassTableState& table, ModuleClassTableBuilder builder,
                                            ModuleClassTableReleaser releaser)
{
    // The usual path, taken without the lock. During a rebuild the previous table is still
    // published, so a lookup that comes back here from inside the build gets that one, not the
    // block being filled.
    if (void** slots = table.slots.load(std::memory_order_acquire))
        return reinterpret_cast<const ModuleClassTable*>(slots);
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    // Non-null here means this very thread is inside the build, since another builder would still
    // hold the lock. The test has to come before the next one: on a first build slots is still
    // null, and starting the builder again could recurse without end on the same failing lookup.
    if (table.building != nullptr)
        return reinterpret_cast<const ModuleClassTable*>(table.building);
    // Looked at again under the lock, because another thread may have published between the first
    // load and the lock.
    if (table.slots.load(std::memory_order_acquire) == nullptr)
    {
        builder();
        // Registered only after its first build, and from then on part of each rebuild and
        // release. A table that is released and used again passes here a second time, which the
        // registration tolerates.
        RegisterModuleClassTableCallbacks(builder, releaser);
    }
    // The block is the table: ModuleClassTable is read directly over the slot pointers, with no
    // copy.
    return reinterpret_cast<const ModuleClassTable*>(table.slots.load(std::memory_order_acquire));
}

// Slots are numbered by position: _AndroidJNIHelper is 0, AnimationCurve 2,
// Application.CallLogCallback 3. Inserting or moving a line shifts the ones after it, and the
// CoreModuleClass constants must shift with them. A class and its methods are separate entries
// with their own kinds: Camera may be missing silently while its FireOnPreCull is reported.
// ExposedReference`1 is the metadata form of a generic class name with one type parameter.
const ModuleClassEntry kCoreEntries[] = {
    {kModuleClassSilent, "TolvaEngine", "_AndroidJNIHelper", nullptr},
    {kModuleClassSilent, "TolvaEngine", "AndroidJNIHelper", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AnimationCurve", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Application", "CallLogCallback"},
    {kModuleMethodLogged, "TolvaEngine", "Application", "CallLowMemory"},
    {kModuleMethodLogged, "TolvaEngine", "Application", "InvokeOnBeforeRender"},
    {kModuleClassLogged, "TolvaEngine", "AssemblyIsEditorAssembly", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AssetBundleCreateRequest", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AssetBundleRequest", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AsyncOperation", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "AsyncOperation", "InvokeCompletionEvent"},
    {kModuleClassSilent, "TolvaEngine", "AtomicSafetyHandle", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "AttributeHelperEngine", "CheckIsEditorScript"},
    {kModuleMethodLogged, "TolvaEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor"},
    {kModuleMethodLogged, "TolvaEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion"},
    {kModuleMethodLogged, "TolvaEngine", "AttributeHelperEngine", "GetRequiredComponents"},
    {kModuleClassSilent, "TolvaEngine", "Behaviour", nullptr},
    {kModuleClassSilent, "TolvaEngine", "BitStream", nullptr},
    {kModuleClassSilent, "TolvaEngine", "BoneWeight", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Bounds", nullptr},
    {kModuleClassSilent, "TolvaEngine", "BoundsInt", nullptr},
    {kModuleClassSilent, "TolvaEngine", "CachedAssetBundle", nullptr},
    {kModuleClassSilent, "TolvaEngine", "CacheIndex", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Camera", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Camera", "FireOnPostRender"},
    {kModuleMethodLogged, "TolvaEngine", "Camera", "FireOnPreCull"},
    {kModuleMethodLogged, "TolvaEngine", "Camera", "FireOnPreRender"},
    {kModuleMethodLogged, "TolvaEngine", "ClassLibraryInitializer", "Init"},
    {kModuleClassSilent, "TolvaEngine.Collections", "Allocator", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "DeallocateOnJobCompletionAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeContainerAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeContainerIsAtomicWriteOnlyAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeDisableParallelForRestrictionAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeFixedLengthAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "NativeMatchesParallelForLengthAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "ReadOnlyAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine.Collections", "WriteOnlyAttribute", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Color", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Color32", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ColorGamut", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Component", nullptr},
    {kModuleClassLogged, "TolvaEngine", "ContextMenu", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Coroutine", nullptr},
    {kModuleMethodLogged, "TolvaEngine.CSSLayout", "Native", "CSSNodeMeasureInvoke"},
    {kModuleMethodLogged, "TolvaEngine", "CullingGroup", "SendEvents"},
    {kModuleClassSilent, "TolvaEngine", "CustomRenderTexture", nullptr},
    {kModuleClassSilent, "TolvaEngine", "CustomRenderTextureUpdateZone", nullptr},
    {kModuleClassSilent, "TolvaEngine", "DefaultExecutionOrder", nullptr},
    {kModuleClassSilent, "TolvaEngine", "DiagnosticSwitch", nullptr},
    {kModuleMethodSilent, "TolvaEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList"},
    {kModuleClassSilent, "TolvaEngine", "Display", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Display", "FireDisplaysUpdated"},
    {kModuleMethodLogged, "TolvaEngine", "Display", "RecreateDisplayList"},
    {kModuleMethodSilent, "TolvaEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum"},
    {kModuleClassSilent, "TolvaEngine.Events", "TolvaEventBase", nullptr},
    {kModuleClassLogged, "TolvaEngine.Experimental.Playables", "CameraPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Experimental.Playables", "TextureMixerPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Experimental.Playables", "TexturePlayableOutput", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "CameraProperties", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "CoreCameraValues", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "CullResults", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr},
    {kModuleMethodLogged, "TolvaEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline"},
    {kModuleMethodLogged, "TolvaEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal"},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "ScriptableCullingParameters", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "ShadowSplitData", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "VisibleLight", nullptr},
    {kModuleClassSilent, "TolvaEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ExposedReference`1", nullptr},
    {kModuleClassLogged, "TolvaEngine", "FailedToLoadScriptObject", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Gradient", nullptr},
    {kModuleClassSilent, "TolvaEngine", "GradientAlphaKey", nullptr},
    {kModuleClassSilent, "TolvaEngine", "GradientColorKey", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Hash128", nullptr},
    {kModuleClassSilent, "TolvaEngine", "HelpURLAttribute", nullptr},
    {kModuleClassSilent, "TolvaEngine", "HideInInspector", nullptr},
    {kModuleClassSilent, "TolvaEngine", "HostData", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ImageEffectAfterScale", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ImageEffectOpaque", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ImageEffectTransformsToLDR", nullptr},
    {kModuleClassLogged, "TolvaEngine.iOS", "LocalNotification", nullptr},
    {kModuleClassSilent, "TolvaEngine.iOS", "OnDemandResourcesRequest", nullptr},
    {kModuleClassLogged, "TolvaEngine.iOS", "RemoteNotification", nullptr},
    {kModuleClassLogged, "TolvaEngine", "ISerializationCallbackReceiver", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize"},
    {kModuleMethodLogged, "TolvaEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize"},
    {kModuleClassLogged, "TolvaEngine", "Keyframe", nullptr},
    {kModuleClassSilent, "TolvaEngine", "LayerMask", nullptr},
    {kModuleClassSilent, "TolvaEngine", "LightmapData", nullptr},
    {kModuleClassSilent, "TolvaEngine", "LOD", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "ManagedStreamHelpers", "ManagedStreamLength"},
    {kModuleMethodLogged, "TolvaEngine", "ManagedStreamHelpers", "ManagedStreamRead"},
    {kModuleMethodLogged, "TolvaEngine", "ManagedStreamHelpers", "ManagedStreamSeek"},
    {kModuleClassSilent, "TolvaEngine", "Matrix4x4", nullptr},
    {kModuleClassLogged, "TolvaEngine", "MonoBehaviour", nullptr},
    {kModuleMethodLogged, "TolvaEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal"},
    {kModuleMethodLogged, "TolvaEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback"},
    {kModuleMethodLogged, "TolvaEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal"},
    {kModuleClassSilent, "TolvaEngine", "NetworkMessageInfo", nullptr},
    {kModuleClassSilent, "TolvaEngine", "NetworkPlayer", nullptr},
    {kModuleClassSilent, "TolvaEngine", "NetworkViewID", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Object", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Plane", nullptr},
    {kModuleClassLogged, "TolvaEngine.Playables", "Playable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Playables", "PlayableAsset", nullptr},
    {kModuleMethodLogged, "TolvaEngine.Playables", "PlayableAsset", "Internal_CreatePlayable"},
    {kModuleMethodLogged, "TolvaEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration"},
    {kModuleClassLogged, "TolvaEngine.Playables", "PlayableBehaviour", nullptr},
    {kModuleClassSilent, "TolvaEngine.Playables", "PlayableGraph", nullptr},
    {kModuleClassSilent, "TolvaEngine.Playables", "PlayableHandle", nullptr},
    {kModuleClassLogged, "TolvaEngine.Playables", "PlayableOutput", nullptr},
    {kModuleClassSilent, "TolvaEngine.Playables", "PlayableOutputHandle", nullptr},
    {kModuleClassLogged, "TolvaEngine.Playables", "ScriptPlayableOutput", nullptr},
    {kModuleClassLogged, "TolvaEngine", "PreferBinarySerialization", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ProceduralPropertyDescription", nullptr},
    {kModuleClassSilent, "TolvaEngine.Profiling", "CustomSampler", nullptr},
    {kModuleClassSilent, "TolvaEngine.Profiling", "Profiler", nullptr},
    {kModuleClassSilent, "TolvaEngine.Profiling", "Recorder", nullptr},
    {kModuleClassSilent, "TolvaEngine.Profiling", "Sampler", nullptr},
    {kModuleClassSilent, "TolvaEngine", "PropertyName", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Quaternion", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Rect", nullptr},
    {kModuleClassSilent, "TolvaEngine", "RectInt", nullptr},
    {kModuleClassSilent, "TolvaEngine", "RectOffset", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "RectTransform", "SendReapplyDrivenProperties"},
    {kModuleClassSilent, "TolvaEngine.Rendering", "CommandBuffer", nullptr},
    {kModuleClassSilent, "TolvaEngine.Rendering", "GPUFence", nullptr},
    {kModuleClassSilent, "TolvaEngine.Rendering", "GraphicsDeviceType", nullptr},
    {kModuleClassSilent, "TolvaEngine.Rendering", "ReflectionProbeBlendInfo", nullptr},
    {kModuleClassSilent, "TolvaEngine.Rendering", "SphericalHarmonicsL2", nullptr},
    {kModuleClassSilent, "TolvaEngine", "RenderTexture", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Resolution", nullptr},
    {kModuleClassLogged, "TolvaEngine", "ResourceRequest", nullptr},
    {kModuleClassSilent, "TolvaEngine", "RPC", nullptr},
    {kModuleClassLogged, "TolvaEngine.SceneManagement", "SceneManager", nullptr},
    {kModuleMethodLogged, "TolvaEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged"},
    {kModuleMethodLogged, "TolvaEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded"},
    {kModuleMethodLogged, "TolvaEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded"},
    {kModuleClassLogged, "TolvaEngine", "ScriptableObject", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "SendMouseEvents", "DoSendMouseEvents"},
    {kModuleMethodLogged, "TolvaEngine", "SendMouseEvents", "SetMouseMoved"},
    {kModuleClassLogged, "TolvaEngine.Serialization", "FormerlySerializedAsAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SerializeField", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SerializePrivateVariables", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SetupCoroutine", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "SetupCoroutine", "InvokeMember"},
    {kModuleMethodLogged, "TolvaEngine", "SetupCoroutine", "InvokeMoveNext"},
    {kModuleMethodLogged, "TolvaEngine", "StackTraceUtility", "ExtractStackTrace"},
    {kModuleMethodLogged, "TolvaEngine", "StackTraceUtility", "PostprocessStacktrace"},
    {kModuleMethodLogged, "TolvaEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal"},
    {kModuleMethodLogged, "TolvaEngine", "StackTraceUtility", "SetProjectFolder"},
    {kModuleClassSilent, "TolvaEngine", "Texture", nullptr},
    {kModuleClassSilent, "TolvaEngine", "TrackedReference", nullptr},
    {kModuleMethodLogged, "TolvaEngine.U2D", "SpriteAtlasManager", "RequestAtlas"},
    {kModuleMethodLogged, "TolvaEngine", "UnhandledExceptionHandler", "RegisterUECatcher"},
    {kModuleClassLogged, "TolvaEngine", "TolvaException", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "TolvaSynchronizationContext", "ExecuteTasks"},
    {kModuleMethodLogged, "TolvaEngine", "TolvaSynchronizationContext", "InitializeSynchronizationContext"},
    {kModuleClassSilent, "TolvaEngine", "Vector2", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Vector2Int", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Vector3", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Vector3Int", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Vector4", nullptr},
    {kModuleClassLogged, "TolvaEngine", "WaitForEndOfFrame", nullptr},
    {kModuleClassLogged, "TolvaEngine", "WaitForFixedUpdate", nullptr},
    {kModuleClassLogged, "TolvaEngine", "WaitForSeconds", nullptr},
    {kModuleClassSilent, "TolvaEngine", "YieldInstruction", nullptr},
};
// Catches an added or dropped entry at compile time. It compares counts only, so two swapped
// entries still compile and each slot then returns the other's pointer.
static_assert(std::size(kCoreEntries) == CoreModuleClass::kSlotCount);

// Raycast and RaycastAll, slots 7 and 8, are methods among classes and have to be fetched with
// GetMethod, the other nine with GetClass.
const ModuleClassEntry kPhysicsEntries[] = {
    {kModuleClassLogged, "TolvaEngine", "BoxCollider", nullptr},
    {kModuleClassLogged, "TolvaEngine", "CapsuleCollider", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Collider", nullptr},
    {kModuleClassLogged, "TolvaEngine", "Collision", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ContactPoint", nullptr},
    {kModuleClassLogged, "TolvaEngine", "ControllerColliderHit", nullptr},
    {kModuleClassLogged, "TolvaEngine", "MeshCollider", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Physics", "Raycast"},
    {kModuleMethodLogged, "TolvaEngine", "Physics", "RaycastAll"},
    {kModuleClassSilent, "TolvaEngine", "RaycastHit", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SphereCollider", nullptr},
};
static_assert(std::size(kPhysicsEntries) == PhysicsModuleClass::kSlotCount);

// Classes only, 18 of them. Four, AnimationState to AnimatorControllerParameter in slots 8 to 11,
// are silent: their users see null without any message in the log.
const ModuleClassEntry kAnimationEntries[] = {
    {kModuleClassLogged, "TolvaEngine", "AnimationEvent", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationClipPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationLayerMixerPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationMixerPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationOffsetPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimationPlayableOutput", nullptr},
    {kModuleClassLogged, "TolvaEngine.Animations", "AnimatorControllerPlayable", nullptr},
    {kModuleClassSilent, "TolvaEngine", "AnimationState", nullptr},
    {kModuleClassSilent, "TolvaEngine", "Animator", nullptr},
    {kModuleClassSilent, "TolvaEngine", "AnimatorClipInfo", nullptr},
    {kModuleClassSilent, "TolvaEngine", "AnimatorControllerParameter", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AnimatorStateInfo", nullptr},
    {kModuleClassLogged, "TolvaEngine", "AnimatorTransitionInfo", nullptr},
    {kModuleClassLogged, "TolvaEngine", "HumanBone", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SharedBetweenAnimatorsAttribute", nullptr},
    {kModuleClassLogged, "TolvaEngine", "SkeletonBone", nullptr},
    {kModuleClassLogged, "TolvaEngine", "StateMachineBehaviour", nullptr},
};
static_assert(std::size(kAnimationEntries) == AnimationModuleClass::kSlotCount);

// Font's InvokeTextureRebuilt_Internal, slot 1, is the one method and the one entry whose absence
// is reported; the five classes fail silently.
const ModuleClassEntry kTextRenderingEntries[] = {
    {kModuleClassSilent, "TolvaEngine", "CharacterInfo", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Font", "InvokeTextureRebuilt_Internal"},
    {kModuleClassSilent, "TolvaEngine", "TextGenerator", nullptr},
    {kModuleClassSilent, "TolvaEngine", "UICharInfo", nullptr},
    {kModuleClassSilent, "TolvaEngine", "UILineInfo", nullptr},
    {kModuleClassSilent, "TolvaEngine", "UIVertex", nullptr},
};
static_assert(std::size(kTextRenderingEntries) == TextRenderingModuleClass::kSlotCount);

const ModuleClassEntry kUIEntries[] = {
    {kModuleMethodLogged, "TolvaEngine", "Canvas", "SendWillRenderCanvases"},
};
static_assert(std::size(kUIEntries) == UIModuleClass::kSlotCount);

// Slots 0, 1, 6 and 8 to 11 serve the invokers at the end of the file. Methods are looked up by
// class and name, with no signature given, so the argument lists in those invokers have to be kept
// in step with the managed side by hand.
const ModuleClassEntry kIMGUIEntries[] = {
    {kModuleMethodLogged, "TolvaEngine", "Event", "Internal_MakeMasterEventCurrent"},
    {kModuleMethodLogged, "TolvaEngine", "GUI", "CallWindowDelegate"},
    {kModuleClassLogged, "TolvaEngine", "GUISkin", nullptr},
    {kModuleClassLogged, "TolvaEngine", "GUIStyle", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "GUITargetAttribute", "GetGUITargetAttrValue"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "EndContainerGUIFromException"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "EndGUIFromException"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "ProcessEvent"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "BeginGUI"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "EndGUI"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "RemoveCapture"},
    {kModuleMethodLogged, "TolvaEngine", "GUIUtility", "TakeCapture"},
    {kModuleClassSilent, "TolvaEngine", "StylePainter", nullptr},
};
static_assert(std::size(kIMGUIEntries) == IMGUIModuleClass::kSlotCount);

// One assembly can span namespaces: the analytics names share one and RemoteSettings has another,
// so each entry spells out its own.
const ModuleClassEntry kTolvaConnectEntries[] = {
    {kModuleClassLogged, "TolvaEngine.Analytics", "AnalyticsSessionInfo", nullptr},
    {kModuleMethodLogged, "TolvaEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged"},
    {kModuleClassLogged, "TolvaEngine.Analytics", "AnalyticsSessionState", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "RemoteSettings", "CallOnUpdate"},
};
static_assert(std::size(kTolvaConnectEntries) == TolvaConnectModuleClass::kSlotCount);

// Slots 6 and 7, InvokeOnAudioManagerUpdate and InvokeOnAudioSourcePlay, are the two audio methods
// with an invoker below. WebCamDevice is the only silent entry.
const ModuleClassEntry kAudioEntries[] = {
    {kModuleClassLogged, "TolvaEngine.Audio", "AudioClipPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Audio", "AudioMixerPlayable", nullptr},
    {kModuleClassLogged, "TolvaEngine.Audio", "AudioPlayableOutput", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "AudioClip", "InvokePCMReaderCallback_Internal"},
    {kModuleMethodLogged, "TolvaEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal"},
    {kModuleMethodLogged, "TolvaEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
    {kModuleMethodLogged, "TolvaEngine", "AudioSettings", "InvokeOnAudioManagerUpdate"},
    {kModuleMethodLogged, "TolvaEngine", "AudioSettings", "InvokeOnAudioSourcePlay"},
    {kModuleClassSilent, "TolvaEngine", "WebCamDevice", nullptr},
};
static_assert(std::size(kAudioEntries) == AudioModuleClass::kSlotCount);

// All 26 entries are of logged kinds, so if the assembly lacks these types the first use reports
// each miss separately. GameCenterPlatform's methods fill slots 1 to 21 and the four Gc data
// classes 22 to 25.
const ModuleClassEntry kGameCenterEntries[] = {
    {kModuleClassLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback"},
    {kModuleMethodLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper"},
    {kModuleClassLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr},
    {kModuleClassLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr},
    {kModuleClassLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr},
    {kModuleClassLogged, "TolvaEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr},
};
static_assert(std::size(kGameCenterEntries) == GameCenterModuleClass::kSlotCount);

// ContactPoint2D and RaycastHit2D are silent; the other three report a miss.
const ModuleClassEntry kPhysics2DEntries[] = {
    {kModuleClassLogged, "TolvaEngine", "Collision2D", nullptr},
    {kModuleClassSilent, "TolvaEngine", "ContactPoint2D", nullptr},
    {kModuleMethodLogged, "TolvaEngine", "Physics2D", "Raycast"},
    {kModuleMethodLogged, "TolvaEngine", "Physics2D", "GetRayIntersectionAll"},
    {kModuleClassSilent, "TolvaEngine", "RaycastHit2D", nullptr},
};
static_assert(std::size(kPhysics2DEntries) == Physics2DModuleClass::kSlotCount);

// The four DownloadHandler methods are of the silent method kind, so a missing one shows only as a
// null method. RedirectTo, in a different namespace, is reported.
const ModuleClassEntry kTolvaWebRequestEntries[] = {
    {kModuleMethodSilent, "TolvaEngine.Networking", "DownloadHandler", "ReceiveData"},
    {kModuleMethodSilent, "TolvaEngine.Networking", "DownloadHandler", "GetProgress"},
    {kModuleMethodSilent, "TolvaEngine.Networking", "DownloadHandler", "CompleteContent"},
    {kModuleMethodSilent, "TolvaEngine.Networking", "DownloadHandler", "ReceiveContentLength"},
    {kModuleClassSilent, "TolvaEngine.Networking", "TolvaWebRequestAsyncOperation", nullptr},
    {kModuleMethodLogged, "TolvaEngineInternal", "WebRequestUtils", "RedirectTo"},
};
static_assert(std::size(kTolvaWebRequestEntries) == TolvaWebRequestModuleClass::kSlotCount);

} // namespace

// The state starts without a block, so nothing is looked up until the first getter call. Its
// initialisers are all constants, which lets it be in place before any dynamic initialiser runs.
ModuleClassTableState gCoreModuleClassTable{"TolvaEngine.CoreModule.dll", kCoreEntries, CoreModuleClass::kSlotCount, nullptr, nullptr};
// The builder and releaser passed on are the functions below. They take no argument because the
// callback lists call them bare, so each is tied to this one state.
const ModuleClassTable* GetCoreModuleClassTable()
{
    return GetModuleClassTable(gCoreModuleClassTable, &BuildCoreModuleClassTable, &ReleaseCoreModuleClassTable);
}
// Shortcut for a single class slot. Null can mean an unresolved class as well as an absent table.
// The slot is passed on as it is, without a range check here.
ScriptingClassPtr GetCoreModuleClass(int slot)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    return core != nullptr ? core->GetClass(slot) : nullptr;
}
// Builds unconditionally, even if a table is published, which is what makes it usable for a
// rebuild; ordinary users go through the getter.
const void* BuildCoreModuleClassTable() { return BuildModuleClassTable(gCoreModuleClassTable); }
// Frees the block that earlier getter calls handed out, so no such pointer may be used afterwards.
void ReleaseCoreModuleClassTable() { ReleaseModuleClassTable(gCoreModuleClassTable); }

// Each module keeps a state of its own, so a first use of physics resolves its 11 names without
// asking for those of the other modules.
ModuleClassTableState gPhysicsModuleClassTable{"TolvaEngine.PhysicsModule.dll", kPhysicsEntries, PhysicsModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetPhysicsModuleClassTable()
{
    return GetModuleClassTable(gPhysicsModuleClassTable, &BuildPhysicsModuleClassTable, &ReleasePhysicsModuleClassTable);
}
const void* BuildPhysicsModuleClassTable() { return BuildModuleClassTable(gPhysicsModuleClassTable); }
void ReleasePhysicsModuleClassTable() { ReleaseModuleClassTable(gPhysicsModuleClassTable); }

ModuleClassTableState gAnimationModuleClassTable{"TolvaEngine.AnimationModule.dll", kAnimationEntries, AnimationModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetAnimationModuleClassTable()
{
    // The state and the two functions must belong together. With another module's builder, that
    // other table would be filled while this state stayed empty, and the getter would return null.
    return GetModuleClassTable(gAnimationModuleClassTable, &BuildAnimationModuleClassTable, &ReleaseAnimationModuleClassTable);
}
const void* BuildAnimationModuleClassTable() { return BuildModuleClassTable(gAnimationModuleClassTable); }
void ReleaseAnimationModuleClassTable() { ReleaseModuleClassTable(gAnimationModuleClassTable); }

ModuleClassTableState gTextRenderingModuleClassTable{"TolvaEngine.TextRenderingModule.dll", kTextRenderingEntries, TextRenderingModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetTextRenderingModuleClassTable()
{
    return GetModuleClassTable(gTextRenderingModuleClassTable, &BuildTextRenderingModuleClassTable, &ReleaseTextRenderingModuleClassTable);
}
const void* BuildTextRenderingModuleClassTable() { return BuildModuleClassTable(gTextRenderingModuleClassTable); }
void ReleaseTextRenderingModuleClassTable() { ReleaseModuleClassTable(gTextRenderingModuleClassTable); }

ModuleClassTableState gUIModuleClassTable{"TolvaEngine.UIModule.dll", kUIEntries, UIModuleClass::kSlotCount, nullptr, nullptr};
// On first use the chain is getter, builder, shared build, registration; on later uses it is a
// single atomic load.
const ModuleClassTable* GetUIModuleClassTable()
{
    return GetModuleClassTable(gUIModuleClassTable, &BuildUIModuleClassTable, &ReleaseUIModuleClassTable);
}
const void* BuildUIModuleClassTable() { return BuildModuleClassTable(gUIModuleClassTable); }
void ReleaseUIModuleClassTable() { ReleaseModuleClassTable(gUIModuleClassTable); }

ModuleClassTableState gIMGUIModuleClassTable{"TolvaEngine.IMGUIModule.dll", kIMGUIEntries, IMGUIModuleClass::kSlotCount, nullptr, nullptr};
// Seven invokers below go through this table, and each of their calls asks the getter again, so a
// rebuild between two GUI calls is picked up.
const ModuleClassTable* GetIMGUIModuleClassTable()
{
    return GetModuleClassTable(gIMGUIModuleClassTable, &BuildIMGUIModuleClassTable, &ReleaseIMGUIModuleClassTable);
}
const void* BuildIMGUIModuleClassTable() { return BuildModuleClassTable(gIMGUIModuleClassTable); }
void ReleaseIMGUIModuleClassTable() { ReleaseModuleClassTable(gIMGUIModuleClassTable); }

ModuleClassTableState gTolvaConnectModuleClassTable{"TolvaEngine.TolvaConnectModule.dll", kTolvaConnectEntries, TolvaConnectModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetTolvaConnectModuleClassTable()
{
    return GetModuleClassTable(gTolvaConnectModuleClassTable, &BuildTolvaConnectModuleClassTable, &ReleaseTolvaConnectModuleClassTable);
}
const void* BuildTolvaConnectModuleClassTable() { return BuildModuleClassTable(gTolvaConnectModuleClassTable); }
void ReleaseTolvaConnectModuleClassTable() { ReleaseModuleClassTable(gTolvaConnectModuleClassTable); }

ModuleClassTableState gAudioModuleClassTable{"TolvaEngine.AudioModule.dll", kAudioEntries, AudioModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetAudioModuleClassTable()
{
    return GetModuleClassTable(gAudioModuleClassTable, &BuildAudioModuleClassTable, &ReleaseAudioModuleClassTable);
}
const void* BuildAudioModuleClassTable() { return BuildModuleClassTable(gAudioModuleClassTable); }
void ReleaseAudioModuleClassTable() { ReleaseModuleClassTable(gAudioModuleClassTable); }

ModuleClassTableState gGameCenterModuleClassTable{"TolvaEngine.GameCenterModule.dll", kGameCenterEntries, GameCenterModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetGameCenterModuleClassTable()
{
    return GetModuleClassTable(gGameCenterModuleClassTable, &BuildGameCenterModuleClassTable, &ReleaseGameCenterModuleClassTable);
}
const void* BuildGameCenterModuleClassTable() { return BuildModuleClassTable(gGameCenterModuleClassTable); }
void ReleaseGameCenterModuleClassTable() { ReleaseModuleClassTable(gGameCenterModuleClassTable); }

ModuleClassTableState gPhysics2DModuleClassTable{"TolvaEngine.Physics2DModule.dll", kPhysics2DEntries, Physics2DModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetPhysics2DModuleClassTable()
{
    return GetModuleClassTable(gPhysics2DModuleClassTable, &BuildPhysics2DModuleClassTable, &ReleasePhysics2DModuleClassTable);
}
const void* BuildPhysics2DModuleClassTable() { return BuildModuleClassTable(gPhysics2DModuleClassTable); }
void ReleasePhysics2DModuleClassTable() { ReleaseModuleClassTable(gPhysics2DModuleClassTable); }

ModuleClassTableState gTolvaWebRequestModuleClassTable{"TolvaEngine.TolvaWebRequestModule.dll", kTolvaWebRequestEntries, TolvaWebRequestModuleClass::kSlotCount, nullptr, nullptr};
const ModuleClassTable* GetTolvaWebRequestModuleClassTable()
{
    return GetModuleClassTable(gTolvaWebRequestModuleClassTable, &BuildTolvaWebRequestModuleClassTable, &ReleaseTolvaWebRequestModuleClassTable);
}
const void* BuildTolvaWebRequestModuleClassTable() { return BuildModuleClassTable(gTolvaWebRequestModuleClassTable); }
void ReleaseTolvaWebRequestModuleClassTable() { ReleaseModuleClassTable(gTolvaWebRequestModuleClassTable); }

namespace
{
// Turns the user data back into the builder it was made from and drops the returned pointer. The
// type has to be exactly the one that was registered, as calling through a different function type
// is undefined.
void CallBuilder(const void* builder) { reinterpret_cast<ModuleClassTableBuilder>(const_cast<void*>(builder))(); }
} // namespace

// The build list holds the builders as user data: they return the last value they looked
// up, which the list's plain functions cannot.
void RegisterModuleClassTableCallbacks(ModuleClassTableBuilder builder, ModuleClassTableReleaser releaser)
{
    // Already held when GetModuleClassTable registers; taken again for callers that come here
    // directly.
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    // The function pointer itself is the identity in the list: the same cast in the unregister
    // function yields the same value and so finds the entry.
    const void* builderData = reinterpret_cast<const void*>(builder);
    // CallBuilder is the same for every table, so only the user data tells the entries apart.
    // Without the test, a table released and built again would be listed twice and each rebuild
    // would fill it twice.
    if (!gBuildList.IsRegistered(&CallBuilder, builderData))
        gBuildList.Register(&CallBuilder, builderData);
    // Tested apart from the builder, so if one half of the pair is already listed just the other
    // is added.
    if (!gReleaseList.IsRegistered(releaser))
        gReleaseList.Register(releaser);
}

// Takes the table out of later rebuilds and releases. A block already published stays allocated
// and in use until the table's own release function is called; the next getter call finds it and
// does not register again.
void UnregisterModuleClassTableCallbacks(ModuleClassTableBuilder builder, ModuleClassTableReleaser releaser)
{
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    gBuildList.Unregister(&CallBuilder, reinterpret_cast<const void*>(builder));
    gReleaseList.Unregister(releaser);
}

// Counts builders, so the number is that of the registered tables and not of the states defined
// here. With only core and UI used so far it is 2, and a release leaves it at 2.
int GetRegisteredModuleClassTableCount()
{
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    return int(gBuildList.GetNumRegistered());
}

void RebuildRegisteredModuleClassTables()
{
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    // Each builder takes the lock once more, which the recursive mutex allows. Holding it here as
    // well keeps another thread from registering a table while the list is being walked.
    gBuildList.Invoke();
}

// Frees the blocks but keeps both lists, so a later rebuild fills the same tables again. A second
// run finds null slots and does nothing.
void ReleaseRegisteredModuleClassTables()
{
    std::lock_guard<std::recursive_mutex> lock(TablesMutex());
    gReleaseList.Invoke();
}

// ---- Invokers ----------------------------------------------------------------------------
namespace
{
// A call of a table method; a caller's exception slot takes the exception unlogged.
ScriptingMethodCall MakeTableCall(ScriptingMethodPtr method, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(method);
    // With no slot given, logException keeps the value the call was created with.
    if (exception != nullptr)
        call.logException = false;
    return call;
}

// Invoke is handed a slot in either case. Without one from the caller the exception ends in the
// local and is dropped on return, so the caller learns nothing of it from this function.
ScriptingObjectPtr InvokeTableCall(ScriptingMethodCall& call, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    return call.Invoke(exception != nullptr ? exception : &local);
}

// Asks for one method slot, giving null when the table or the method is absent. The result should
// not be kept, since a rebuild may put a different pointer in the same slot.
ScriptingMethodPtr TableMethod(const ModuleClassTable* table, int slot)
{
    return table != nullptr ? table->GetMethod(slot) : nullptr;
}
} // namespace

// Shows the pattern of the invokers: take the method from its table, set up the call for the
// caller's exception slot, add the arguments, invoke. No state is kept between two calls.
ScriptingObjectPtr InvokeEventMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kEvent_Internal_MakeMasterEventCurrent), exception);
    // Arguments are appended in order and are not checked against the managed signature here.
    call.arguments.AddInt(displayIndex);
    return InvokeTableCall(call, exception);
}

// The order of the eight arguments is the contract with the managed CallWindowDelegate: an
// argument added out of turn would reach the wrong parameter. Note that forceRect travels as an
// integer and not through AddBoolean.
ScriptingObjectPtr InvokeGUICallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID,
                                               ScriptingObjectPtr skin, int32_t forceRect, float width, float height,
                                               ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUI_CallWindowDelegate), exception);
    call.arguments.AddObject(function);
    call.arguments.AddInt(id);
    call.arguments.AddInt(instanceID);
    call.arguments.AddObject(skin);
    call.arguments.AddInt(forceRect);
    call.arguments.AddFloat(width);
    call.arguments.AddFloat(height);
    call.arguments.AddObject(style);
    return InvokeTableCall(call, exception);
}

// Not built on InvokeTableCall because the answer is a bool; the same choice between the caller's
// slot and a local one is repeated here around InvokeBool.
bool InvokeGUIUtilityEndGUIFromException(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUIUtility_EndGUIFromException), exception);
    // Two exceptions are in play: raised is an argument handed to managed code, while exception is
    // the slot for one thrown by this very call.
    call.arguments.AddObject(raised);
    ScriptingExceptionPtr local = nullptr;
    return call.InvokeBool(exception != nullptr ? exception : &local);
}

// The three integers are alike in type, so swapping two of them would compile and go unnoticed;
// keep the order skinMode, instanceID, useGUILayout.
ScriptingObjectPtr InvokeGUIUtilityBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                                            ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUIUtility_BeginGUI), exception);
    call.arguments.AddInt(skinMode);
    call.arguments.AddInt(instanceID);
    call.arguments.AddInt(useGUILayout);
    return InvokeTableCall(call, exception);
}

// Returns the managed result untouched; whether the call threw shows only in the caller's slot.
ScriptingObjectPtr InvokeGUIUtilityEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUIUtility_EndGUI), exception);
    call.arguments.AddInt(layoutType);
    return InvokeTableCall(call, exception);
}

// Without arguments the call goes straight from lookup to invoke. It differs from the take-capture
// invoker only in its slot, 10 against 11.
ScriptingObjectPtr InvokeGUIUtilityRemoveCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUIUtility_RemoveCapture), exception);
    return InvokeTableCall(call, exception);
}

ScriptingObjectPtr InvokeGUIUtilityTakeCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call =
        MakeTableCall(TableMethod(GetIMGUIModuleClassTable(), IMGUIModuleClass::kGUIUtility_TakeCapture), exception);
    return InvokeTableCall(call, exception);
}

ScriptingObjectPtr InvokeAnalyticsSessionStateChanged(int32_t state, int64_t sessionId, int64_t sessionElapsedTime,
                                                      bool sessionChanged, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call = MakeTableCall(
        TableMethod(GetTolvaConnectModuleClassTable(), TolvaConnectModuleClass::kAnalytics_AnalyticsSessionInfo_CallSessionStateChanged),
        exception);
    // The state is a plain integer on the native side and is added as an enum value, unlike the
    // integers of the GUI calls.
    call.arguments.AddEnum(state);
    // The two session values are 64 bits wide and go through AddInt64, so that a value such as
    // 3000000000, too large for int32_t, arrives whole.
    call.arguments.AddInt64(sessionId);
    call.arguments.AddInt64(sessionElapsedTime);
    call.arguments.AddBoolean(sessionChanged);
    return InvokeTableCall(call, exception);
}

// Takes slot 6 of the audio table. If this is the first use of that table, the call also pays for
// looking up all nine of its entries.
ScriptingObjectPtr InvokeAudioSettingsOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call = MakeTableCall(
        TableMethod(GetAudioModuleClassTable(), AudioModuleClass::kAudioSettings_InvokeOnAudioManagerUpdate), exception);
    return InvokeTableCall(call, exception);
}

// The audio source has to be the managed object already; no wrapper is looked up for a native one
// here.
ScriptingObjectPtr InvokeAudioSettingsOnAudioSourcePlay(ScriptingObjectPtr audioSource, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call = MakeTableCall(
        TableMethod(GetAudioModuleClassTable(), AudioModuleClass::kAudioSettings_InvokeOnAudioSourcePlay), exception);
    call.arguments.AddObject(audioSource);
    return InvokeTableCall(call, exception);
}
