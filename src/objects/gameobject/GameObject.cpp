/*
 * Keeps a game object's component list, its active state and its place in the two global lists of
 * active objects. An object is active when its own flag is set, it is not persistent and its
 * parent, if any, is active; the answer is cached. A change of state walks the children before the
 * object's own components, deactivates components during the walk and gathers those to awake in
 * one queue that runs afterwards. AttachComponent and RemoveComponentAtIndex refresh the combined
 * message mask after a list edit. CheckConsistency repairs the component list, and Find starts its
 * path search from the active lists.
 */
#include "objects/gameobject/GameObject.h"

#include <cstring>

#include "core/logging/Log.h"
#include "objects/base/ContextLog.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"

using Tolva::Component;

MessageIdentifier kLayersChanged("OnLayersChanged", MessageIdentifier::kDontSendToScripts);
MessageIdentifier kCullSceneChanged("OnCullSceneChanged", MessageIdentifier::kDontSendToScripts);
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kDontSendToScripts, TypeOf<Component>());
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kDontSendToScripts, TypeOf<Component>());

namespace
{
// [0] tagged, [1] untagged.
struct ActiveGameObjectLists
{
    GameObjectList lists[2];
};
// gActiveLists owns the allocation and gActiveGameObjectLists points at its first list. Both are
// null until the class init has run, which is why UpdateActiveNode and Find test for null.
ActiveGameObjectLists* gActiveLists = nullptr;
GameObjectList* gActiveGameObjectLists = nullptr;

void GameObjectClassInit()
{
    // A repeated init keeps the existing lists, so nodes already linked into them stay valid.
    if (gActiveLists == nullptr)
        gActiveLists = TOLVA_NEW(ActiveGameObjectLists, kMemBaseObject)();
    gActiveGameObjectLists = gActiveLists->lists;
}

void GameObjectClassCleanup()
{
    // Cleared before the delete, so GetActiveGameObjectLists cannot hand out freed lists.
    gActiveGameObjectLists = nullptr;
    TOLVA_DELETE(gActiveLists, kMemBaseObject);
}

const char* ClassNameOfIndex(uint32_t typeIndex)
{
    // An unknown index gives the text "null", so callers can print the result with %s without a
    // test.
    const RuntimeTypeInfo* type = GetRuntimeTypeByIndex(typeIndex);
    return type != nullptr ? type->className : "null";
}
}

std::atomic<uint64_t> gComponentListChanges{0};

// ---------------------------------------------------------------------------------------
ComponentPair MakeComponentPair(Component* component)
{
    // A null component cannot be asked for its type, so its entry gets the unassigned index.
    if (component == nullptr)
        return ComponentPair{kRuntimeTypeIndexUnassigned, nullptr};
    return ComponentPair{component->GetRuntimeTypeIndex(), component};
}

GameObjectList* GetActiveGameObjectLists() { return gActiveGameObjectLists; }

// The component list as message receivers. A receiver may destroy the game object: the
// list is read only while the object is still registered under its instance ID.
class GameObject::Receivers : public MessageReceiverList
{
public:
    // The instance ID is copied now because IsAlive has to work after a receiver destroyed the
    // object, when m_GO can no longer be read.
    explicit Receivers(const GameObject& go) : m_GO(go), m_InstanceID(go.GetInstanceID()) {}
    size_t GetReceiverCount() const override { return m_GO.m_Component.size(); }
    MessageReceiver GetReceiver(size_t index) const override
    {
        const ComponentPair& p = m_GO.m_Component[index];
        return MessageReceiver{p.typeIndex, p.component};
    }
    bool IsAlive() const override { return IsObjectAlive(m_InstanceID, &m_GO); }

private:
    const GameObject& m_GO;
    const int32_t m_InstanceID;
};

// ---------------------------------------------------------------------------------------
void GameObject::RegisterClass()
{
    RegisterObjectClass<GameObject>(
        ObjectClassDescription{"GameObject", "", 1, false, false, &GameObjectClassInit, nullptr, &GameObjectClassCleanup});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GameObject)

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_IsActiveCached(kActiveCacheUnknown), m_ActivationState(0), m_SupportedMessages(0)
{
    m_Name.ResetToEmpty();
    // Find walks list nodes and gets back to the object through this pointer.
    m_ActiveNode.owner = this;
}

