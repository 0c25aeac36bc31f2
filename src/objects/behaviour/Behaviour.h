#pragma once
// Behaviour: a component that can be switched on and off and may take part in the per-frame
// update. It is registered with its update managers exactly while it is enabled and its game
// object is active (the added flag records that).
//
// The update managers keep registered behaviours in intrusive circular lists, one pair of
// lists (active, pending-add) per execution order. Adding and removing are O(1) and safe in
// the middle of a pass: an added behaviour waits in the pending list until the next pass, a
// removed one is unlinked from whichever list holds it. Main thread only.
#include <cstdint>
#include <map>

#include "core/containers/IntrusiveList.h"

#include "objects/gameobject/Component.h"

class Behaviour;

// A behaviour's link into one manager's lists, and the head of one list.
typedef IntrusiveListNode<Behaviour> BehaviourListNode;
typedef IntrusiveList<Behaviour> BehaviourListHead;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    // Runs the manager's pass.
    virtual void Update() = 0;

    // Appends the node to the pending-add list of the order (unlinking it first).
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    // Moves every pending-add list to the end of its active list.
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
        BehaviourListHead* active;
        BehaviourListHead* pendingAdd;
    };
    std::map<int32_t, Lists> m_Lists;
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
