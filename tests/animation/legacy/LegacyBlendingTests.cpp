// Legacy curve binding and blending: one bound curve per animated property, weights by layer
// and by the states that drive each property, the path with more than 32 contributors,
// additive states, rotation sums and the refresh of components whose fields were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/legacy/CurveID.h"
#include "animation/legacy/LegacyAnimationTestSupport.h"
#include "core/math/Quaternionf.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/renderer/MeshRenderer.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transform/TransformHierarchy.h"
#include "shaders/material/Material.h"
#include "support/LogCapture.h"

namespace legacy_blending_test
{
// A clip that holds the child at a constant x.
AnimationClip& HoldX(LegacyWorld& world, const std::string& name, const char* path, float x)
{
    // Both keys hold the same x, so the sampled value does not depend on the state's time, and
    // tests built on this clip measure weights alone. The y and z channels are held at 0.
    AnimationClip& clip = world.Clip(name.c_str(), kWrapLoop);
    LegacyWorld::AddPositionCurve(clip, path, {{0.0f, Vector3f(x, 0, 0)}, {1.0f, Vector3f(x, 0, 0)}});
    LegacyWorld::Finish(clip);
    return clip;
}

// The shared setup is a root with two children and one Animation. The pointer stays null until a
// test has built its clips and called AddAnimation, and both Drive and Sample dereference it, so
// that assignment has to come first.
struct BlendScene
{
    // Members are initialised in declaration order, so world must stay declared before the three
    // references and root before child and other, because both children take its address as their
    // parent.
    BlendScene() : root(world.Make("Root")), child(world.Make("Child", &root)), other(world.Make("Other", &root)) {}
    // Enables the state with the weight and layer (no fades).
    void Drive(const char* name, float weight, int32_t layer = 0)
    {
        // States are looked up by clip name. A failed ASSERT returns from this helper only, so the
        // calling test carries on with the state not driven.
        AnimationState* state = animation->FindStateByName(name);
        ASSERT_NE(state, nullptr) << name;
        state->SetEnabled(true);
        state->SetWeightImmediate(false, weight);
        state->SetLayer(layer);
    }
    void Sample() { animation->UpdateAnimation(world.Now()); }
    // One shared white material on the renderer; the test destroys it.
    static Material* GiveWhiteMaterial(MeshRenderer& renderer)
    {
        // All four channels start at 1, so a curve that writes a smaller green value is easy to
        // tell from an untouched material. The renderer is handed the instance ID, not the
        // pointer.
        Material* shared = Material::CreateMaterial(nullptr, 0);
        shared->SetColor(GetPropertyID("_Color"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(0, shared->GetInstanceID());
        return shared;
    }
    LegacyWorld world;
    Transform& root;
    Transform& child;
    Transform& other;
    Animation* animation = nullptr;
};

TEST(LegacyCurveID, HashesPathClassAndAttributeWithTheSeed)
{
    // XXH32 of the empty string with the seed, twice, cancels out: only the class ID stays,
    // and results below 2 become 2.
    EXPECT_EQ(ComputeCurveIDHash("", 4, ""), 4);
    EXPECT_EQ(ComputeCurveIDHash("", 1, ""), 2);
    EXPECT_EQ(ComputeCurveIDHash("", 0, ""), 2);
    EXPECT_NE(ComputeCurveIDHash("Child", 4, "m_LocalPosition"), ComputeCurveIDHash("Child", 4, "m_LocalScale"));
    // The constructor writes the hash it computes into this slot. Zero is no possible result,
    // since values below 2 are raised to 2, so the check that follows proves that the slot was
    // written.
    int32_t cached = 0;
    CurveID a("Child", TypeOf<Transform>(), "m_LocalPosition", nullptr, cached);
    EXPECT_EQ(cached, a.hash);
    // A separate zeroed slot makes the second CurveID compute its hash from the strings again, not
    // pick up the first one's cached value.
    int32_t other = 0;
    CurveID b("Child", TypeOf<Transform>(), "m_LocalPosition", nullptr, other);
    EXPECT_TRUE(a == b);
}

TEST(LegacyBlending, APropertyIsDrivenOnlyByTheStatesThatHaveACurveForIt)
{
    // Each property is normalised by its own contributors: x of Child is 0.3 * 4 / 0.3 = 4 and x
    // of Other is 0.7 * 8 / 0.7 = 8. Dividing by the weights of all states would give 1.2 and 5.6
    // instead.
    BlendScene scene;
    AnimationClip& a = HoldX(scene.world, "A", "Child", 4.0f);
    AnimationClip& b = HoldX(scene.world, "B", "Other", 8.0f);
    scene.animation = &scene.world.AddAnimation(scene.root, {&a, &b});
    scene.Drive("A", 0.3f);
    scene.Drive("B", 0.7f);
    scene.Sample();
    EXPECT_EQ(scene.animation->GetBoundCurves().size(), 2u) << "one bound curve per property";
    EXPECT_NEAR(scene.child.GetLocalPosition().x, 4.0f, 1e-5f);
    EXPECT_NEAR(scene.other.GetLocalPosition().x, 8.0f, 1e-5f);
}

// A component that animates physics marks its writes for the systems that follow
// physics-driven transforms; one that does not leaves them out.
TEST(LegacyBlending, AnimatingPhysicsMarksTheSystemsFollowingPhysicsDrivenTransforms)
{
    // Each pass builds a new scene and registers its systems again, so the only difference between
    // the passes is the animate-physics flag.
    for (bool animatesPhysics : {true, false})
    {
        SCOPED_TRACE(animatesPhysics);
        BlendScene scene;
        TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
        ASSERT_NE(dispatch, nullptr);
        // Systems that follow something else take the low slots, so the follower sits well
        // past slot 6.
        std::vector<int32_t> systems;
        // These eight systems register for a different kind of mark than the follower. They show
        // that a sample sets the follower's bit alone and does not mark every interested system.
        for (int i = 0; i < 8; ++i)
            systems.push_back(dispatch->RegisterSystem(1u << kInterestRendererMark));
        int32_t follower = dispatch->RegisterSystem(1u << kInterestAnimationMark);
        EXPECT_GT(follower, 6);
        AnimationClip& a = HoldX(scene.world, "A", "Child", 4.0f);
        scene.animation = &scene.world.AddAnimation(scene.root, {&a});
        scene.animation->SetAnimatePhysics(animatesPhysics);
        scene.Drive("A", 1.0f);
        // The child starts away from the clip's value of 4, so the sample really changes its
        // position. This write comes before the mask is cleared, which keeps its own marks out of
        // the result.
        scene.child.SetLocalPosition(Vector3f(0, 0, 0));
        // Every system follows the child; only the follower hears of physics-driven writes.
        const TransformAccess child = scene.child.GetTransformAccess();
        // Interest is set per transform as well as per system, so registering alone is not enough
        // for a system to be marked for this child.
        dispatch->SetSystemInterested(child.hierarchy, child.index, follower, true);
        for (int32_t system : systems)
            dispatch->SetSystemInterested(child.hierarchy, child.index, system, true);
        // Clearing comes last before the sample, so each bit read afterwards was set by the sample
        // and not by the setup.
        child.hierarchy->changeMasks[child.index] = 0;
        scene.Sample();
        EXPECT_NEAR(scene.child.GetLocalPosition().x, 4.0f, 1e-5f);
        // The mask holds one bit per system, at the position of the index that RegisterSystem
        // returned, which is why the checks shift by that index.
        const uint64_t marks = child.hierarchy->changeMasks[child.index];
        EXPECT_EQ((marks >> follower) & 1u, animatesPhysics ? 1u : 0u);
        for (int32_t system : systems)
            EXPECT_EQ((marks >> system) & 1u, 0u) << system;
        // The dispatch is reached through a global getter and is not part of the scene, so the
        // slots are given back here before the next pass registers its own.
        dispatch->UnregisterSystem(follower);
        for (int32_t& system : systems)
            dispatch->UnregisterSystem(system);
    }
}

TEST(LegacyBlending, HigherLayersTakeWeightFirst)
{
    // The three vectors run in parallel: entry i gives the weight, layer and held x of state "S" +
    // i.
    struct Case
    {
        std::vector<float> weights;
        std::vector<int32_t> layers;
        std::vector<float> values;
        float expected;
    };
    // Traced in order: 0.6 * 10 + 0.4 * 0 = 6; (8 + 14) / 1.5 is about 14.67, with nothing left
    // for the 100 on layer 0; (0.5 + 1.5) / 0.5 = 4; and 0.00005 * 10000 is about 0.5. The last
    // would read 0 if a nearly full layer were treated as full, far outside the tolerance of
    // 0.0001.
    const Case cases[] = {
        // layer 1 takes 0.6, layer 0 the remaining 0.4
        {{0.6f, 1.0f}, {1, 0}, {10, 0}, 6.0f},
        // a layer summing above 1 takes everything, normalised within itself
        {{0.8f, 0.7f, 1.0f}, {1, 1, 0}, {10, 20, 100}, (0.8f * 10 + 0.7f * 20) / 1.5f},
        // one layer below 1 is normalised to its own sum
        {{0.25f, 0.25f}, {0, 0}, {2, 6}, 4.0f},
        // the little a layer leaves below it still counts
        {{0.99995f, 1.0f}, {1, 0}, {0, 10000}, (1.0f - 0.99995f) * 10000.0f},
    };
    for (const Case& c : cases)
    {
        BlendScene scene;
        std::vector<AnimationClip*> clips;
        for (size_t i = 0; i < c.values.size(); ++i)
            clips.push_back(&HoldX(scene.world, "S" + std::to_string(i), "Child", c.values[i]));
        scene.animation = &scene.world.AddAnimation(scene.root, clips);
        // Driving has to follow AddAnimation, since Drive finds the states by name on the
        // component that was just created.
        for (size_t i = 0; i < c.values.size(); ++i)
            scene.Drive(("S" + std::to_string(i)).c_str(), c.weights[i], c.layers[i]);
        scene.Sample();
        EXPECT_NEAR(scene.child.GetLocalPosition().x, c.expected, 1e-4f);
    }
}

TEST(LegacyBlending, AMissingPathLeavesOnlyThatCurveUnbound)
{
    BlendScene scene;
    AnimationClip& clip = scene.world.Clip("Walk", kWrapLoop);
    // No transform under the root has this name. The curve is added first so that its failure
    // would show if it stopped the binding of the curve after it.
    LegacyWorld::AddPositionCurve(clip, "Nowhere", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    LegacyWorld::AddPositionCurve(clip, "Child", {{0.0f, Vector3f(3, 0, 0)}, {1.0f, Vector3f(3, 0, 0)}});
    LegacyWorld::Finish(clip);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Walk", 1.0f);
    scene.Sample();
    // A curve that finds no target still keeps its entry in the list, in the clip's order, so
    // index 0 is "Nowhere" and index 1 is "Child".
    ASSERT_EQ(scene.animation->GetBoundCurves().size(), 2u);
    EXPECT_EQ(scene.animation->GetBoundCurves()[0].bound.kind, kUnboundCurve);
    EXPECT_EQ(scene.animation->GetBoundCurves()[1].bound.kind, kBoundTransformPosition);
    EXPECT_NEAR(scene.child.GetLocalPosition().x, 3.0f, 1e-5f);
    // Only transforms that a curve really bound to are listed here, so the unbound entry adds
    // neither a null nor a placeholder.
    ASSERT_EQ(scene.animation->GetAnimatedTransforms().size(), 1u);
    EXPECT_EQ(scene.animation->GetAnimatedTransforms()[0], &scene.child);
}

TEST(LegacyBlending, MoreThan32ContributorsGiveTheSameWeightsPerBoundCurve)
{
    // 32 is the last count on the near side of the limit, 33 the first beyond it, and 40 goes well
    // past it. All three must follow the same weighting rule.
    for (int count : {32, 33, 40})
    {
        BlendScene scene;
        std::vector<AnimationClip*> clips;
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            // Counting from 100 gives every name the same length, so sorting the states by name
            // and by number yields the same order.
            AnimationClip& clip = scene.world.Clip(("S" + std::to_string(100 + i)).c_str(), kWrapLoop);
            LegacyWorld::AddPositionCurve(clip, "Child", {{0.0f, Vector3f(float(i), 0, 0)}, {1.0f, Vector3f(float(i), 0, 0)}});
            // Only the first state drives the other child.
            if (i == 0)
                LegacyWorld::AddPositionCurve(clip, "Other", {{0.0f, Vector3f(7, 0, 0)}, {1.0f, Vector3f(7, 0, 0)}});
            LegacyWorld::Finish(clip);
            clips.push_back(&clip);
            // Equal weights on one layer reduce the blend to a plain average: 496 / 32 = 15.5, 528
            // / 33 = 16 and 780 / 40 = 19.5.
            sum += float(i);
        }
        scene.animation = &scene.world.AddAnimation(scene.root, clips);
        for (int i = 0; i < count; ++i)
            scene.Drive(("S" + std::to_string(100 + i)).c_str(), 0.5f);
        scene.Sample();
        EXPECT_NEAR(scene.child.GetLocalPosition().x, sum / float(count), 1e-3f) << count;
        // One state drives this child, so its weight must be normalised against itself: 0.5 * 7 /
        // 0.5 = 7. Sharing the total of all 33 states would leave about 0.21, which is how a
        // weight sum kept per layer and not per bound curve would show up here.
        EXPECT_NEAR(scene.other.GetLocalPosition().x, 7.0f, 1e-4f) << count;
    }
}

TEST(LegacyBlending, AdditiveStatesAddTheirChangeFromTheFirstKeyWithWeightAtMostOne)
{
    // The additive clip changes by 13 - 10 = 3 from its first key. Weight 2 counts as 1 and gives
    // 1 + 3 = 4, weight 1 gives the same, and weight 0.5 gives 1 + 1.5 = 2.5.
    for (float weight : {2.0f, 1.0f, 0.5f})
    {
        BlendScene scene;
        AnimationClip& base = HoldX(scene.world, "Base", "Child", 1.0f);
        // The state is sampled exactly at the clip's end, where a clamped clip holds the last key.
        // A looping one could wrap that time back to the first key, and the change would then be
        // 0.
        AnimationClip& add = scene.world.Clip("Add", kWrapClampForever);
        LegacyWorld::AddPositionCurve(add, "Child", {{0.0f, Vector3f(10, 0, 0)}, {1.0f, Vector3f(13, 0, 0)}});
        LegacyWorld::Finish(add);
        scene.animation = &scene.world.AddAnimation(scene.root, {&base, &add});
        scene.Drive("Base", 1.0f);
        scene.Drive("Add", weight);
        AnimationState* additive = scene.animation->FindStateByName("Add");
        // The blend mode is switched before the sample, so this state's weight does not enter the
        // normalisation of the base state, which keeps its full x of 1 whatever the additive
        // weight is.
        additive->SetBlendMode(1);
        additive->SetTime(1.0f);
        scene.Sample();
        EXPECT_NEAR(scene.child.GetLocalPosition().x, 1.0f + std::min(weight, 1.0f) * 3.0f, 1e-4f) << weight;
    }
}

TEST(LegacyBlending, RotationSumsAlignToTheAccumulatorsHemisphere)
{
    BlendScene scene;
    // This is a turn of 45 degrees about y: the parts are the sine and cosine of 22.5 degrees. A
    // quaternion and its negation stand for the same rotation.
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    const Quaternionf negated = q * -1.0f;
    std::vector<AnimationClip*> clips;
    // With equal weights a plain sum is 0.5 * q - 0.5 * q = 0, which has no direction to
    // normalise. Flipping the second value to the side of the running sum gives q again.
    for (const auto& [name, value] : {std::make_pair("P", q), std::make_pair("N", negated)})
    {
        AnimationClip& clip = scene.world.Clip(name, kWrapLoop);
        QuaternionCurve curve;
        curve.path = "Child";
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, value));
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, value));
        clip.GetRotationCurves().push_back(curve);
        LegacyWorld::Finish(clip);
        clips.push_back(&clip);
    }
    scene.animation = &scene.world.AddAnimation(scene.root, clips);
    scene.Drive("P", 0.5f);
    scene.Drive("N", 0.5f);
    scene.Sample();
    const Quaternionf r = scene.child.GetLocalRotation();
    // The absolute value accepts either sign of the result, since both are the same rotation.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-4f) << "opposite signs of one rotation must not cancel";
}