GameObject::~GameObject()
{
    // A list node must never outlive its object. Destroyed objects left the list in
    // MainThreadCleanup (their destructor may run on the batch-delete worker, which must not
    // touch the main thread's lists); this catches objects deleted without the destroy steps.
    if (m_ActiveNode.IsInList())
        m_ActiveNode.RemoveFromList();
}

void GameObject::MainThreadCleanup()
{
    m_ActiveNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void GameObject::SetName(const char* name)
{
    // A null name counts as an empty one. An unchanged name is not assigned again.
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.Assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t hideFlags)
{
    Super::SetHideFlags(hideFlags);
    // Components carry the same hide flags as their game object; AttachComponent does this for
    // components added later.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(hideFlags);
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
    m_IsActive = false;
    // The cache is set to a known "inactive", not to unknown, so IsActive answers false without
    // asking the parent.
    m_IsActiveCached = 0;
}

void GameObject::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The cached answer may not fit the flag just loaded. It has to be dropped before
    // UpdateActiveNode, which calls IsActive to decide whether the object belongs in a list.
    if (mode == kDidLoadFromDisk)
        m_IsActiveCached = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveNode();
}

// ---------------------------------------------------------------------------------------
// Component list.
Component* GameObject::QueryComponentByType(const RuntimeTypeInfo* type) const
{
    // ContainsIndex also accepts derived types, and the first match in list order wins.
    // QueryComponentByExactType is the variant that compares the index itself.
    for (const ComponentPair& p : m_Component)
        if (type->ContainsIndex(p.typeIndex))
            return p.component;
    return nullptr;
}

Component* GameObject::QueryComponentByExactType(const RuntimeTypeInfo* type) const
{
    for (const ComponentPair& p : m_Component)
        if (p.typeIndex == type->runtimeTypeIndex)
            return p.component;
    return nullptr;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return int(i);
    return -1;
}

Transform* GameObject::QueryTransform() const { return static_cast<Transform*>(QueryComponentByType(TypeOf<Transform>())); }

void GameObject::AttachComponent(Component& component)
{
    // The component must already be in m_Component, because UpdateSupportedMessages builds the
    // mask from the list. The back-pointer and hide flags are set before the awake call so that
    // the component can use its owner there. The awake mode tells it whether that owner is active.
    component.m_GameObject = this;
    component.SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component.AwakeAfterLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoadInactive);
}

void GameObject::AppendComponent(Component& component)
{
    m_Component.push_back(MakeComponentPair(&component));
    AttachComponent(component);
}

void GameObject::AddComponentAtFront(Component& component)
{
    m_Component.insert(m_Component.begin(), MakeComponentPair(&component));
    AttachComponent(component);
}

void GameObject::AddComponentNoNotify(Component& component)
{
    // Only the list entry and the back-pointer are set: hide flags, message mask and awake call
    // are left out. The mask catches up at the next UpdateSupportedMessages, for example in
    // AwakeAfterLoad.
    m_Component.push_back(MakeComponentPair(&component));
    component.m_GameObject = this;
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // An index of -1, as GetComponentIndex returns for a component not listed, is ignored.
    if (index < 0 || size_t(index) >= m_Component.size())
        return;
    Component* component = m_Component[size_t(index)].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
    {
        // The entry is gone and the back-pointer is null before the message goes out, so the
        // remaining components see the list without the removed one. The component itself is not
        // destroyed here; MergeTransforms does that in a separate step.
        component->m_GameObject = nullptr;
        MessageData data;
        data.SetObject(TypeOf<Component>(), component);
        SendMessageAny(kDidRemoveComponent, data);
    }
    UpdateSupportedMessages();
}

