/*
 * Walks the constant depth first, from state machines down through states, transitions, blend
 * trees and nodes, then checks layers and finally values, stopping at the first bad field. The
 * checker holds no state: the path of the current field travels down as a string argument, so a
 * failure deep in the walk can still name its place. Layers come after machines because their
 * check dereferences a machine entry that the first loop has proved non-null. Array lengths are
 * taken through CountOf, so an absent array is treated as an empty one.
 */
#include "animation/controller/ControllerConstantValidation.h"

#include <cstdio>
#include <string>

#include "animation/controller/ControllerConstant.h"
#include "core/logging/Log.h"

namespace kinetor
{
namespace animation
{
namespace
{
// A null array counts as empty whatever count is stored beside it: null with count 5 gives 0.
// Loops bounded by this result therefore never index a null array.
template<typename T>
uint32_t CountOf(const OffsetPtr<T>& data, uint32_t count)
{
    return data.IsNull() ? 0 : count;
}

// Follows two offsets, first to the array and then from entry i to its record. Neither i nor the
// array is checked here, so the caller must keep i below CountOf. The result may be null, which
// the loops test before using it.
template<typename T>
T* ElementOf(const OffsetPtr<OffsetPtr<T>>& data, uint32_t i)
{
    return data.Get()[i].Get();
}

// Collects the path of the field being checked; the first failure is logged.
class Checker
{
public:
    // Returns false so that a check can log and leave in one statement. A caller that gets false
    // from a nested check only passes it on; calling Fail again would log a second, less exact
    // path.
    bool Fail(const std::string& field)
    {
        ErrorStringMsg("Invalid controller constant: %s", field.c_str());
        return false;
    }

    // Gives "m_LayerArray[3]" for index 3. The longest index, "[4294967295]", takes 13 bytes with
    // its terminator, so the buffer can't truncate it.
    static std::string Item(const char* field, uint32_t i)
    {
        char buffer[24];
        std::snprintf(buffer, sizeof(buffer), "[%u]", i);
        return std::string(field) + buffer;
    }
    static std::string Index(const std::string& path, const char* field, uint32_t i) { return path + "." + Item(field, i); }

    // States and selectors share one number range: values from kSelectorStateEncoder up mean a
    // selector, after subtracting it. With two selectors, kSelectorStateEncoder + 1 passes and
    // kSelectorStateEncoder + 2 fails, unless that equals kNoIndex, which is accepted as no
    // destination. A state index must also lie below the encoder, or it would be read as a
    // selector.
    static bool IsDestination(uint32_t destination, uint32_t stateCount, uint32_t selectorCount)
    {
        if (destination == kNoIndex || (destination < stateCount && destination < kSelectorStateEncoder))
            return true;
        return destination >= kSelectorStateEncoder && destination - kSelectorStateEncoder < selectorCount;
    }

    // Only missing entries are rejected; the contents of a condition are not examined. An absent
    // array passes as no conditions.
    bool Conditions(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count, const std::string& path)
    {
        for (uint32_t c = 0; c < CountOf(conditions, count); ++c)
            if (ElementOf(conditions, c) == nullptr)
                return Fail(Index(path, "m_ConditionConstantArray", c));
        return true;
    }

    // Serves both a state's own transitions and the any-state ones, so field tells the log which
    // array failed.
    bool Transitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions, uint32_t count, const char* field,
                     const std::string& path, uint32_t stateCount, uint32_t selectorCount)
    {
        for (uint32_t t = 0; t < CountOf(transitions, count); ++t)
        {
            const std::string at = Index(path, field, t);
            const TransitionConstant* transition = ElementOf(transitions, t);
            if (transition == nullptr)
                return Fail(at);
            if (!IsDestination(transition->m_DestinationState, stateCount, selectorCount))
                return Fail(at + ".m_DestinationState");
            if (!Conditions(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, at))
                return false;
        }
        return true;
    }

