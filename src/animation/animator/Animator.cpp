// The Animator class: registration, messages, life cycle and visibility culling. Building and
// tearing down the runtime data is in AnimatorSetup.cpp, the script operations and behaviour
// messages in AnimatorScriptOperations.cpp.
#include "animation/animator/Animator.h"


#include "animation/controller/ControllerConstant.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ControllerMemory.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

// Keeps an animator's runtime data and playable graph in step with what they depend on. The
// message handlers answer a changed controller, clip or avatar by tearing data down, not by
// patching it; a later Prepare or Rebind builds it again. Being added to the manager creates the
// graph and the controller playable where needed and starts the graph, while removal just stops
// it. For culling, the animator subscribes to the renderers below it; their events feed m_Visible,
// which together with m_CullingMode decides whether the sources of the bound outputs play or
// pause. While the write-back guard bit is set, controller changes and rebuilds return early.
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar");

namespace
{
void OnControllerModified(Object* receiver, int, MessageData&)
{
    Animator& animator = *static_cast<Animator*>(receiver);
    // A change that arrives while values are written back waits for the next explicit rebuild.
    if ((animator.GetGuards() & kAnimatorGuardWriteBack) != 0)
        return;
    // Both go: the runtime data was built for the old controller content, and so was the playable.
    // The avatar handler below drops the runtime data alone and keeps the playable.
    animator.ClearObject();
    animator.ClearPlayable();
}

void OnOverrideClipModified(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->OnOverrideClipsChanged(); }

void OnAvatarModified(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearObject(); }

void OnComponentAdded(Object* receiver, int, MessageData& data)
{
    Object* added = data.objectData;
    // The whole renderer list is collected again, which also subscribes to the new renderer and
    // recomputes m_Visible.
    if (added != nullptr && added->Is<Renderer>())
        static_cast<Animator*>(receiver)->InitializeVisibilityCulling();
}

} // namespace

// Reaches what the message handlers and the class callbacks need of the private parts.
struct AnimatorClassAccess
{
    // Serves modified and deleted motions alike. Dependants receive kDidDeleteMotion in both
    // cases, with fresh message data instead of the incoming payload.
    static void OnMotionModified(Object* receiver, int, MessageData&)
    {
        Animator& animator = *static_cast<Animator*>(receiver);
        animator.ClearObject();
        MessageData forwarded;
        animator.m_Dependants.SendMessage(kDidDeleteMotion, forwarded);
    }

    static void InitializeClass()
    {
        MessageHandler& handler = GetMessageHandler();
        const RuntimeTypeInfo* type = TypeOf<Animator>();
        handler.RegisterMessageCallback(type, kDidModifyAnimatorController, &OnControllerModified, nullptr);
        handler.RegisterMessageCallback(type, kDidModifyOverrideClip, &OnOverrideClipModified, nullptr);
        handler.RegisterMessageCallback(type, kDidModifyMotion, &OnMotionModified, nullptr);
        handler.RegisterMessageCallback(type, kDidDeleteMotion, &OnMotionModified, nullptr);
        handler.RegisterMessageCallback(type, kDidModifyAvatar, &OnAvatarModified, nullptr);
        handler.RegisterMessageCallback(type, kDidAddComponent, &OnComponentAdded, TypeOf<Tolva::Component>());
        kinetor::animation::RegisterControllerConstantConversions();
        kinetor::animation::RegisterAvatarConstantConversions();
        kinetor::animation::RegisterStateConstantConversions();
        InstallAnimatorHooks();
        // Scripts reloading drop every binding into script fields: every animator binds again.
        GlobalCallbacks::Get().scriptingDomainUnloading.Register(&Animator::RebindAll);
    }

    static void CleanupClass() { GlobalCallbacks::Get().scriptingDomainUnloading.Unregister(&Animator::RebindAll); }
};

// The two callbacks passed here form a pair: CleanupClass takes back the domain-unloading
// registration that InitializeClass made.
void Animator::RegisterClass()
{
    ObjectClassDescription description{"Animator", "", kAnimatorClassID, false, false, &AnimatorClassAccess::InitializeClass,
                                       nullptr, &AnimatorClassAccess::CleanupClass};
    RegisterObjectClass<Animator>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Animator)

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_AvatarLink(this),
      m_ClipUsers(this, kMemDynamicArray),
      m_ControllerUsers(this, kMemDynamicArray),
      m_Dependants(this, kMemDynamicArray)
{
}

