/*
 * Checks how a state machine picks and starts a transition, on constants built by hand in a blob
 * allocator. Machine owns the parameters, three states, the memory and a context of pointers that
 * ties them together; its helpers add transitions, selectors and conditions, and Test or Exit then
 * runs the search or a single evaluation. The outcome is read back from the memory, the goto
 * record, the trigger reset flags and the messages that RecordingHooks collected. Selectors have
 * to be created before Choice fills them, and a fresh Machine per case keeps one case from
 * affecting the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/TransitionSearch.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
// A message is stored before alive is cleared, so the message that ends the sender can still be
// found in the list afterwards.
struct RecordingHooks final : StateMachineTransitionHooks
{
    bool IsAlive() override { return alive; }
    bool SendsStateMachineMessages() override { return sends; }
    void SendStateMachineMessage(uint32_t bit, uint32_t fullPathID, int32_t layer) override
    {
        messages.push_back({bit, fullPathID, layer});
        if (dieOnMessage)
            alive = false;
    }
    struct Message
    {
        uint32_t bit, path;
        int32_t layer;
    };
    std::vector<Message> messages;
    bool alive = true;
    bool sends = true;
    bool dieOnMessage = false;
};

// Parameters: float 1 (slot 0), int 2 (slot 0), bool 3 (bool slot 0), trigger 4 (bool slot 1).
class Machine
{
public:
    // The context keeps the addresses of other members, so a copied Machine would hold a context
    // that still points into the first one. The cases take it by reference for that reason.
    Machine()
    {
        Fill(m_Blob, m_Parameters.m_ValueArray, m_Parameters.m_Count,
             {ValueConstant{1, kFloatType, 0}, ValueConstant{2, kInt32Type, 0}, ValueConstant{3, kBoolType, 0},
              ValueConstant{4, kTriggerType, 1}});
        Array(m_Blob, m_Values.m_FloatValues, m_Values.m_FloatCount, 1);
        Array(m_Blob, m_Values.m_IntValues, m_Values.m_IntCount, 1);
        // Bools and triggers share this array: slot 0 holds bool 3 and slot 1 holds trigger 4, so
        // B(1) = true sets the trigger.
        Array(m_Blob, m_Values.m_BoolValues, m_Values.m_BoolCount, 2);
        Array(m_Blob, m_Constant.m_StateConstantArray, m_Constant.m_StateConstantCount, 3);
        // The array holds pointers to states, and Transitions and Test dereference them, so each
        // of the three indices needs its own element first.
        for (uint32_t s = 0; s < 3; ++s)
            Element(m_Blob, m_Constant.m_StateConstantArray, s);
        m_Context.m_Constant = &m_Constant;
        m_Context.m_ValuesConstant = &m_Parameters;
        m_Context.m_Values = &m_Values;
        m_Context.m_GotoState = &m_Goto;
        m_Context.m_LayerIndex = 2;
        m_Context.m_Hooks = &m_Hooks;
        m_Context.m_NextStateEvent = &m_NextStateEvent;
        m_Context.m_TriggerResetFlags = m_Resets;
        // One reset flag per bool slot, which has to agree with the size of m_Resets and with the
        // two bool values above.
        m_Context.m_TriggerResetCount = 2;
        // With this duration a normalized time of 0.1 corresponds to a fixed time of 0.2, which
        // the goto record is checked against.
        m_Memory.m_CurrentStateDuration = 2.0f;
    }

    float& F() { return m_Values.m_FloatValues.Get()[0]; }
    int32_t& I() { return m_Values.m_IntValues.Get()[0]; }
    bool& B(uint32_t i) { return m_Values.m_BoolValues.Get()[i]; }

    // The modes are passed as raw numbers: the cases below use 1 for If, 2 for its opposite, 3 for
    // Greater, 4 for Less, 6 for Equals and 7 for NotEqual. Condition(6, 2, 3) thus reads
    // "parameter 2 equals 3".
    ConditionConstant Condition(uint32_t mode, uint32_t id, float threshold = 0)
    {
        ConditionConstant c;
        c.m_ConditionMode = mode;
        c.m_EventID = id;
        c.m_EventThreshold = threshold;
        return c;
    }
    // A template because state transitions and selector transitions both carry a condition array
    // under the same member names. The records come from m_Blob even when the owner is a local, as
    // in Exit.
    template<typename Owner>
    void Conditions(Owner& owner, std::initializer_list<ConditionConstant> conditions)
    {
        Array(m_Blob, owner.m_ConditionConstantArray, owner.m_ConditionConstantCount, uint32_t(conditions.size()));
        uint32_t i = 0;
        for (const ConditionConstant& c : conditions)
            *Element(m_Blob, owner.m_ConditionConstantArray, i++) = c;
    }
    // Returns the first transition, so count must be at least 1; later ones are reached through
    // the state's array.
    TransitionConstant* Transitions(uint32_t state, uint32_t count)
    {
        StateConstant& s = *m_Constant.m_StateConstantArray.Get()[state];
        Array(m_Blob, s.m_TransitionConstantArray, s.m_TransitionConstantCount, count);
        for (uint32_t i = 0; i < count; ++i)
            Element(m_Blob, s.m_TransitionConstantArray, i);
        return s.m_TransitionConstantArray.Get()[0].Get();
    }
    SelectorStateConstant* Selectors(uint32_t count)
    {
        Array(m_Blob, m_Constant.m_SelectorStateConstantArray, m_Constant.m_SelectorStateConstantCount, count);
        // Path IDs start at 500, so a recorded message tells which selector sent it: 501 is
        // selector 1.
        for (uint32_t i = 0; i < count; ++i)
            Element(m_Blob, m_Constant.m_SelectorStateConstantArray, i)->m_FullPathID = 500 + i;
        return m_Constant.m_SelectorStateConstantArray.Get()[0].Get();
    }
    // Selectors must have run before, since the selector entry is dereferenced here. The single
    // transition has no condition until Conditions adds one.
    SelectorTransitionConstant* Choice(uint32_t selector, uint32_t destination)
    {
        SelectorStateConstant& s = *m_Constant.m_SelectorStateConstantArray.Get()[selector];
        Array(m_Blob, s.m_TransitionConstantArray, s.m_TransitionConstantCount, 1);
        SelectorTransitionConstant* t = Element(m_Blob, s.m_TransitionConstantArray, 0);
        t->m_Destination = destination;
        return t;
    }
    bool Test(uint32_t state, float previous, float time)
    {
        const StateConstant& s = *m_Constant.m_StateConstantArray.Get()[state];
        // The window takes the current time before the previous one, the reverse of the parameter
        // order of Test and Exit.
        TransitionTimeWindow window{&m_Values, time, previous};
        return TestTransitions(s.m_TransitionConstantArray, s.m_TransitionConstantCount, window, m_Result, m_Context, m_Memory,
                               int32_t(state));
    }
    // Evaluates one transition directly, without a state, a search or a change to the memory. The
    // optional condition is If on bool 3, read at the time of the call.
    TransitionResult Exit(float exit, float previous, float time, bool withCondition = false)
    {
        TransitionConstant t;
        t.m_HasExitTime = true;
        t.m_ExitTime = exit;
        if (withCondition)
            Conditions(t, {Condition(1, 3)});
        TransitionResult r;
        EvaluateTransition(t, TransitionTimeWindow{&m_Values, time, previous}, r, &m_Parameters);
        return r;
    }

    // Declared first and therefore destroyed last, after the members whose arrays lie in it.
    memory::ChainedAllocator m_Blob{4096, kMemAnimation};
    ValueArrayConstant m_Parameters;
    ValueArray m_Values;
    StateMachineConstant m_Constant;
    StateMachineMemory m_Memory;
    GotoStateInfo m_Goto;
    RecordingHooks m_Hooks;
    int32_t m_NextStateEvent = 128;
    bool m_Resets[2] = {false, false};
    TransitionContext m_Context;
    TransitionResult m_Result;
};
} // namespace

TEST(TransitionSearch, CasesOfTheSearch)
{
    const struct
    {
        const char* name;
        std::function<void(Machine&)> run;
    } cases[] = {
        {"exit time 0.75 from 0.8 to 1.8 fires with offset 0.05",
         [](Machine& m) {
             // An exit time below 1 recurs in each loop. The window 0.8 to 1.8 has missed 0.75 but
             // crosses 1.75, and 1.8 - 1.75 leaves the offset 0.05. The window 1.8 to 1.9 contains
             // no such point.
             TransitionResult r = m.Exit(0.75f, 0.8f, 1.8f);
             EXPECT_TRUE(r.m_Fired);
             EXPECT_NEAR(r.m_Offset, 0.05f, 1e-5f);
             EXPECT_FALSE(m.Exit(0.75f, 1.8f, 1.9f).m_Fired);
         }},
        {"exit time 1 at every whole number",
         [](Machine& m) {
             EXPECT_TRUE(m.Exit(1.0f, 0.9f, 1.1f).m_Fired);
             EXPECT_TRUE(m.Exit(1.0f, 1.9f, 2.1f).m_Fired);
             // The crossing is at 5.0, so the offset is measured from the nearest whole number
             // passed and not from 1.0.
             EXPECT_NEAR(m.Exit(1.0f, 4.95f, 5.05f).m_Offset, 0.05f, 1e-4f);
             EXPECT_FALSE(m.Exit(1.0f, 2.1f, 2.5f).m_Fired);
         }},
        {"exit time 2.5 fires once",
         [](Machine& m) {
             EXPECT_TRUE(m.Exit(2.5f, 2.4f, 2.6f).m_Fired);
             // Above 1 the exit time is a single point and does not recur. This window passes 3.5,
             // which would fire if only the fraction 0.5 were compared.
             EXPECT_FALSE(m.Exit(2.5f, 3.4f, 3.6f).m_Fired);
         }},
        {"a previous time at the exit point does not fire; a time at it fires with offset 0",
         [](Machine& m) {
             // The window excludes its start and includes its end. Two adjoining windows, 0.3 to
             // 0.5 and 0.5 to 0.7, therefore fire once in total and not twice at the shared point.
             EXPECT_FALSE(m.Exit(0.5f, 0.5f, 0.7f).m_Fired);
             TransitionResult r = m.Exit(0.5f, 0.3f, 0.5f);
             EXPECT_TRUE(r.m_Fired);
             EXPECT_EQ(r.m_Offset, 0.0f);
         }},
        {"exit time with a condition also needs the condition",
         [](Machine& m) {
             // Both calls cross 0.5, so only the value of bool 3 separates them.
             EXPECT_FALSE(m.Exit(0.5f, 0.3f, 0.6f, true).m_Fired);
             m.B(0) = true;
             EXPECT_TRUE(m.Exit(0.5f, 0.3f, 0.6f, true).m_Fired);
         }},
        {"no exit time and no conditions never fires",
         [](Machine& m) {
             m.Transitions(0, 1)->m_DestinationState = 1;
             // An empty condition list does not count as fulfilled for a state transition, however
             // long the window is.
             EXPECT_FALSE(m.Test(0, 0.0f, 5.0f));
             EXPECT_FALSE(m.m_Memory.m_InTransition);
         }},
        {"a self-transition needs its flag unless a transition runs",
         [](Machine& m) {
             TransitionConstant* t = m.Transitions(0, 1);
             t->m_DestinationState = 0;
             m.Conditions(*t, {m.Condition(1, 3)});
             m.B(0) = true;
             EXPECT_FALSE(m.Test(0, 0, 0.1f));
             // A running transition lifts the ban on returning to the same state, even though
             // m_CanTransitionToSelf is still false.
             m.m_Memory.m_InTransition = true;
             EXPECT_TRUE(m.Test(0, 0, 0.1f));
             // The transition that just fired leaves m_InTransition set. Without this reset the
             // last call would pass for that reason and prove nothing about the flag.
             m.m_Memory.m_InTransition = false;
             t->m_CanTransitionToSelf = true;
             EXPECT_TRUE(m.Test(0, 0, 0.1f));
         }},
        {"conditions by mode and parameter kind",
         [](Machine& m) {
             m.F() = 2.0f;
             m.I() = 3;
             m.B(0) = true;
             EXPECT_TRUE(EvaluateCondition(m.Condition(6, 2, 3), &m.m_Parameters, &m.m_Values)) << "Equals on an int";
             // The float is exactly 2, so the comparison itself would hold; the result is false
             // because Equals does not apply to floats. NotEqual on a float is likewise false,
             // although 2 differs from 4.
             EXPECT_FALSE(EvaluateCondition(m.Condition(6, 1, 2), &m.m_Parameters, &m.m_Values)) << "Equals on a float";
             EXPECT_TRUE(EvaluateCondition(m.Condition(7, 2, 4), &m.m_Parameters, &m.m_Values)) << "NotEqual on an int";
             EXPECT_FALSE(EvaluateCondition(m.Condition(7, 1, 4), &m.m_Parameters, &m.m_Values)) << "NotEqual on a float";
             EXPECT_TRUE(EvaluateCondition(m.Condition(3, 1, 1.5f), &m.m_Parameters, &m.m_Values));
             // The threshold stays a float for an int parameter: 3 < 3.5 holds, whereas a
             // threshold cut to 3 would make it fail.
             EXPECT_TRUE(EvaluateCondition(m.Condition(4, 2, 3.5f), &m.m_Parameters, &m.m_Values));
             EXPECT_FALSE(EvaluateCondition(m.Condition(3, 3, 0), &m.m_Parameters, &m.m_Values)) << "Greater on a bool";
             EXPECT_FALSE(EvaluateCondition(m.Condition(1, 2, 0), &m.m_Parameters, &m.m_Values)) << "If on an int";
             EXPECT_TRUE(EvaluateCondition(m.Condition(1, 3), &m.m_Parameters, &m.m_Values));
             EXPECT_FALSE(EvaluateCondition(m.Condition(2, 3), &m.m_Parameters, &m.m_Values));
             EXPECT_FALSE(EvaluateCondition(m.Condition(1, 99), &m.m_Parameters, &m.m_Values)) << "a missing parameter";
             m.F() = std::numeric_limits<float>::quiet_NaN();
             EXPECT_FALSE(EvaluateCondition(m.Condition(3, 1, 0), &m.m_Parameters, &m.m_Values)) << "Greater on NaN";
             EXPECT_FALSE(EvaluateCondition(m.Condition(4, 1, 0), &m.m_Parameters, &m.m_Values)) << "Less on NaN";
             // Bool 3 is true here, so a mode that fell through to If would be caught.
             for (uint32_t mode : {0u, 5u, 8u, 12u})
                 EXPECT_FALSE(EvaluateCondition(m.Condition(mode, 3), &m.m_Parameters, &m.m_Values)) << "mode " << mode;
         }},
        {"a fired transition starts in the memory and carries its offset into the goto record",
         [](Machine& m) {
             TransitionConstant* t = m.Transitions(1, 2);
             t->m_DestinationState = 2;
             // Bool 3 is still false, so the search has to pass over transition 0 and go on to
             // index 1.
             m.Conditions(*t, {m.Condition(1, 3)});
             TransitionConstant* second = m.m_Constant.m_StateConstantArray.Get()[1]->m_TransitionConstantArray.Get()[1].Get();
             second->m_DestinationState = 0;
             second->m_HasExitTime = true;
             second->m_ExitTime = 0.5f;
             second->m_TransitionDuration = 0.25f;
             second->m_TransitionOffset = 0.1f;
             second->m_HasFixedDuration = true;
             m.m_Memory.m_CurrentStateIndex = 1;
             ASSERT_TRUE(m.Test(1, 0.4f, 0.6f));
             const StateMachineMemory& memory = m.m_Memory;
             EXPECT_TRUE(memory.m_InTransition);
             EXPECT_EQ(memory.m_NextStateIndex, 0u);
             EXPECT_EQ(memory.m_TransitionIndex, 1);
             EXPECT_EQ(memory.m_TransitionSourceStateIndex, 1);
             EXPECT_EQ(memory.m_TransitionType, 1u);
             // The start is the exit point 0.5 that was crossed, not 0.6, where the window ended.
             EXPECT_EQ(memory.m_TransitionStartTime, 0.5f);
             EXPECT_EQ(memory.m_TransitionDuration, 0.25f);
             EXPECT_TRUE(memory.m_FixedTransition);
             EXPECT_TRUE(memory.m_ActiveGotoState);
             EXPECT_EQ(m.m_Goto.m_StateID, 0u);
             EXPECT_FLOAT_EQ(m.m_Goto.m_NormalizedTime, 0.1f);
             EXPECT_NEAR(m.m_Goto.m_FixedTime, 0.1f * 2.0f, 1e-5f);
             EXPECT_EQ(m.m_NextStateEvent, kStateEventEntered);
             // The source state index and the transition index in the memory lead back to the same
             // constant; an index of -1 means there is none.
             EXPECT_EQ(GetActiveTransitionConstant(m.m_Constant, memory), second);
             m.m_Memory.m_TransitionIndex = -1;
             EXPECT_EQ(GetActiveTransitionConstant(m.m_Constant, m.m_Memory), nullptr);
         }},
        {"a chain of two entry selectors sends two messages and resolves",
         [](Machine& m) {
             m.Selectors(2)->m_IsEntry = true;
             m.m_Constant.m_SelectorStateConstantArray.Get()[1]->m_IsEntry = true;
             // Destinations counted from kSelectorStateEncoder name selectors, so this one leads
             // to selector 1, while a small number such as 2 is a plain state. Unlike a state
             // transition, a selector transition without conditions holds.
             m.Choice(0, kSelectorStateEncoder + 1);
             m.Conditions(*m.Choice(1, 2), {m.Condition(1, 4)});
             m.B(1) = true;
             m.m_Memory.m_TransitionType = 1;
             EXPECT_EQ(ResolveDestination(m.m_Context, kSelectorStateEncoder, m.m_Memory), 2u);
             ASSERT_EQ(m.m_Hooks.messages.size(), 2u);
             EXPECT_EQ(m.m_Hooks.messages[0].bit, kOnStateMachineEnter);
             EXPECT_EQ(m.m_Hooks.messages[0].path, 500u);
             EXPECT_EQ(m.m_Hooks.messages[1].path, 501u);
             EXPECT_EQ(m.m_Hooks.messages[1].layer, 2);
             // The type was 1 before the call and ends at 3 although two entry selectors were
             // passed, so an entry is marked once and not counted.
             EXPECT_EQ(m.m_Memory.m_TransitionType, 3u);
             EXPECT_TRUE(m.m_Resets[1]) << "the selector's trigger is consumed";
         }},
        {"an exit selector without a holding transition gives state 0",
         [](Machine& m) {
             m.Selectors(1);
             // Bool 3 is false, so state 2 is not chosen and the fallback is state 0. The exit
             // message still goes out.
             m.Conditions(*m.Choice(0, 2), {m.Condition(1, 3)});
             m.m_Memory.m_TransitionType = 1;
             EXPECT_EQ(ResolveDestination(m.m_Context, kSelectorStateEncoder, m.m_Memory), 0u);
             ASSERT_EQ(m.m_Hooks.messages.size(), 1u);
             EXPECT_EQ(m.m_Hooks.messages[0].bit, kOnStateMachineExit);
             EXPECT_EQ(m.m_Memory.m_TransitionType, 5u);
             EXPECT_EQ(ResolveDestination(m.m_Context, kNoIndex, m.m_Memory), 0u);
             m.m_Hooks.sends = false;
             EXPECT_EQ(ResolveDestination(m.m_Context, kSelectorStateEncoder, m.m_Memory), 0u);
             // The count also covers the kNoIndex call, which gives state 0 without sending
             // anything.
             EXPECT_EQ(m.m_Hooks.messages.size(), 1u) << "no messages while they are suppressed";
         }},
        {"a destroyed sender stops the search",
         [](Machine& m) {
             m.Selectors(1)->m_IsEntry = true;
             m.Choice(0, 2);
             TransitionConstant* t = m.Transitions(0, 1);
             t->m_DestinationState = kSelectorStateEncoder;
             m.Conditions(*t, {m.Condition(1, 3)});
             m.B(0) = true;
             m.m_Hooks.dieOnMessage = true;
             // Resolving selector 0 sends the message that clears alive, and the search then
             // reports no transition.
             EXPECT_FALSE(m.Test(0, 0, 0.1f));
             // m_InTransition is written before the destination is resolved, while the index still
             // reads -1. A caller cannot take a false result to mean that the memory is unchanged.
             EXPECT_TRUE(m.m_Memory.m_InTransition) << "what was written stays";
             EXPECT_EQ(m.m_Memory.m_TransitionIndex, -1);
         }},
        {"a trigger used by a fired transition is marked at its bool index",
         [](Machine& m) {
             TransitionConstant* t = m.Transitions(0, 1);
             t->m_DestinationState = 1;
             m.Conditions(*t, {m.Condition(1, 4), m.Condition(1, 3)});
             m.B(0) = true;
             m.B(1) = true;
             ASSERT_TRUE(m.Test(0, 0, 0.1f));
             // The reset index is the trigger's slot among the bools, 1, and not its ID 4 or its
             // place in the parameter list.
             EXPECT_TRUE(m.m_Resets[1]);
             EXPECT_FALSE(m.m_Resets[0]) << "a bool is not a trigger";
         }},
    };
    for (const auto& c : cases)
    {
        // Names the case in a failure. An ASSERT that fails returns only from the case's lambda,
        // so the loop goes on to the next case.
        SCOPED_TRACE(c.name);
        Machine machine;
        c.run(machine);
    }
}

TEST(TransitionSearch, InterruptionPassOrderOverEverySourceAndKind)
{
    // Rows are the interruption source and columns the kind of transition list; a cell is the
    // place of that kind in the order, or -1 when it gets no pass. Kind 0 comes first in each row.
    // In the last row kind 2, the destination, runs at place 1 and kind 1, the source, at place 2.
    const int32_t expected[5][3] = {
        {0, -1, -1}, // none
        {0, 1, -1},  // source
        {0, -1, 1},  // destination
        {0, 1, 2},   // source then destination
        {0, 2, 1},   // destination then source
    };
    for (int32_t source = 0; source < 5; ++source)
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(InterruptionPassOrder(source, kind), expected[source][kind]) << source << ", " << kind;
}