void GameObject::ReplaceTransform(Transform& newTransform)
{
    Transform* old = QueryTransform();
    // The new entry overwrites index 0, so the old Transform has to be there. Passing the current
    // Transform again is refused too, since it would be destroyed at the end.
    if (old == nullptr || old == &newTransform || m_Component.empty() || m_Component[0].component != old)
    {
        LogErrorWithContextFormat(this, "ReplaceTransform needs the game object's Transform at index 0.");
        return;
    }
    newTransform.TakePlaceOf(*old);
    m_Component.Set(0, MakeComponentPair(&newTransform));
    // The old Transform is detached before it is destroyed, and by then the list already holds the
    // new one, so the game object is never without a Transform entry.
    old->m_GameObject = nullptr;
    if (newTransform.IsRectTransform())
        newTransform.SetAnchoredPositionFromLocalRaw();
    AttachComponent(newTransform);
    DestroySingleObject(old);
}

// ---------------------------------------------------------------------------------------
// Activation.
bool GameObject::IsActive() const
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;
    GameObject& self = const_cast<GameObject&>(*this);
    bool result = m_IsActive && !IsPersistent();
    // This first value covers only the object itself; the parent's answer may still lower it
    // below. Example: with the own flag set and an inactive parent, the cache goes from 1 to 0.
    self.m_IsActiveCached = result ? 1 : 0;
    Transform* transform = QueryTransform();
    if (transform != nullptr && transform->GetParent() != nullptr)
    {
        GameObject* parent = transform->GetParent()->GetGameObjectPtr();
        // The call climbs until it meets an ancestor with a known cache, and fills the caches on
        // the way. An object that is inactive by itself does not ask its parent.
        if (parent != nullptr && result)
            result = parent->IsActive();
    }
    self.m_IsActiveCached = result ? 1 : 0;
    return result;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsDestroying())
    {
        LogErrorWithContextFormat(this, "GameObjects can not be made active when they are being destroyed.");
        return;
    }
    // A refused activation changes nothing, not even the own flag.
    if (IsActivating())
    {
        LogErrorWithContextFormat(this, "GameObject is already being activated or deactivated.");
        return;
    }
    m_IsActive = true;
    // Under an inactive parent the own flag is now set, but the walk still finds the object
    // inactive, so its components are not awoken until the parent becomes active. The mode is used
    // only for Component::Deactivate.
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(int mode)
{
    if (IsActive())
    {
        if (IsActivating())
        {
            LogErrorWithContextFormat(this, "GameObject is already being activated or deactivated.");
            return;
        }
        m_IsActive = false;
        ActivateAwakeRecursively(mode);
    }
    else
    {
        // An object that is inactive through its parent needs no walk. Clearing the flag keeps it
        // inactive when the parent is activated again.
        m_IsActive = false;
    }
}

void GameObject::ReevaluateActive()
{
    // With an unknown cache there is no earlier state to compare with; the next IsActive call
    // computes a fresh one.
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::ActivateAwakeRecursively(int mode)
{
    // Awake calls wait until the whole walk is done. By then the active state of the subtree is
    // settled and the activation states are back to 0, so an awake callback does not run in the
    // middle of the walk.
    dynamic_array<Object*> queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(mode, queue);
    if (queue.empty())
        return;
    // The persistent manager's awake queues give the order; a component destroyed by an
    // earlier awake is skipped, not touched.
    PersistentManagerServices* services = GetPersistentManagerServices();
    // The static fallback runs the same queue when no services are installed or when they decline
    // it.
    if (services == nullptr || !services->AwakeInLoadOrder(queue.data(), queue.size(), kActivateAwakeFromLoad))
        PersistentManagerServices::AwakeObjectsInOrder(queue.data(), queue.size(), kActivateAwakeFromLoad);
}

void GameObject::ActivateAwakeRecursivelyInternal(int mode, dynamic_array<Object*>& awakeQueue)
{
    if (IsActivating())
    {
        LogErrorWithContextFormat(this, "GameObject is already being activated or deactivated.");
        return;
    }
    bool now;
    bool changed;
    // An unknown cache counts as a change, so the components are handled whatever the result is.
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        now = IsActive();
        changed = true;
    }
    else
    {
        const uint8_t old = m_IsActiveCached;
        // IsActive returns a known cache as it is, so the cache must be cleared to force a new
        // answer. Example: a child with its own flag set has old = 1; its parent was re-evaluated
        // first and is now inactive, so now is false and changed is true.
        m_IsActiveCached = kActiveCacheUnknown;
        now = IsActive();
        changed = (old != 0) != now;
    }
    m_ActivationState = now ? kGameObjectActivatingChildren : kGameObjectDeactivatingChildren;

    if (Transform* transform = QueryTransform())
    {
        // Children are visited even if this object did not change. As this comes before the own
        // components, a child's components are queued or deactivated ahead of those of its parent.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(mode, awakeQueue);
    }

    if (changed)
    {
        m_ActivationState = now ? kGameObjectActivatingComponents : kGameObjectDeactivatingComponents;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (now)
            {
                // The back-pointer is written again here, so it is in place when the queued awake
                // call runs.
                component->m_GameObject = this;
                awakeQueue.push_back(component);
            }
            else
            {
                // Deactivation happens during the walk, when the cache already says inactive; a
                // component that asks IsActive from here gets false.
                component->Deactivate(mode);
            }
        }
        if (now)
            UpdateActiveNode();
        else
            m_ActiveNode.RemoveFromList();
    }
    m_ActivationState = 0;
}

