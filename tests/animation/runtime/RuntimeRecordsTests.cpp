/*
 * Checks how the runtime records of a controller or an avatar are sized from its constant data,
 * and that they can be given back. The creation tests build a constant, create records through a
 * KinetorAllocator, compare counts, pointers and defaults with the description, and destroy the
 * records with that same allocator. Goto entries, trigger resets and poses that are not needed are
 * expected to be null pointers. The last test measures the bytes allocated under the memory label
 * to see that nothing stays behind.
 */
#include <gtest/gtest.h>

#include "animation/HumanAvatarBuilder.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/playables/ControllerPlayableTestSupport.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

namespace
{
// Describes two layers and two machines. The first machine has two motion sets and two states; the
// second is empty and stands for a machine without blend trees. The longest inner lists have two
// entries, {0, 1} and {1, 2}, and the sizing test expects a node count of 3 for them.
ControllerDesc ThreeNodeBlends(std::vector<ParameterDesc> parameters)
{
    ControllerDesc d;
    d.parameters = std::move(parameters);
    MachineDesc m;
    m.motionSets = 2;
    StateDesc blended{0xA, {{0, 1}, {2}}};
    // State 0xA blends on parameter 0x51, so the parameter lists passed in include 0x51 as a
    // float.
    blended.blendParameter = 0x51;
    m.states = {blended, StateDesc{0xB, {{}, {1, 2}}}};
    d.machines = {m, MachineDesc{}};
    d.layers = {LayerDesc{0, 0, 1}, LayerDesc{0, 1, 0.25f}};
    return d;
}

TEST(RuntimeRecordsTest, ControllerRecordsFollowTheConstant)
{
    struct Case
    {
        const char* name;
        ControllerDesc desc;
        // Expected counts; a 0 also means that the matching pointer must be null.
        uint32_t gotoEntries;
        uint32_t triggerResets;
    };
    // Has a machine but no layers, so its goto count of 0 shows that a machine alone does not
    // create an entry.
    ControllerDesc noLayers;
    noLayers.machines = {MachineDesc{}};
    // Bools and triggers count towards the reset array, floats and ints do not: float, bool and
    // trigger give 2, float and int give 0.
    const std::vector<Case> cases = {
        {"no layers: no goto entries", noLayers, 0, 0},
        {"no bool or trigger parameters: no trigger-reset array", ThreeNodeBlends({{0x51, kFloatType, 0.5f}, {0x52, kInt32Type, 3}}), 2, 0},
        {"bools and triggers share the reset array", ThreeNodeBlends({{0x51, kFloatType}, {0x53, kBoolType, 1}, {0x54, kTriggerType}}), 2, 2},
    };
    memory::KinetorAllocator allocator(kMemAnimation);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Holds the constant and is local to the loop body. The records are destroyed at the end
        // of the body, before it goes away, and the next case starts with a new one.
        memory::ChainedAllocator blob(4096, kMemAnimation);
        const ControllerConstant* constant = BuildControllerConstant(c.desc, blob);

        ControllerEvaluationInput* input = CreateControllerEvaluationInput(*constant, allocator);
        ASSERT_NE(input, nullptr);
        // Defaults are not all zero: the speed starts at 1, while the goto state ids below start
        // at 0.
        EXPECT_EQ(input->m_Speed, 1.0f);
        EXPECT_EQ(input->m_GotoStateCount, c.gotoEntries);
        // Comparing the two conditions fails both for an array without entries and for entries
        // without an array.
        EXPECT_EQ(input->m_GotoStates == nullptr, c.gotoEntries == 0);
        for (uint32_t i = 0; i < input->m_GotoStateCount; ++i)
            EXPECT_EQ(input->m_GotoStates[i].m_StateID, 0u);

        ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->m_TriggerResetCount, c.triggerResets);
        EXPECT_EQ(workspace->m_TriggerResetFlags == nullptr, c.triggerResets == 0);
        EXPECT_EQ(workspace->m_StateMachineCount, constant->m_StateMachineCount);

        ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->m_LayerCount, constant->m_LayerCount);
        for (uint32_t l = 0; l < memory->m_LayerCount; ++l)
            EXPECT_EQ(memory->m_LayerWeights.Get()[l], c.desc.layers[l].weight);
        for (uint32_t p = 0; p < c.desc.parameters.size(); ++p)
        {
            const ParameterDesc& parameter = c.desc.parameters[p];
            // Entry p describes parameter p, but the place of its value among the floats is
            // m_Index, not p. Only floats are compared, so the 0.5 of 0x51 is checked and the int
            // 3 of 0x52 is not.
            const ValueConstant& entry = constant->m_Values->m_ValueArray.Get()[p];
            if (parameter.type == kFloatType)
            {
                EXPECT_EQ(memory->m_Values->m_FloatValues.Get()[entry.m_Index], parameter.value) << "defaults copied";
            }
        }
        DestroyControllerMemory(memory, allocator);
        DestroyControllerWorkspace(workspace, allocator);
        DestroyControllerEvaluationInput(input, allocator);
    }
    // Each destroy function has to accept null.
    DestroyControllerMemory(nullptr, allocator);
    DestroyControllerWorkspace(nullptr, allocator);
    DestroyControllerEvaluationInput(nullptr, allocator);
}

