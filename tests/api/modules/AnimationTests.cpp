// The animator's script face and the animation playable wrappers over recording natives.
#include <gtest/gtest.h>

#include "../ApiTestSupport.h"
#include "ModuleNatives.h"
#include "api/animation/AnimationPlayables.h"
#include "api/animation/Animator.h"

using namespace ModuleTests;
using namespace TolvaEngine;
using namespace TolvaEngine::Animations;
using Playables::PlayableHandle;

namespace
{
class AnimationModule : public testing::Test
{
protected:
    // The recorded calls and the module state are shared by the tests, so each starts from a
    // reset; the exact comparisons of Calls() depend on it.
    void SetUp() override { ResetNatives(); }
};

// Handles made here differ in their node alone: two made from 0x400 compare equal, while one from
// 0x500 does not equal them.
PlayableHandle ValidHandle(uintptr_t node)
{
    // The test natives call a handle valid when its version is 3.
    return PlayableHandle::Make(reinterpret_cast<void*>(node), 3);
}
} // namespace

TEST_F(AnimationModule, PlayByHashPassesAnyLayerAndNegativeInfinity)
{
    Ref<Animator> animator = Live<Animator>();
    animator->Play(1234);
    animator->Play(77, 2, 0.5f);
    // Leaving out the layer and the time sends -1 and negative infinity to the native, so both
    // calls go through the same full signature.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Play 1234 -1 -inf", "Play 77 2 0.5"}));
}

TEST_F(AnimationModule, ParameterMembersPassTheNameUnchangedToTheirWholeSignatures)
{
    Ref<Animator> animator = Live<Animator>();
    animator->SetFloat(Str("Speed"), 1.5f);
    animator->SetBool(Str("Grounded"), true);
    animator->SetInteger(Str("Lives"), 3);
    animator->SetTrigger(Str("Jump"));
    animator->ResetTrigger(Str("Jump"));
    // The native answers 2.5 although 1.5 was set above, which shows that the value comes from the
    // native and is not remembered by the animator.
    EXPECT_FLOAT_EQ(animator->GetFloat(Str("Speed")), 2.5f);
    // A null name is passed on and not refused; the native records it as <null>.
    animator->SetTrigger(nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetFloatString Speed 1.5", "SetBoolString Grounded 1",
                                                 "SetIntegerString Lives 3", "SetTriggerString Jump",
                                                 "ResetTriggerString Jump", "GetFloatString Speed",
                                                 "SetTriggerString <null>"}));
}

TEST_F(AnimationModule, IsNameMatchesTheFullPathNameOrPathHash)
{
    // StringToHash of the test natives: length * 1000 + first byte ("Run" 3082, "" 0).
    struct Case
    {
        int32_t name, path, fullPath;
        const char* asked;
        bool expected;
    };
    // In each matching row exactly one of the three hashes fits, so no field can hide that another
    // is ignored. "Run" gives 3 * 1000 + 82 for 'R' = 3082. The empty text matches the full path
    // of 0 in the last row.
    const Case cases[] = {
        {3082, 1, 2, "Run", true},   // name hash
        {1, 3082, 2, "Run", true},   // path hash
        {1, 2, 3082, "Run", true},   // full-path hash
        {1, 2, 3, "Run", false},
        {1, 2, 0, "", true},         // the empty text hashes to 0
    };
    for (const Case& c : cases)
    {
        AnimatorStateInfo info = AnimatorStateInfo::Make(c.name, c.path, c.fullPath);
        EXPECT_EQ(info.IsName(Str(c.asked)), c.expected) << c.asked << " " << c.name << "/" << c.path << "/" << c.fullPath;
        EXPECT_EQ(info.get_fullPathId(), c.fullPath);
    }
}

TEST_F(AnimationModule, AnimationEventStartsWithEmptyStringsAndZeroes)
{
    // The two texts start out empty, while the object reference starts out null.
    Ref<AnimationEvent> event = cilnat::NewObject<AnimationEvent>();
    EXPECT_EQ(Text(event->m_FunctionName), "");
    EXPECT_EQ(Text(event->m_StringParameter), "");
    EXPECT_EQ(event->m_ObjectReferenceParameter.Get(), nullptr);
    EXPECT_EQ(event->m_Source, 0);
    EXPECT_EQ(event->m_AnimatorStateInfo.get_fullPathId(), 0);
}

