// The animation playable base: the walk through other kinds of playables, the binding flags,
// the connection-change query and the evaluation buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "animation/BalanceAllocator.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/playables/AnimationPlayable.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "core/assetrefs/AssetReference.h"

namespace
{
constexpr int32_t kScriptPlayableType = 7;

// Records the binding calls it receives and reports one clip event of weight 1.
class ProbePlayable : public AnimationPlayable
{
public:
    void AllocateBindings(const EvaluationContext& context) override
    {
        ++allocations;
        AnimationPlayable::AllocateBindings(context);
    }
    void DeallocateBindings() override
    {
        ++deallocations;
        AnimationPlayable::DeallocateBindings();
    }
    void CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight) override
    {
        ClipEventInfo info;
        info.m_ClipInstanceID = id;
        info.m_Weight = weight;
        infos.push_back(info);
        AnimationPlayable::CollectClipEventInfos(infos, weight);
    }
    bool AnyInputFlag() const override { return flag || AnimationPlayable::AnyInputFlag(); }
    int allocations = 0;
    int deallocations = 0;
    int32_t id = 0;
    bool flag = false;
};

class AnimationPlayableTest : public PlayablesTest
{
protected:
    void SetUp() override
    {
        PlayablesTest::SetUp();
        graph = manager->CreatePlayableGraph();
    }
    ProbePlayable* Probe(int32_t inputs = 0, int32_t id = 0)
    {
        ProbePlayable* p = NewInGraph<ProbePlayable>(graph);
        p->SetInputCount(inputs);
        p->id = id;
        return p;
    }
    RecordingPlayable* Script(int32_t inputs)
    {
        RecordingPlayable* p = NewInGraph<RecordingPlayable>(graph, nullptr, kScriptPlayableType);
        p->SetInputCount(inputs);
        return p;
    }
    PlayableGraph* graph = nullptr;
};

// One random edge of the tables over a list of nodes: a and b, the lower one the parent (so no
// cycle can form), and whether child's output 0 and parent's input port exist and are free:
// the core warns of, and does not mend, a tree made invalid, so only free ports connect.
struct RandomEdge
{
    int a, b, parent, child;
    int32_t port;
    bool free;
    RandomEdge(std::mt19937& random, const std::vector<Playable*>& nodes, int32_t ports)
        : a(int(random() % nodes.size())), b(int(random() % nodes.size())), parent(std::min(a, b)), child(std::max(a, b)),
          port(int32_t(random() % uint32_t(ports)))
    {
        free = parent != child && nodes[child]->GetOutputCount() >= 1 && nodes[child]->GetOutput(0).peer == nullptr &&
               port < nodes[parent]->GetInputCount() && nodes[parent]->GetInput(port).peer == nullptr;
    }
};

// One random step of the pass tables: on a random edge's first node a disconnect, a port count
// of fewestInputs + the edge's port, its output port dropped (which empties the parent's port
// from the child's side), destroy-and-remake, a port weight (when weights is set) or nothing;
// else a connect of the edge when its ports are free.
void RandomTreeStep(std::mt19937& random, PlayableGraph& graph, std::vector<Playable*>& nodes, const std::function<void(int)>& make,
                    int32_t ports, int32_t fewestInputs, bool weights)
{
    const RandomEdge edge(random, nodes, ports);
    Playable& node = *nodes[edge.a];
    const uint32_t edit = random() % 8;
    if (edit == 0 && edge.port < node.GetInputCount())
        node.Disconnect(edge.port);
    else if (edit == 1)
        node.SetInputCount(fewestInputs + edge.port);
    else if (edit == 2)
    {
        node.SetOutputCount(0);
        node.SetOutputCount(1);
    }
    else if (edit == 3)
    {
        graph.DestroyPlayable(node.Handle());
        graph.FlushPendingDestroys();
        make(edge.a);
    }
    else if (edit == 4 && weights && edge.port < node.GetInputCount())
        node.SetInputWeight(edge.port, 0.25f * float(random() % 5));
    else if (edit >= 5 && edge.free)
        ConnectPlayables(nodes[edge.child], nodes[edge.parent], 0, edge.port);
}
} // namespace