// Blend trees of at most 3 nodes give leaf lists and scratch of capacity 3 in every motion
// set of every state machine workspace; a state machine without blend trees gets capacity 0.
TEST(RuntimeRecordsTest, WorkspacesAreSizedByTheLargestBlendTree)
{
    memory::KinetorAllocator allocator(kMemAnimation);
    memory::ChainedAllocator blob(4096, kMemAnimation);
    const ControllerConstant* constant = BuildControllerConstant(ThreeNodeBlends({{0x51, kFloatType}}), blob);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
    ASSERT_NE(workspace, nullptr);
    // Stops the test on any other count, because the loop below indexes both expected and the
    // workspaces with 0 and 1.
    ASSERT_EQ(workspace->m_StateMachineCount, 2u);
    EXPECT_EQ(workspace->m_MotionSetWeightCount, 2u);
    const uint32_t expected[2] = {3, 0};
    for (uint32_t m = 0; m < 2; ++m)
    {
        const StateMachineWorkspace* machine = workspace->m_StateMachineWorkspaces[m];
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->m_MaxNodeCount, int32_t(expected[m]));
        // The tree workspaces must exist even for the machine without blend trees, which shows up
        // as a capacity of 0 and not as a null pointer.
        const BlendTreeWorkspaces* trees = machine->m_BlendTreeWorkspaces;
        ASSERT_NE(trees, nullptr);
        EXPECT_EQ(trees->m_Count, constant->m_StateMachineArray.Get()[m]->m_MotionSetCount);
        for (uint32_t set = 0; set < trees->m_Count; ++set)
        {
            EXPECT_EQ(trees->m_LeafLists[set]->m_Capacity, expected[m]);
            EXPECT_EQ(trees->m_Scratches[set]->m_Capacity, expected[m]);
        }
        EXPECT_EQ(workspace->m_StateMachineOutputs[m]->m_CurrentStateEvent, kStateEventNone);
    }
    DestroyControllerWorkspace(workspace, allocator);
}

