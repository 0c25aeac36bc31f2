#include "objects/behaviour/Behaviour.h"

#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/transfer/ObjectTransfer.h"

// ---------------------------------------------------------------------------------------
// Managers.
BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        TOLVA_DELETE(entry.second.active, kMemManager);
        TOLVA_DELETE(entry.second.pendingAdd, kMemManager);
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    auto it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
    {
        Lists lists{TOLVA_NEW(BehaviourListHead, kMemManager)(), TOLVA_NEW(BehaviourListHead, kMemManager)()};
        it = m_Lists.emplace(executionOrder, lists).first;
    }
    node.RemoveFromList();
    it->second.pendingAdd->PushBack(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        entry.second.active->SpliceBack(*entry.second.pendingAdd);
}

size_t BaseBehaviourManager::CountRegisteredSlow() const
{
    size_t n = 0;
    for (const auto& entry : m_Lists)
        for (const BehaviourListHead* head : {entry.second.active, entry.second.pendingAdd})
            n += head->size_slow();
    return n;
}

template<void (Behaviour::*kFunction)()>
void BaseBehaviourManager::RunPass()
{
    IntegrateLists();
    for (auto& entry : m_Lists)
    {
        BehaviourListHead& source = *entry.second.active;
        // Nodes wait in a stack list; each goes back to the source before it runs, so a
        // removal during the pass unlinks it from wherever it is and it never runs late.
        BehaviourListHead pending;
        pending.SpliceBack(source);
        while (!pending.empty())
        {
            BehaviourListNode* node = pending.begin();
            node->RemoveFromList();
            source.PushBack(*node);
            (node->owner->*kFunction)();
        }
    }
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