TEST_F(AnimationPlayableTest, ConnectionChangesAndInputFlags)
{
    ProbePlayable* lone = Probe();
    EXPECT_FALSE(lone->HasConnectionChanges());
    EXPECT_FALSE(lone->AnyInputFlag());
    lone->SetInputsChanged(true);
    EXPECT_TRUE(lone->HasConnectionChanges());

    // The graph builder's own connections do not count; the core's do, even when they fail.
    ProbePlayable* mixer = Probe(2);
    ProbePlayable* clip = Probe();
    ASSERT_TRUE(ConnectAnimationPlayables(clip, mixer, 0, 0));
    EXPECT_FALSE(mixer->HasConnectionChanges());
    EXPECT_EQ(GetAnimationInput(mixer, 0), clip);
    ProbePlayable* other = Probe();
    EXPECT_FALSE(ConnectPlayables(other, mixer, 0, 5));
    EXPECT_TRUE(mixer->InputsChanged());
    EXPECT_TRUE(mixer->HasConnectionChanges());
    mixer->CapturePoses(EvaluationContext{}, nullptr);
    EXPECT_FALSE(mixer->InputsChanged()) << "capturing poses clears the flag";

    // A changed input makes its parents answer true; so does an input's flag.
    clip->SetInputsChanged(true);
    EXPECT_TRUE(mixer->HasConnectionChanges());
    EXPECT_FALSE(mixer->AnyInputFlag());
    clip->flag = true;
    EXPECT_TRUE(mixer->AnyInputFlag());

    DisconnectAnimationInput(mixer, 0);
    EXPECT_EQ(GetAnimationInput(mixer, 0), nullptr);
    EXPECT_FALSE(mixer->InputsChanged());
}

