/*
 * Checks how a controller's runtime values are laid out in memory and how its state is copied into
 * one block. Small helpers build constants and a filled ControllerMemory from an allocator that
 * the test hands in. The creation tests turn constants into value arrays, masks and weights and
 * look at counts, fresh values and positions. The copy tests put distinctive values into the
 * source, copy it, and check that they arrive and that the offsets point into the new block.
 * Storage from a KinetorAllocator is freed by the test itself, while records in a ChainedAllocator
 * are not freed one by one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/ValueArray.h"
#include "serialize/transfer/TransferConformance.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace
{
// Answers null for every request.
class RefusingAllocator final : public memory::Allocator
{
public:
    // Counts before refusing, so a test can tell a single failed request from a retry or a second
    // block.
    void* Allocate(size_t, size_t) override
    {
        ++requests;
        return nullptr;
    }
    void Deallocate(void*) override {}
    int requests = 0;
};

// Entries are given as id, type and slot within the array of that type. The record and its entries
// both come from the allocator and are not freed by the callers, which pass a ChainedAllocator.
ValueArrayConstant* Constant(memory::Allocator& a, std::initializer_list<ValueConstant> values)
{
    ValueArrayConstant* constant = Record<ValueArrayConstant>(a);
    Fill(a, constant->m_ValueArray, constant->m_Count, values);
    return constant;
}

// Every offset of the copy (an 8-byte value at an offset field) lands inside the block.
template<typename T>
void ExpectOffsetInside(const OffsetPtr<T>& pointer, const uint8_t* block, size_t size)
{
    // A null offset passes, so a test that needs an array has to check its contents as well.
    if (pointer.IsNull())
        return;
    const uint8_t* target = reinterpret_cast<const uint8_t*>(pointer.Get());
    EXPECT_GE(target, block);
    EXPECT_LT(target, block + size);
}

// Gives the two machines values that depend on i, so that a copy which swaps or shares them shows:
// motion set counts 2 and 3, first weights 1 and 2, current states 3 and 4, and a graph reset on
// the second alone. Fields not set here keep their defaults, which the copy test also checks.
ControllerMemory* BuildControllerMemory(memory::Allocator& a, const ValueArrayConstant* parameters)
{
    ControllerMemory* memory = Record<ControllerMemory>(a);
    Array(a, memory->m_StateMachineMemory, memory->m_StateMachineCount, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        StateMachineMemory* machine = Element(a, memory->m_StateMachineMemory, i);
        float* weights = Array(a, machine->m_MotionSetAutoWeightArray, machine->m_MotionSetCount, 2 + i);
        weights[0] = 1.0f + float(i);
        machine->m_CurrentStateIndex = 3 + i;
        machine->m_TransitionTime = 0.25f;
        machine->m_InTransition = true;
        machine->m_ResetPlayableGraph = i == 1;
    }
    Fill(a, memory->m_LayerWeights, memory->m_LayerCount, {1.0f, 0.5f, 0.25f});
    memory->m_Values.Set(CreateValueArray(parameters, a));
    // The counts come from the parameters, so a kind may be absent. With one float and one
    // position, as in the conformance test, the float is set and the bool is skipped.
    if (memory->m_Values->m_FloatCount != 0)
        memory->m_Values->m_FloatValues.Get()[0] = 2.5f;
    if (memory->m_Values->m_BoolCount > 1)
        memory->m_Values->m_BoolValues.Get()[1] = true;
    memory->m_FirstEval = 2;
    memory->m_InPlayback = true;
    return memory;
}
} // namespace

TEST(ValueArrayCreation, ConstantWithoutEntriesGivesNoStorage)
{
    memory::ChainedAllocator a(4096, kMemAnimation);
    ValueArrayConstant empty;
    // A null constant and one without entries must give the same result: a real, aligned record
    // with zero counts and null arrays, not a null record.
    const ValueArrayConstant* const constants[] = {nullptr, &empty};
    for (const ValueArrayConstant* constant : constants)
    {
        ValueArray* values = CreateValueArray(constant, a);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % 64, 0u);
        const uint32_t counts[] = {values->m_PositionCount, values->m_QuaternionCount, values->m_ScaleCount,
                                   values->m_FloatCount, values->m_IntCount, values->m_BoolCount};
        for (uint32_t count : counts)
            EXPECT_EQ(count, 0u);
        EXPECT_TRUE(values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() && values->m_ScaleValues.IsNull() &&
                    values->m_FloatValues.IsNull() && values->m_IntValues.IsNull() && values->m_BoolValues.IsNull());
        ValueArrayMask* mask = CreateValueArrayMask(constant, a);
        EXPECT_TRUE(mask->m_PositionValues.IsNull() && mask->m_FloatValues.IsNull() && mask->m_IntValues.IsNull());
        ValueArrayWeight* weights = CreateValueArrayWeight(constant, a);
        EXPECT_TRUE(weights->m_PositionValues.IsNull() && weights->m_FloatValues.IsNull() && weights->m_IntValues.IsNull());
    }
    ValueArrayConstant* none = CreateValueArrayConstant(kFloatType, 0, a);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_TRUE(none->m_ValueArray.IsNull());
}

TEST(ValueArrayCreation, KindsLandInTheirArraysWithTheirFreshValues)
{
    memory::KinetorAllocator a(kMemAnimation);
    memory::ChainedAllocator blob(4096, kMemAnimation);
    // The trigger has slot 1 because the bool holds slot 0 of the array they share. Eight of the
    // ten entries are counted.
    const ValueArrayConstant* constant =
        Constant(blob, {ValueConstant{1, kBoolType, 0}, ValueConstant{2, kPositionType, 0}, ValueConstant{3, kTriggerType, 1},
                        ValueConstant{4, kQuaternionType, 0}, ValueConstant{5, kScaleType, 0}, ValueConstant{6, kLastType, 0},
                        ValueConstant{7, 12, 0}, ValueConstant{8, kFloatType, 0}, ValueConstant{9, kInt32Type, 0},
                        ValueConstant{10, kFloatType, 1}});
    ValueArray* values = CreateValueArray(constant, a);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_PositionCount, 1u);
    EXPECT_EQ(values->m_QuaternionCount, 1u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_BoolCount, 2u) << "bools and triggers share an array; type 10 and 12 count nowhere";
    // A fresh rotation is the identity and a fresh scale is one, so values nobody has written
    // leave a transform unchanged, where plain zeros would collapse it.
    const math::float4& q = values->m_QuaternionValues.Get()[0];
    EXPECT_EQ(std::vector<float>({q.x, q.y, q.z, q.w}), std::vector<float>({0, 0, 0, 1}));
    const math::float3& s = values->m_ScaleValues.Get()[0];
    EXPECT_EQ(std::vector<float>({s.x, s.y, s.z}), std::vector<float>({1, 1, 1}));
    const math::float3& p = values->m_PositionValues.Get()[0];
    EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.w}), std::vector<float>({0, 0, 0, 0}));
    EXPECT_FALSE(values->m_BoolValues.Get()[0] || values->m_BoolValues.Get()[1]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_PositionValues.Get()) % 16, 0u);
    // One block: everything lies right after the record.
    const uint8_t* start = reinterpret_cast<const uint8_t*>(values);
    // The values start 96 bytes in. Three 16-byte vectors take 48, two floats 8, one int 4 and two
    // bools 2, so the last bool ends at byte 158. Going from wide to narrow elements needs no
    // padding between them.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values->m_BoolValues.Get() + 2) - start, ptrdiff_t(96 + 48 + 8 + 4 + 2));

    ValueArrayMask* mask = CreateValueArrayMask(constant, a);
    EXPECT_EQ(mask->m_FloatCount, 2u);
    EXPECT_FALSE(mask->m_FloatValues.Get()[1]);
    ValueArrayWeight* weights = CreateValueArrayWeight(constant, a);
    EXPECT_EQ(weights->m_IntCount, 1u);
    // Floats lie before ints in the weight block.
    EXPECT_EQ(weights->m_IntValues.Get(), weights->m_FloatValues.Get() + 2);
    // Built from the same mixed constant, but it keeps just the floats and leaves no room for
    // other kinds, so they start straight after the record.
    ValueArray* floats = CreateFloatValueArray(constant, a);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_BoolCount + floats->m_IntCount, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(floats->m_FloatValues.Get()), reinterpret_cast<const uint8_t*>(floats) + sizeof(ValueArray));

    // Each array, mask and weight set was created on its own and needs the destroy call of its
    // kind. Null is accepted.
    DestroyValueArray(values, a);
    DestroyValueArray(floats, a);
    DestroyValueArrayMask(mask, a);
    DestroyValueArrayWeight(weights, a);
    DestroyValueArray(nullptr, a);
    DestroyValueArrayMask(nullptr, a);
    DestroyValueArrayWeight(nullptr, a);
}

TEST(ValueArrayConstant, FindValueIndexAnswersTheFirstMatch)
{
    memory::ChainedAllocator a(4096, kMemAnimation);
    const ValueArrayConstant* constant =
        Constant(a, {ValueConstant{5, kFloatType, 0}, ValueConstant{9, kBoolType, 0}, ValueConstant{9, kFloatType, 1}});
    // The answer is the entry's position in the constant, not its m_Index: id 9 is first met at
    // position 1, where m_Index is 0. An unknown id, a null constant and an empty one all give -1.
    EXPECT_EQ(FindValueIndex(constant, 9), 1);
    EXPECT_EQ(FindValueIndex(constant, 5), 0);
    EXPECT_EQ(FindValueIndex(constant, 6), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 5), -1);
    ValueArrayConstant empty;
    EXPECT_EQ(FindValueIndex(&empty, 0), -1);

    ValueArrayConstant* made = CreateValueArrayConstant(kScaleType, 3, a);
    ASSERT_EQ(made->m_Count, 3u);
    EXPECT_EQ(made->m_ValueArray.Get()[2].m_Index, 2u);
    EXPECT_EQ(made->m_ValueArray.Get()[2].m_Type, uint32_t(kScaleType));
    ValueArrayConstant* copy = CopyValueArrayConstant(*constant, a);
    ASSERT_EQ(copy->m_Count, 3u);
    // The copy has entries of its own, so it does not lean on the source's storage.
    EXPECT_NE(copy->m_ValueArray.Get(), constant->m_ValueArray.Get());
    EXPECT_EQ(copy->m_ValueArray.Get()[2].m_Index, 1u);
}

TEST(ControllerMemoryCopy, TwoStateMachinesCopyIntoOneSelfContainedBlock)
{
    memory::ChainedAllocator scattered(64, kMemAnimation); // small blocks: the source spans several
    const ValueArrayConstant* parameters =
        Constant(scattered, {ValueConstant{1, kFloatType, 0}, ValueConstant{2, kBoolType, 0}, ValueConstant{3, kTriggerType, 1},
                             ValueConstant{4, kQuaternionType, 0}});
    ControllerMemory* source = BuildControllerMemory(scattered, parameters);
    // Confirms that the source really is spread out. Were it in one block already, the offset
    // checks on the copy would prove less.
    ASSERT_GT(scattered.GetBlockCount(), 1u);

    memory::KinetorAllocator a(kMemAnimation);
    size_t size = 0;
    ControllerMemory* copy = CopyMemoryBlob(*source, a, size);
    ASSERT_NE(copy, nullptr);
    ASSERT_GT(size, sizeof(ControllerMemory));
    const uint8_t* block = reinterpret_cast<const uint8_t*>(copy);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);

    // The block starts with the record, and every offset points inside it.
    EXPECT_EQ(copy->m_StateMachineCount, 2u);
    EXPECT_EQ(copy->m_LayerCount, 3u);
    EXPECT_EQ(copy->m_FirstEval, 2);
    EXPECT_TRUE(copy->m_InPlayback);
    ExpectOffsetInside(copy->m_StateMachineMemory, block, size);
    ExpectOffsetInside(copy->m_LayerWeights, block, size);
    ExpectOffsetInside(copy->m_Values, block, size);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Machines are reached through an array of offsets, so the array, the machines and the
        // weight array inside each of them all have to move into the block.
        const OffsetPtr<StateMachineMemory>& pointer = copy->m_StateMachineMemory.Get()[i];
        ExpectOffsetInside(pointer, block, size);
        const StateMachineMemory& machine = *pointer;
        ExpectOffsetInside(machine.m_MotionSetAutoWeightArray, block, size);
        EXPECT_EQ(machine.m_MotionSetCount, 2u + i);
        EXPECT_EQ(machine.m_MotionSetAutoWeightArray.Get()[0], 1.0f + float(i));
        EXPECT_EQ(machine.m_CurrentStateIndex, 3u + i);
        // This -1 and the type 1 below were not set by BuildControllerMemory. They are defaults
        // that must survive the copy.
        EXPECT_EQ(machine.m_TransitionIndex, -1);
        EXPECT_EQ(machine.m_TransitionType, 1u);
        EXPECT_FLOAT_EQ(machine.m_TransitionTime, 0.25f);
        EXPECT_TRUE(machine.m_InTransition);
        EXPECT_EQ(machine.m_ResetPlayableGraph, i == 1);
    }
    EXPECT_EQ(copy->m_LayerWeights.Get()[2], 0.25f);
    const ValueArray& values = *copy->m_Values;
    ExpectOffsetInside(values.m_FloatValues, block, size);
    ExpectOffsetInside(values.m_QuaternionValues, block, size);
    ExpectOffsetInside(values.m_BoolValues, block, size);
    EXPECT_EQ(values.m_FloatValues.Get()[0], 2.5f);
    // Slot 1 is the trigger's, in the array it shares with the bool.
    EXPECT_TRUE(values.m_BoolValues.Get()[1]);
    EXPECT_EQ(values.m_QuaternionValues.Get()[0].w, 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.m_QuaternionValues.Get()) % 16, 0u);

    // Copying the copy gives the same bytes.
    size_t againSize = 0;
    ControllerMemory* again = CopyMemoryBlob(*copy, a, againSize);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(againSize, size);
    // The two blocks lie at different addresses, so equal bytes mean that no stored offset depends
    // on where its block lies, and that any padding is filled the same way.
    EXPECT_EQ(std::memcmp(again, copy, size), 0);
    a.Deallocate(again);
    a.Deallocate(copy);

    // A refused block answers null with the size needed.
    RefusingAllocator refusing;
    size_t needed = 0;
    EXPECT_EQ(CopyMemoryBlob(*source, refusing, needed), nullptr);
    // The size is written even on failure, so a caller can learn how much was needed. The single
    // request shows that there was no retry and no attempt with smaller pieces.
    EXPECT_EQ(needed, size);
    EXPECT_EQ(refusing.requests, 1);
}

TEST(AvatarMemory, FreshMemoryHoldsIdentityAndCopiesWhole)
{
    memory::KinetorAllocator a(kMemAnimation);
    AvatarMemory* avatar = CreateAvatarMemory(a);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(avatar) % 16, 0u);
    EXPECT_EQ(avatar->m_AvatarX.q.w, 1.0f);
    EXPECT_EQ(avatar->m_LeftFootX.s.x, 1.0f);
    EXPECT_EQ(avatar->m_RightFootX.t.x, 0.0f);
    EXPECT_EQ(avatar->m_PivotWeight, 0.5f);
    EXPECT_TRUE(avatar->m_FirstEval);
    EXPECT_FALSE(avatar->m_SkeletonPoseOutputReady);

    // These differ from the fresh values, so a copy that merely made a new record would fail the
    // comparison.
    avatar->m_LeftFootX.t = math::float4{1, 2, 3, 0};
    avatar->m_Pivot = math::float3{4, 5, 6, 0};
    avatar->m_FirstEval = false;
    size_t size = 0;
    AvatarMemory* copy = CopyMemoryBlob(*avatar, a, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, sizeof(AvatarMemory));
    // Compares up to and including this flag, the + 1 being the flag's own byte. Padding after it
    // would have no defined content.
    EXPECT_EQ(std::memcmp(copy, avatar, offsetof(AvatarMemory, m_SkeletonPoseOutputReady) + 1), 0);
    DestroyAvatarMemory(copy, a);
    DestroyAvatarMemory(avatar, a);
    DestroyAvatarMemory(nullptr, a);
}

TEST(ControllerMemoryCopy, MemoryRecordsJoinTheConformanceHarness)
{
    memory::ChainedAllocator a(4096, kMemAnimation);
    const ValueArrayConstant* parameters = Constant(a, {ValueConstant{1, kFloatType, 0}, ValueConstant{2, kPositionType, 0}});
    ControllerMemory* memory = BuildControllerMemory(a, parameters);
    // The controller memory goes in filled, with two machines, three layer weights and a float of
    // 2.5, while the avatar record below goes in as constructed.
    ExpectTransferConformance(*memory, 0, &a);
    AvatarMemory avatar;
    ExpectTransferConformance(avatar, 0, &a);
}