TEST(RuntimeRecordsTest, AvatarRecordsWithAndWithoutHuman)
{
    memory::KinetorAllocator allocator(kMemAnimation);
    avatar_test::HumanAvatarBuilder builder;
    // Both avatars come from the builder's allocator and share its skeleton, so they are not
    // destroyed one by one here. They differ in one thing: plain has no human set.
    AvatarConstant& withHuman = *builder.allocator.Construct<AvatarConstant>(16);
    withHuman.m_AvatarSkeleton.Set(builder.skeleton);
    withHuman.m_Human.Set(builder.human);
    AvatarConstant& plain = *builder.allocator.Construct<AvatarConstant>(16);
    plain.m_AvatarSkeleton.Set(builder.skeleton);

    // Without a human the scratch record itself still exists; its pose pointers are null and the
    // IK pass is off.
    AvatarScratch* scratch = CreateAvatarScratch(plain, allocator);
    ASSERT_NE(scratch, nullptr);
    for (const skeleton::SkeletonPose* pose : scratch->m_Poses)
        EXPECT_EQ(pose, nullptr) << "no human, no scratch poses";
    EXPECT_FALSE(scratch->m_RunIKPass);
    DestroyAvatarScratch(scratch, allocator);

    scratch = CreateAvatarScratch(withHuman, allocator);
    for (const skeleton::SkeletonPose* pose : scratch->m_Poses)
        EXPECT_NE(pose, nullptr);
    DestroyAvatarScratch(scratch, allocator);

    struct Case
    {
        const AvatarConstant* avatar;
        bool hierarchy;
        bool skeletonPose, matrixPose, humanPoses;
    };
    // The four cases cover both inputs in full. The matrix pose exists only without the hierarchy
    // flag, the human poses only with a human, and the skeleton pose when either holds. Only a
    // plain avatar with the hierarchy flag gets none of them.
    for (const Case& c : {Case{&plain, false, true, true, false}, Case{&plain, true, false, false, false},
                          Case{&withHuman, true, true, false, true}, Case{&withHuman, false, true, true, true}})
    {
        AvatarResult* result = CreateAvatarResult(*c.avatar, c.hierarchy, allocator);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->m_AvatarSkeletonPose != nullptr, c.skeletonPose);
        EXPECT_EQ(result->m_AvatarMatrixPose != nullptr, c.matrixPose);
        EXPECT_EQ(result->m_HumanPoseA != nullptr && result->m_HumanPoseB != nullptr, c.humanPoses);
        EXPECT_EQ(result->m_EvaluationCount, 0);
        // Values are attached after creation and detached before the result is destroyed. With
        // true and a null third argument a motion record must appear, and detaching has to set the
        // pointers back to null.
        AttachAvatarResultValues(*result, true, nullptr, allocator);
        EXPECT_NE(result->m_Motion, nullptr);
        DetachAvatarResultValues(*result, allocator);
        EXPECT_EQ(result->m_Motion, nullptr);
        EXPECT_EQ(result->m_Values, nullptr);
        DestroyAvatarResult(result, allocator);
    }
    DestroyAvatarScratch(nullptr, allocator);
    DestroyAvatarResult(nullptr, allocator);
}
TEST(RuntimeRecordsTest, ControllerConstantShellReturnsItsArraysAndItself)
{
    // Uses the same label as the allocator below, so what that allocator takes and returns shows
    // up in this figure.
    BaseAllocator* label = GetMemoryManager().GetAllocatorForLabel(kMemAnimation);
    const size_t before = label->GetAllocatedMemorySize();
    memory::KinetorAllocator allocator(kMemAnimation);
    // A constant built piece by piece; the caller has already freed what the arrays point to.
    for (const uint32_t count : {0u, 1u, 3u})
    {
        SCOPED_TRACE(count);
        ControllerConstant* constant = allocator.Construct<ControllerConstant>(8);
        ASSERT_NE(constant, nullptr);
        if (count > 0)
        {
            // Allocate returns raw memory, so the entries are constructed in place before the
            // constant refers to them. Both arrays must come from the allocator passed to the
            // destroy call, which gives them back.
            auto* layers = static_cast<OffsetPtr<LayerConstant>*>(allocator.Allocate(sizeof(OffsetPtr<LayerConstant>) * count, 8));
            auto* machines = static_cast<OffsetPtr<StateMachineConstant>*>(allocator.Allocate(sizeof(OffsetPtr<StateMachineConstant>) * count, 8));
            ASSERT_NE(layers, nullptr);
            ASSERT_NE(machines, nullptr);
            for (uint32_t i = 0; i < count; ++i)
            {
                new (&layers[i]) OffsetPtr<LayerConstant>();
                new (&machines[i]) OffsetPtr<StateMachineConstant>();
            }
            constant->m_LayerArray.Set(layers);
            constant->m_LayerCount = count;
            constant->m_StateMachineArray.Set(machines);
            constant->m_StateMachineCount = count;
        }
        // Shows that these allocations do count under the label; otherwise the equality below
        // could hold without measuring anything.
        EXPECT_GT(label->GetAllocatedMemorySize(), before);
        // Returns the two arrays and the record but does not free what the entries point to, so
        // default-constructed entries are enough here.
        DestroyControllerConstantShell(constant, allocator);
        EXPECT_EQ(label->GetAllocatedMemorySize(), before) << "the arrays and the record are returned";
    }
    // Null must be accepted and leave the byte count as it was.
    DestroyControllerConstantShell(nullptr, allocator);
    EXPECT_EQ(label->GetAllocatedMemorySize(), before);
}
} // namespace