    // The node's index is needed because a child must come later in the array than its parent. In
    // a tree of five nodes, node 2 may name 3 or 4, but not 2, 1 or 5. Indices thus grow on the
    // way down, so a descent can't loop and ends within nodeCount steps.
    bool Node(const BlendTreeNodeConstant& node, uint32_t index, uint32_t nodeCount, const std::string& at)
    {
        const uint32_t n = CountOf(node.m_ChildIndices, node.m_ChildCount);
        for (uint32_t c = 0; c < n; ++c)
        {
            const uint32_t child = node.m_ChildIndices.Get()[c];
            if (child <= index || child >= nodeCount)
                return Fail(Index(at, "m_ChildIndices", c));
        }
        // A node without children has nothing to blend, so its blend data is not required,
        // whatever its type.
        if (n == 0)
            return true;
        // Widened before multiplying: 65536 children give 2^32 pairs, which 32 bits would wrap to
        // 0 and let an empty pair table match.
        const uint64_t pairs = uint64_t(n) * n;
        switch (node.m_BlendType)
        {
            case kLinear1D:
            {
                const Blend1dDataConstant* data = node.m_Blend1dData.Get();
                if (data == nullptr || CountOf(data->m_ChildThresholdArray, data->m_ChildCount) != n)
                    return Fail(at + ".m_Blend1dData.m_ChildThresholdArray");
                return true;
            }
            case kDirectional2D:
            case kPolarGradient2D:
            case kCartesianGradient2D:
            {
                const Blend2dDataConstant* data = node.m_Blend2dData.Get();
                const std::string d = at + ".m_Blend2dData";
                if (data == nullptr || CountOf(data->m_ChildPositionArray, data->m_ChildCount) != n)
                    return Fail(d + ".m_ChildPositionArray");
                // The directional type needs only the positions; the two gradient types go on to
                // the pair and neighbor tables.
                if (node.m_BlendType == kDirectional2D)
                    return true;
                if (node.m_BlendType == kPolarGradient2D && CountOf(data->m_ChildMagnitudeArray, data->m_ChildMagnitudeCount) != n)
                    return Fail(d + ".m_ChildMagnitudeArray");
                // Pair tables hold one entry for each ordered pair of children, including a child
                // with itself: 3 children need exactly 9.
                if (CountOf(data->m_ChildPairVectorArray, data->m_ChildPairVectorCount) != pairs)
                    return Fail(d + ".m_ChildPairVectorArray");
                if (CountOf(data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount) != pairs)
                    return Fail(d + ".m_ChildPairAvgMagInvArray");
                if (CountOf(data->m_ChildNeighborListArray, data->m_ChildNeighborListCount) != n)
                    return Fail(d + ".m_ChildNeighborListArray");
                // The table length was matched to n just above, so indexing it by child is in
                // range. Neighbor entries are themselves child positions: with 3 children, 0 to 2
                // pass and 3 fails. An absent neighbor list passes as empty.
                for (uint32_t i = 0; i < n; ++i)
                {
                    const MotionNeighborList& list = data->m_ChildNeighborListArray.Get()[i];
                    for (uint32_t k = 0; k < CountOf(list.m_NeighborArray, list.m_Count); ++k)
                        if (list.m_NeighborArray.Get()[k] >= n)
                            return Fail(Index(Index(d, "m_ChildNeighborListArray", i), "m_NeighborArray", k));
                }
                return true;
            }
            case kDirect:
            {
                // A node without direct data has no entries: its children get no weight.
                const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
                if (data != nullptr && CountOf(data->m_ChildBlendEventIDArray, data->m_ChildCount) != n)
                    return Fail(at + ".m_BlendDirectData.m_ChildBlendEventIDArray");
                return true;
            }
            // Other types have no tables checked here; their child indices were already verified
            // above.
            default:
                return true;
        }
    }

    // Transitions are checked first, then the table that maps a motion set to a blend tree, then
    // the trees themselves.
    bool State(const StateConstant& state, const std::string& at, uint32_t stateCount, uint32_t selectorCount, uint32_t motionSetCount)
    {
        if (!Transitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, "m_TransitionConstantArray", at, stateCount,
                         selectorCount))
            return false;
        const uint32_t treeCount = CountOf(state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount);
        const uint32_t indexCount = CountOf(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount);
        // The index table needs one entry per motion set of the machine. This is what lets a
        // layer's motion set index, checked only against m_MotionSetCount, be valid in each state
        // of that machine.
        if (indexCount != motionSetCount)
            return Fail(at + ".m_BlendTreeConstantIndexArray");
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            const int32_t tree = state.m_BlendTreeConstantIndexArray.Get()[i];
            // Here -1 means no tree for that motion set. With 2 trees, -1, 0 and 1 pass, while -2
            // and 2 fail.
            if (tree != -1 && (tree < 0 || uint32_t(tree) >= treeCount))
                return Fail(Index(at, "m_BlendTreeConstantIndexArray", i));
        }
        for (uint32_t b = 0; b < treeCount; ++b)
        {
            const std::string treeAt = Index(at, "m_BlendTreeConstantArray", b);
            const BlendTreeConstant* tree = ElementOf(state.m_BlendTreeConstantArray, b);
            if (tree == nullptr)
                return Fail(treeAt);
            const uint32_t nodeCount = CountOf(tree->m_NodeArray, tree->m_NodeCount);
            for (uint32_t n = 0; n < nodeCount; ++n)
            {
                const std::string nodeAt = Index(treeAt, "m_NodeArray", n);
                const BlendTreeNodeConstant* node = ElementOf(tree->m_NodeArray, n);
                if (node == nullptr)
                    return Fail(nodeAt);
                if (!Node(*node, n, nodeCount, nodeAt))
                    return false;
            }
        }
        return true;
    }

