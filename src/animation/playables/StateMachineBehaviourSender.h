#pragma once
// How a state machine reaches its behaviours: the controller playable answers the sender's
// questions (still valid, behaviours attached, their list and their index by state), and
// the dispatcher record carries the animator, the playable and the sender to the state
// machine evaluation. The messages themselves go through a function the animator installs;
// until it does, the record sends nothing.
#include <cstdint>

#include "animation/runtime/TransitionSearch.h"
#include "core/containers/dynamic_array.h"

class Animator;
class AnimatorControllerPlayable;
struct StateMachineBehaviourVectorDescription;
class Object;

class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const dynamic_array<int32_t>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// (animator, sender, key a, key b, message bits): whether some behaviour received it.
typedef bool (*StateMachineMessageFunction)(Animator* animator, IStateMachineBehaviourSender& sender, int32_t a, int32_t b,
                                            uint32_t messageBits);
void SetStateMachineMessageFunction(StateMachineMessageFunction function);
StateMachineMessageFunction GetStateMachineMessageFunction();

struct StateMachineBehaviourDispatcher final : kinetor::animation::StateMachineTransitionHooks
{
    Animator* m_Animator = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    IStateMachineBehaviourSender* m_Sender = nullptr;

    bool IsAlive() override { return m_Sender != nullptr && m_Sender->IsValid(); }
    bool SendsStateMachineMessages() override;
    void SendStateMachineMessage(uint32_t messageBit, uint32_t fullPathID, int32_t layerIndex) override;
};

// What the behaviour list needs of the script side: the scripting layer installs it; until
// then no behaviour counts as having a script class (each is listed as it is).
class IStateMachineBehaviourScripts
{
public:
    virtual bool HasScriptClass(Object& behaviour) = 0;
    // The class carries the animation module's shared-between-animators attribute.
    virtual bool IsSharedBetweenAnimators(Object& behaviour) = 0;
    virtual bool IsScriptBehaviour(Object& object) = 0;
    virtual const char* GetScriptClassName(Object& behaviour) = 0;

protected:
    ~IStateMachineBehaviourScripts() = default;
};
void SetStateMachineBehaviourScripts(IStateMachineBehaviourScripts* scripts);
IStateMachineBehaviourScripts* GetStateMachineBehaviourScripts();
