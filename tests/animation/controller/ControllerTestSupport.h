/*
 * Assembles a small but complete ControllerConstant whose nested arrays and records all live in
 * the allocator the caller passes in. The templates size an array, fill one or create a record,
 * and BuildTwoLayerConstant combines them from the outside in: a pointer array has to be sized
 * before Element can set one of its slots. Nothing is freed here, so the allocator must outlive
 * the constant. Tests rely on the exact counts, IDs and values, and changing one means revisiting
 * their expected numbers.
 */
#pragma once
// Builds controller constants in a blob allocator the way a data builder would, for the
// constant, validation, runtime memory and fuzz seeds.
#include <cstdint>
#include <initializer_list>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/KinetorMemory.h"

namespace controller_test
{
using namespace kinetor;
using namespace kinetor::animation;

// Resizing through the transfer wrapper updates pointer and count together, the same way a read
// does. For an array of pointers, the caller still has to give each slot its record with Element.
template<typename T>
T* Array(memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, uint32_t n)
{
    OffsetPtrArrayTransfer<T> array(data, count, &allocator, "test", false);
    array.resize(n);
    return data.Get();
}

// T is deduced from the pointer and from the list, and both must agree. Literals therefore need
// the exact element type, such as 1u for uint32_t or int32_t(0) for int32_t; a plain 1 for a
// uint32_t array does not compile.
template<typename T>
void Fill(memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, std::initializer_list<T> values)
{
    T* out = Array(allocator, data, count, uint32_t(values.size()));
    for (const T& v : values)
        *out++ = v;
}

template<typename R>
R* Record(memory::Allocator& allocator)
{
    return NewBlobRecord<R>(&allocator);
}

// Element i of a pointer array, given a fresh record.
template<typename R>
R* Element(memory::Allocator& allocator, OffsetPtr<OffsetPtr<R>>& data, uint32_t i)
{
    // The array must already have more than i entries. A record set earlier in the slot is not
    // freed, only no longer pointed to.
    R* record = Record<R>(allocator);
    data.Get()[i].Set(record);
    return record;
}

// The clip is stored as given. The constant below passes clip indices, while the test for old
// state versions passes IDs that a read then remaps.
inline BlendTreeNodeConstant* Leaf(memory::Allocator& allocator, BlendTreeConstant& tree, uint32_t i, uint32_t clip)
{
    BlendTreeNodeConstant* node = Element(allocator, tree.m_NodeArray, i);
    node->m_ClipID = clip;
    node->m_Duration = 1;
    return node;
}

// Two layers over one state machine of two motion sets: state 0 with a 1D tree in set 0,
// state 1 with a leaf in set 1 and a 2D gradient tree in set 0, an entry selector, an
// any-state transition, and four parameters.
inline ControllerConstant* BuildTwoLayerConstant(memory::Allocator& a)
{
    ControllerConstant* c = Record<ControllerConstant>(a);

    // The last member of each entry is an index into the defaults of that type. Float 100 and int
    // 103 both use 0 in their own arrays, while bool 101 and trigger 102 share the bool array as 0
    // and 1, which is why two bools follow.
    ValueArrayConstant* values = Record<ValueArrayConstant>(a);
    Fill(a, values->m_ValueArray, values->m_Count,
         {ValueConstant{100, kFloatType, 0}, ValueConstant{101, kBoolType, 0}, ValueConstant{102, kTriggerType, 1},
          ValueConstant{103, kInt32Type, 0}});
    c->m_Values.Set(values);
    ValueArray* defaults = Record<ValueArray>(a);
    Fill(a, defaults->m_FloatValues, defaults->m_FloatCount, {1.5f});
    Fill(a, defaults->m_IntValues, defaults->m_IntCount, {int32_t(7)});
    Fill(a, defaults->m_BoolValues, defaults->m_BoolCount, {true, false});
    c->m_DefaultValues.Set(defaults);

    Array(a, c->m_StateMachineArray, c->m_StateMachineCount, 1);
    StateMachineConstant* machine = Element(a, c->m_StateMachineArray, 0);
    // Each state's tree index array must have one entry per motion set, hence the two entries in
    // both states below.
    machine->m_MotionSetCount = 2;
    machine->m_DefaultState = 0;
    Array(a, machine->m_StateConstantArray, machine->m_StateConstantCount, 2);

    StateConstant* idle = Element(a, machine->m_StateConstantArray, 0);
    idle->m_NameID = 0x1111;
    idle->m_PathID = 0x2222;
    idle->m_CycleOffset = 0.25f;
    // Motion set 0 uses tree 0; the -1 says that this state has no tree for set 1.
    Fill(a, idle->m_BlendTreeConstantIndexArray, idle->m_BlendTreeConstantIndexCount, {int32_t(0), int32_t(-1)});
    Array(a, idle->m_BlendTreeConstantArray, idle->m_BlendTreeConstantCount, 1);
    BlendTreeConstant* line = Element(a, idle->m_BlendTreeConstantArray, 0);
    Array(a, line->m_NodeArray, line->m_NodeCount, 3);
    BlendTreeNodeConstant* root = Element(a, line->m_NodeArray, 0);
    root->m_BlendType = kLinear1D;
    root->m_BlendEventID = 100;
    // Children are node indices within the same tree, and the root is node 0, so its leaves are 1
    // and 2.
    Fill(a, root->m_ChildIndices, root->m_ChildCount, {1u, 2u});
    root->m_Blend1dData.Set(Record<Blend1dDataConstant>(a));
    Fill(a, root->m_Blend1dData->m_ChildThresholdArray, root->m_Blend1dData->m_ChildCount, {0.0f, 1.0f});
    Leaf(a, *line, 1, 0);
    Leaf(a, *line, 2, 1);
    Array(a, idle->m_TransitionConstantArray, idle->m_TransitionConstantCount, 1);
    TransitionConstant* toRun = Element(a, idle->m_TransitionConstantArray, 0);
    toRun->m_DestinationState = 1;
    Array(a, toRun->m_ConditionConstantArray, toRun->m_ConditionConstantCount, 1);
    ConditionConstant* condition = Element(a, toRun->m_ConditionConstantArray, 0);
    condition->m_ConditionMode = 3;
    // Conditions refer to parameters by ID: 100 is the float that also drives the 1D blend above.
    condition->m_EventID = 100;
    condition->m_EventThreshold = 0.5f;

    StateConstant* run = Element(a, machine->m_StateConstantArray, 1);
    run->m_NameID = 0x3333;
    // The order is crossed on purpose of coverage: set 0 uses tree 1, the 2D one, and set 1 uses
    // tree 0, the single leaf.
    Fill(a, run->m_BlendTreeConstantIndexArray, run->m_BlendTreeConstantIndexCount, {int32_t(1), int32_t(0)});
    Array(a, run->m_BlendTreeConstantArray, run->m_BlendTreeConstantCount, 2);
    BlendTreeConstant* single = Element(a, run->m_BlendTreeConstantArray, 0);
    Array(a, single->m_NodeArray, single->m_NodeCount, 1);
    Leaf(a, *single, 0, 2);
    BlendTreeConstant* plane = Element(a, run->m_BlendTreeConstantArray, 1);
    Array(a, plane->m_NodeArray, plane->m_NodeCount, 3);
    BlendTreeNodeConstant* gradient = Element(a, plane->m_NodeArray, 0);
    gradient->m_BlendType = kCartesianGradient2D;
    Fill(a, gradient->m_ChildIndices, gradient->m_ChildCount, {1u, 2u});
    Blend2dDataConstant* data = Record<Blend2dDataConstant>(a);
    gradient->m_Blend2dData.Set(data);
    Fill(a, data->m_ChildPositionArray, data->m_ChildCount, {Vector2f(-1, 0), Vector2f(1, 0)});
    Fill(a, data->m_ChildMagnitudeArray, data->m_ChildMagnitudeCount, {1.0f, 1.0f});
    // Pair arrays hold one entry per ordered pair of children, row by row, so 2 * 2 = 4. Entry (i,
    // j) is position j minus position i: (0, 1) gives 1 - (-1) = 2, (1, 0) gives -2, and the
    // diagonal is zero.
    Fill(a, data->m_ChildPairVectorArray, data->m_ChildPairVectorCount, {Vector2f(0, 0), Vector2f(2, 0), Vector2f(-2, 0), Vector2f(0, 0)});
    Fill(a, data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount, {0.0f, 0.25f, 0.25f, 0.0f});
    MotionNeighborList* lists = Array(a, data->m_ChildNeighborListArray, data->m_ChildNeighborListCount, 2);
    // With two children, each is the other's only neighbour.
    Fill(a, lists[0].m_NeighborArray, lists[0].m_Count, {1u});
    Fill(a, lists[1].m_NeighborArray, lists[1].m_Count, {0u});
    Leaf(a, *plane, 1, 3);
    Leaf(a, *plane, 2, 4);
    Array(a, run->m_TransitionConstantArray, run->m_TransitionConstantCount, 1);
    TransitionConstant* toEntry = Element(a, run->m_TransitionConstantArray, 0);
    // Adding the encoder marks the destination as a selector state, here number 0, the entry
    // selector created below.
    toEntry->m_DestinationState = kSelectorStateEncoder + 0;
    toEntry->m_HasExitTime = true;

    Array(a, machine->m_SelectorStateConstantArray, machine->m_SelectorStateConstantCount, 1);
    SelectorStateConstant* entry = Element(a, machine->m_SelectorStateConstantArray, 0);
    entry->m_IsEntry = true;
    Array(a, entry->m_TransitionConstantArray, entry->m_TransitionConstantCount, 1);
    SelectorTransitionConstant* choice = Element(a, entry->m_TransitionConstantArray, 0);
    // Without the encoder this is a plain state index, so the entry selector leads to state 0.
    choice->m_Destination = 0;
    Array(a, choice->m_ConditionConstantArray, choice->m_ConditionConstantCount, 1);
    ConditionConstant* flag = Element(a, choice->m_ConditionConstantArray, 0);
    flag->m_EventID = 101;

    Array(a, machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, 1);
    TransitionConstant* any = Element(a, machine->m_AnyStateTransitionConstantArray, 0);
    any->m_DestinationState = 1;
    Array(a, any->m_ConditionConstantArray, any->m_ConditionConstantCount, 1);
    Element(a, any->m_ConditionConstantArray, 0)->m_EventID = 102;

    Array(a, c->m_LayerArray, c->m_LayerCount, 2);
    LayerConstant* base = Element(a, c->m_LayerArray, 0);
    base->m_StateMachineIndex = 0;
    base->m_DefaultWeight = 1;
    base->m_BodyMask.word0 = 0xFFFFFFFFu;
    // Only this layer gets a skeleton mask; layer 1 leaves the pointer unset, so both forms occur
    // in one constant.
    base->m_SkeletonMask.Set(Record<SkeletonMask>(a));
    Fill(a, base->m_SkeletonMask->m_Data, base->m_SkeletonMask->m_Count, {SkeletonMaskElement{0xABCD, 0.5f}});
    // Shares machine 0 with the base layer but selects motion set 1. There state 1 has its single
    // leaf and state 0 has no tree at all.
    LayerConstant* synced = Element(a, c->m_LayerArray, 1);
    synced->m_StateMachineIndex = 0;
    synced->m_StateMachineMotionSetIndex = 1;
    synced->m_LayerBlendingMode = 1;
    synced->m_DefaultWeight = 0.5f;
    return c;
}
} // namespace controller_test