Animator::~Animator()
{
    // Destroyed while its values were written back, the clean-up could not free the data.
    FreeAvatarData();
    FreeControllerBindings();
}

// Cuts the links that lead to this animator before the object goes: dispatchers of controller
// playables first, then its own graph and output, then the outputs of other graphs, and last the
// back-reference lists. The base class cleanup comes at the end, when nothing here needs the
// component any more.
void Animator::MainThreadCleanup()
{
    // Controller playables of other graphs keep sending their state machines' messages to
    // the animator they were bound to: they forget this one.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetDispatcher().m_Animator == this)
            playable->GetDispatcher().m_Animator = nullptr;
    // ClearObject waits for the evaluation fence before it frees anything, so a running evaluation
    // is finished before the graph is taken apart below.
    ClearObject();
    if (m_Graph.IsValid())
    {
        ClearPlayable();
        if (AnimationPlayableOutput* output = GetOwnOutput())
        {
            output->SetSourcePlayable(nullptr);
            // The graph goes at the next command pass; until then its output must not
            // reach this animator through its phase callbacks.
            output->OnTargetDestroyed(this);
        }
        if (PlayableGraphManager* manager = GetPlayableGraphManager())
            manager->QueueDestroyPlayableGraph(m_Graph);
        // The handles are reset although the graph is destroyed later. From here on
        // GetPlayableGraph and GetOwnOutput answer null.
        m_Graph = kNullPlayableGraphHandle;
        m_Output = kNullPlayableOutputHandle;
    }
    m_Dependants.Clear();
    // Every output that still targets this animator forgets it, those without a source too
    // (they are in no bound-output record). Outputs destroyed since no longer resolve.
    dynamic_array<PlayableOutputHandle> outputs(m_TargetingOutputs);
    // The loop walks a local copy, so an output that calls RemoveTargetingOutput while it is being
    // told cannot shift the entries still to be visited.
    for (const PlayableOutputHandle& handle : outputs)
        if (PlayableOutput* output = handle.Resolve())
            static_cast<AnimationPlayableOutput*>(output)->OnTargetDestroyed(this);
    m_TargetingOutputs.clear_dealloc();
    ClearCullingRenderers();
    m_ClipUsers.Clear();
    m_ControllerUsers.Clear();
    m_AvatarLink.Clear();
    Super::MainThreadCleanup();
}

void Animator::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    Rebind(false);
}

// Writes the fields directly and not through the setters, so neither the graph nor the culling
// subscriptions hear of the change here. The avatar and controller references are not touched by
// these lines.
void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = 0;
    m_UpdateMode = 0;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// Bound renderers are kept as instance IDs and looked up again here, because a renderer may have
// been destroyed since it was collected; such an ID is skipped.
void Animator::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The animated material values go with the sheets they were written into.
    for (int32_t id : m_BoundRenderers)
    {
        Object* object = InstanceIDToLoadedObject(id);
        if (object != nullptr && object->Is<Renderer>())
            static_cast<Renderer*>(object)->ReleasePropertySheet();
    }
    m_BoundRenderers.clear();
    ClearObject();
    ClearCullingRenderers();
}

// The graph has to exist before the controller playable is created. Both checks let a second
// activation reuse what is already there, since RemoveFromManager stops the graph without
// destroying it.
void Animator::AddToManager()
{
    if (!IsAddedToManager())
        return;
    if (!m_Graph.IsValid())
        CreatePlayableGraph();
    if (m_ControllerPlayable == nullptr)
        CreateControllerPlayable();
    if (PlayableGraph* graph = GetPlayableGraph())
        graph->Play();
}

void Animator::RemoveFromManager()
{
    if (IsAddedToManager())
        return;
    if (PlayableGraph* graph = GetPlayableGraph())
        graph->Stop();
}

void Animator::OnUpdateModeChanged()
{
    // Mode 1 passes 0 to the graph and every other mode passes 3. Mode 1 is also what a true
    // m_AnimatePhysics in older data is converted to.
    if (PlayableGraph* graph = GetPlayableGraph())
        graph->SetUpdateMode(m_UpdateMode == 1 ? 0 : 3);
}