void GameObject::WillDestroyGameObject()
{
    // The state is set before the components are told and is not set back here.
    // UpdateSupportedMessages leaves the mask at 0 for an object that is being destroyed.
    m_ActivationState = kGameObjectBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroyGameObject();
}

void GameObject::UpdateSupportedMessages()
{
    const uint32_t previous = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            mask |= m_Component[i].component->GetSupportedMessages();
    // The new mask is stored before the components hear of it. Example: components with masks 1
    // and 4 give 5; once the second is removed the mask is 1, and the remaining component is told.
    // An equal mask causes no calls.
    m_SupportedMessages = mask;
    if (mask != previous)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
            if (m_Component[i].component != nullptr)
                m_Component[i].component->SupportedMessagesDidChange(mask);
    }
}

void GameObject::UpdateActiveNode()
{
    // Unlinking first lets the same call move an object between lists, drop an inactive one or add
    // a new one. Tagged objects go to list 0 and untagged ones to list 1, at the front.
    m_ActiveNode.RemoveFromList();
    if (gActiveGameObjectLists != nullptr && IsActive())
        gActiveGameObjectLists[m_Tag != 0 ? 0 : 1].PushFront(m_ActiveNode);
}

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= kLayerCountMax)
    {
        LogErrorWithContextFormat(this, "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    // The tag has to be stored first because UpdateActiveNode picks the list by it: going from tag
    // 0 to 5 moves an active object from list 1 to list 0. Tag changes send the same message as
    // layer changes.
    m_Tag = tag;
    UpdateActiveNode();
    MessageData data;
    SendMessageAny(kLayersChanged, data);
}

int32_t GameObject::GetSceneHandle() const
{
    Transform* transform = QueryTransform();
    TransformSceneServices* services = GetTransformSceneServices();
    // The result is -1 without a Transform, without scene services, or when the Transform is in no
    // scene.
    if (transform == nullptr || services == nullptr)
        return -1;
    RuntimeScene* scene = transform->GetScene();
    return scene != nullptr ? services->GetSceneHandle(scene) : -1;
}

void GameObject::CopyPropertiesFrom(const GameObject& other)
{
    m_Layer = other.m_Layer;
    m_Tag = other.m_Tag;
    m_IsActive = other.m_IsActive;
    SetName(other.GetName());
    // The copied flag makes the cached answer stale. No walk, message or list update happens here,
    // and components are not copied; the next IsActive call computes the state.
    m_IsActiveCached = kActiveCacheUnknown;
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    SendMessageToReceivers(Receivers(*this), message, data);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    return WillReceiversHandleMessage(Receivers(*this), message);
}

// ---------------------------------------------------------------------------------------
// Load-time repairs.
int GameObject::RemoveUnresolvedComponents()
{
    int removed = 0;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].component != nullptr)
        {
            ++i;
            continue;
        }
        // The index stays where it is after an erase, because the next entry has moved into this
        // position.
        m_Component.erase(m_Component.begin() + i);
        ++removed;
    }
    if (removed > 0)
        LogErrorWithContextFormat(this, "The game object '%s' lists %d component(s) that its files do not hold. Removing them!",
                                  GetName(), removed);
    return removed;
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // 1. Duplicate entries.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Entries are compared by instance ID, and a null entry counts as 0. Several null entries
        // therefore shrink to one here, and the next step removes that one.
        const int32_t id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const int32_t other = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (other == id)
            {
                LogErrorWithContextFormat(this, "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                 "GameObject", GetName(), ClassNameOfIndex(m_Component[i].typeIndex));
                m_Component.erase(m_Component.begin() + j);
            }
            else
            {
                ++j;
            }
        }
    }
    // 2. Missing components.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].component;
        // After this step no entry is null, which the two steps below rely on when they use the
        // pointer untested.
        if (c == nullptr || !IsInstanceIDAvailable(c->GetInstanceID()))
        {
            LogErrorWithContextFormat(this, "Component could not be loaded when loading game object. Cleaning up!");
            m_Component.erase(m_Component.begin() + i);
        }
        else
        {
            ++i;
        }
    }
    // 3. Recorded indices.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].typeIndex != m_Component[i].component->GetRuntimeTypeIndex())
            m_Component.Set(i, MakeComponentPair(m_Component[i].component));
    // 4. Back-references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].component;
        if (c->m_GameObject == this)
        {
            ++i;
        }
        else if (c->m_GameObject == nullptr)
        {
            c->m_GameObject = this;
            LogErrorWithContextFormat(this, "Component (%s) has a broken GameObject reference. Fixing!", c->GetType()->className);
            ++i;
        }
        else
        {
            // The component names another game object as its owner. Only the entry here is
            // dropped; its back-pointer stays, and the pointer c can still be used for the log
            // because erasing an entry does not destroy the component.
            c->SetHideFlags(61);
            m_Component.erase(m_Component.begin() + i);
            LogErrorWithContextFormat(this, "Failed to load component (%s)! Removing it!", c->GetType()->className);
        }
    }
    // 5. Exactly one Transform, at index 0.
    MergeTransforms();
}

