/*
 * Checks the tables that tie names, IDs and indices of animated values together, and the helpers
 * for hand poses. An ID is the CRC-32 of a name, so a test can go from readable text to an ID and
 * on to an index among the 200 generic names. Those names are shared state filled by an initialize
 * call and emptied by a cleanup call, made by the fixture or through the module's callbacks, while
 * the lookup by ID keeps working after cleanup. The last test applies finger muscles to the
 * builder's skeleton.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/BindingNameTable.h"
#include "animation/runtime/GenericBindingNames.h"
#include "animation/runtime/HandPoseOperations.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MuscleSpace.h"
#include "animation/module/AnimationModule.h"
#include "core/hash/CRC32.h"
#include "files/modules/ModuleCallbacks.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace binding_names_test
{
namespace
{
// strlen leaves out the terminating zero, so the hash covers the visible characters alone.
uint32_t Id(const char* name) { return ComputeCRC32(name, strlen(name)); }

class GenericBindingNamesTest : public testing::Test
{
protected:
    void SetUp() override { InitializeGenericBindingNames(); }
    void TearDown() override { CleanupGenericBindingNames(); }
};
} // namespace

TEST_F(GenericBindingNamesTest, NamesMapToTheirIndices)
{
    // The indices run in blocks: 14 values for motion and root, 4 goals of 7 values from 14, 55
    // body muscles from 42, 20 finger muscles per hand from 97 and 117, and 21 bones of 3 axes
    // from 137. 137 + 63 gives the 200 names counted below.
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {{"MotionT.x", 0},
                 {"MotionQ.w", 6},
                 {"RootQ.w", 13},
                 {"LeftFootT.x", 14},
                 {"RightHandQ.w", 41},
                 {"Spine Front-Back", 42},
                 {"Right Hand In-Out", 96},
                 {"LeftHand.Thumb.1 Stretched", 97},
                 {"LeftHand.Thumb.Spread", 98},
                 {"LeftHand.Little.3 Stretched", 116},
                 {"RightHand.Thumb.1 Stretched", 117},
                 {"SpineTDOF.x", 137},
                 {"RightHandTDOF.z", 199},
                 // Case-sensitive, no separators.
                 {"motionT.x", -1},
                 {"LeftFoot.T.x", -1},
                 {"RightHand.TDOF.z", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, GetGenericBindingIndex(Id(c.name))) << c.name;
    EXPECT_EQ(-1, GetGenericBindingIndex(0x12345678u));

    const dynamic_array<core::string>& names = GetGenericBindingNames();
    ASSERT_EQ(200u, names.size());
    std::set<uint32_t> ids;
    for (size_t i = 0; i < names.size(); ++i)
    {
        ids.insert(Id(names[i].c_str()));
        EXPECT_EQ(int32_t(i), GetGenericBindingIndex(Id(names[i].c_str()))) << names[i].c_str();
    }
    // 200 distinct IDs mean that no two names share a CRC; with a collision, one of them could not
    // be found by its ID.
    EXPECT_EQ(200u, ids.size());
    // Bone 16 of the translation block, axis y: 137 + 48 + 1 = 186.
    EXPECT_STREQ("LeftHandTDOF.y", names[137 + 16 * 3 + 1].c_str());

    // Shutdown frees the names; the IDs stay valid.
    CleanupGenericBindingNames();
    EXPECT_EQ(0u, GetGenericBindingNames().size());
    EXPECT_EQ(13, GetGenericBindingIndex(Id("RootQ.w")));
    // The names can be filled again after a cleanup, which also leaves TearDown the state it meets
    // after the other tests.
    InitializeGenericBindingNames();
    EXPECT_EQ(200u, GetGenericBindingNames().size());
}

TEST(GenericBindingNames, TheAnimationModuleFillsAndFreesTheNames)
{
    // Starting from an empty table shows that the names counted below come from the module's
    // initialize callback.
    CleanupGenericBindingNames();
    ModuleCallbacks callbacks;
    RegisterAnimationModule(callbacks);
    callbacks.initialize.Invoke();
    EXPECT_EQ(200u, GetGenericBindingNames().size());
    EXPECT_EQ(97, GetGenericBindingIndex(Id("LeftHand.Thumb.1 Stretched")));
    callbacks.cleanup.Invoke();
    EXPECT_EQ(0u, GetGenericBindingNames().size());
}

TEST(BindingNameTable, IdsAreTheCrcOfTheNames)
{
    const BindingName* table = GetBindingNameTable();
    // Two calls return the same pointer: the table is built once and not per call.
    EXPECT_EQ(table, GetBindingNameTable());
    EXPECT_STREQ("GravityWeight", table[kGravityWeightBindingName].m_Name);
    EXPECT_EQ(Id("GravityWeight"), GetBindingNameID(43));
    EXPECT_EQ(Id("T"), GetBindingNameID(0));
    EXPECT_STREQ("DynamicCurve", table[102].m_Name);
    EXPECT_STREQ("LeftFoot.WeightT", table[67].m_Name);
    for (int32_t i = 0; i < kBindingNameCount; ++i)
        EXPECT_EQ(Id(table[i].m_Name), table[i].m_ID) << i;
}

// Readers on several threads: the reserved-name table is built once under the static's
// guard, the generic IDs are only read.
TEST_F(GenericBindingNamesTest, TablesAreReadFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // One counter per thread, all created before the threads start, so no lock is needed and no
    // growth of the vector can move a slot in use.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            // A mismatch adds 1 to the thread's own slot. The expectations run after the joins, on
            // the test's thread.
            for (int i = 0; i < 200; ++i)
            {
                wrong[size_t(t)] += GetBindingNameID(i % kBindingNameCount) != Id(GetBindingNameTable()[i % kBindingNameCount].m_Name);
                wrong[size_t(t)] += GetGenericBindingIndex(Id("RootQ.w")) != 13;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(0, count);
}

TEST(HandPoseOperations, NamesCopyAndFingerMuscles)
{
    EXPECT_STREQ("Thumb", human::GetFingerName(0));
    EXPECT_STREQ("Little", human::GetFingerName(4));
    EXPECT_STREQ("Intermediate", human::GetPhalanxName(1));
    EXPECT_STREQ("3 Stretched", human::GetFingerMuscleName(3));

    human::HandPose source, destination;
    // Initialisation resets a used pose: identity grab, every float 0.
    source.m_GrabX.t = math::float4{4, 5, 6, 0};
    source.m_GrabX.q = math::float4{0, 1, 0, 0};
    source.m_GrabX.s = math::float4{2, 2, 2, 0};
    for (float& dof : source.m_DoFArray)
        dof = 0.5f;
    source.m_Override = source.m_CloseOpen = source.m_InOut = source.m_Grab = 0.5f;
    human::InitHandPose(source);
    EXPECT_EQ(0.0f, source.m_GrabX.t.x);
    EXPECT_EQ(0.0f, source.m_GrabX.q.y);
    EXPECT_EQ(1.0f, source.m_GrabX.q.w);
    EXPECT_EQ(1.0f, source.m_GrabX.s.z);
    for (float dof : source.m_DoFArray)
        EXPECT_EQ(0.0f, dof);
    EXPECT_EQ(0.0f, source.m_Override + source.m_CloseOpen + source.m_InOut + source.m_Grab);
    for (int32_t k = 0; k < human::kHandMuscleCount; ++k)
        source.m_DoFArray[k] = 0.05f * float(k);
    // Source and destination differ in each value outside the DoF array (grab 4 against 5), so a
    // copy that took more than the muscles would be seen.
    source.m_Grab = 4;
    destination.m_GrabX.t = math::float4{1, 2, 3, 0};
    destination.m_Override = 1;
    destination.m_CloseOpen = 2;
    destination.m_InOut = 3;
    destination.m_Grab = 5;
    human::CopyHandPoseDoFs(source, destination);
    EXPECT_EQ(0, memcmp(source.m_DoFArray, destination.m_DoFArray, sizeof(source.m_DoFArray)));
    EXPECT_EQ(2.0f, destination.m_GrabX.t.y);
    EXPECT_EQ(1.0f, destination.m_Override);
    EXPECT_EQ(2.0f, destination.m_CloseOpen);
    EXPECT_EQ(3.0f, destination.m_InOut);
    EXPECT_EQ(5.0f, destination.m_Grab);

    // A missing intermediate bone: the proximal and distal bones still turn.
    avatar_test::HumanAvatarBuilder builder;
    // Working on a copy of the hand keeps the index of -1 set below out of the builder's human.
    human::Hand hand = *builder.human->m_LeftHand;
    const int32_t index = 1; // the index finger
    // A finger owns three bone entries and four muscles: for index 1, bones 3 to 5 and muscles 4
    // to 7.
    const int32_t proximal = hand.m_HandBoneIndex[index * 3], intermediate = hand.m_HandBoneIndex[index * 3 + 1],
                  distal = hand.m_HandBoneIndex[index * 3 + 2];
    hand.m_HandBoneIndex[index * 3 + 1] = -1;
    skeleton::SkeletonPose* local = builder.NewPose();
    human::ApplyFingerMuscles(hand, *builder.skeleton, source, *local);
    skeleton::SkeletonPose* expected = builder.NewPose();
    const float* dof = source.m_DoFArray + index * 4;
    // The proximal bone takes spread on axis 1 and its stretch on axis 2; the distal bone takes
    // just a stretch. With 0.05 per step this makes (0, 0.25, 0.2) and (0, 0, 0.35). dof[2], 0.3,
    // belongs to the absent middle bone and goes nowhere.
    const float p[3] = {0, dof[1], dof[0]}, d[3] = {0, 0, dof[3]};
    human::JointRotationFromMuscles(*builder.skeleton, *expected, p, proximal);
    human::JointRotationFromMuscles(*builder.skeleton, *expected, d, distal);
    // 16 bytes are the four floats of the quaternion: the result must match bit for bit, not
    // within a tolerance.
    EXPECT_EQ(0, memcmp(&local->m_X.Get()[proximal].q, &expected->m_X.Get()[proximal].q, 16));
    EXPECT_EQ(0, memcmp(&local->m_X.Get()[distal].q, &expected->m_X.Get()[distal].q, 16));
    EXPECT_EQ(1.0f, local->m_X.Get()[intermediate].q.w); // untouched
    EXPECT_NE(1.0f, local->m_X.Get()[distal].q.w);
}
} // namespace binding_names_test