    // Both counts are taken before anything else because a destination anywhere in the machine may
    // name any state or selector, including ones the loops have not reached yet.
    bool StateMachine(const StateMachineConstant& machine, const std::string& at)
    {
        const uint32_t stateCount = CountOf(machine.m_StateConstantArray, machine.m_StateConstantCount);
        const uint32_t selectorCount = CountOf(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount);
        if (!IsDestination(machine.m_DefaultState, stateCount, selectorCount))
            return Fail(at + ".m_DefaultState");
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            const std::string stateAt = Index(at, "m_StateConstantArray", s);
            const StateConstant* state = ElementOf(machine.m_StateConstantArray, s);
            if (state == nullptr)
                return Fail(stateAt);
            if (!State(*state, stateAt, stateCount, selectorCount, machine.m_MotionSetCount))
                return false;
        }
        if (!Transitions(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount,
                         "m_AnyStateTransitionConstantArray", at, stateCount, selectorCount))
            return false;
        for (uint32_t s = 0; s < selectorCount; ++s)
        {
            const std::string selectorAt = Index(at, "m_SelectorStateConstantArray", s);
            const SelectorStateConstant* selector = ElementOf(machine.m_SelectorStateConstantArray, s);
            if (selector == nullptr)
                return Fail(selectorAt);
            // Selector transitions are a type of their own with a differently named destination
            // field, so Transitions can't take them; the same three checks are repeated here.
            for (uint32_t t = 0; t < CountOf(selector->m_TransitionConstantArray, selector->m_TransitionConstantCount); ++t)
            {
                const std::string transitionAt = Index(selectorAt, "m_TransitionConstantArray", t);
                const SelectorTransitionConstant* transition = ElementOf(selector->m_TransitionConstantArray, t);
                if (transition == nullptr)
                    return Fail(transitionAt);
                if (!IsDestination(transition->m_Destination, stateCount, selectorCount))
                    return Fail(transitionAt + ".m_Destination");
                if (!Conditions(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, transitionAt))
                    return false;
            }
        }
        return true;
    }

    // Checks that a value's index falls inside the default array of its type. A constant without a
    // value table passes.
    bool Values(const ControllerConstant& constant)
    {
        const ValueArrayConstant* values = constant.m_Values.Get();
        if (values == nullptr)
            return true;
        const ValueArray* defaults = constant.m_DefaultValues.Get();
        for (uint32_t i = 0; i < CountOf(values->m_ValueArray, values->m_Count); ++i)
        {
            const ValueConstant& value = values->m_ValueArray.Get()[i];
            // Stays 0 when the defaults or the matching array are absent, so a value of a listed
            // type then fails at any index. Triggers share the bool array. The default case
            // continues the loop rather than breaking, since a limit of 0 would reject the value.
            uint32_t limit = 0;
            switch (value.m_Type)
            {
                case kFloatType: limit = defaults ? CountOf(defaults->m_FloatValues, defaults->m_FloatCount) : 0; break;
                case kInt32Type: limit = defaults ? CountOf(defaults->m_IntValues, defaults->m_IntCount) : 0; break;
                case kBoolType:
                case kTriggerType: limit = defaults ? CountOf(defaults->m_BoolValues, defaults->m_BoolCount) : 0; break;
                case kPositionType: limit = defaults ? CountOf(defaults->m_PositionValues, defaults->m_PositionCount) : 0; break;
                case kQuaternionType: limit = defaults ? CountOf(defaults->m_QuaternionValues, defaults->m_QuaternionCount) : 0; break;
                case kScaleType: limit = defaults ? CountOf(defaults->m_ScaleValues, defaults->m_ScaleCount) : 0; break;
                default: continue; // belongs to no array
            }
            if (value.m_Index >= limit)
                return Fail(Index("m_Values", "m_ValueArray", i) + ".m_Index");
        }
        return true;
    }
};
} // namespace

// Machines are checked in full before layers, and the null entries they rule out are relied on
// below.
bool ValidateControllerConstant(const ControllerConstant& constant)
{
    Checker check;
    const uint32_t machineCount = CountOf(constant.m_StateMachineArray, constant.m_StateMachineCount);
    for (uint32_t m = 0; m < machineCount; ++m)
    {
        const std::string at = Checker::Item("m_StateMachineArray", m);
        const StateMachineConstant* machine = ElementOf(constant.m_StateMachineArray, m);
        if (machine == nullptr)
            return check.Fail(at);
        if (!check.StateMachine(*machine, at))
            return false;
    }
    for (uint32_t l = 0; l < CountOf(constant.m_LayerArray, constant.m_LayerCount); ++l)
    {
        const std::string at = Checker::Item("m_LayerArray", l);
        const LayerConstant* layer = ElementOf(constant.m_LayerArray, l);
        if (layer == nullptr)
            return check.Fail(at);
        // A layer without a state machine is accepted, and its motion set index is not looked at.
        if (layer->m_StateMachineIndex == kNoIndex)
            continue;
        if (layer->m_StateMachineIndex >= machineCount)
            return check.Fail(at + ".m_StateMachineIndex");
        // Needs no null test: the index is below machineCount and the first loop returned on a
        // null machine.
        const StateMachineConstant* machine = ElementOf(constant.m_StateMachineArray, layer->m_StateMachineIndex);
        if (layer->m_StateMachineMotionSetIndex >= machine->m_MotionSetCount)
            return check.Fail(at + ".m_StateMachineMotionSetIndex");
    }
    return check.Values(constant);
}
} // namespace animation
} // namespace kinetor
