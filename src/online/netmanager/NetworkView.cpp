/*
 * Packs the state of one observed object into a network message and applies received state to it,
 * using the same serialising routine in both directions. Pack writes a header and then the state;
 * Unpack expects the header already consumed and, for delta-compressed views, refuses updates
 * until an initial state has arrived. Two bit lists indexed by scope index record who is in scope
 * and who was sent the initial state; a missing scope bit counts as in scope, a missing
 * initial-state bit as not sent. Most work depends on the manager pointer, which may be null, so
 * the methods test it before use.
 */
#include "online/netmanager/NetworkView.h"

#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "online/netmanager/NetworkManager.h"

namespace
{
// Tolerances of the observed types' float fields in delta mode.
constexpr float kPositionTolerance = 1e-5f;
constexpr float kRotationTolerance = 1e-4f;
constexpr float kAnimationTolerance = 0.01f;

// Without the animation module an observed animation has no states to copy.
class NullAnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Tolva::Component&) override { return 0; }
    void GetStates(Tolva::Component&, AnimationStateNetworkData*, int32_t) override {}
    void SetStates(Tolva::Component&, const AnimationStateNetworkData*, int32_t) override {}
};

// A component that runs a script, as the scripting layer's services or the installed calls
// know it; without a scripting layer such a view packs nothing rather than failing each pass.
bool IsScriptComponent(NetworkManager& manager, Tolva::Component& component)
{
    ScriptComponentServices* services = GetScriptComponentServices();
    return (services != nullptr && services->GetScriptClassOfComponent(component) != nullptr) ||
           manager.GetScriptCalls().IsScript(component);
}

// Makes sure the index exists, giving new bits the value and leaving old ones alone. With 2 bits
// and index 5 the list grows to 6, and bits 2 to 5 take the value. A negative index is refused
// before the cast, which would turn it into a huge size.
void GrowBits(std::vector<bool>& bits, int32_t index, bool value)
{
    if (index >= 0 && static_cast<size_t>(index) >= bits.size())
        bits.resize(static_cast<size_t>(index) + 1, value);
}
} // namespace