// The order matters: the play state is derived from m_Visible, which the initialization refreshes.
// Going from mode 2 to mode 0 on an active object sets m_Visible to true, so paused sources play
// again.
void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    InitializeVisibilityCulling();
    UpdateOutputsPlayState();
}

// Time source and graph update mode are set separately. Mode 2, for example, selects unscaled game
// time and then passes 3 through OnUpdateModeChanged. Without a graph just the field changes.
void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    if (PlayableGraph* graph = GetPlayableGraph())
        graph->SetTimeSource(mode == 2 ? kGraphTimeUnscaledGameTime : kGraphTimeGameTime);
    OnUpdateModeChanged();
}

// There is no check for an unchanged ID, so setting the same avatar again also discards the
// runtime data.
void Animator::SetAvatar(int32_t instanceID)
{
    m_Avatar.SetInstanceID(instanceID);
    ClearObject();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    Object* object = PPtrToObject(m_Controller.GetInstanceID());
    return object != nullptr && object->Is<RuntimeAnimatorController>() ? static_cast<RuntimeAnimatorController*>(object) : nullptr;
}

// An unchanged ID returns early and keeps the running state; a change of content under the same ID
// arrives through OnControllerModified instead. While the animator is not in the manager no
// playable is created here, and AddToManager does it later.
void Animator::SetRuntimeAnimatorController(int32_t instanceID)
{
    if (instanceID == m_Controller.GetInstanceID())
        return;
    m_Controller.SetInstanceID(instanceID);
    ClearObject();
    ClearPlayable();
    if (IsAddedToManager())
        CreateControllerPlayable();
}

PlayableGraph* Animator::GetPlayableGraph() const { return m_Graph.Resolve(); }

const dynamic_array<int32_t>* Animator::GetStateMachineBehaviours() const
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return nullptr;
    return &m_ControllerPlayable->GetStateMachineBehaviours();
}

AnimationPlayableOutput* Animator::GetOwnOutput() const
{
    return m_Graph.IsValid() ? static_cast<AnimationPlayableOutput*>(m_Output.Resolve()) : nullptr;
}

// With writeDefaults the two steps below run before the guard is tested, so during a write-back
// they still happen and just the rebuild is left out.
void Animator::Rebind(bool writeDefaults)
{
    if (writeDefaults)
    {
        WriteDefaultValues();
        ClearPlayable();
    }
    if ((m_Guards & kAnimatorGuardWriteBack) != 0)
        return;
    CreateObject();
    InitializeVisibilityCulling();
}

// Defaults are not written and controller playables are not cleared by this call. The guard bit is
// set around each rebuild, so code running inside it can tell a global rebind from a single one.
void Animator::RebindAll()
{
    std::vector<Object*> animators;
    Object::FindObjectsOfType(TypeOf<Animator>(), animators, false);
    for (Object* object : animators)
    {
        Animator& animator = *static_cast<Animator*>(object);
        animator.SetGuard(kAnimatorGuardGlobalRebind, true);
        animator.Rebind(false);
        animator.SetGuard(kAnimatorGuardGlobalRebind, false);
    }
}

// ---- Visibility culling -------------------------------------------------------------------

void Animator::ClearCullingRenderers()
{
    // The list holds IDs, so a renderer that is no longer loaded is passed over instead of being
    // reached through a dangling pointer.
    for (int32_t id : m_CullingRenderers)
        if (Object* renderer = InstanceIDToLoadedObject(id))
            renderer->RemoveEvent(&Animator::OnRendererVisibilityEvent, this);
    m_CullingRenderers.clear();
}

namespace
{
// Walks depth first, parent before children, and takes at most one renderer from each game object.
// Whether a child is active is not asked.
void CollectRenderers(Transform& transform, dynamic_array<Renderer*>& out)
{
    if (GameObject* go = transform.GetGameObjectPtr())
        if (Renderer* renderer = go->QueryComponent<Renderer>())
            out.push_back(renderer);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i), out);
}
} // namespace

