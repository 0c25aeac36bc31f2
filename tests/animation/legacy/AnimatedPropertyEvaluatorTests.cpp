// The evaluator the animation module hands out for float curves bound to fields of a managed
// object: records bind by attribute path, evaluate at a time (a single key gives its value)
// and write floats and bools into the object's data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/legacy/AnimatedPropertyEvaluator.h"
#include "animation/module/AnimationModule.h"
#include "animation/module/AnimationScriptCalls.h"
#include "objects/modules/ModuleInterfaces.h"

namespace legacy_evaluator_test
{
// One managed class with a float "speed" at 16 and a bool "visible" at 20, and one managed
// object (the test's byte block) behind every component.
class OneClass final : public IAnimationScriptCalls
{
public:
    int klass = 0;
    unsigned char object[32] = {};
    AnimationScriptClass GetScriptAssetClass(int32_t) override { return nullptr; }
    AnimationScriptClass GetObjectClass(const void*) override { return &klass; }
    AnimationScriptClass GetParentClass(AnimationScriptClass) override { return nullptr; }
    void GetFields(AnimationScriptClass c, std::vector<AnimationScriptField>& out) override
    {
        if (c == &klass)
        {
            out.push_back({"speed", 12, 16, nullptr});
            out.push_back({"visible", 2, 20, nullptr});
        }
    }
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass) override { return nullptr; }
    bool ClassHasParent(AnimationScriptClass, AnimationScriptClass) override { return false; }
    bool ClassHasAttribute(AnimationScriptClass, AnimationScriptClass) override { return false; }
    void* GetComponentManagedObject(Object&) override { return object; }
};

FloatCurve Record(const char* attribute, std::vector<std::pair<float, float>> keys)
{
    FloatCurve record;
    record.attribute = attribute;
    for (const auto& [t, v] : keys)
        record.curve.AddKey(Keyframe(t, v, 0.0f, 0.0f));
    return record;
}

TEST(AnimatedPropertyEvaluator, WritesAFloatAndABoolFieldOfTheManagedObject)
{
    OneClass calls;
    SetAnimationScriptCalls(&calls);
    InitializeAnimationModule();
    AnimationObjectView<TestAnimatedComponent> target;
    const FloatCurve records[] = {
        Record("speed", {{0.0f, 1.0f}, {1.0f, 3.0f}}),
        Record("visible", {{0.0f, 0.5f}}),
        Record("missing", {{0.0f, 9.0f}}),
    };
    const AnimatedPropertyDescription description{records, 3};
    AnimatedPropertyEvaluator* evaluator = GetIAnimation()->CreateAnimatedPropertyEvaluator(&description, target.object);
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator->GetEntryCount(), 2u) << "the record that does not bind is left out";
    evaluator->Evaluate(calls.object, 0.5f);
    float speed = 0;
    std::memcpy(&speed, calls.object + 16, 4);
    EXPECT_NEAR(speed, 2.0f, 1e-5f);
    EXPECT_EQ(calls.object[20], 1) << "one key: its value, above 0.001";
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(evaluator, nullptr);

    // No list, no evaluator; no target, no entries.
    EXPECT_EQ(GetIAnimation()->CreateAnimatedPropertyEvaluator(nullptr, target.object), nullptr);
    evaluator = GetIAnimation()->CreateAnimatedPropertyEvaluator(&description, nullptr);
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator->GetEntryCount(), 0u);
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    CleanupAnimationModule();
    SetAnimationScriptCalls(nullptr);
}
} // namespace legacy_evaluator_test
