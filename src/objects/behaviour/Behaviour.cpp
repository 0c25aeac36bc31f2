#include "objects/behaviour/Behaviour.h"

#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/transfer/ObjectTransfer.h"

// ---------------------------------------------------------------------------------------
// Managers.
namespace
{
BehaviourDirectCalls gDirectCalls = nullptr;
}

void SetBehaviourDirectCalls(BehaviourDirectCalls run) { gDirectCalls = run; }

void BehaviourManagerNode::RemoveFromList()
{
    if (m_Slots == nullptr)
        return;
    m_Slots->entries[m_Index] = BehaviourSlots::Entry{nullptr, nullptr, nullptr, nullptr};
    ++m_Slots->holes;
    m_Slots = nullptr;
}

void BaseBehaviourManager::AppendSlot(BehaviourSlots& slots, BehaviourManagerNode& node)
{
    node.m_Slots = &slots;
    node.m_Index = slots.entries.size();
    slots.entries.push_back(BehaviourSlots::Entry{node.owner, &node, nullptr, nullptr});
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Registered behaviours outlive the manager only at shutdown; leave them unregistered.
    for (auto& entry : m_Lists)
        for (BehaviourSlots* slots : {&entry.second.active, &entry.second.pendingAdd})
            for (const BehaviourSlots::Entry& slot : slots->entries)
                if (slot.node != nullptr)
                    slot.node->m_Slots = nullptr;
}

void BaseBehaviourManager::AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder)
{
    node.RemoveFromList();
    AppendSlot(m_Lists[executionOrder].pendingAdd, node);
}

void BaseBehaviourManager::IntegrateLists()
{
    if (m_PassDepth != 0)
        return;
    for (auto& entry : m_Lists)
    {
        BehaviourSlots& active = entry.second.active;
        BehaviourSlots& pending = entry.second.pendingAdd;
        if (active.holes != 0)
        {
            size_t kept = 0;
            for (const BehaviourSlots::Entry& slot : active.entries)
                if (slot.node != nullptr)
                {
                    slot.node->m_Index = kept;
                    active.entries[kept++] = slot;
                }
            active.entries.resize_uninitialized(kept);
            active.holes = 0;
        }
        for (const BehaviourSlots::Entry& slot : pending.entries)
            if (slot.node != nullptr)
                AppendSlot(active, *slot.node);
        pending.entries.clear();
        pending.holes = 0;
    }
}

size_t BaseBehaviourManager::CountRegisteredSlow() const
{
    size_t n = 0;
    for (const auto& entry : m_Lists)
        for (const BehaviourSlots* slots : {&entry.second.active, &entry.second.pendingAdd})
            n += slots->entries.size() - slots->holes;
    return n;
}

template<void (Behaviour::*kFunction)()>
void BaseBehaviourManager::RunPass()
{
    IntegrateLists();
    // Runs of slots with direct calls go to the installed routine, which never reads their
    // behaviours. Other behaviours and what they hold lie apart in memory: asking far ahead
    // for a behaviour's first two cache lines, and nearer for the instance it then holds,
    // keeps the pass from waiting on every one in turn.
    constexpr size_t kAhead = 8;
    constexpr size_t kInstanceAhead = 4;
    const BehaviourDirectCalls direct = gDirectCalls;
    ++m_PassDepth;
    for (auto& entry : m_Lists)
    {
        // Nothing is appended to active slots during the pass (adds wait in the pending
        // slots and integration waits for the pass), so the array stays where it is; a
        // removal only empties a slot.
        BehaviourSlots::Entry* slots = entry.second.active.entries.data();
        const size_t count = entry.second.active.entries.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (direct != nullptr)
            {
                i = direct(slots, i, count);
                if (i == count)
                    break;
            }
            if (i + kAhead < count)
                if (const Behaviour* ahead = slots[i + kAhead].owner)
                {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
                }
            if (i + kInstanceAhead < count)
                if (const Behaviour* ahead = slots[i + kInstanceAhead].owner)
                    __builtin_prefetch(ahead->GetScriptingHandle().cachedObject);
            BehaviourSlots::Entry& slot = slots[i];
            Behaviour* behaviour = slot.owner;
            if (behaviour == nullptr)
                continue;
            // Left by the routine with its values set: they no longer fit.
            slot.target = nullptr;
            slot.method = nullptr;
            (behaviour->*kFunction)();
        }
    }
    --m_PassDepth;
}

void BehaviourManager::Update() { RunPass<&Behaviour::Update>(); }
void FixedBehaviourManager::Update() { RunPass<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Update() { RunPass<&Behaviour::LateUpdate>(); }
void UpdateManager::Update() { RunPass<&Behaviour::Update>(); }

namespace
{
struct BehaviourManagers
{
    BehaviourManager update;
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    UpdateManager plain;
};
BehaviourManagers* gManagers = nullptr;

void BehaviourClassInit()
{
    if (gManagers == nullptr)
        gManagers = TOLVA_NEW(BehaviourManagers, kMemManager)();
}

void BehaviourClassCleanup()
{
    TOLVA_DELETE(gManagers, kMemManager);
    gManagers = nullptr;
}
}

BehaviourManager& GetBehaviourManager() { return gManagers->update; }
FixedBehaviourManager& GetFixedBehaviourManager() { return gManagers->fixed; }
LateBehaviourManager& GetLateBehaviourManager() { return gManagers->late; }
bool AreBehaviourManagersCreated() { return gManagers != nullptr; }

// ---------------------------------------------------------------------------------------
// Behaviour.
void Behaviour::RegisterClass()
{
    RegisterObjectClass<Behaviour>(
        ObjectClassDescription{"Behaviour", "", 8, true, false, &BehaviourClassInit, nullptr, &BehaviourClassCleanup});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Behaviour)

void Behaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateEnabledState(m_GameObject != nullptr && m_GameObject->IsActive());
}

void Behaviour::MainThreadCleanup()
{
    // An object destroyed without being deactivated first must not leave its nodes in the
    // managers' lists.
    if (m_IsAdded)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
    Super::MainThreadCleanup();
}

void Behaviour::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (m_IsAdded)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    const uint8_t value = enabled ? 1 : 0;
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    UpdateEnabledState(m_GameObject != nullptr && m_GameObject->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool should = active && m_Enabled != 0;
    if (should && !m_IsAdded)
    {
        m_IsAdded = 1;
        AddToManager();
    }
    else if (m_IsAdded && !should)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}
