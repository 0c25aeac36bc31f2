#pragma once
// GameObject: the node of a scene. A named object with a layer, a tag, an active flag and an
// ordered component list whose first entry is its Transform once the object is consistent.
//
// Active-in-hierarchy is cached per object (m_IsActiveCached) and invalidated only by
// activation, reloading and parent changes. Activation runs children first: every child's
// state changes before the parent's own components are queued or deactivated.
// Main thread only.
#include <atomic>
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/strings/SharedConstString.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/messages/MessageHandler.h"

class Transform;
class MessageIdentifier;
struct MessageData;

// One entry of a component list: the runtime type index of the component's class (so the
// queries never touch the component) and the component.
struct ComponentPair
{
    uint32_t typeIndex;
    Tolva::Component* component;

    uint32_t GetTypeIndex() const { return typeIndex; }
    Tolva::Component* GetComponentPtr() const { return component; }
};
// {its runtime type index, component}, or {0x80000000, null} for null.
ComponentPair MakeComponentPair(Tolva::Component* component);

// Grows with every change of any game object's component list: while it stays the same,
// every component query of every game object answers as before (callers may keep what they
// found). Read on any thread; the lists themselves change under the rules of their game objects.
extern std::atomic<uint64_t> gComponentListChanges;
inline uint64_t GetComponentListChangeCount() { return gComponentListChanges.load(std::memory_order_relaxed); }

// A game object's component list. Reading is free; every member that changes the list (in
// content or order) grows the change count first, so no change can pass without it.
class ComponentList
{
public:
    typedef const ComponentPair* const_iterator;
    explicit ComponentList(MemLabelId label) : m_Pairs(label) {}

    const dynamic_array<ComponentPair>& Pairs() const { return m_Pairs; }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }
    const ComponentPair& operator[](size_t index) const { return m_Pairs[index]; }
    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }
    // Storage only: the entries stay as they are.
    void reserve(size_t count) { m_Pairs.reserve(count); }

    void push_back(const ComponentPair& pair)
    {
        Changed();
        m_Pairs.push_back(pair);
    }
    void pop_back()
    {
        Changed();
        m_Pairs.pop_back();
    }
    void insert(const_iterator at, const ComponentPair& pair)
    {
        Changed();
        m_Pairs.insert(m_Pairs.begin() + (at - begin()), pair);
    }
    void erase(const_iterator at)
    {
        Changed();
        m_Pairs.erase(m_Pairs.begin() + (at - begin()));
    }
    void clear()
    {
        Changed();
        m_Pairs.clear();
    }
    void Set(size_t index, const ComponentPair& pair)
    {
        Changed();
        m_Pairs[index] = pair;
    }

private:
    static void Changed() { gComponentListChanges.fetch_add(1, std::memory_order_relaxed); }

    dynamic_array<ComponentPair> m_Pairs;
};

// The two circular lists of active game objects and their nodes.
typedef IntrusiveListNode<GameObject> GameObjectListNode;
typedef IntrusiveList<GameObject> GameObjectList;

// The two lists of active game objects: [0] with a non-zero tag, [1] untagged. Created by
// GameObject's class-init callback, freed by its class-cleanup callback; null outside.
GameObjectList* GetActiveGameObjectLists();

// Activation state bits.
enum GameObjectActivationState : uint8_t
{
    kGameObjectActivatingChildren = 1,
    kGameObjectActivatingComponents = 2,
    kGameObjectDeactivatingChildren = 4,
    kGameObjectDeactivatingComponents = 8,
    kGameObjectBeingDestroyed = 0x10,
};
inline constexpr uint8_t kGameObjectActivationInProgress = 0x0F;
inline constexpr uint8_t kActiveCacheUnknown = 255;

// Deactivation modes.
enum DeactivateOperation : int
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kWillDestroyGameObjectDeactivate = 2,
};

inline constexpr uint32_t kLayerCountMax = 32;

class GameObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
public:
    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    // Object overrides.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    // Load-time repair, before any component's own: drops the entries whose reference
    // resolved to no component, with one error naming this game object; returns how many went.
    int RemoveUnresolvedComponents();
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t hideFlags) override;

    // Component queries (walk the list in order, testing the stored type index).
    Tolva::Component* QueryComponentByType(const RuntimeTypeInfo* type) const;
    Tolva::Component* QueryComponentByExactType(const RuntimeTypeInfo* type) const;
    // With a script class: the first component of the type whose script class is that class or
    // derives from it. Without one: the plain query, except that the script behaviour class
    // then finds nothing (a behaviour is known only by its script).
    Tolva::Component* QueryComponentByTypeOrScriptClass(const RuntimeTypeInfo* type, const void* scriptClass) const;
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    int GetComponentIndex(const Tolva::Component* component) const;
    int GetComponentCount() const { return int(m_Component.size()); }
    Tolva::Component& GetComponentAtIndex(int index) const { return *m_Component[size_t(index)].component; }
    uint32_t GetComponentTypeIndexAtIndex(int index) const { return m_Component[size_t(index)].typeIndex; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component.Pairs(); }
    ComponentList& GetComponentContainerInternal() { return m_Component; }
    // The Transform (entry 0 once consistent); null when there is none.
    Transform* QueryTransform() const;
    Transform& GetTransform() const { return *QueryTransform(); }

    // Component list primitives.
    void AppendComponent(Tolva::Component& component);
    void AddComponentAtFront(Tolva::Component& component);
    void AddComponentNoNotify(Tolva::Component& component);
    void ReplaceTransform(Transform& newTransform);
    void RemoveComponentAtIndex(int index);

    // Activation and state.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int mode);
    void ReevaluateActive();
    void WillDestroyGameObject();
    bool IsDestroying() const { return (m_ActivationState & kGameObjectBeingDestroyed) != 0; }
    bool IsActivating() const { return (m_ActivationState & kGameObjectActivationInProgress) != 0; }
    uint8_t GetActivationState() const { return m_ActivationState; }
    uint8_t GetIsActiveCached() const { return m_IsActiveCached; }
    void UpdateSupportedMessages();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateActiveNode();
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }

    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    // The handle of the runtime scene of the object's Transform; -1 when none.
    int32_t GetSceneHandle() const;
    void CopyPropertiesFrom(const GameObject& other);

    // Delivers to every component that handles the message.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;

    // Path search among the active game objects (see Transform::Find).
    static Transform* Find(const char* path);

    // Serialized form (see GameObjectTransfer.h), run by the transfer slots.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static constexpr int kSerializeVersion = 5;

    // Test and repair access to the raw cache.
    void SetIsActiveCachedRaw(uint8_t value) { m_IsActiveCached = value; }

private:
    class Receivers;
    void AttachComponent(Tolva::Component& component);
    void ActivateAwakeRecursively(int mode);
    void ActivateAwakeRecursivelyInternal(int mode, dynamic_array<Object*>& awakeQueue);
    void MergeTransforms();

    ComponentList m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    uint8_t m_IsActiveCached;
    uint8_t m_ActivationState;
    uint32_t m_SupportedMessages;
    SharedConstString m_Name;
    GameObjectListNode m_ActiveNode;
};

// Messages of the game-object unit.
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kCullSceneChanged;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidRemoveComponent;