TEST(LegacyBlending, FieldCurvesBindThroughTheRegistryAndRefreshEachTargetOncePerRun)
{
    BlendScene scene;
    TestAnimatedComponent& near = scene.world.Add<TestAnimatedComponent>(scene.child);
    TestAnimatedComponent& far = scene.world.Add<TestAnimatedComponent>(scene.other);
    AnimationClip& clip = scene.world.Clip("Fields", kWrapLoop);
    const RuntimeTypeInfo* type = TypeOf<TestAnimatedComponent>();
    // The order of these curves matters to the refresh counts below. The three fields on Child
    // form one run, which ends when Other's field is written, so near is refreshed once and not
    // once per field.
    LegacyWorld::AddFloatCurve(clip, "Child", type, "m_Speed", {{0.0f, 2.5f}, {1.0f, 2.5f}});
    LegacyWorld::AddFloatCurve(clip, "Child", type, "m_Flag", {{0.0f, 1.0f}, {1.0f, 1.0f}});
    // The field is an integer, so the sampled 3.4 has to arrive as 3.
    LegacyWorld::AddFloatCurve(clip, "Child", type, "m_Count", {{0.0f, 3.4f}, {1.0f, 3.4f}});
    LegacyWorld::AddFloatCurve(clip, "Other", type, "m_Speed", {{0.0f, -1.0f}, {1.0f, -1.0f}});
    // This curve comes after Other's. If it bound, it would start a second run on Child and near
    // would be refreshed twice.
    LegacyWorld::AddFloatCurve(clip, "Child", type, "m_Locked", {{0.0f, 9.0f}, {1.0f, 9.0f}});
    // A single channel is addressed by its suffix. Only y is written, so x and z must keep the 0
    // they had, as the comparison with (0, 6, 0) checks.
    LegacyWorld::AddFloatCurve(clip, "Other", TypeOf<Transform>(), "m_LocalPosition.y", {{0.0f, 6.0f}, {1.0f, 6.0f}});
    LegacyWorld::Finish(clip);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Fields", 1.0f);
    // The counts are compared as differences, so refreshes that happened before the sample do not
    // matter.
    const int nearBefore = near.animationRefreshes, farBefore = far.animationRefreshes;
    scene.Sample();
    EXPECT_FLOAT_EQ(near.speed, 2.5f);
    EXPECT_TRUE(near.flag);
    EXPECT_EQ(near.count, 3);
    EXPECT_FLOAT_EQ(far.speed, -1.0f);
    EXPECT_EQ(near.locked, 0.0f) << "a field marked not animatable does not bind";
    EXPECT_EQ(scene.other.GetLocalPosition(), Vector3f(0, 6, 0)) << "a transform channel moves the live transform";
    EXPECT_EQ(near.animationRefreshes - nearBefore, 1);
    EXPECT_EQ(far.animationRefreshes - farBefore, 1);
}

