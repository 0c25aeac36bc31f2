/*
 * Turns a ControllerDesc into a ControllerConstant, requesting its records and arrays from the
 * caller's allocator. BuildControllerConstant goes through the parameters, the machines with their
 * states and transitions, then the layers; BuildTree, FillTransition and AddConditions fill the
 * nested parts. Arrays are requested at their final length, so lists that need filtering are
 * counted in one pass and filled in a second with the same test. Indices and IDs are copied as
 * given, with no check that they refer to anything.
 */
#include "animation/ControllerConstantBuilder.h"

#include "animation/controller/ControllerTestSupport.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace controller_playable_test
{
namespace
{
// Keeps the list order. With an empty list nothing is requested, and array and count stay as the
// caller's record had them.
void AddConditions(memory::Allocator& a, OffsetPtr<OffsetPtr<ConditionConstant>>& array, uint32_t& count,
                   const std::vector<ConditionDesc>& conditions)
{
    if (conditions.empty())
        return;
    Array(a, array, count, uint32_t(conditions.size()));
    for (uint32_t c = 0; c < conditions.size(); ++c)
    {
        ConditionConstant* condition = Element(a, array, c);
        condition->m_ConditionMode = conditions[c].mode;
        condition->m_EventID = conditions[c].parameter;
        condition->m_EventThreshold = conditions[c].threshold;
    }
}

void FillTransition(memory::Allocator& a, TransitionConstant& t, const TransitionDesc& d)
{
    t.m_DestinationState = d.to;
    t.m_TransitionDuration = d.duration;
    t.m_TransitionOffset = d.offset;
    t.m_HasExitTime = d.hasExitTime;
    t.m_ExitTime = d.exitTime;
    t.m_HasFixedDuration = d.fixedDuration;
    t.m_InterruptionSource = d.interruptionSource;
    t.m_OrderedInterruption = d.orderedInterruption;
    t.m_CanTransitionToSelf = d.canTransitionToSelf;
    AddConditions(a, t.m_ConditionConstantArray, t.m_ConditionConstantCount, d.conditions);
}

// clips must not be empty; the caller skips motion sets without clips. One clip becomes a lone
// leaf at node 0 and parameter goes unused. Several become a 1D blend at node 0 with the leaves
// after it: clips {7, 8, 9} give 4 nodes, children 1, 2, 3 and thresholds 0, 1, 2.
void BuildTree(memory::Allocator& a, BlendTreeConstant& tree, const std::vector<uint32_t>& clips, uint32_t parameter)
{
    if (clips.size() == 1)
    {
        Array(a, tree.m_NodeArray, tree.m_NodeCount, 1);
        Leaf(a, tree, 0, clips[0]);
        return;
    }
    const uint32_t n = uint32_t(clips.size());
    Array(a, tree.m_NodeArray, tree.m_NodeCount, n + 1);
    BlendTreeNodeConstant* root = Element(a, tree.m_NodeArray, 0);
    root->m_BlendType = kLinear1D;
    root->m_BlendEventID = parameter;
    uint32_t* children = Array(a, root->m_ChildIndices, root->m_ChildCount, n);
    // The data record must be attached first, because the threshold array is reached through it.
    root->m_Blend1dData.Set(Record<Blend1dDataConstant>(a));
    float* thresholds = Array(a, root->m_Blend1dData->m_ChildThresholdArray, root->m_Blend1dData->m_ChildCount, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        children[i] = i + 1;
        thresholds[i] = float(i);
        Leaf(a, tree, i + 1, clips[i]);
    }
}
} // namespace

// Scalars are copied out of desc, so it can be discarded afterwards; the result lives in memory
// from the allocator.
ControllerConstant* BuildControllerConstant(const ControllerDesc& desc, memory::Allocator& a)
{
    ControllerConstant* c = Record<ControllerConstant>(a);
    ValueArrayConstant* values = Record<ValueArrayConstant>(a);
    ValueArray* defaults = Record<ValueArray>(a);
    // Default values are stored in one array per type, so each type is counted first. A type that
    // is neither float nor int, triggers included, counts as bool.
    uint32_t floats = 0, ints = 0, bools = 0;
    for (const ParameterDesc& p : desc.parameters)
        (p.type == kFloatType ? floats : p.type == kInt32Type ? ints : bools)++;
    if (!desc.parameters.empty())
    {
        ValueConstant* entries = Array(a, values->m_ValueArray, values->m_Count, uint32_t(desc.parameters.size()));
        // A type without parameters gets a null pointer here, and the loop below then never takes
        // that type's branch.
        float* f = floats ? Array(a, defaults->m_FloatValues, defaults->m_FloatCount, floats) : nullptr;
        int32_t* i = ints ? Array(a, defaults->m_IntValues, defaults->m_IntCount, ints) : nullptr;
        bool* b = bools ? Array(a, defaults->m_BoolValues, defaults->m_BoolCount, bools) : nullptr;
        uint32_t fi = 0, ii = 0, bi = 0;
        for (size_t k = 0; k < desc.parameters.size(); ++k)
        {
            const ParameterDesc& p = desc.parameters[k];
            // slot refers to the type's counter, so the entry records its current value and the
            // increment below moves that counter on. Types float, bool, float, trigger get slots
            // 0, 0, 1, 1.
            uint32_t& slot = p.type == kFloatType ? fi : p.type == kInt32Type ? ii : bi;
            entries[k] = ValueConstant{p.id, p.type, slot};
            // The description holds a float for every type: 2.7 becomes the int 2, and any nonzero
            // number becomes true.
            if (p.type == kFloatType)
                f[slot] = p.value;
            else if (p.type == kInt32Type)
                i[slot] = int32_t(p.value);
            else
                b[slot] = p.value != 0;
            ++slot;
        }
    }
    // Both records are attached even without parameters; only their arrays are then missing.
    c->m_Values.Set(values);
    c->m_DefaultValues.Set(defaults);

    // An empty list skips the request, and the loop below then does nothing.
    if (!desc.machines.empty())
        Array(a, c->m_StateMachineArray, c->m_StateMachineCount, uint32_t(desc.machines.size()));
    for (uint32_t m = 0; m < desc.machines.size(); ++m)
    {
        const MachineDesc& md = desc.machines[m];
        StateMachineConstant* machine = Element(a, c->m_StateMachineArray, m);
        machine->m_MotionSetCount = md.motionSets;
        machine->m_DefaultState = md.defaultState;
        if (!md.states.empty())
            Array(a, machine->m_StateConstantArray, machine->m_StateConstantCount, uint32_t(md.states.size()));
        for (uint32_t s = 0; s < md.states.size(); ++s)
        {
            const StateDesc& sd = md.states[s];
            StateConstant* state = Element(a, machine->m_StateConstantArray, s);
            state->m_NameID = sd.name;
            state->m_PathID = sd.path;
            state->m_FullPathID = sd.fullPath;
            state->m_TagID = sd.tag;
            state->m_Speed = sd.speed;
            state->m_WriteDefaultValues = sd.writeDefaults;
            state->m_SpeedParamID = sd.speedParameter;
            state->m_Loop = sd.loop;
            state->m_IKOnFeet = sd.ikOnFeet;
            // One entry per motion set, holding a position in the tree array or -1. With three
            // sets and motions {{5}, {}, {6, 7}}, two trees are built and index becomes 0, -1, 1.
            int32_t* index = Array(a, state->m_BlendTreeConstantIndexArray, state->m_BlendTreeConstantIndexCount, md.motionSets);
            uint32_t trees = 0;
            // motions may be shorter than motionSets: sets past its end count as having no clip,
            // and entries beyond motionSets are ignored.
            for (uint32_t set = 0; set < md.motionSets; ++set)
                trees += set < sd.motions.size() && !sd.motions[set].empty() ? 1 : 0;
            if (trees != 0)
                Array(a, state->m_BlendTreeConstantArray, state->m_BlendTreeConstantCount, trees);
            uint32_t tree = 0;
            for (uint32_t set = 0; set < md.motionSets; ++set)
            {
                index[set] = -1;
                // Must agree with the test that counted the trees, or tree would run past the
                // array's length.
                if (set >= sd.motions.size() || sd.motions[set].empty())
                    continue;
                index[set] = int32_t(tree);
                BuildTree(a, *Element(a, state->m_BlendTreeConstantArray, tree), sd.motions[set], sd.blendParameter);
                ++tree;
            }
            // The state's own transitions are picked out by from and keep their order in
            // md.transitions. One whose from is at or beyond the state count matches no state and
            // does not reach the constant.
            uint32_t own = 0;
            for (const TransitionDesc& t : md.transitions)
                own += t.from == int32_t(s) ? 1 : 0;
            if (own != 0)
                Array(a, state->m_TransitionConstantArray, state->m_TransitionConstantCount, own);
            uint32_t k = 0;
            for (const TransitionDesc& t : md.transitions)
                if (t.from == int32_t(s))
                    FillTransition(a, *Element(a, state->m_TransitionConstantArray, k++), t);
        }
        // Any negative from means any state, not just -1. These transitions are stored once on the
        // machine rather than on a state.
        uint32_t any = 0;
        for (const TransitionDesc& t : md.transitions)
            any += t.from < 0 ? 1 : 0;
        if (any != 0)
            Array(a, machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, any);
        uint32_t k = 0;
        for (const TransitionDesc& t : md.transitions)
            if (t.from < 0)
                FillTransition(a, *Element(a, machine->m_AnyStateTransitionConstantArray, k++), t);
    }
    if (!desc.layers.empty())
        Array(a, c->m_LayerArray, c->m_LayerCount, uint32_t(desc.layers.size()));
    for (uint32_t l = 0; l < desc.layers.size(); ++l)
    {
        LayerConstant* layer = Element(a, c->m_LayerArray, l);
        // Several layers can name the same machine with different motion sets; neither number is
        // range-checked here.
        layer->m_StateMachineIndex = desc.layers[l].machine;
        layer->m_StateMachineMotionSetIndex = desc.layers[l].motionSet;
        layer->m_DefaultWeight = desc.layers[l].weight;
        layer->m_SyncedLayerAffectsTiming = desc.layers[l].syncedAffectsTiming;
        layer->m_LayerBlendingMode = desc.layers[l].blending;
    }
    return c;
}

} // namespace controller_playable_test
