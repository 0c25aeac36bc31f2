/*
 * Puts stack-allocated fakes into the process-wide module slots, reads them back and clears them,
 * then checks that a further list of slots reads null and that the declared message identifiers
 * match a table of names, options and parameter types. The slots are global state shared by the
 * tests, so a test that fills one has to clear it again before its fakes go out of scope.
 */
#include <gtest/gtest.h>

#include "objects/modules/ModuleInterfaces.h"
#include "support/NullPhysics2D.h"

namespace
{
class FakeAudio : public IAudio
{
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetOutputSampleRate() override { return 0; }
    uint32_t GetDSPBufferSize() override { return 0; }
};
using FakePhysics2D = NullPhysics2D;

TEST(ModuleInterfaces, SlotsHoldWhatRegistrationStoresUntilCleanup)
{
    // Holds only if nothing earlier in the process has left an audio module in the slot.
    EXPECT_EQ(GetIAudio(), nullptr);
    FakeAudio audio;
    SetIAudio(&audio);
    EXPECT_EQ(GetIAudio(), &audio);
    // The other slots are independent.
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    FakePhysics2D physics2D;
    SetIPhysics2D(&physics2D);
    EXPECT_EQ(GetIPhysics2D(), &physics2D);
    EXPECT_EQ(GetIAudio(), &audio);
    // The audio module's cleanup.
    SetIAudio(nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
    // The fakes are locals, so a slot left set would dangle once this test returns.
    SetIPhysics2D(nullptr);
}

TEST(ModuleInterfaces, SlotsThatNothingSetsReadNull)
{
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_EQ(GetIVRDevice(), nullptr);
    EXPECT_EQ(GetIPauseAudioPolicy(), nullptr);
    EXPECT_EQ(GetIPausedModule(), nullptr);
    EXPECT_EQ(GetIPresentHook(), nullptr);
    EXPECT_EQ(GetIPhysicsExtension(), nullptr);
    EXPECT_EQ(GetIColliderExtension(), nullptr);
    EXPECT_EQ(GetIFrameHook(), nullptr);
    EXPECT_EQ(GetIRenderExtension(), nullptr);
    EXPECT_EQ(GetICullingExtension(), nullptr);
    EXPECT_EQ(GetIRenderHook(), nullptr);
}

TEST(ModuleInterfaces, TheUnitDeclaresItsMessages)
{
    struct Case
    {
        const MessageIdentifier* message;
        const char* name;
        int options;
        // Null means the message must carry no parameter type at all.
        const char* parameterType;
    };
    const Case cases[] = {
        {&kOnAnimatorMove, "OnAnimatorMove", 13, nullptr},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, "RootMotionData"},
        {&kOnAnimatorIK, "OnAnimatorIK", 13, "int"},
        {&kOnParticleTrigger, "OnParticleTrigger", 1, nullptr},
        {&kOnTriggerStay, "OnTriggerStay", 9, "[UNREGISTERED]"},
        {&kOnCollisionEnter, "OnCollisionEnter", 9, "Collision"},
        {&kOnJointBreak, "OnJointBreak", 1, "float"},
        {&kOnDidVelocityChange, "OnDidVelocityChange", 12, "Vector3f"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.message->messageName, c.name);
        EXPECT_EQ(c.message->options, c.options) << c.name;
        if (c.parameterType)
        {
            // Must be an assertion, since the next line dereferences the pointer. A failure ends
            // the test, so the remaining rows go unchecked.
            ASSERT_NE(c.message->parameterType, nullptr) << c.name;
            EXPECT_STREQ(c.message->parameterType->className, c.parameterType) << c.name;
        }
        else
            EXPECT_EQ(c.message->parameterType, nullptr) << c.name;
        EXPECT_GE(c.message->messageID, 0) << c.name;
    }
}
}
