// The animation module's start-up and shut-down: the published interface, the skinning-pose
// hook, the script-class marks, the binding registry and the legacy manager's clean-up.
#include <gtest/gtest.h>

#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/clips/AnimationClip.h"
#include "animation/animator/Animator.h"
#include "animation/controller/AnimatorController.h"
#include "animation/legacy/Animation.h"
#include "animation/module/AnimationModule.h"
#include "animation/module/AnimationScriptCalls.h"
#include "animation/module/KinetorAnimation.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

namespace animation_module_test
{
int gSkinningCalls = 0;
// InitializePublishesAndCleanupWithdraws compares this function's address with what
// GetSkinningPoseHook returns, so its signature has to be the one SetAnimatorPoseToSkinMatrices
// takes.
void CountSkinning(AnimatorSkinningJob&) { ++gSkinningCalls; }

// Two managed classes: one deriving from the state machine behaviour class, one carrying
// the shared-between-animators attribute.
class ClassFamily final : public IAnimationScriptCalls
{
public:
    // The addresses of these ints act as the class handles and their values are never read. Each
    // is a separate member so that no two handles compare equal; plain matches neither the base
    // class nor the attribute.
    int behaviourBase = 0, sharedAttribute = 0, derived = 0, attributed = 0, plain = 0;
    AnimationScriptClass GetScriptAssetClass(int32_t) override { return nullptr; }
    AnimationScriptClass GetObjectClass(const void*) override { return nullptr; }
    AnimationScriptClass GetParentClass(AnimationScriptClass) override { return nullptr; }
    void GetFields(AnimationScriptClass, std::vector<AnimationScriptField>&) override {}
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass which) override
    {
        return which == kAnimationScriptStateMachineBehaviour           ? &behaviourBase
               : which == kAnimationScriptSharedBetweenAnimatorsAttribute ? &sharedAttribute
                                                                          : nullptr;
    }
    bool ClassHasParent(AnimationScriptClass klass, AnimationScriptClass base) override
    {
        // The behaviour class counts as its own parent here, while every other handle, null
        // included, gives false.
        return base == &behaviourBase && (klass == &derived || klass == &behaviourBase);
    }
    bool ClassHasAttribute(AnimationScriptClass klass, AnimationScriptClass attribute) override
    {
        return attribute == &sharedAttribute && klass == &attributed;
    }
};

// Installs the script calls for one scope. The destructor sets null, not whatever was installed
// before, so two of these must not be nested.
struct ScriptCallsInstalled
{
    explicit ScriptCallsInstalled(IAnimationScriptCalls* calls) { SetAnimationScriptCalls(calls); }
    ~ScriptCallsInstalled() { SetAnimationScriptCalls(nullptr); }
};

// Fills slots in AFullScriptCacheListRefusesTheMark, which registers this one function many times
// and then unregisters it the same way.
void Ignore(ScriptClassCacheMarks&) {}

TEST(AnimationModuleTest, InitializePublishesAndCleanupWithdraws)
{
    StartAnimationObjectModel();
    // Held by reference, so each later GetNumRegistered reads the live global list.
    CallbackArrayWithArg<ScriptClassCacheMarks&>& list = GlobalCallbacks::Get().scriptCacheBuilt;
    // The list is shared by the whole process and may already hold entries, so the checks below
    // compare with this count and not with zero.
    const uint32_t before = list.GetNumRegistered();
    SetAnimatorPoseToSkinMatrices(&CountSkinning);
    EXPECT_EQ(GetSkinningPoseHook(), nullptr); // not before the module starts

    // The binding registry lives with the runtime, not with the module.
    CreateAnimationBindingRegistry();
    InitializeAnimationModule();
    ASSERT_NE(GetIAnimation(), nullptr);
    // The cast looks behind the interface pointer and proves that the published object is a
    // KinetorAnimation.
    EXPECT_NE(dynamic_cast<KinetorAnimation*>(GetIAnimation()), nullptr);
    EXPECT_EQ(GetSkinningPoseHook(), &CountSkinning);
    ASSERT_NE(GetAnimationBindingRegistry(), nullptr);
    EXPECT_EQ(list.GetNumRegistered(), before + 1);
    InitializeAnimationModule(); // a second start-up adds nothing
    EXPECT_EQ(list.GetNumRegistered(), before + 1);

    // Custom bindings land in the animator's registry; clips hand out their bindings.
    GetIAnimation()->RegisterAnimationBinding(TypeOf<AnimationClip>(), 24, nullptr);
    // Exactly one entry also shows that module start-up put none of its own into the new registry.
    ASSERT_EQ(GetAnimationBindingRegistry()->GetClassEntries().size(), 1u);
    EXPECT_EQ(GetAnimationBindingRegistry()->GetClassEntries()[0].slot, 24);
    AnimationObjectView<AnimationClip> clip;
    clip.object->GetBindingConstant().genericBindings.resize_initialized(3);
    // Starts at a wrong value, so the 3 read below must have been written by the call.
    size_t count = 9;
    // Comparing pointers shows that the caller gets the clip's own array and not a copy.
    EXPECT_EQ(GetIAnimation()->GetClipGenericBindings(clip.object, count), clip.object->GetBindingConstant().genericBindings.data());
    EXPECT_EQ(count, 3u);
    AnimationObjectView<AnimatorController> controller;
    // An object that is not a clip gives null and resets the count, which still held 3 from the
    // call above.
    EXPECT_EQ(GetIAnimation()->GetClipGenericBindings(controller.object, count), nullptr);
    EXPECT_EQ(count, 0u);
    AnimatedPropertyEvaluator* evaluator = nullptr;
    EXPECT_EQ(GetIAnimation()->CreateAnimatedPropertyEvaluator(nullptr, clip.object), nullptr);
    // Takes the address of the caller's pointer and has to accept one that is already null.
    GetIAnimation()->DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(evaluator, nullptr);

    CleanupAnimationModule();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetSkinningPoseHook(), nullptr);
    // Module clean-up leaves the registry alone, so the test that created it must also destroy it.
    EXPECT_NE(GetAnimationBindingRegistry(), nullptr);
    DestroyAnimationBindingRegistry();
    EXPECT_EQ(list.GetNumRegistered(), before);
    CleanupAnimationModule(); // nothing left to remove
    // The hook function is set process-wide; clearing it keeps CountSkinning from being published
    // by a later test's InitializeAnimationModule.
    SetAnimatorPoseToSkinMatrices(nullptr);
}