void GameObject::MergeTransforms()
{
    const RuntimeTypeInfo* transformType = TypeOf<Transform>();
    int count = 0;
    for (const ComponentPair& p : m_Component)
        if (transformType->ContainsIndex(p.typeIndex))
            ++count;
    if (count == 0)
    {
        LogErrorWithContextFormat(this, "Transform component could not be found on game object. Adding one!");
        Component* t = AddComponentUnchecked(*this, transformType);
        if (t == nullptr)
            return;
        // The new Transform may have been added behind other components, so it is moved to index
        // 0, where ReplaceTransform expects it.
        const int at = GetComponentIndex(t);
        if (at > 0)
        {
            ComponentPair pair = m_Component[size_t(at)];
            m_Component.erase(m_Component.begin() + at);
            m_Component.insert(m_Component.begin(), pair);
        }
        return;
    }
    if (count == 1)
    {
        const int at = GetComponentIndex(QueryTransform());
        if (at > 0)
        {
            // The pair is copied before the erase because the erase shifts the entries behind it.
            // Example: in [A, B, T] the Transform is at 2; the erase leaves [A, B] and the insert
            // gives [T, A, B].
            ComponentPair pair = m_Component[size_t(at)];
            m_Component.erase(m_Component.begin() + at);
            m_Component.insert(m_Component.begin(), pair);
        }
        return;
    }
    if (IsPersistent())
    {
        LogErrorWithContextFormat(this, "Prefab has multiple Transform components! Removing them automatically would not be safe.");
        return;
    }
    // The first Transform in the list is kept and each later one is merged into it, one per round,
    // until a scan reaches the end.
    Transform* kept = nullptr;
    bool mergedDifferentClasses = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!transformType->ContainsIndex(m_Component[i].typeIndex))
        {
            ++i;
            continue;
        }
        Transform* t = static_cast<Transform*>(m_Component[i].component);
        if (kept == nullptr)
        {
            kept = t;
            ++i;
            continue;
        }
        const bool sameClass = t->GetType() == kept->GetType();
        Transform* removed = t;
        // At the first difference in class a RectTransform wins even if it comes later: for
        // [Transform, RectTransform] the roles are swapped, for [RectTransform, Transform] they
        // stay. Later differences no longer swap.
        if (!sameClass && !mergedDifferentClasses)
        {
            mergedDifferentClasses = true;
            if (!kept->IsRectTransform() && t->IsRectTransform())
            {
                removed = kept;
                kept = t;
            }
        }
        else if (!sameClass)
        {
            mergedDifferentClasses = true;
        }
        // Live hierarchies are dissolved first: the tree changes underneath them.
        TransformHierarchy* a = kept->GetHierarchy();
        TransformHierarchy* b = removed->GetHierarchy();
        if (a != nullptr)
            kept->GetRoot().DissolveHierarchy();
        // Both Transforms may share one hierarchy, which must then be dissolved only once.
        if (b != nullptr && b != a)
            removed->GetRoot().DissolveHierarchy();
        kept->MergeFrom(*removed, !sameClass);
        if (!sameClass && kept->IsRectTransform())
            kept->SetAnchoredPositionFromLocalRaw();
        const int at = GetComponentIndex(removed);
        // The entry and the back-pointer are removed before the Transform is destroyed, so the
        // list does not point at a dead component.
        RemoveComponentAtIndex(at);
        DestroySingleObject(removed);
        // Both pointers are only tested for null here, not followed, since their hierarchies were
        // dissolved above.
        if (a != nullptr || b != nullptr)
            kept->RebuildHierarchyFromRoot();
        // Rescan from the start: indices moved.
        i = 0;
        // Example: in [T1, X, T2, T3], T2 is merged at i = 2. The list becomes [T1, X, T3], the
        // scan finds T1 at k = 0, and the loop goes on at i = 1 to reach T3.
        kept = nullptr;
        for (size_t k = 0; k < m_Component.size(); ++k)
            if (transformType->ContainsIndex(m_Component[k].typeIndex))
            {
                kept = static_cast<Transform*>(m_Component[k].component);
                i = k + 1;
                break;
            }
    }
    const int at = GetComponentIndex(kept);
    if (at > 0)
    {
        ComponentPair pair = m_Component[size_t(at)];
        m_Component.erase(m_Component.begin() + at);
        m_Component.insert(m_Component.begin(), pair);
    }
    LogErrorWithContextFormat(this, "GameObject has multiple Transform components! Merged into single one.");
}