void NetworkView::RegisterClass()
{
    ObjectClassDescription description{"NetworkView", "", kNetworkViewClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<NetworkView>(description);
}

NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

NetworkView::~NetworkView()
{
    if (m_Manager != nullptr)
        m_Manager->UnregisterView(*this);
}

// Unregisters while the object is still whole, before the base class cleans up. The destructor
// makes the same check, for a view that still has a manager by then.
void NetworkView::MainThreadCleanup()
{
    if (m_Manager != nullptr)
        m_Manager->UnregisterView(*this);
    Super::MainThreadCleanup();
}

void NetworkView::AddToManager()
{
    if (m_Manager != nullptr)
        return;
    if (NetworkManager* manager = NetworkManager::Get())
        manager->RegisterView(*this);
}

void NetworkView::RemoveFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->UnregisterView(*this);
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The member holds a bare instance ID, so it travels through a temporary reference field. A
    // remapping pass visits only this reference, since the mode and the view ID hold no object
    // references.
    ObjectReferenceField<Tolva::Component> observed;
    observed.SetInstanceID(m_Observed);
    if constexpr (!TransferFunction::kIsRemapping)
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(observed, "m_Observed");
    if constexpr (!TransferFunction::kIsRemapping)
        transfer.Transfer(m_ViewID, "m_ViewID");
    // Copied back only when the pass may have changed the reference; a writing pass leaves the
    // member untouched.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
        m_Observed = observed.GetInstanceID();
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored data may hold any number; an unknown mode means off.
        if (m_StateSynchronization < kSyncOff || m_StateSynchronization > kUnreliable)
            m_StateSynchronization = kSyncOff;
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(NetworkView)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(NetworkView)

Object* NetworkView::GetObserved() const
{
    // ID 0 means nothing is observed and skips the lookup.
    return m_Observed != 0 ? PPtrToObject(m_Observed) : nullptr;
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // Applies the same fallback as loading does. The manager is told after the assignment, so it
    // sees the new mode.
    m_StateSynchronization = mode >= kSyncOff && mode <= kUnreliable ? mode : kSyncOff;
    if (m_Manager != nullptr)
        m_Manager->UpdateViewList(*this);
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    // Without a manager no owner can be looked up, so only the ID is stored; the owner address and
    // scope bits stay as they were.
    if (m_Manager == nullptr)
    {
        m_ViewID = viewID;
        return;
    }
    NetworkManager& manager = *m_Manager;
    manager.VerboseLog("Assigning a view ID: old view ID '%s', new view ID '%s'", m_ViewID.ToString().c_str(),
                       viewID.ToString().c_str());
    const int32_t owner = manager.FindOwner(viewID);
    if (owner == manager.GetPlayerID())
        m_OwnerAddress = manager.GetOwnAddress();
    else if (manager.GetPeerRole() == kPeerServer)
    {
        // Reset first, so that an owner missing from the player list leaves a default address
        // rather than that of the previous owner.
        m_OwnerAddress = netpeer::SystemAddress{};
        for (const PlayerEntry& player : manager.GetPlayers())
            if (player.playerID == owner)
                m_OwnerAddress = player.address;
    }
    else
        m_OwnerAddress.ip = 0;
    // Scope indices the view has no bit for yet start in scope; bits already set or cleared keep
    // their value.
    const size_t scopes = manager.GetScopeIndexCount();
    if (m_InScope.size() < scopes)
        m_InScope.resize(scopes, true);
    m_ViewID = viewID;
}

void NetworkView::SetInScope(int32_t scopeIndex, bool inScope)
{
    if (scopeIndex < 0)
        return;
    // Noted before growing, because afterwards the size no longer tells whether the index was new;
    // it only picks the log text.
    const bool grown = static_cast<size_t>(scopeIndex) >= m_InScope.size();
    // Any indices skipped over become out of scope here, unlike in IsInScope, which fills with
    // true. With 2 bits and index 5, bits 2 to 4 become false and bit 5 takes the argument.
    GrowBits(m_InScope, scopeIndex, false);
    m_InScope[static_cast<size_t>(scopeIndex)] = inScope;
    if (m_Manager != nullptr)
        m_Manager->InfoLog(grown ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s", scopeIndex,
                           inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

bool NetworkView::IsInScope(int32_t scopeIndex)
{
    if (scopeIndex < 0)
        return false;
    // Asking about an unknown index also stores the answer, which is why this query is not const:
    // the index and any gap below it become in scope.
    if (static_cast<size_t>(scopeIndex) >= m_InScope.size())
    {
        GrowBits(m_InScope, scopeIndex, true);
        return true;
    }
    return m_InScope[static_cast<size_t>(scopeIndex)];
}

void NetworkView::SetInitialStateSent(int32_t scopeIndex, bool sent)
{
    if (scopeIndex < 0)
        return;
    if (static_cast<size_t>(scopeIndex) >= m_InitialStateSent.size())
    {
        // A missing bit already reads as not sent, so clearing one needs no storage.
        if (!sent)
            return;
        GrowBits(m_InitialStateSent, scopeIndex, false);
    }
    m_InitialStateSent[static_cast<size_t>(scopeIndex)] = sent;
    if (m_Manager != nullptr)
        m_Manager->InfoLog("Initial state being sent to index %d", scopeIndex);
}

bool NetworkView::IsInitialStateSent(int32_t scopeIndex) const
{
    return scopeIndex >= 0 && static_cast<size_t>(scopeIndex) < m_InitialStateSent.size() &&
           m_InitialStateSent[static_cast<size_t>(scopeIndex)];
}

// Prepares the view for a scope index that was just handed out. A reused index may carry the sent
// flag of its former holder; clearing it makes the new holder count as not having the initial
// state. The index then becomes in scope even if it was set out of scope before.
void NetworkView::ScopeIndexAllocated(int32_t scopeIndex, bool reused)
{
    if (scopeIndex < 0)
        return;
    if (reused && static_cast<size_t>(scopeIndex) < m_InitialStateSent.size())
        m_InitialStateSent[static_cast<size_t>(scopeIndex)] = false;
    GrowBits(m_InScope, scopeIndex, true);
    m_InScope[static_cast<size_t>(scopeIndex)] = true;
}

// Forgets what was exchanged, but keeps the view ID, the mode and the scope bits. A
// delta-compressed view then ignores updates until a new initial state arrives.
void NetworkView::ClearNetworkState()
{
    m_InitialStateSent.clear();
    m_LastState.clear();
    m_LastReceivedState.clear();
    m_InitialStateReceived = false;
    m_OwnerAddress = netpeer::SystemAddress{};
}

// Writes, in order: the proxy byte if a client uses the proxy, the timestamp ID, the 64-bit time,
// the message ID, the view ID and the state. The header is written even when nothing changed, so
// the stream's length says nothing; the return value, taken from the packer, tells whether there
// was a change.
bool NetworkView::Pack(netpeer::BitStream& stream, const std::vector<uint8_t>* reference, std::vector<uint8_t>* newState,
                       uint8_t messageID)
{
    stream.Reset();
    if (m_Manager != nullptr && m_Manager->GetUseProxy() && m_Manager->GetPeerRole() == kPeerClient)
        stream.WriteU8(NetworkManager::ID_PROXY_CLIENT_MESSAGE);
    stream.WriteU8(netpeer::ID_TIMESTAMP);
    stream.WriteU64(m_Manager != nullptr ? m_Manager->GetPeer().GetTime() : 0);
    stream.WriteU8(messageID);
    m_ViewID.Write(stream);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    // Delta packing needs both the previous state to compare with and a place to collect the new
    // one; with either missing the state is packed without a reference.
    if (reference != nullptr && newState != nullptr)
    {
        StatePacker packer(stream, false, *reference, *newState);
        SerializeObserved(packer, info);
        return packer.HasChanged();
    }
    StatePacker packer(stream, false);
    SerializeObserved(packer, info);
    return packer.HasChanged();
}

void NetworkView::Unpack(netpeer::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    if (m_Manager == nullptr)
        return;
    NetworkManager& manager = *m_Manager;
    if (messageID == NetworkManager::ID_STATE_INITIAL)
    {
        // An initial state starts a new chain: with the old reference cleared, it is read against
        // an empty one, and later updates build on it.
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == kReliableDeltaCompressed && !m_InitialStateReceived)
    {
        manager.ErrorLog("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.",
                         m_ViewID.ToString().c_str());
        return;
    }
    // Taken before the serialiser runs, so the final log line needs only this copy and the local
    // manager reference, not the view's members.
    const std::string viewText = m_ViewID.ToString();
    if (m_StateSynchronization == kReliableDeltaCompressed)
    {
        // The packer works on a copy of the last state and collects into a separate buffer. The
        // member is replaced only after a good read, so a truncated message keeps the old
        // reference.
        std::vector<uint8_t> reference = m_LastReceivedState, collected;
        StatePacker packer(stream, true, reference, collected);
        // The serialiser may run script code that removes this view: look it up again after.
        if (!SerializeObserved(packer, info) || !manager.IsRegistered(this))
            return;
        if (packer.IsOk())
            m_LastReceivedState = std::move(collected);
    }
    else
    {
        StatePacker packer(stream, true);
        if (!SerializeObserved(packer, info))
            return;
    }
    manager.VerboseLog("Received state update for view ID %s", viewText.c_str());
}

// Finds the kind of the observed object and runs its fields through the packer, which reads or
// writes by its own mode. Returns false when there is nothing to serialise or the type is
// unsupported, and true once a supported branch was taken, even if the read was cut short; callers
// check the packer for that.
bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info)
{
    NetworkManager* manager = m_Manager;
    Object* observed = GetObserved();
    if (observed == nullptr)
    {
        if (packer.IsReading() && manager != nullptr)
            LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return false;
    }
    // Looked up by name once, on the first call, and kept for the whole run, even if null. A null
    // type simply skips its branch.
    static const RuntimeTypeInfo* const rigidbodyType = FindTypeByName("Rigidbody");
    static const RuntimeTypeInfo* const animationType = FindTypeByName("Animation");

    if (rigidbodyType != nullptr && observed->IsDerivedFrom(rigidbodyType))
    {
        IPhysics* physics = GetIPhysics();
        if (physics == nullptr)
            return false;
        Tolva::Component& body = static_cast<Tolva::Component&>(*observed);
        PhysicsRigidbodyState state;
        // Fetched when receiving too, so the packer starts from the body's current values.
        physics->GetRigidbodyState(body, state);
        // The order of these calls is the message layout, so sender and receiver must agree on it.
        // Both velocities share the position tolerance.
        packer.Serialize(state.position, kPositionTolerance);
        packer.Serialize(state.rotation, kRotationTolerance);
        packer.Serialize(state.velocity, kPositionTolerance);
        packer.Serialize(state.angularVelocity, kPositionTolerance);
        // A truncated message leaves the body as it was.
        if (packer.IsReading() && packer.IsOk())
            physics->SetRigidbodyState(body, state);
        return true;
    }
    if (observed->Is<Transform>())
    {
        Transform& transform = static_cast<Transform&>(*observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, kPositionTolerance);
        packer.Serialize(rotation, kRotationTolerance);
        packer.Serialize(scale, kPositionTolerance);
        // All three values are applied together, and only after every read succeeded, so a short
        // message cannot move the transform halfway.
        if (packer.IsReading() && packer.IsOk())
            transform.SetLocalTRS(position, rotation, scale);
        return true;
    }
    if (animationType != nullptr && observed->IsDerivedFrom(animationType))
    {
        static NullAnimationStateNetworkProvider nullProvider;
        IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
        if (provider == nullptr)
            provider = &nullProvider;
        Tolva::Component& animation = static_cast<Tolva::Component&>(*observed);
        const int32_t count = provider->GetStateCount(animation);
        // The number of states is not sent; each side uses its own count. Both ends therefore need
        // the same states in the same order, or the fields no longer line up. A zero or negative
        // count gives an empty list, and the provider is not asked for states.
        std::vector<AnimationStateNetworkData> states(count > 0 ? static_cast<size_t>(count) : 0);
        if (!states.empty())
            provider->GetStates(animation, states.data(), count);
        for (AnimationStateNetworkData& state : states)
        {
            packer.Serialize(state.enabled);
            packer.Serialize(state.weight, kAnimationTolerance);
            packer.Serialize(state.time, kAnimationTolerance);
        }
        if (packer.IsReading() && packer.IsOk() && !states.empty())
            provider->SetStates(animation, states.data(), count);
        return true;
    }
    if (manager != nullptr && observed->Is<Tolva::Component>() && IsScriptComponent(*manager, static_cast<Tolva::Component&>(*observed)))
    {
        Tolva::Component& script = static_cast<Tolva::Component&>(*observed);
        NetworkScriptCalls& calls = manager->GetScriptCalls();
        // This is the view's own game object, which need not be the one holding the observed
        // script. If it is inactive, or the script has no instance or no such method, nothing is
        // serialised, yet the type still counts as supported.
        GameObject* go = GetGameObjectPtr();
        if (go != nullptr && go->IsActive() && calls.HasScriptInstance(script) && calls.HasMethod(script, "OnSerializeNetworkView"))
            calls.SerializeNetworkView(script, packer, info);
        return true;
    }
    // An unsupported type ends here; without a manager there is nowhere to log it, so it fails
    // silently.
    if (manager == nullptr)
        return false;
    if (packer.IsWriting())
        manager->ErrorLog("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                          observed->GetType()->className);
    else
        manager->ErrorLog("Network View synchronization error. Received packet but the observed class is not supported as a "
                          "synchronization type");
    return false;
}