TEST(AnimationModuleTest, RegistrationAddsThreeCallbacksAndClassesNameTheModule)
{
    StartAnimationObjectModel();
    // The pointers are to non-const records because the last loop writes the module name back.
    RuntimeTypeInfo* types[] = {TypeOf<Motion>(), TypeOf<RuntimeAnimatorController>(), TypeOf<AnimatorController>(), TypeOf<AnimationClip>(),
                                TypeOf<Animator>(), TypeOf<Animation>()};
    // Has to run before RegisterAnimationModule, which changes these names to "Animation".
    for (const RuntimeTypeInfo* type : types)
        EXPECT_STREQ(type->module, "Core") << type->className; // as the classes register
    // A local set of lists starts empty, so the counts below are exact and need no earlier count
    // to compare with.
    ModuleCallbacks callbacks;
    RegisterAnimationModule(callbacks);
    EXPECT_EQ(callbacks.second.GetNumRegistered(), 1u);
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), 1u);
    EXPECT_EQ(callbacks.cleanup.GetNumRegistered(), 1u);
    for (RuntimeTypeInfo* type : types)
    {
        EXPECT_STREQ(type->module, "Animation") << type->className;
        type->module = "Core"; // other suites of this process see the records as registered
    }
}

TEST(AnimationModuleTest, ScriptClassMarks)
{
    StartAnimationObjectModel();
    ClassFamily family;
    // Declared after family and therefore destroyed before it, so the installed pointer never
    // outlives the object it points to.
    ScriptCallsInstalled installed(&family);
    InitializeAnimationModule();
    struct Case
    {
        const void* klass;
        uint8_t stateMachine, shared;
    };
    // The expected flags are exclusive: derived gives 1 and 0, attributed 0 and 1. The null class
    // must pass through the callback and leave both at 0.
    const Case cases[] = {{&family.derived, 1, 0}, {&family.attributed, 0, 1}, {&family.plain, 0, 0}, {nullptr, 0, 0}};
    for (const Case& c : cases)
    {
        // Fresh marks for each case, so a flag set for one class cannot carry over to the next.
        ScriptClassCacheMarks marks;
        marks.scriptClass = c.klass;
        GlobalCallbacks::Get().scriptCacheBuilt.Invoke(marks); // as the script cache build raises it
        EXPECT_EQ(marks.isStateMachineBehaviour, c.stateMachine);
        EXPECT_EQ(marks.sharedBetweenAnimators, c.shared);
    }
    CleanupAnimationModule();
    // The script calls are still installed at this point and would still report derived as a
    // behaviour, so a 0 can only mean that the callback no longer runs.
    ScriptClassCacheMarks marks;
    marks.scriptClass = &family.derived;
    GlobalCallbacks::Get().scriptCacheBuilt.Invoke(marks);
    EXPECT_EQ(marks.isStateMachineBehaviour, 0); // the entry is gone
}