// ---------------------------------------------------------------------------------------
// Path search.
Transform* GameObject::Find(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool absolute = false;
    // A leading slash limits the first path element to objects without a parent. A path of only
    // "/" is empty after this step and finds nothing.
    if (path[0] == '/')
    {
        absolute = true;
        ++path;
    }
    if (path[0] == '\0' || gActiveGameObjectLists == nullptr)
        return nullptr;
    const size_t pathLength = strlen(path);
    // Tagged objects are searched before untagged ones. Since the lists hold active objects, an
    // inactive object cannot be the start of a path.
    for (int list = 0; list < 2; ++list)
    {
        const GameObjectList& l = gActiveGameObjectLists[list];
        for (GameObjectListNode* node = l.begin(); node != l.end(); node = node->next)
        {
            GameObject* go = node->owner;
            const char* name = go->GetName();
            const size_t nameLength = strlen(name);
            if (nameLength > pathLength || memcmp(name, path, nameLength) != 0)
                continue;
            // The name must end where the path element ends. For "Arm/Hand" the name "Arm" matches
            // because path[3] is '/', while "Ar" fails because path[2] is 'm'.
            if (path[nameLength] != '\0' && path[nameLength] != '/')
                continue;
            Transform* transform = go->QueryTransform();
            if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
                continue;
            // What follows the slash is searched below this object. With "Arm/" nothing follows,
            // so the object's own Transform is the result.
            const char* rest = path[nameLength] == '/' ? path + nameLength + 1 : path + nameLength;
            if (rest[0] == '\0')
                return transform;
            // A miss does not end the search, because another active object may have the same name
            // and hold the rest of the path.
            if (Transform* found = transform->Find(rest, true))
                return found;
        }
    }
    return nullptr;
}
