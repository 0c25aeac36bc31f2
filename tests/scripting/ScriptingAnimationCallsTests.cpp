// The scripting layer's answers to the animation library: the script-class-cache marks reach
// the cache record, and class fields come with their runtime offsets and type codes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScriptTestClasses.h"
#include "ScriptingTestSupport.h"
#include "animation/bindings/ScriptFieldBinding.h"
#include "animation/module/AnimationScriptCalls.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "scripting/animation/ScriptingAnimationCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"

namespace scripting_animation_test
{
// MarkCounterShared receives nothing but the marks, so the class to match reaches it through this
// global. It has to be set before a cache is built.
const void* gMarkedClass = nullptr;
// Leaves the marks of other classes as they came, which the test checks with Recorder.
void MarkCounterShared(ScriptClassCacheMarks& marks)
{
    if (marks.scriptClass == gMarkedClass)
    {
        marks.isStateMachineBehaviour = 1;
        marks.sharedBetweenAnimators = 1;
    }
}

TEST(ScriptingAnimationCalls, CacheMarksReachTheRecord)
{
    ScriptingClassPtr counter = ScriptClass("Counter");
    ASSERT_NE(counter, nullptr);
    gMarkedClass = counter;
    // Both caches are built while the callback is registered, so the zeros in the second come from
    // the class comparison. No ASSERT stands between Register and Unregister, so an early return
    // cannot leave the callback behind.
    GlobalCallbacks::Get().scriptCacheBuilt.Register(&MarkCounterShared);
    MonoScriptCache* marked = BuildMonoScriptCache(counter, nullptr, 0);
    MonoScriptCache* other = BuildMonoScriptCache(ScriptClass("Recorder"), nullptr, 0);
    GlobalCallbacks::Get().scriptCacheBuilt.Unregister(&MarkCounterShared);
    EXPECT_EQ(marked->isStateMachineBehaviour, 1);
    EXPECT_EQ(marked->sharedBetweenAnimators, 1);
    EXPECT_EQ(other->isStateMachineBehaviour, 0);
    EXPECT_EQ(other->sharedBetweenAnimators, 0);
    // Gives back the reference held from each build.
    marked->Release();
    other->Release();
}

TEST(ScriptingAnimationCalls, ClassesAndFields)
{
    InstallScriptingAnimationCalls();
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    ScriptingClassPtr counter = ScriptClass("Counter");
    ASSERT_NE(counter, nullptr);
    std::vector<AnimationScriptField> fields;
    calls.GetFields(counter, fields);
    // The base classes' fields, such as m_CachedPtr, are not in the result; only Counter's own
    // "updates" is. ASSERT stops the test before fields[0] is read from an empty list.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(fields[0].name, "updates");
    EXPECT_EQ(fields[0].typeCode, 8); // int32
    EXPECT_GE(fields[0].offset, 16);  // the header is counted
    EXPECT_TRUE(calls.ClassHasParent(counter, ScriptingClassGetParent(counter)));
    EXPECT_EQ(calls.GetParentClass(counter), ScriptingClassGetParent(counter));
    EXPECT_NE(calls.GetModuleClass(kAnimationScriptScriptableObject), nullptr);
    EXPECT_EQ(calls.GetScriptAssetClass(0), nullptr);

    // An int32 field resolves but does not bind.
    ScriptingObjectPtr object = ScriptingObjectNew(counter);
    ASSERT_NE(object, nullptr);
    ScriptFieldBinding binding;
    // A false result does not mean an untouched binding: the offset and type code are still filled
    // in from the resolved field, as the next two checks show.
    EXPECT_FALSE(BindScriptFieldPath("updates", object, binding));
    EXPECT_EQ(binding.offset, fields[0].offset);
    EXPECT_EQ(binding.typeCode, 8);
    // Undoes the installation at the top of the test.
    RemoveScriptingAnimationCalls();
}
} // namespace scripting_animation_test