TEST(LegacyBlending, LongRunsOfFieldCurvesGiveEachFieldItsStatesSumAndRefreshEachTargetOncePerRun)
{
    // 200 children: A drives every child's speed, B children 0 to 139, C children 70 to 199,
    // so the masks change at 70 and 140 and two runs are longer than one blended stretch.
    // Child 100 also has a second float field (A only) and child 30 a bool (B only), which
    // break the runs; the states sit at different times of rising linear keys.
    constexpr int kChildren = 200;
    BlendScene scene;
    std::vector<TestAnimatedComponentA*> targets;
    for (int i = 0; i < kChildren; ++i)
        targets.push_back(&scene.world.Add<TestAnimatedComponentA>(scene.world.Make(("N" + std::to_string(i)).c_str(), &scene.root)));
    const RuntimeTypeInfo* type = TypeOf<TestAnimatedComponentA>();
    // The range from first to last is inclusive at both ends. Weight and time differ between
    // drivers, so mixing up two states' weights or times changes the result.
    struct Driver
    {
        const char* name;
        int first, last;
        float weight, time;
    };
    // The ranges give three sets of contributors: A and B for children 0 to 69, all three for 70
    // to 139, and A and C for 140 to 199.
    const Driver drivers[] = {{"A", 0, 199, 0.2f, 0.25f}, {"B", 0, 139, 0.3f, 0.5f}, {"C", 70, 199, 0.5f, 0.75f}};
    // Child i's speed in the clip of driver s at time t.
    auto speed = [](int i, int s, float t) { return float(i + 1000 * s) + 10.0f * t; };
    std::vector<AnimationClip*> clips;
    for (int s = 0; s < 3; ++s)
    {
        AnimationClip& clip = scene.world.Clip(drivers[s].name, kWrapLoop);
        for (int i = drivers[s].first; i <= drivers[s].last; ++i)
        {
            const std::string path = "N" + std::to_string(i);
            // The keys are the speed function at times 0 and 1. With a linear curve between them,
            // the sampled value at time t equals speed(i, s, t), which is what the expected sum
            // uses.
            LegacyWorld::AddFloatCurve(clip, path.c_str(), type, "m_Speed", {{0.0f, speed(i, s, 0.0f)}, {1.0f, speed(i, s, 1.0f)}});
            if (s == 0 && i == 100)
                LegacyWorld::AddFloatCurve(clip, path.c_str(), type, "m_A", {{0.0f, 0.0f}, {1.0f, 4.0f}});
            if (s == 1 && i == 30)
                LegacyWorld::AddFloatCurve(clip, path.c_str(), type, "m_Flag", {{0.0f, 1.0f}, {1.0f, 1.0f}});
        }
        LegacyWorld::Finish(clip);
        clips.push_back(&clip);
    }
    scene.animation = &scene.world.AddAnimation(scene.root, clips);
    for (const Driver& d : drivers)
    {
        scene.Drive(d.name, d.weight);
        // The times are set directly and the test then calls Sample, not UpdateAnimation, so no
        // clock is passed in that could advance them.
        scene.animation->FindStateByName(d.name)->SetTime(d.time);
    }
    // Binding is kept out of the measurement: this first call sets up the bound curves, and the
    // refresh counts are recorded after it. The second call then runs on curves that are already
    // bound.
    scene.animation->Sample(); // binds
    std::vector<int> before;
    for (TestAnimatedComponentA* t : targets)
        before.push_back(t->animationRefreshes);
    scene.animation->Sample();

    const auto& bound = scene.animation->GetBoundCurves();
    // There is one entry per animated property, however many states drive it: 200 speeds plus m_A
    // on child 100 and m_Flag on child 30, so 202.
    ASSERT_EQ(bound.size(), size_t(kChildren + 2));
    // The runs of one mask and of float fields, and each target's runs of consecutive curves.
    size_t longestRun = 0, run = 0;
    std::vector<int> runsOfTarget(kChildren, 0);
    for (size_t k = 0; k < bound.size(); ++k)
    {
        // A run goes on only while both neighbours are floats with the same contributor mask. Any
        // other entry starts again at 1.
        const bool sameAsPrevious = k > 0 && bound[k].affectedMask == bound[k - 1].affectedMask && bound[k].bound.kind == kBoundFloat &&
                                    bound[k - 1].bound.kind == kBoundFloat;
        run = sameAsPrevious ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        // A new run of a target starts wherever the target object differs from the one before. A
        // target whose curves are not all adjacent is counted once per group, and must be
        // refreshed that often.
        if (k == 0 || bound[k].bound.targetObject != bound[k - 1].bound.targetObject)
            for (int i = 0; i < kChildren; ++i)
                if (bound[k].bound.targetObject == targets[size_t(i)])
                    ++runsOfTarget[size_t(i)];
    }
    // This guards the test's own setup: if no run were longer than the stretch, the values below
    // would pass without a run ever being split.
    EXPECT_GT(longestRun, Animation::kFloatStretch);
    for (int i = 0; i < kChildren; ++i)
    {
        double sum = 0.0, weights = 0.0;
        for (int s = 0; s < 3; ++s)
            if (i >= drivers[s].first && i <= drivers[s].last)
            {
                // For child 0 this gives 0.2 * 2.5 + 0.3 * 1005 = 302, divided by 0.5 = 604. For
                // child 100 all three count: 0.2 * 102.5 + 0.3 * 1105 + 0.5 * 2107.5 = 1405.75,
                // with weights that add up to 1.
                sum += double(drivers[s].weight) * double(speed(i, s, drivers[s].time));
                weights += double(drivers[s].weight);
            }
        EXPECT_NEAR(targets[size_t(i)]->speed, sum / weights, 1e-3) << i;
        EXPECT_EQ(targets[size_t(i)]->animationRefreshes - before[size_t(i)], runsOfTarget[size_t(i)]) << i;
        EXPECT_GE(runsOfTarget[size_t(i)], 1) << i;
    }
    // Only A drives this field, so its weight of 0.2 normalises away and the value is the curve at
    // time 0.25: 4 * 0.25 = 1.
    EXPECT_NEAR(targets[100]->a, 1.0f, 1e-5f);
    EXPECT_TRUE(targets[30]->flag);
}