TEST(AnimationModuleTest, AFullScriptCacheListRefusesTheMark)
{
    StartAnimationObjectModel();
    CallbackArrayWithArg<ScriptClassCacheMarks&>& list = GlobalCallbacks::Get().scriptCacheBuilt;
    const uint32_t before = list.GetNumRegistered();
    // Fills the remaining slots up to kMaxCallback, so the module's own registration finds no
    // room.
    while (list.GetNumRegistered() < CallbackArrayWithArg<ScriptClassCacheMarks&>::kMaxCallback)
        list.Register(&Ignore);
    // Created before the start-up, since the message is logged during InitializeAnimationModule.
    LogCapture log;
    InitializeAnimationModule();
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_NE(GetIAnimation(), nullptr); // the rest of the start-up goes on
    CleanupAnimationModule();
    // Takes out the fillers until the starting count is back; the process-wide list would
    // otherwise stay full for later tests.
    while (list.GetNumRegistered() > before)
        list.Unregister(&Ignore);
}

// Reports its own destruction through a bool owned by the test, which must outlive the provider.
// The state functions do nothing, as only the lifetime is examined.
struct RecordingProvider final : IAnimationStateNetworkProvider
{
    explicit RecordingProvider(bool& destroyed) : m_Destroyed(destroyed) {}
    ~RecordingProvider() override { m_Destroyed = true; }
    int32_t GetStateCount(Tolva::Component&) override { return 0; }
    void GetStates(Tolva::Component&, AnimationStateNetworkData*, int32_t) override {}
    void SetStates(Tolva::Component&, const AnimationStateNetworkData*, int32_t) override {}
    bool& m_Destroyed;
};

TEST(AnimationModuleTest, DestroyAnimationManagerFreesManagerAndProvider)
{
    bool destroyed = false;
    // The Animation class's set-up made a manager and a provider: they are set aside here and
    // put back at the end.
    IAnimationStateNetworkProvider* classProvider = GetIAnimationStateNetworkProvider();
    // DestroyAnimationManager frees whichever provider is set. Without detaching the class's own
    // one first, classProvider would point to freed memory when it is put back.
    SetIAnimationStateNetworkProvider(nullptr);
    ASSERT_NE(CreateAnimationManager(), nullptr);
    EXPECT_EQ(CreateAnimationManager(), GetAnimationManager()); // one manager
    // Allocated with TOLVA_NEW because ownership passes on: DestroyAnimationManager frees it, and
    // the test never does.
    SetIAnimationStateNetworkProvider(TOLVA_NEW(RecordingProvider, kMemPhysics)(destroyed));
    DestroyAnimationManager();
    EXPECT_EQ(GetAnimationManager(), nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_TRUE(destroyed);
    DestroyAnimationManager(); // nothing left
    // The earlier manager was destroyed above, so a new one is made for the tests that follow
    // before the class's provider returns.
    CreateAnimationManager();
    SetIAnimationStateNetworkProvider(classProvider);
}

// ---- Bones matched to an avatar skeleton -----------------------------------------------------
struct TestSkeleton
{
    // The body reads the member ids, not the parameter, which is empty after the move. Keeping ids
    // as a member also keeps the node IDs alive as long as the skeleton.
    explicit TestSkeleton(std::vector<uint32_t> nodeIDs) : ids(std::move(nodeIDs))
    {
        skeleton.m_NodeCount = uint32_t(ids.size());
        skeleton.m_ID.Set(ids.data());
    }
    std::vector<uint32_t> ids;
    kinetor::skeleton::Skeleton skeleton;
};

TEST(AnimationModuleTest, BonesMatchedToTheAvatarSkeleton)
{
    StartAnimationObjectModel();
    TestSkeleton rig({100, 200, 300, 200});
    // 7 is no valid index in a skeleton of four nodes, so an element still at 7 was not written.
    int16_t indices[3] = {7, 7, 7};
    const uint32_t none[1] = {0};
    EXPECT_TRUE(MatchBonesToAvatarSkeleton(rig.skeleton, nullptr, none, 0, indices)); // no bones
    EXPECT_EQ(indices[0], 7);

    // The IDs come in a different order from the nodes: 300 is node 2, 200 is nodes 1 and 3, and
    // 100 is node 0.
    const uint32_t found[3] = {300, 200, 100};
    EXPECT_TRUE(MatchBonesToAvatarSkeleton(rig.skeleton, nullptr, found, 3, indices));
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 1); // the first node with the ID
    EXPECT_EQ(indices[2], 0);

    LogCapture log;
    const uint32_t missing[3] = {200, 999, 100};
    // The previous call left 0 here, which is also the right answer for ID 100. Resetting to 7
    // makes it visible that the third bone is never reached.
    indices[2] = 7;
    EXPECT_FALSE(MatchBonesToAvatarSkeleton(rig.skeleton, nullptr, missing, 3, indices));
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], -1);
    EXPECT_EQ(indices[2], 7); // stops at the first missing bone
    EXPECT_TRUE(log.Contains("The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the Avatar is generated "
                             "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer."));

}
} // namespace animation_module_test