TEST_F(AnimationPlayableTest, ScriptPlayablesPassTheSamePortThrough)
{
    struct Case
    {
        const char* what;
        int32_t scriptPort; // the mixer port the script playable sits on
        int32_t clipPort;   // the script playable port the clip sits on
        bool found;
    };
    const Case cases[] = {
        {"clip on the script's input 1", 1, 1, true},
        {"clip on the script's input 0", 1, 0, false},
        {"both on port 0", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbePlayable* mixer = Probe(2);
        RecordingPlayable* script = Script(2);
        ProbePlayable* clip = Probe(0, 1);
        ASSERT_TRUE(ConnectAnimationPlayables(script, mixer, 0, c.scriptPort));
        ASSERT_TRUE(ConnectAnimationPlayables(clip, script, 0, c.clipPort));
        EXPECT_EQ(GetAnimationInput(mixer, c.scriptPort), c.found ? clip : nullptr);
        dynamic_array<ClipEventInfo> infos(kMemTest);
        mixer->CollectClipEventInfos(infos, 1);
        EXPECT_EQ(infos.size(), c.found ? 2u : 1u);
        EXPECT_EQ(FindRootAnimationPlayable(clip), clip) << "a parent of another kind ends the climb";
    }
    EXPECT_EQ(GetAnimationInput(nullptr, 0), nullptr);
}

TEST_F(AnimationPlayableTest, RootsAndRebinding)
{
    // root <- mixer <- (a, b)
    ProbePlayable* root = Probe(1);
    ProbePlayable* mixer = Probe(2);
    ProbePlayable* a = Probe();
    ProbePlayable* b = Probe();
    ASSERT_TRUE(ConnectAnimationPlayables(mixer, root, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(a, mixer, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(b, mixer, 0, 1));
    EXPECT_EQ(FindRootAnimationPlayable(a), root);
    EXPECT_EQ(FindRootAnimationPlayable(root), root);

    const EvaluationContext context;
    RebindAnimationPlayables(*root, context);
    for (ProbePlayable* p : {root, mixer, a, b})
    {
        EXPECT_EQ(p->allocations, 1);
        EXPECT_EQ(p->deallocations, 1) << "a node not allocated yet is deallocated first";
        EXPECT_TRUE(p->BindingsAllocated());
    }

    MarkNeedsRebinding(*a);
    EXPECT_TRUE(a->LayoutChanged());
    EXPECT_TRUE(root->SubtreeChanged());
    EXPECT_FALSE(a->SubtreeChanged());
    RebindAnimationPlayables(*root, context);
    EXPECT_EQ(a->allocations, 2);
    EXPECT_EQ(a->deallocations, 2);
    for (ProbePlayable* p : {root, mixer, b})
        EXPECT_EQ(p->allocations, 1) << "only the flagged node is bound again";
    EXPECT_FALSE(root->SubtreeChanged());
    EXPECT_FALSE(a->LayoutChanged());

    // Released nodes give their bindings back.
    a->ReleaseResources();
    EXPECT_FALSE(a->BindingsAllocated());

    // Two output ports: no animation root, so no subtree flag anywhere.
    ProbePlayable* split = Probe(1);
    split->SetOutputCount(2);
    ProbePlayable* parent = Probe(1);
    ASSERT_TRUE(ConnectAnimationPlayables(split, parent, 0, 0));
    EXPECT_EQ(FindRootAnimationPlayable(split), nullptr);
    MarkNeedsRebinding(*split);
    EXPECT_TRUE(split->LayoutChanged());
    EXPECT_FALSE(parent->SubtreeChanged());
    EXPECT_FALSE(split->SubtreeChanged());

    // A port bound to an output object has no animation root either.
    ProbePlayable* bound = Probe();
    ASSERT_TRUE(ConnectPlayables(bound, kReservedPlayablePeer, 0, 0));
    EXPECT_EQ(FindRootAnimationPlayable(bound), nullptr);
}

TEST_F(AnimationPlayableTest, ClipEventWeightsUseTheAskingNodesPorts)
{
    // mixer(0.5, 0.25) <- [clip 1, script(weight 0.1 on its port) <- clip 2]
    ProbePlayable* mixer = Probe(2, 100);
    ProbePlayable* first = Probe(0, 1);
    RecordingPlayable* script = Script(2);
    ProbePlayable* second = Probe(0, 2);
    ASSERT_TRUE(ConnectAnimationPlayables(first, mixer, 0, 0));
    ASSERT_TRUE(ConnectAnimationPlayables(script, mixer, 0, 1));
    ASSERT_TRUE(ConnectAnimationPlayables(second, script, 0, 1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.25f);
    script->SetInputWeight(1, 0.1f);
    dynamic_array<ClipEventInfo> infos(kMemTest);
    mixer->CollectClipEventInfos(infos, 0.8f);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].m_ClipInstanceID, 100);
    EXPECT_FLOAT_EQ(infos[0].m_Weight, 0.8f);
    EXPECT_FLOAT_EQ(infos[1].m_Weight, 0.4f);
    EXPECT_FLOAT_EQ(infos[2].m_Weight, 0.2f);
}

TEST_F(AnimationPlayableTest, AssetReferenceIsHeldUntilDestruction)
{
    InitializeAssetReferenceStorage();
    {
        ProbePlayable* p = Probe();
        p->SetAssetReference(42);
        EXPECT_EQ(GetAssetReferenceStorage()->GetCount(42), 1);
        p->SetAssetReference(43);
        EXPECT_EQ(GetAssetReferenceStorage()->GetCount(42), 0);
        graph->DestroyPlayable(p->Handle());
        graph->FlushPendingDestroys();
        EXPECT_EQ(GetAssetReferenceStorage()->GetCount(43), 0);
    }
    CleanupAssetReferenceStorage();
}


TEST(EvaluationBuffers, CreatedPartsFollowTheFlagsAndAreAllFreed)
{
    using namespace controller_test;
    kinetor::memory::ChainedAllocator blob(4096, kMemTest);
    kinetor::ValueArrayConstant constant;
    Fill(blob, constant.m_ValueArray, constant.m_Count,
         {kinetor::ValueConstant{1, kinetor::kPositionType, 0}, kinetor::ValueConstant{2, kinetor::kFloatType, 0},
          kinetor::ValueConstant{3, kinetor::kFloatType, 1}});
    struct Case
    {
        const char* what;
        bool rootMotion, human, onePose;
        bool motion, pose, secondPose;
        int blocks;
    };
    const Case cases[] = {
        // The record, the values, the mask record and its flags, then the optional parts.
        {"generic", false, false, false, false, false, false, 4},
        {"root motion", true, false, false, true, false, false, 5},
        {"human, one pose", false, true, true, true, true, false, 6},
        {"human, two poses", false, true, false, true, true, true, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BalanceAllocator allocator;
        EvaluationBuffers* buffers = CreateEvaluationBuffers(&constant, c.rootMotion, c.human, c.onePose, allocator);
        ASSERT_NE(buffers, nullptr);
        EXPECT_EQ(int(allocator.live.size()), c.blocks);
        EXPECT_EQ(buffers->m_Values->m_FloatCount, 2u);
        EXPECT_EQ(buffers->m_ValueMask->m_PositionCount, 1u);
        EXPECT_EQ(buffers->m_Motion != nullptr, c.motion);
        EXPECT_EQ(buffers->m_HumanPose != nullptr, c.pose);
        EXPECT_EQ(buffers->m_SecondHumanPose != nullptr, c.secondPose);
        EXPECT_FALSE(buffers->m_HasMotion);
        EXPECT_FALSE(buffers->m_HumanValid);
        if (c.motion)
        {
            EXPECT_EQ(buffers->m_Motion->m_RootX.q.w, 1);
            buffers->m_Motion->m_MotionX.t.x = 3;
            buffers->m_HasMotion = true;
            ClearEvaluationMotion(*buffers);
            EXPECT_EQ(buffers->m_Motion->m_MotionX.t.x, 0);
            EXPECT_FALSE(buffers->m_HasMotion);
        }
        if (c.pose)
        {
            buffers->m_HumanPose->m_DoFArray[3] = 0.5f;
            buffers->m_HumanValid = true;
            ClearEvaluationHuman(*buffers);
            EXPECT_EQ(buffers->m_HumanPose->m_DoFArray[3], 0);
            EXPECT_FALSE(buffers->m_HumanValid);
        }
        FreeEvaluationBuffers(buffers, allocator);
        EXPECT_TRUE(allocator.live.empty());
    }

    // Running out of memory part way frees what was taken.
    for (int refuse = 0; refuse < 7; ++refuse)
    {
        BalanceAllocator allocator;
        allocator.refuseAt = refuse;
        EXPECT_EQ(CreateEvaluationBuffers(&constant, false, true, false, allocator), nullptr);
        EXPECT_TRUE(allocator.live.empty()) << refuse;
    }
}

TEST(EvaluationBuffers, CopiesGoFromSourceToDestination)
{
    using namespace controller_test;
    kinetor::memory::ChainedAllocator blob(4096, kMemTest);
    kinetor::ValueArrayConstant constant;
    Fill(blob, constant.m_ValueArray, constant.m_Count, {kinetor::ValueConstant{2, kinetor::kFloatType, 0}});
    kinetor::memory::KinetorAllocator allocator(kMemTest);
    EvaluationBuffers* source = CreateEvaluationBuffers(&constant, true, true, false, allocator);
    EvaluationBuffers* twoPoses = CreateEvaluationBuffers(&constant, true, true, false, allocator);
    EvaluationBuffers* onePose = CreateEvaluationBuffers(&constant, true, true, true, allocator);
    source->m_Values->m_FloatValues.Get()[0] = 2.5f;
    source->m_ValueMask->m_FloatValues.Get()[0] = true;
    source->m_Motion->m_MotionX.t.x = 4;
    source->m_HumanPose->m_DoFArray[0] = 0.25f;
    source->m_SecondHumanPose->m_DoFArray[0] = 0.75f;
    const kinetor::animation::HumanPoseMask full = kinetor::human::FullHumanPoseMask();

    CopyEvaluationBuffers(*source, *twoPoses, true, true, full);
    EXPECT_EQ(twoPoses->m_Values->m_FloatValues.Get()[0], 2.5f);
    EXPECT_TRUE(twoPoses->m_ValueMask->m_FloatValues.Get()[0]);
    EXPECT_EQ(twoPoses->m_Motion->m_MotionX.t.x, 4);
    EXPECT_EQ(twoPoses->m_HumanPose->m_DoFArray[0], 0.25f);
    EXPECT_EQ(twoPoses->m_SecondHumanPose->m_DoFArray[0], 0.75f);

    CopyEvaluationBuffers(*source, *onePose, true, false, full);
    EXPECT_EQ(onePose->m_HumanPose->m_DoFArray[0], 0) << "poses only with the human flag";
    CopyEvaluationHuman(*source, *onePose, full);
    EXPECT_EQ(onePose->m_HumanPose->m_DoFArray[0], 0.25f);
    EXPECT_EQ(onePose->m_SecondHumanPose, nullptr);

    for (EvaluationBuffers* b : {source, twoPoses, onePose})
        FreeEvaluationBuffers(b, allocator);
    FreeEvaluationBuffers(nullptr, allocator);
}

#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"

TEST_F(AnimationPlayableTest, WrapperClassesFromTheScriptBridge)
{
    FakeScriptBridge bridge;
    SetPlayableScriptBridge(&bridge);
    FakeScriptClass clipClass, mixerClass;
    AnimationClipPlayable* clip = NewInGraph<AnimationClipPlayable>(graph);
    AnimationStateMachineMixerPlayable* machine = NewInGraph<AnimationStateMachineMixerPlayable>(graph);
    AnimationPosePlayable* pose = NewInGraph<AnimationPosePlayable>(graph);
    EXPECT_EQ(clip->GetManagedType(), &bridge.playable) << "nothing installed: the core's class";

    bridge.animationClasses[kAnimationClipPlayableClass] = &clipClass;
    bridge.animationClasses[kAnimationMixerPlayableClass] = &mixerClass;
    EXPECT_EQ(clip->GetManagedType(), &clipClass);
    EXPECT_TRUE(clip->IsManagedType(&clipClass));
    EXPECT_TRUE(clip->IsManagedType(&bridge.playable));
    EXPECT_FALSE(clip->IsManagedType(&mixerClass));
    EXPECT_EQ(machine->GetManagedType(), &mixerClass) << "the state machine mixer reports the mixer's class";
    EXPECT_TRUE(machine->IsManagedType(&mixerClass));
    EXPECT_EQ(pose->GetManagedType(), &bridge.playable);
    ShutDownManager();
}

// The kept answer against the walk: random connects, disconnects (the core's and the graph
// builder's), flag changes and destructions over nodes of a graph, some of them script
// playables that the walk passes through; inputs only connect to nodes further down the list,
// so the graph has no cycle.
TEST_F(AnimationPlayableTest, KeptInputFlagAnswerMatchesTheWalk)
{
    constexpr int kNodes = 12;
    constexpr int kPorts = 3;
    const int32_t flagsBefore = CountAnimationInputFlags();
    std::vector<Playable*> nodes(kNodes, nullptr);
    auto make = [&](int i) {
        if (i % 4 == 3)
            nodes[i] = Script(kPorts);
        else
            nodes[i] = NewInGraph<AnimationPlayable>(graph);
        nodes[i]->SetInputCount(kPorts);
    };
    for (int i = 0; i < kNodes; ++i)
        make(i);
    std::function<bool(const Playable*)> reference = [&](const Playable* node) {
        const AnimationPlayable* animation = const_cast<Playable*>(node)->GetAnimationPlayable();
        bool any = animation != nullptr && animation->InputFlag();
        for (int32_t port = 0; port < node->GetInputCount(); ++port)
        {
            if (const AnimationPlayable* input = GetAnimationInput(node, port))
                any = reference(input) || any;
        }
        return any;
    };
    std::mt19937 random(132);
    int flagged = 0, trueAnswers = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const auto [a, b, parent, child, port, free] = RandomEdge(random, nodes, kPorts);
        switch (random() % 8)
        {
        case 0:
        case 1:
            if (free)
                ConnectPlayables(nodes[child], nodes[parent], 0, port);
            break;
        case 2:
            if (free)
                ConnectAnimationPlayables(nodes[child], nodes[parent], 0, port);
            break;
        case 3:
            nodes[a]->Disconnect(port);
            break;
        case 4:
            DisconnectAnimationInput(nodes[a], port);
            break;
        case 5:
        case 6:
            if (AnimationPlayable* animation = nodes[a]->GetAnimationPlayable())
                animation->SetInputFlag(random() % 3 == 0);
            break;
        default:
            graph->DestroyPlayable(nodes[a]->Handle());
            graph->FlushPendingDestroys();
            make(a);
            break;
        }
        flagged = 0;
        for (Playable* node : nodes)
        {
            AnimationPlayable* animation = node->GetAnimationPlayable();
            if (animation == nullptr)
                continue;
            flagged += animation->InputFlag() ? 1 : 0;
            const bool walk = reference(animation);
            ASSERT_EQ(animation->AnyInputFlag(), walk) << "step " << step;
            ASSERT_EQ(TreeHasInputFlag(*animation), walk) << "step " << step;
            trueAnswers += walk ? 1 : 0;
        }
        ASSERT_EQ(CountAnimationInputFlags(), flagsBefore + flagged) << "step " << step;
    }
    EXPECT_GT(trueAnswers, 0) << "the table reaches trees with a flag";
    for (Playable* node : nodes)
        graph->DestroyPlayable(node->Handle());
    graph->FlushPendingDestroys();
    EXPECT_EQ(CountAnimationInputFlags(), flagsBefore) << "destroyed nodes give their flag back";
}

namespace
{
// Counts the passes that reach it, then walks its inputs as every animation playable does.
class PassCounter : public AnimationPlayable
{
public:
    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override
    {
        ++visits;
        AnimationPlayable::ProcessRootMotion(context, params, output);
    }
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override
    {
        ++visits;
        AnimationPlayable::ProcessAnimation(context, params, output);
    }
    int visits = 0;
};
} // namespace

// A node's passes reach its inputs as the walk over its ports does, while a node with one
// port keeps its input between passes: 3000 random steps over 10 nodes (every fourth a script
// playable the walk passes through) of port counts of one or two, connects, the core's
// two-sided disconnect, a child dropping its output port (which empties the parent's port from
// the child's side) and destroy-and-remake; after each step both passes from every animation
// node, twice (from a third of the nodes at random each step), visit each node as often as an
// independent walk over the ports.
TEST_F(AnimationPlayableTest, PassesReachTheInputsTheWalkReaches)
{
    constexpr int kNodes = 10;
    std::vector<Playable*> nodes(kNodes, nullptr);
    auto make = [&](int i) {
        if (i % 4 == 3)
            nodes[i] = Script(1);
        else
            nodes[i] = NewInGraph<PassCounter>(graph);
        nodes[i]->SetInputCount(1);
    };
    for (int i = 0; i < kNodes; ++i)
        make(i);
    std::vector<int> expected(kNodes, 0);
    std::function<void(const Playable*)> reference = [&](const Playable* node) {
        for (int i = 0; i < kNodes; ++i)
            if (nodes[i] == node)
                ++expected[i];
        for (int32_t port = 0; port < node->GetInputCount(); ++port)
            if (const AnimationPlayable* input = GetAnimationInput(node, port))
                reference(input);
    };
    EvaluationContext context;
    EvaluationParams params;
    EvaluationOutput output;
    std::mt19937 random(75);
    int soleInputSteps = 0;
    for (int step = 0; step < 3000; ++step)
    {
        RandomTreeStep(random, *graph, nodes, make, 2, 1, false);
        // Each node is evaluated from after a random step on, so what it keeps of its ports is
        // first found in every state the table reaches.
        for (Playable* root : nodes)
        {
            AnimationPlayable* animation = root->GetAnimationPlayable();
            if (animation == nullptr || random() % 3 != 0)
                continue;
            std::fill(expected.begin(), expected.end(), 0);
            reference(root);
            for (int pass = 0; pass < 4; ++pass)
            {
                for (Playable* node : nodes)
                    if (PassCounter* counter = dynamic_cast<PassCounter*>(node))
                        counter->visits = 0;
                RunAnimationPass(pass % 2 == 0 ? AnimationPass::kRootMotion : AnimationPass::kAnimation, *animation, context, params, output);
                for (int i = 0; i < kNodes; ++i)
                {
                    if (PassCounter* counter = dynamic_cast<PassCounter*>(nodes[i]))
                    {
                        ASSERT_EQ(counter->visits, expected[i]) << "step " << step << ", node " << i << ", pass " << pass;
                    }
                }
            }
            soleInputSteps += root->GetInputCount() == 1 && GetAnimationInput(root, 0) != nullptr ? 1 : 0;
        }
    }
    EXPECT_GT(soleInputSteps, 300) << "the table reaches nodes with one input often";
    for (Playable* node : nodes)
        graph->DestroyPlayable(node->Handle());
    graph->FlushPendingDestroys();
}

// The clip event walk reaches the inputs a walk over the ports reaches, with their weights,
// while a node without ports keeps that answer between walks: 3000 random steps over 10
// nodes (every fourth a script playable the walk passes through) of RandomTreeStep with port
// counts of none to two and weights; after each step the walk from a third of the animation
// nodes, twice, lists the same (node, weight) entries in the same order as an independent walk.
TEST_F(AnimationPlayableTest, ClipEventWalkReachesTheInputsThePortsHold)
{
    constexpr int kNodes = 10;
    std::vector<Playable*> nodes(kNodes, nullptr);
    auto make = [&](int i) {
        if (i % 4 == 3)
            nodes[i] = Script(1);
        else
            nodes[i] = Probe(int32_t(i % 3), 100 + i);
    };
    for (int i = 0; i < kNodes; ++i)
        make(i);
    std::vector<std::pair<int32_t, float>> expected;
    std::function<void(const Playable*, float)> reference = [&](const Playable* node, float weight) {
        if (const auto* probe = dynamic_cast<const ProbePlayable*>(node))
            expected.emplace_back(probe->id, weight);
        for (int32_t port = 0; port < node->GetInputCount(); ++port)
            if (const AnimationPlayable* input = GetAnimationInput(node, port))
                reference(input, weight * node->GetInput(port).weight);
    };
    std::mt19937 random(132);
    int emptyWalks = 0;
    for (int step = 0; step < 3000; ++step)
    {
        RandomTreeStep(random, *graph, nodes, make, 3, 0, true);
        for (Playable* root : nodes)
        {
            AnimationPlayable* animation = root->GetAnimationPlayable();
            if (animation == nullptr || random() % 3 != 0)
                continue;
            expected.clear();
            reference(root, 0.5f);
            for (int walk = 0; walk < 2; ++walk)
            {
                dynamic_array<ClipEventInfo> infos(kMemTest);
                animation->CollectClipEventInfos(infos, 0.5f);
                ASSERT_EQ(infos.size(), expected.size()) << "step " << step << ", walk " << walk;
                for (size_t i = 0; i < infos.size(); ++i)
                {
                    EXPECT_EQ(infos[i].m_ClipInstanceID, expected[i].first) << "step " << step << ", entry " << i;
                    EXPECT_EQ(infos[i].m_Weight, expected[i].second) << "step " << step << ", entry " << i;
                }
            }
            emptyWalks += root->GetInputCount() == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(emptyWalks, 300) << "the table reaches nodes without ports often";
    for (Playable* node : nodes)
        graph->DestroyPlayable(node->Handle());
    graph->FlushPendingDestroys();
}
