/*
 * Tests the animation binding that exposes a rect transform's local z as a float curve. The first
 * tests create the binding directly, resolve the property name to a hash and bind it, then read
 * and write z through a BoundCurve while a global hook counts how often driven properties are
 * re-applied. The last test puts a recording animation module into the global slot and runs the
 * class post-initialisation callbacks to see what gets registered. Both the hook and the slot are
 * process-wide and have to be cleared afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/hash/CRC32.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/recttransform/RectTransformPropertyBinding.h"
#include "objects/recttransform/RectTransformTestSupport.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/type/TypeManager.h"

namespace
{
class RectBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gReapplyCount = 0;
        SetRectTransformReapplyDrivenPropertiesHook(&CountReapply);
        // The downcast is valid because the object is made with RectTransform as its transform
        // type.
        ui = &static_cast<RectTransform&>(factory.Make("UI", nullptr, true, TypeOf<RectTransform>()).GetTransform());
        plain = &factory.Make("Plain").GetTransform();
    }
    void TearDown() override { SetRectTransformReapplyDrivenPropertiesHook(nullptr); }

    GameObjectFactory factory;
    TestSceneServices scene;
    RectTransform* ui = nullptr;
    Transform* plain = nullptr;
    RectTransformPropertyBinding binding;
};
} // namespace

TEST_F(RectBindingTest, BindsOnlyTheLocalZOnFloatCurves)
{
    GenericBinding g;
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.z"), true, g));
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.x"), false, g));
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_LocalPosition.z"), false, g));
    // 17 is the length of the property name without its terminator.
    EXPECT_EQ(g.attribute, ComputeCRC32("m_LocalPosition.z", 17));
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(*ui, g, bound), TypeOf<float>());
    GenericBinding other;
    other.attribute = 5;
    EXPECT_EQ(binding.BindValue(*ui, other, bound), nullptr);
    EXPECT_STREQ(binding.GetBoundPropertyPath().c_str(), "m_LocalPosition.z");
    // Asking with the binding's own path gives an empty string, while a different path gives the
    // bound one.
    EXPECT_TRUE(binding.GetCurveAttributePath("m_LocalPosition.z").empty());
    EXPECT_STREQ(binding.GetCurveAttributePath("m_Other").c_str(), "m_LocalPosition.z");
    EXPECT_EQ(binding.GetObjectReferenceValue(bound), 0);
}

TEST_F(RectBindingTest, SettingTheCurrentZDoesNothingAndANewOneMovesAndAwakes)
{
    ui->SetLocalPosition(Vector3f(1, 2, 3));
    // Settles the layout after the move, so that the count reset below leaves only calls caused by
    // the binding.
    ui->GetRect();
    gReapplyCount = 0;
    BoundCurve bound;
    bound.targetObject = ui;
    EXPECT_EQ(binding.GetFloatValue(bound), 3.0f);

    // Writing the value already in place must skip the awake, which would otherwise raise the
    // count.
    binding.SetFloatValue(bound, 3.0f);
    EXPECT_EQ(gReapplyCount, 0);

    // A new z moves the transform and runs its awake with the animation mode, which
    // re-applies the driven properties.
    // Drain every pending change so the hierarchy leaves the queue; the binding marks the
    // change but leaves queuing to the animation code.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    ASSERT_NE(dispatch, nullptr);
    // The all-ones mask covers every system, so no pending change keeps the hierarchy queued. The
    // queue index of -1 checked next means it is in no queue.
    dispatch->AnyTransformChanged(~uint64_t(0));
    ASSERT_EQ(ui->GetHierarchy()->queueIndex, -1);
    binding.SetFloatValue(bound, -4.5f);
    EXPECT_EQ(ui->GetHierarchy()->queueIndex, -1);
    // The change bit of at least one position-interested system must be set, or the move would go
    // unnoticed once the hierarchy is queued.
    EXPECT_NE(ui->GetHierarchy()->changeMasks[ui->GetHierarchyIndex()] & ui->GetHierarchy()->positionInterest, 0u);
    EXPECT_EQ(gReapplyCount, 1);
    EXPECT_EQ(ui->GetLocalPosition(), Vector3f(1, 2, -4.5f));
    EXPECT_EQ(binding.GetFloatValue(bound), -4.5f);
    // Writing z leaves the layout's x and y as they were.
    EXPECT_EQ(ui->GetAnchoredPosition(), Vector2f(1, 2));

    // Objects that are not UI transforms read 0 and are never touched.
    plain->SetLocalPosition(Vector3f(0, 0, 7));
    BoundCurve other;
    other.targetObject = plain;
    // Reads 0 although the plain transform's z is 7, so the target's type is checked before its
    // position is used.
    EXPECT_EQ(binding.GetFloatValue(other), 0.0f);
    binding.SetFloatValue(other, 9.0f);
    EXPECT_EQ(plain->GetLocalPosition().z, 7.0f);
}

namespace
{
// An animation module that only records its binding registrations.
class RegistrationRecorder : public IAnimation
{
public:
    struct Registration
    {
        const RuntimeTypeInfo* type;
        int32_t number;
        IAnimationBinding* binding;
    };
    void RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t number, IAnimationBinding* binding) override
    {
        // Keeps the pointer as given and takes no ownership, so the binding has to outlive the
        // recorder's use of it.
        registrations.push_back({type, number, binding});
    }
    bool GetSkeletonIndicesOfBones(Object*, const uint32_t*, int32_t, int16_t*) override { return false; }
    const GenericBinding* GetClipGenericBindings(Object*, size_t& count) override
    {
        // The count is an output the caller may loop over, so it is set to zero along with the
        // null result.
        count = 0;
        return nullptr;
    }
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription*, Object*) override { return nullptr; }
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override { *evaluator = nullptr; }
    std::vector<Registration> registrations;
};
} // namespace

// Without the animation module at class initialisation, the post-initialisation (once the
// modules run) registers one binding for RectTransform under number 28; later calls add none.
TEST(RectTransformBindingRegistration, ThePostInitialisationRegistersTheBindingOnce)
{
    RegistrationRecorder animation;
    SetIAnimation(&animation);
    // Run twice on purpose: a registration without a guard would show up as two records.
    CallClassPostInitCallbacks();
    CallClassPostInitCallbacks();
    // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
    // slot pointing at a destroyed local.
    SetIAnimation(nullptr);
    std::vector<RegistrationRecorder::Registration> ours;
    // Other classes may register bindings in the same callbacks, so only the records for
    // RectTransform are counted.
    for (const auto& r : animation.registrations)
        if (r.type == TypeOf<RectTransform>())
            ours.push_back(r);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].number, kRectTransformBindingNumber);
    ASSERT_NE(ours[0].binding, nullptr);
    EXPECT_STREQ(ours[0].binding->GetBoundPropertyPath().c_str(), "m_LocalPosition.z");
}