void Animator::InitializeVisibilityCulling()
{
    GameObject* go = GetGameObjectPtr();
    // An inactive object keeps its list and m_Visible as they are; Deactivate has its own call to
    // drop the subscriptions.
    if (go == nullptr || !go->IsActive())
        return;
    // Dropping the old subscriptions first keeps repeated calls from subscribing twice, and doing
    // it before the mode test means that a switch to mode 0 leaves none behind.
    ClearCullingRenderers();
    if (m_CullingMode == 0)
    {
        m_Visible = true;
        return;
    }
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    if (Transform* transform = QueryTransform())
        CollectRenderers(*transform, renderers);
    for (Renderer* renderer : renderers)
    {
        m_CullingRenderers.push_back(renderer->GetInstanceID());
        renderer->AddEvent(&Animator::OnRendererVisibilityEvent, this);
    }
    // With no renderers below the animator this gives false, so in mode 2 such an animator counts
    // as culled.
    m_Visible = IsAnyRendererVisible();
}

bool Animator::IsAnyRendererVisible() const
{
    for (int32_t id : m_CullingRenderers)
    {
        Object* object = InstanceIDToLoadedObject(id);
        if (object != nullptr && object->Is<Renderer>() && static_cast<Renderer*>(object)->IsVisibleInScene())
            return true;
    }
    return false;
}

void Animator::OnRendererVisibilityEvent(void* userData, Object* renderer, int kind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (kind)
    {
        // One visible renderer is enough, so no scan is needed here. The other two events have to
        // ask the remaining renderers.
        case kBecameVisibleEvent:
            animator.SetVisibleRenderers(true);
            break;
        case kWillDestroyEvent:
        {
            dynamic_array<int32_t>& list = animator.m_CullingRenderers;
            const int32_t id = renderer != nullptr ? renderer->GetInstanceID() : 0;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == id)
                {
                    // Order does not matter, so the last entry fills the gap: removing 20 from 10,
                    // 20, 30 leaves 10, 30. The entry goes before the visibility scan below, so
                    // the dying renderer has no say in it.
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        }
        case kBecameInvisibleEvent:
            animator.SetVisibleRenderers(animator.IsAnyRendererVisible());
            break;
        default:
            break;
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    // Compared before m_Visible is overwritten; a second renderer appearing while one is already
    // visible therefore triggers no catch-up update.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (IsGameWorldRunning() && IsAddedToManager() && becameVisible)
    {
        // A culled animator catches up at once, its own output alone. Culled in mode 1 it ran
        // this frame's first phase already (states, events, root motion); only a completely
        // culled one or one never evaluated runs it again.
        PlayableGraph* graph = GetPlayableGraph();
        if (graph != nullptr && graph->GetLastDeltaTime() != 0.0 && Prepare())
        {
            kinetor::animation::AvatarMemory* memory = m_AvatarData.avatarMemory;
            // Read before the flag is set just below, otherwise the first phase would run in mode
            // 1 every time.
            const bool firstPhase = m_CullingMode == 2 || (memory != nullptr && memory->m_FirstEval);
            if (memory != nullptr)
                memory->m_FirstEval = true;
            PlayableOutput* own = GetOwnOutput();
            if (m_ControllerPlayable != nullptr && own != nullptr)
            {
                // The update calls out to scripts, which may end this animator.
                const int32_t id = GetInstanceID();
                // Passes the animator's own output as a list of one, with the second phase always
                // on and the first as decided above.
                BatchUpdate(&own, 1, firstPhase, true, true);
                // The ID was copied to a local beforehand, because after the update even reading a
                // member could touch freed memory. The early return also skips
                // UpdateOutputsPlayState for the same reason.
                if (!IsObjectAlive(id, this))
                    return;
            }
        }
    }
    UpdateOutputsPlayState();
}

// Only a hidden animator in mode 2 pauses. Hidden in mode 1 gives pause false, so its sources keep
// playing.
void Animator::UpdateOutputsPlayState()
{
    const bool pause = !m_Visible && m_CullingMode == 2;
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
    {
        // A source playable may have been destroyed since it was bound; its handle then resolves
        // to null and the binding is skipped.
        Playable* source = binding.source.Resolve();
        if (source == nullptr)
            continue;
        if (pause)
            source->Pause();
        else
            source->Play();
    }
}
