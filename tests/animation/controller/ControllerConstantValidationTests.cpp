/*
 * Checks that ValidateControllerConstant accepts the two-layer constant from the support header
 * without logging, and that after one deliberate change it fails with a single line naming the
 * spoiled field. The bad cases are a table that pairs the expected field path with a function
 * making the change. The loop builds a new constant for each entry, so changes do not add up. The
 * small accessors exist to reach nested records by index and assume the layout that
 * BuildTwoLayerConstant produces.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/controller/ControllerConstantValidation.h"
#include "animation/controller/ControllerTestSupport.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
// Neither this nor the next two accessors check for null or range. The built constant has one
// machine with two states, so State takes 0 or 1.
StateMachineConstant& Machine(ControllerConstant& c) { return *c.m_StateMachineArray.Get()[0].Get(); }
StateConstant& State(ControllerConstant& c, uint32_t i) { return *Machine(c).m_StateConstantArray.Get()[i].Get(); }
// The indices go from the outside in: state, tree within the state, node within the tree. Node(c,
// 0, 0, 0) is the 1D root and Node(c, 1, 1, 0) the 2D gradient root.
BlendTreeNodeConstant& Node(ControllerConstant& c, uint32_t state, uint32_t tree, uint32_t node)
{
    return *State(c, state).m_BlendTreeConstantArray.Get()[tree]->m_NodeArray.Get()[node].Get();
}
} // namespace

TEST(ControllerConstantValidation, ValidTwoLayerConstantWithBlendTreesPasses)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    ControllerConstant* constant = BuildTwoLayerConstant(allocator);
    // Capturing starts before the call, since a valid constant must pass silently and not merely
    // return true.
    LogCapture log;
    EXPECT_TRUE(ValidateControllerConstant(*constant));
    EXPECT_TRUE(log.Lines().empty());

    // None of the optional parts is required.
    ControllerConstant empty;
    EXPECT_TRUE(ValidateControllerConstant(empty));
    LayerConstant* layer = &*constant->m_LayerArray.Get()[1];
    layer->m_StateMachineIndex = kNoIndex;
    // The machine has only two motion sets, so 99 would be rejected on a layer that uses it.
    // Without a state machine there is nothing to measure it against, and it has to pass.
    layer->m_StateMachineMotionSetIndex = 99;
    EXPECT_TRUE(ValidateControllerConstant(*constant)) << "a layer without a state machine";
}

TEST(ControllerConstantValidation, EachBadIndexIsNamed)
{
    // Many entries use the first value past the end: with one machine, two states and two motion
    // sets these are 1, 2 and 2. Child index 0 is in range but points a node at itself. The array
    // counts must fit two children, meaning 2 thresholds, 2 positions and 2 * 2 = 4 entries per
    // pair array, so 1, 3, 2 and 3 are wrong.
    const struct
    {
        const char* field;
        // The allocator is passed because the direct blend entry has to build a record; the other
        // entries ignore it.
        std::function<void(ControllerConstant&, memory::Allocator&)> spoil;
    } cases[] = {
        {"m_LayerArray[0].m_StateMachineIndex", [](ControllerConstant& c, memory::Allocator&) { c.m_LayerArray.Get()[0]->m_StateMachineIndex = 1; }},
        {"m_LayerArray[1].m_StateMachineMotionSetIndex",
         [](ControllerConstant& c, memory::Allocator&) { c.m_LayerArray.Get()[1]->m_StateMachineMotionSetIndex = 2; }},
        {"m_StateMachineArray[0].m_DefaultState", [](ControllerConstant& c, memory::Allocator&) { Machine(c).m_DefaultState = 2; }},
        {"m_StateMachineArray[0].m_DefaultState",
         [](ControllerConstant& c, memory::Allocator&) { Machine(c).m_DefaultState = kSelectorStateEncoder + 1; }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_TransitionConstantArray[0].m_DestinationState",
         [](ControllerConstant& c, memory::Allocator&) { State(c, 0).m_TransitionConstantArray.Get()[0]->m_DestinationState = 5; }},
        {"m_StateMachineArray[0].m_AnyStateTransitionConstantArray[0].m_DestinationState",
         [](ControllerConstant& c, memory::Allocator&) {
             // Destinations from kSelectorStateEncoder upward mean selector states. The only one
             // here is the encoder plus 0, so plus 3 leads nowhere.
             Machine(c).m_AnyStateTransitionConstantArray.Get()[0]->m_DestinationState = kSelectorStateEncoder + 3;
         }},
        {"m_StateMachineArray[0].m_SelectorStateConstantArray[0].m_TransitionConstantArray[0].m_Destination",
         [](ControllerConstant& c, memory::Allocator&) {
             // A plain destination is a state index, and the states are 0 and 1.
             Machine(c).m_SelectorStateConstantArray.Get()[0]->m_TransitionConstantArray.Get()[0]->m_Destination = 2;
         }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantIndexArray[0]",
         [](ControllerConstant& c, memory::Allocator&) { State(c, 1).m_BlendTreeConstantIndexArray.Get()[0] = 2; }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_BlendTreeConstantIndexArray",
         [](ControllerConstant& c, memory::Allocator&) { State(c, 0).m_BlendTreeConstantIndexCount = 1; }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_BlendTreeConstantArray[0].m_NodeArray[0].m_ChildIndices[0]",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 0, 0, 0).m_ChildIndices.Get()[0] = 0; }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_BlendTreeConstantArray[0].m_NodeArray[0].m_ChildIndices[1]",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 0, 0, 0).m_ChildIndices.Get()[1] = 3; }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_BlendTreeConstantArray[0].m_NodeArray[0].m_Blend1dData.m_ChildThresholdArray",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 0, 0, 0).m_Blend1dData->m_ChildCount = 1; }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantArray[1].m_NodeArray[0].m_Blend2dData.m_ChildPositionArray",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 1, 1, 0).m_Blend2dData->m_ChildCount = 3; }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantArray[1].m_NodeArray[0].m_Blend2dData.m_ChildPairVectorArray",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 1, 1, 0).m_Blend2dData->m_ChildPairVectorCount = 2; }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantArray[1].m_NodeArray[0].m_Blend2dData.m_ChildPairAvgMagInvArray",
         [](ControllerConstant& c, memory::Allocator&) { Node(c, 1, 1, 0).m_Blend2dData->m_ChildPairAvgMagInvCount = 3; }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantArray[1].m_NodeArray[0].m_Blend2dData.m_ChildNeighborListArray[1]"
         ".m_NeighborArray[0]",
         [](ControllerConstant& c, memory::Allocator&) {
             // Neighbours are child indices, so with two children 2 is the first one out of range.
             Node(c, 1, 1, 0).m_Blend2dData->m_ChildNeighborListArray.Get()[1].m_NeighborArray.Get()[0] = 2;
         }},
        {"m_StateMachineArray[0].m_StateConstantArray[0].m_BlendTreeConstantArray[0].m_NodeArray[0].m_BlendDirectData.m_ChildBlendEventIDArray",
         [](ControllerConstant& c, memory::Allocator& a) {
             // The node keeps its two children while the direct data gets a single event ID, so
             // the counts disagree, 1 against 2.
             BlendTreeNodeConstant& node = Node(c, 0, 0, 0);
             node.m_BlendType = kDirect;
             node.m_BlendDirectData.Set(Record<BlendDirectDataConstant>(a));
             Fill(a, node.m_BlendDirectData->m_ChildBlendEventIDArray, node.m_BlendDirectData->m_ChildCount, {100u});
         }},
        {"m_StateMachineArray[0].m_StateConstantArray[1].m_BlendTreeConstantArray[0].m_NodeArray[0]",
         [](ControllerConstant& c, memory::Allocator&) { State(c, 1).m_BlendTreeConstantArray.Get()[0]->m_NodeArray.Get()[0].Set(nullptr); }},
        {"m_Values.m_ValueArray[0].m_Index", [](ControllerConstant& c, memory::Allocator&) { c.m_Values->m_ValueArray.Get()[0].m_Index = 1; }},
        {"m_Values.m_ValueArray[2].m_Index", [](ControllerConstant& c, memory::Allocator&) { c.m_Values->m_ValueArray.Get()[2].m_Index = 2; }},
        {"m_Values.m_ValueArray[3].m_Index", [](ControllerConstant& c, memory::Allocator&) { c.m_Values->m_ValueArray.Get()[3].m_Type = kScaleType; }},
    };
    // The value entries at the end of the table depend on the defaults, which hold one float, one
    // int and two bools. Float index 1 is too high, the trigger shares the bools and so fails at
    // 2, and a scale parameter has no default to point to even at index 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        memory::ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant* constant = BuildTwoLayerConstant(allocator);
        c.spoil(*constant, allocator);
        // Starts after the change is made, so only the validator's own output is counted.
        LogCapture log;
        EXPECT_FALSE(ValidateControllerConstant(*constant));
        // Exactly one line is required, so a follow-on report about the same damage would fail the
        // case too.
        ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
        EXPECT_TRUE(log.Contains(std::string("Invalid controller constant: ") + c.field)) << log.Text();
    }
}
