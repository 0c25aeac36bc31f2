#pragma once
// Behaviour: a component that can be switched on and off and may take part in the per-frame
// update. It is registered with its update managers exactly while it is enabled and its game
// object is active (the added flag records that).
//
// The update managers keep registered behaviours in dense slot arrays, one pair (active,
// pending-add) per execution order, so a pass reads its behaviours in order and can ask for
// the ones ahead before it reaches them. Adding and removing are O(1) and safe in the middle
// of a pass: an added behaviour waits in the pending slots until the next pass, a removed one
// leaves an empty slot that the pass skips and the next integration closes. Main thread only.
#include <cstdint>
#include <map>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"

#include "objects/gameobject/Component.h"

class Behaviour;
class BehaviourManagerNode;

// A link of a behaviour into a list kept by another service (GUI, render-object callbacks).
typedef IntrusiveListNode<Behaviour> BehaviourListNode;
typedef IntrusiveList<Behaviour> BehaviourListHead;

// One manager's slots of one kind (active or pending) for one execution order.
struct BehaviourSlots
{
    struct Entry
    {
        Behaviour* owner;
        BehaviourManagerNode* node;
        // Both null unless the direct call may be used.
        void* target;
        const void* method;
    };
    dynamic_array<Entry> entries{kMemManager};
    size_t holes = 0;
};

// Calls a pass can make for behaviours from their slots alone, without reading the behaviours:
// the layer that owns such behaviours installs one routine, and a behaviour whose per-frame
// call has settled stores in its slot the target and method that routine needs (see
// BehaviourManagerNode::SetDirectCall). The routine runs the slots from `begin` on, skipping
// emptied ones, and returns the index of the first slot it left alone: one without the values,
// or one whose values no longer fit its behaviour (the pass then forgets them and makes the
// behaviour's own call). `count` if it ran to the end.
typedef size_t (*BehaviourDirectCalls)(BehaviourSlots::Entry* slots, size_t begin, size_t count);
void SetBehaviourDirectCalls(BehaviourDirectCalls run);

// A behaviour's place in one manager: which slots hold it and where.
class BehaviourManagerNode
{
public:
    Behaviour* owner = nullptr;

    bool IsInList() const { return m_Slots != nullptr; }
    // Empties the slot; nothing when not registered. Safe during a pass.
    void RemoveFromList();
    // Position in its slots (tests and diagnostics); meaningful while IsInList.
    size_t GetSlotIndex() const { return m_Index; }
    // Lets the passes use the direct call with these values from now on; nothing when not
    // registered. The owner clears them before either stops being valid (the target must
    // stay alive while stored: the slot memory is not seen by the collector).
    void SetDirectCall(void* target, const void* method)
    {
        if (m_Slots != nullptr)
        {
            BehaviourSlots::Entry& slot = m_Slots->entries[m_Index];
            slot.target = target;
            slot.method = method;
        }
    }
    void ClearDirectCall() { SetDirectCall(nullptr, nullptr); }
    bool HasDirectCall() const { return m_Slots != nullptr && m_Slots->entries[m_Index].target != nullptr; }

private:
    friend class BaseBehaviourManager;
    BehaviourSlots* m_Slots = nullptr;
    size_t m_Index = 0;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    // Runs the manager's pass.
    virtual void Update() = 0;

    // Appends the node to the pending-add slots of the order (removing it first).
    void AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder);
    // Closes the empty active slots and moves every pending-add entry to the end of its
    // active slots; nothing while a pass of this manager runs, so its slots stay put.
    void IntegrateLists();
    // Number of behaviours linked in the active and pending lists (tests and diagnostics).
    size_t CountRegisteredSlow() const;

protected:
    // The pass calls the behaviour's operation by its known table slot (defined and
    // instantiated in Behaviour.cpp for the managers' three operations).
    template<void (Behaviour::*kFunction)()>
    void RunPass();

private:
    struct Lists
    {
        BehaviourSlots active;
        BehaviourSlots pendingAdd;
    };
    static void AppendSlot(BehaviourSlots& slots, BehaviourManagerNode& node);
    // Map nodes never move, so the nodes' slot pointers stay valid as orders are added.
    std::map<int32_t, Lists> m_Lists;
    int m_PassDepth = 0;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
// No one registers here; kept so the set of managers is complete.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Created by Behaviour's class-init callback, destroyed by its clean-up; null outside.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
bool AreBehaviourManagersCreated();

class Behaviour : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(Behaviour, Tolva::Component)
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode), m_Enabled(1), m_IsAdded(0) {}

    // Object and Component overrides.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Added operations.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    void UpdateEnabledState(bool active);
    // True while registered with the update managers ("isActiveAndEnabled").
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Serialized as "m_Enabled"; public so the transfer routines reach it.
    uint8_t m_Enabled;

private:
    uint8_t m_IsAdded;
};

// Transfer of a behaviour: the component's fields, "m_Enabled" (UInt8), then alignment.
template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The enabled flag holds no reference; the remapping walk stops at the component's fields.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