TEST_F(AnimationModule, ControllerPlayableFromTheNullHandleTakesOneValidHandle)
{
    // The null handle is accepted before any playable type has been set up, and it leaves the
    // wrapper free to take a valid handle later.
    AnimatorControllerPlayable playable(PlayableHandle::get_Null());
    EXPECT_TRUE(PlayableHandle::op_Equality(playable.GetPlayableHandle(), PlayableHandle::get_Null()));

    // The test natives report this class as the type of a valid handle. It has to be set before
    // SetPlayableHandle, since a handle of another type is refused.
    ModuleState().playableType = cilnat::ClassOf<AnimatorControllerPlayable>();
    playable.SetPlayableHandle(ValidHandle(0x100));
    EXPECT_EQ(playable.GetPlayableHandle().m_Handle, reinterpret_cast<void*>(0x100));

    // The second handle is valid and of the right type, so it is refused because the wrapper
    // already holds a valid one. The refusal must come before the field is written: the node stays
    // 0x100.
    System::Exception* e = ApiTests::CatchManaged([&] { playable.SetPlayableHandle(ValidHandle(0x200)); });
    EXPECT_EQ(ApiTests::ClassNameOf(e), "System.InvalidOperationException");
    EXPECT_EQ(playable.GetPlayableHandle().m_Handle, reinterpret_cast<void*>(0x100));
}

TEST_F(AnimationModule, WrappersRefuseAValidHandleOfAnotherPlayableType)
{
    ModuleState().playableType = cilnat::ClassOf<AnimationMixerPlayable>();
    // Each lambda has a type of its own. The unary plus turns them into plain function pointers of
    // one type, without which the braced list could not be deduced.
    for (auto construct : {+[] { AnimationOffsetPlayable p(ValidHandle(0x300)); },
                           +[] { AnimationLayerMixerPlayable p(ValidHandle(0x300)); },
                           +[] { AnimatorControllerPlayable p(ValidHandle(0x300)); }})
        EXPECT_EQ(ApiTests::ClassNameOf(ApiTests::CatchManaged(construct)), "System.InvalidCastException");
    // An invalid handle is stored whatever its type.
    ModuleState().playableType = nullptr;
    // Version 7 is not the 3 that the natives call valid, so the constructor stores the handle
    // without refusing its type.
    AnimationOffsetPlayable stale(PlayableHandle::Make(reinterpret_cast<void*>(0x300), 7));
    EXPECT_EQ(stale.GetPlayableHandle().m_Version, 7);
}

TEST_F(AnimationModule, OffsetPlayablesAroundOneHandleAreEqual)
{
    // The reported type must be that of the wrapper, or the three constructors below would raise
    // instead of storing their handles.
    ModuleState().playableType = cilnat::ClassOf<AnimationOffsetPlayable>();
    // The first two are separate wrappers, so their equality has to come from the handle they
    // hold.
    AnimationOffsetPlayable a(ValidHandle(0x400));
    AnimationOffsetPlayable b(ValidHandle(0x400));
    AnimationOffsetPlayable other(ValidHandle(0x500));
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(other));
}

TEST_F(AnimationModule, NullPlayablesAreTheWrappersOfTheNullHandle)
{
    for (PlayableHandle handle : {AnimationPlayableStatics::layerMixerNull.Get().GetPlayableHandle(),
                                  AnimationPlayableStatics::offsetNull.Get().GetPlayableHandle(),
                                  AnimationPlayableStatics::controllerNull.Get().GetPlayableHandle()})
        EXPECT_TRUE(PlayableHandle::op_Equality(handle, PlayableHandle::get_Null()));
}

TEST_F(AnimationModule, UnbuiltNativesRaiseMissingMethodWithTheirSignature)
{
    Ref<Animator> animator = Live<Animator>();
    // The missing native shows when the member is called, as a managed exception, and not while
    // the animator is being made.
    System::Exception* e = ApiTests::CatchManaged([&] { animator->set_speed(2.0f); });
    EXPECT_EQ(ApiTests::ClassNameOf(e), "System.MissingMethodException");
    // The text is the full class name, two colons, the member and its parameter types by their
    // full names, without a return type.
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.Animator::set_speed(System.Single)");
}