TEST(LegacyBlending, ATargetThatGoesAwayRebindsTheCurves)
{
    BlendScene scene;
    AnimationClip& clip = HoldX(scene.world, "Hold", "Child", 5.0f);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Hold", 1.0f);
    scene.Sample();
    ASSERT_EQ(scene.animation->GetBoundCurves()[0].bound.kind, kBoundTransformPosition);
    // The bound curve still refers to this transform when it is destroyed. The next sample has to
    // notice that and bind again, not write through the old target. The test must not use
    // scene.child after this line.
    DestroyObjectChecked(scene.child.GetGameObjectPtr(), true);
    scene.Sample();
    // The rebinding keeps an entry for the property, now without a target, so the list does not
    // shrink when an object goes away.
    ASSERT_EQ(scene.animation->GetBoundCurves().size(), 1u);
    EXPECT_EQ(scene.animation->GetBoundCurves()[0].bound.kind, kUnboundCurve);
    EXPECT_TRUE(scene.animation->GetAnimatedTransforms().empty());
}

// A component's refresh after its fields were written runs script code that may destroy
// objects: a later target (with a transform curve too) or the Animation's own GameObject, or
// deactivate that GameObject, which drops the bound curves.
TEST(LegacyBlending, ARefreshThatDestroysALaterTargetOrTheComponentEndsTheSampleSafely)
{
    // This is what the first refresh callback does in the middle of the sample, while later curves
    // are still waiting to be written.
    enum Action
    {
        kDestroyLastTarget,
        kDestroyAnimation,
        kDeactivateAnimation,
    };
    struct Case
    {
        const char* name;
        Action action;
        int32_t wrapMode;
    };
    const Case cases[] = {
        {"a later target goes", kDestroyLastTarget, kWrapLoop},
        {"the Animation's GameObject goes, a stopping state", kDestroyAnimation, kWrapOnce},
        {"the Animation's GameObject goes, a looping state", kDestroyAnimation, kWrapLoop},
        {"the Animation's GameObject is deactivated", kDeactivateAnimation, kWrapLoop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlendScene scene;
        Transform& third = scene.world.Make("Third", &scene.root);
        TestAnimatedComponent& first = scene.world.Add<TestAnimatedComponent>(scene.child);
        TestAnimatedComponent& second = scene.world.Add<TestAnimatedComponent>(scene.other);
        TestAnimatedComponent& last = scene.world.Add<TestAnimatedComponent>(third);
        const RuntimeTypeInfo* type = TypeOf<TestAnimatedComponent>();
        AnimationClip& clip = scene.world.Clip("Fields", c.wrapMode);
        // The last target has two curves, a transform curve and a field curve, so destroying it
        // invalidates an entry of each kind.
        LegacyWorld::AddPositionCurve(clip, "Third", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
        LegacyWorld::AddFloatCurve(clip, "Child", type, "m_Speed", {{0.0f, 1.0f}, {1.0f, 1.0f}});
        LegacyWorld::AddFloatCurve(clip, "Other", type, "m_Speed", {{0.0f, 2.0f}, {1.0f, 2.0f}});
        LegacyWorld::AddFloatCurve(clip, "Third", type, "m_Speed", {{0.0f, 3.0f}, {1.0f, 3.0f}});
        LegacyWorld::Finish(clip);
        scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
        // IDs are taken before the sample because the objects may be gone after it. Looking up an
        // ID then tells whether the object still exists, without touching its memory.
        const int32_t animationID = scene.animation->GetInstanceID();
        const int32_t secondID = second.GetInstanceID(), lastID = last.GetInstanceID();
        scene.Drive("Fields", 1.0f);
        // Time 5 lies past the end of the one-second clip, so a play-once state is due to stop in
        // the same sample in which its component is destroyed. The looping cases sit at 0.5, in
        // the middle of the clip.
        scene.animation->FindStateByName("Fields")->SetTime(c.wrapMode == kWrapOnce ? 5.0 : 0.5);

        // The first target is refreshed when the second is written, before the last.
        std::vector<int32_t> refreshed;
        // The action runs in the first callback only. Later refreshes, including those of the
        // second sample, just record their ID.
        bool destroyed = false;
        // The callbacks capture locals of this loop pass by reference, so they are valid only for
        // samples taken within the same pass.
        for (TestAnimatedComponent* t : {&first, &second, &last})
            t->onAnimationRefresh = [&](TestAnimatedComponent& target) {
                refreshed.push_back(target.GetInstanceID());
                if (destroyed)
                    return;
                destroyed = true;
                if (c.action == kDeactivateAnimation)
                    scene.root.GetGameObjectPtr()->SetActive(false);
                else
                    DestroyObjectChecked(c.action == kDestroyAnimation ? scene.root.GetGameObjectPtr() : third.GetGameObjectPtr(), true);
            };
        const int32_t firstID = first.GetInstanceID();
        scene.Sample();

        if (c.action == kDeactivateAnimation)
        {
            // The sample ends where the curves were dropped; the target written last is still refreshed.
            EXPECT_TRUE(scene.animation->GetBoundCurves().empty());
            // The callback ran while the first target was being refreshed, after the second had
            // been written. So the second holds 2 and still gets its refresh, while the last keeps
            // 0.
            EXPECT_EQ(refreshed, (std::vector<int32_t>{firstID, secondID}));
            EXPECT_FLOAT_EQ(second.speed, 2.0f);
            EXPECT_EQ(last.speed, 0.0f);
            continue;
        }
        // All three targets sit under the destroyed root, so this case looks only at the recorded
        // IDs and reads no component.
        if (c.action == kDestroyAnimation)
        {
            EXPECT_EQ(InstanceIDToLoadedObject(animationID), nullptr);
            EXPECT_EQ(refreshed, std::vector<int32_t>{firstID}) << "nothing is written or refreshed once the component is gone";
            continue;
        }
        ASSERT_EQ(InstanceIDToLoadedObject(lastID), nullptr);
        EXPECT_EQ(refreshed, (std::vector<int32_t>{firstID, secondID})) << "the destroyed target is neither written nor refreshed";
        EXPECT_FLOAT_EQ(second.speed, 2.0f);
        // The next sample binds without the destroyed target and writes the others.
        refreshed.clear();
        // Clearing the field first makes the next check prove a new write, since the value 2 from
        // the previous sample would pass otherwise.
        second.speed = 0.0f;
        scene.Sample();
        EXPECT_FLOAT_EQ(second.speed, 2.0f);
        EXPECT_EQ(refreshed, (std::vector<int32_t>{firstID, secondID}));
        size_t unbound = 0;
        for (const LegacyBoundCurve& curve : scene.animation->GetBoundCurves())
            unbound += curve.bound.kind == kUnboundCurve ? 1 : 0;
        // Both of Third's entries, position and speed, lose their target, while the two speed
        // curves on the living children stay bound.
        EXPECT_EQ(unbound, 2u);
        EXPECT_TRUE(scene.animation->GetAnimatedTransforms().empty());
    }
}
} // namespace legacy_blending_test

namespace legacy_blending_test
{
TEST(LegacyMaterialAttribute, IndexPropertyAndComponent)
{
    struct Case
    {
        const char* attribute;
        bool binds;
        int32_t index, kind, component;
        const char* property;
    };
    // Without a bracketed prefix the index is 0. The letters r, g, b, a and x, y, z, w share one
    // numbering, so ".z" gives 2 just as ".g" gives 1, and sx, sy, ox, oy map to 0 to 3. In these
    // rows the form of the suffix settles the kind: none gives 14, one letter 15, and a scale or
    // offset pair 16.
    const Case cases[] = {
        {"_Glossiness", true, 0, 14, 0, "_Glossiness"},
        {"[1]._Color.g", true, 1, 15, 1, "_Color"},
        {"_Color.r", true, 0, 15, 0, "_Color"},
        {"_Color.a", true, 0, 15, 3, "_Color"},
        {"_Vec.z", true, 0, 15, 2, "_Vec"},
        {"_MainTex_ST.sx", true, 0, 16, 0, "_MainTex_ST"},
        {"_MainTex_ST.sy", true, 0, 16, 1, "_MainTex_ST"},
        {"[2]._MainTex_ST.ox", true, 2, 16, 2, "_MainTex_ST"},
        {"_MainTex_ST.oy", true, 0, 16, 3, "_MainTex_ST"},
        {"_Color.red", false, 0, 0, 0, ""},   // "r" must be the whole component
        {"_Color.q", false, 0, 0, 0, ""},
        {"[x]._Color.g", false, 0, 0, 0, ""},
        {"[1]_Color", false, 0, 0, 0, ""},
        {"_Color.", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // None of the accepted rows expects -1, so an output that the parser leaves unset fails
        // the comparison.
        int32_t index = -1, kind = -1, component = -1;
        std::string property;
        const bool binds = ParseLegacyMaterialAttribute(c.attribute, index, kind, component, property);
        EXPECT_EQ(binds, c.binds) << c.attribute;
        // After a rejection only the return value is checked, so callers should not rely on what
        // the outputs hold.
        if (!c.binds)
            continue;
        EXPECT_EQ(index, c.index) << c.attribute;
        EXPECT_EQ(kind, c.kind) << c.attribute;
        EXPECT_EQ(component, c.component) << c.attribute;
        EXPECT_EQ(property, c.property) << c.attribute;
    }
}

TEST(LegacyBlending, MaterialCurvesWithoutARendererStayUnbound)
{
    BlendScene scene;
    AnimationClip& clip = scene.world.Clip("Tint", kWrapLoop);
    LegacyWorld::AddFloatCurve(clip, "Child", TypeOf<Material>(), "[1]._Color.g", {{0.0f, 0.5f}, {1.0f, 0.5f}});
    LegacyWorld::AddPositionCurve(clip, "Child", {{0.0f, Vector3f(2, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    LegacyWorld::Finish(clip);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Tint", 1.0f);
    scene.Sample();
    // The material curve was added first but is checked at index 1, because position curves come
    // before float curves in the bound list.
    ASSERT_EQ(scene.animation->GetBoundCurves().size(), 2u);
    EXPECT_EQ(scene.animation->GetBoundCurves()[1].bound.kind, kUnboundCurve);
    EXPECT_NEAR(scene.child.GetLocalPosition().x, 2.0f, 1e-5f);
}
// Sampling while the game world is not running (a scripted Sample) is the sampler's own
// material use, not a script's renderer.material: no edit-mode complaint.
TEST(LegacyBlending, MaterialCurvesWriteTheRenderersOwnInstanceWithoutAComplaint)
{
    // The colour is looked up by property ID, so the name registry has to exist first. The check
    // keeps it from being created a second time when it is already there.
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    BlendScene scene;
    MeshRenderer& renderer = scene.world.Add<MeshRenderer>(scene.child);
    Material* shared = scene.GiveWhiteMaterial(renderer);
    AnimationClip& clip = scene.world.Clip("Tint", kWrapLoop);
    LegacyWorld::AddFloatCurve(clip, "Child", TypeOf<Material>(), "_Color.g", {{0.0f, 0.25f}, {1.0f, 0.25f}});
    LegacyWorld::Finish(clip);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Tint", 1.0f);
    LogCapture capture;
    // This flag is global, so it is restored right after the sample, before any assertion that
    // could leave the test early.
    SetIsGameWorldRunning(false);
    scene.Sample();
    SetIsGameWorldRunning(true);
    EXPECT_FALSE(capture.Contains(kInstantiateInEditModeMessage));
    // The instance is fetched only after the log was checked, so a message from this call could
    // not be taken for one from the sampler.
    Material* instance = renderer.GetInstantiatedMaterial(0, 1);
    ASSERT_NE(instance, nullptr);
    // The curve must write to a copy that belongs to the renderer. Writing to the shared material
    // would tint every other user of it.
    EXPECT_NE(instance, shared);
    EXPECT_FLOAT_EQ(instance->GetColor(GetPropertyID("_Color")).y, 0.25f);
    // Both materials are assets the test world does not collect.
    DestroySingleObject(instance);
    DestroySingleObject(shared);
}

// Euler curves in degrees turn the child in the script API's rotation order, and a
// GameObject curve switches the child's object on and off at the 0.001 threshold.
TEST(LegacyBlending, EulerAndActiveStateCurvesWriteTheRotationAndTheObjectsActiveState)
{
    struct Row
    {
        Vector3f degrees;
        Quaternionf expected; // the single-axis turn the degrees make
        float active;         // the GameObject curve's constant value
        bool expectedActive;
    };
    // This is the sine and cosine of 45 degrees, the half angle of a 90 degree turn.
    const float h = std::sqrt(0.5f);
    // In the two-axis row, the x turn times the z turn gives (0.5, -0.5, 0.5, 0.5). The opposite
    // order flips the sign of y, and the dot product with the expected value falls to 0.5. The
    // active values 0.0005 and -0.5 show that the threshold applies to the magnitude: the first is
    // off, the second on.
    const Row rows[] = {
        {Vector3f(0, 90, 0), Quaternionf(0, h, 0, h), 0.0f, false},
        {Vector3f(90, 0, 0), Quaternionf(h, 0, 0, h), 0.0005f, false},
        {Vector3f(0, 0, -90), Quaternionf(0, 0, -h, h), 1.0f, true},
        {Vector3f(0, 180, 0), Quaternionf(0, 1, 0, 0), -0.5f, true},
        // Two axes: z is applied first, then x (then y), so the order shows.
        {Vector3f(90, 0, 90), Quaternionf(0.5f, -0.5f, 0.5f, 0.5f), 1.0f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.active);
        BlendScene scene;
        AnimationClip& clip = scene.world.Clip("Turn", kWrapLoop);
        Vector3Curve& euler = clip.GetEulerCurves().emplace_back();
        euler.path = "Child";
        const Vector3f degrees = row.degrees;
        // The keys are pushed with zero slopes, so the curve stays flat between them and the
        // angles hold at whatever time is sampled.
        euler.curve.m_Curve.push_back(KeyframeTpl<Vector3f>(0.0f, degrees, Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        euler.curve.m_Curve.push_back(KeyframeTpl<Vector3f>(1.0f, degrees, Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        LegacyWorld::AddFloatCurve(clip, "Other", TypeOf<GameObject>(), "m_IsActive", {{0.0f, row.active}, {1.0f, row.active}});
        LegacyWorld::Finish(clip);
        scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
        scene.Drive("Turn", 1.0f);
        scene.Sample();
        ASSERT_EQ(scene.animation->GetBoundCurves().size(), 2u);
        EXPECT_EQ(scene.animation->GetBoundCurves()[0].bound.kind, kBoundTransformEuler);
        EXPECT_EQ(scene.animation->GetBoundCurves()[1].bound.kind, kBoundGameObjectActive);
        const Quaternionf q = scene.child.GetLocalRotation();
        EXPECT_NEAR(std::fabs(Dot(q, row.expected)), 1.0f, 1e-5f);
        // The check reads the object's own flag, not a state that also depends on its parents.
        EXPECT_EQ(scene.other.GetGameObjectPtr()->IsSelfActive(), row.expectedActive);
    }
}

// A curve that names a material index the renderer does not have binds (the renderer is
// there) but writes nothing: the renderer keeps its shared material, untouched.
TEST(LegacyBlending, MaterialCurvesPastTheRenderersMaterialsWriteNothing)
{
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    BlendScene scene;
    MeshRenderer& renderer = scene.world.Add<MeshRenderer>(scene.child);
    Material* shared = scene.GiveWhiteMaterial(renderer);
    AnimationClip& clip = scene.world.Clip("Tint", kWrapLoop);
    // The renderer has one material, so index 0 is the only valid one and this curve asks for the
    // first index past the end.
    LegacyWorld::AddFloatCurve(clip, "Child", TypeOf<Material>(), "[1]._Color.g", {{0.0f, 0.25f}, {1.0f, 0.25f}});
    LegacyWorld::AddPositionCurve(clip, "Child", {{0.0f, Vector3f(2, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    LegacyWorld::Finish(clip);
    scene.animation = &scene.world.AddAnimation(scene.root, {&clip});
    scene.Drive("Tint", 1.0f);
    scene.Sample();
    ASSERT_EQ(scene.animation->GetBoundCurves().size(), 2u);
    // Only the low five bits of kind are compared here, so the test does not depend on what the
    // remaining bits hold.
    EXPECT_EQ(scene.animation->GetBoundCurves()[1].bound.kind & 0x1F, kBoundMaterialVectorComponent);
    EXPECT_NEAR(scene.child.GetLocalPosition().x, 2.0f, 1e-5f) << "the other curve still plays";
    // Creating an instance would replace the renderer's material ID, so an unchanged ID shows that
    // the index was rejected before any copy was made.
    EXPECT_EQ(renderer.GetMaterial(0), shared->GetInstanceID()) << "no instance was made for the renderer";
    EXPECT_FLOAT_EQ(shared->GetColor(GetPropertyID("_Color")).y, 1.0f);
    DestroySingleObject(shared);
}

TEST(LegacyBlending, MixingTransformsLimitWhichTransformsAStateDrives)
{
    struct Row
    {
        const char* what;
        std::vector<std::pair<const char*, bool>> mixing; // transform name, recursive
        bool arm, hand, leg;                              // driven
    };
    // Several mixing transforms add up, as the last row shows: Hand and Leg are driven while Arm,
    // the parent of Hand, is not. Without the recursive flag a limit covers the named transform
    // alone, so "Arm" leaves Hand out.
    const Row rows[] = {
        {"no mixing transforms: all", {}, true, true, true},
        {"arm with its children", {{"Arm", true}}, true, true, false},
        {"the arm alone", {{"Arm", false}}, true, false, false},
        {"the hand below, and the leg", {{"Hand", true}, {"Leg", false}}, false, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LegacyWorld world;
        Transform& root = world.Make("Root");
        Transform& arm = world.Make("Arm", &root);
        Transform& hand = world.Make("Hand", &arm);
        Transform& leg = world.Make("Leg", &root);
        AnimationClip& clip = world.Clip("Pose", kWrapLoop);
        LegacyWorld::AddPositionCurve(clip, "Arm", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
        // Paths are relative to the root and name each level, so the nested transform needs its
        // parent's name as well.
        LegacyWorld::AddPositionCurve(clip, "Arm/Hand", {{0.0f, Vector3f(2, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
        LegacyWorld::AddPositionCurve(clip, "Leg", {{0.0f, Vector3f(3, 0, 0)}, {1.0f, Vector3f(3, 0, 0)}});
        LegacyWorld::Finish(clip);
        Animation& animation = world.AddAnimation(root, {&clip});
        AnimationState& state = *animation.FindStateByName("Pose");
        // Bound once without limits: a later limit must take effect through a rebinding.
        state.SetEnabled(true);
        state.SetWeightImmediate(false, 1.0f);
        animation.UpdateAnimation(world.Now());
        // The first update moved all three. Setting them back to 0 means that a transform which
        // the limited state no longer drives reads 0 below, not its old value.
        for (Transform* t : {&arm, &hand, &leg})
            t->SetLocalPosition(Vector3f(0, 0, 0));
        // The names in the table are mapped to this pass's transforms. Any name other than "Arm"
        // or "Hand" falls through to the leg.
        for (const auto& [name, recursive] : row.mixing)
            state.AddMixingTransform(std::string(name) == "Arm" ? arm : std::string(name) == "Hand" ? hand : leg, recursive);
        animation.UpdateAnimation(world.Now());
        // These are local positions, so the arm's movement does not carry over into the hand's
        // value and each transform shows only its own curve.
        EXPECT_EQ(arm.GetLocalPosition().x, row.arm ? 1.0f : 0.0f);
        EXPECT_EQ(hand.GetLocalPosition().x, row.hand ? 2.0f : 0.0f);
        EXPECT_EQ(leg.GetLocalPosition().x, row.leg ? 3.0f : 0.0f);
    }
}

} // namespace legacy_blending_test
