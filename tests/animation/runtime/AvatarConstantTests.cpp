/*
 * Checks the fixed human bone and muscle tables, then the creation and destruction of avatar
 * constants and inputs. Source skeletons and humans are built in a chained blob, while the records
 * under test go through an allocator that counts, so its live count after a destroy call shows
 * whether all their blocks came back. The node maps are compared entry by entry for a human, for a
 * motion skeleton and for a human that shares the avatar's skeleton. The last test covers input
 * defaults and the registered field renames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/AvatarConstant.h"
#include "serialize/transfer/TransferConversions.h"

using namespace kinetor;
using namespace kinetor::animation;
using avatar_test::BuildSkeleton;

namespace avatar_constant_test
{
namespace
{
// Counts the blocks it hands out and takes back.
class CountingAllocator final : public memory::Allocator
{
public:
    // The count of requests passed to the heap is also the zero-based number of the request being
    // made. With refuseFrom at 1 the first request is granted and the second gets null; a refusal
    // leaves the count as it is, so later requests are refused too.
    void* Allocate(size_t size, size_t align) override
    {
        if (allocations == refuseFrom)
            return nullptr;
        void* p = m_Heap.Allocate(size, align);
        if (p != nullptr)
            m_Live.insert(p);
        ++allocations;
        return p;
    }
    void Deallocate(void* pointer) override
    {
        // erase returns how many entries it removed, so a second free of one block, or a free of
        // null, gives 0 and fails the test. The expectation is not fatal: the heap call still
        // follows.
        EXPECT_EQ(1u, m_Live.erase(pointer)) << "freed a block it did not hand out";
        ++frees;
        m_Heap.Deallocate(pointer);
    }
    int allocations = 0;
    int frees = 0;
    // The count starts at 0 and grows, so the default of -1 refuses nothing.
    int refuseFrom = -1; // the first request answered with null
    size_t Live() const { return m_Live.size(); }

private:
    memory::KinetorAllocator m_Heap{kMemAnimation};
    std::set<void*> m_Live;
};
} // namespace

TEST(HumanTables, NamesAndTranslationDoFBones)
{
    // Index 20 still names a bone, while 21 and -1, just outside the range, answer -1.
    EXPECT_EQ(19, human::TranslationDoFBone(20));
    EXPECT_EQ(-1, human::TranslationDoFBone(21));
    EXPECT_EQ(-1, human::TranslationDoFBone(-1));
    EXPECT_EQ(7, human::TranslationDoFBone(0));
    EXPECT_STREQ("Hips", human::HumanBoneName(0));
    EXPECT_STREQ("Jaw", human::HumanBoneName(24));
    EXPECT_STREQ("Spine Front-Back", human::MuscleName(0));
    EXPECT_STREQ("Right Hand In-Out", human::MuscleName(54));
    // Every body muscle sits on exactly one bone axis.
    std::set<int32_t> muscles;
    for (int32_t bone = 0; bone < human::kBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            if (human::BoneMuscle(bone, axis) != -1)
            {
                // insert reports false for a muscle already seen, which catches one placed on two
                // axes. The size check after the loops catches one placed on none.
                EXPECT_TRUE(muscles.insert(human::BoneMuscle(bone, axis)).second);
            }
        }
    EXPECT_EQ(55u, muscles.size());
    // Finger parents: a proximal bone hangs from its hand.
    EXPECT_EQ(human::kLeftHand, human::HumanBoneParent(25));
    // Within a finger a bone hangs from the one before it. The second hand starts 15 indices after
    // the first (25 and 40), five fingers of three bones.
    EXPECT_EQ(25, human::HumanBoneParent(26));
    EXPECT_EQ(human::kRightHand, human::HumanBoneParent(40));
    EXPECT_EQ(53, human::HumanBoneParent(54));
    EXPECT_EQ(-1, human::HumanBoneParent(0));
}

TEST(AvatarConstant, DefaultConstantHasOnlyTheRecord)
{
    CountingAllocator counting;
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform{}, counting);
    ASSERT_NE(nullptr, constant);
    // Without a human and without a motion skeleton there is no node map to allocate, so the
    // record is the single block.
    EXPECT_EQ(1, counting.allocations);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(constant) % 16);
    EXPECT_TRUE(constant->m_Human.IsNull());
    EXPECT_TRUE(constant->m_HumanToAvatar.IsNull());
    EXPECT_TRUE(constant->m_AvatarToHuman.IsNull());
    EXPECT_TRUE(constant->m_MotionToAvatar.IsNull());
    EXPECT_EQ(0u, constant->m_NodeNameHashCount);
    EXPECT_EQ(-1, constant->m_MotionNodeIndex);
    EXPECT_EQ(1.0f, constant->m_MotionNodeX.q.w);
    EXPECT_EQ(1.0f, constant->m_MotionNodeX.s.y);
    EXPECT_FALSE(HasHuman(*constant));
    DestroyAvatarConstant(constant, counting);
    EXPECT_EQ(1, counting.frees);
    EXPECT_EQ(0u, counting.Live());
    // Destroying null must not reach the allocator: the count of frees stays at 1.
    DestroyAvatarConstant(nullptr, counting);
    EXPECT_EQ(1, counting.frees);
}

TEST(AvatarConstant, NodeMapsOfAHumanAndOfAMotionSkeleton)
{
    CountingAllocator counting;
    memory::ChainedAllocator blob(1 << 12, kMemAnimation);
    // Human nodes 20 and 25 carry one ID; node 30 is missing from the avatar.
    skeleton::Skeleton* humanSkeleton = BuildSkeleton(blob, {-1, 0, 1, 0}, {10, 20, 30, 20});
    // Nodes are matched by ID, not by position. ID 20 sits at avatar node 2, so human nodes 1 and
    // 3 both map to 2, while node 2 can name just one of them in return.
    skeleton::Skeleton* avatarSkeleton = BuildSkeleton(blob, {-1, 0, 1, 1}, {10, 40, 20, 50});
    human::Human* human = blob.Construct<human::Human>(16);
    human->m_Skeleton.Set(humanSkeleton);
    math::xform motionX;
    motionX.t = math::float4{1, 2, 3, 0};
    AvatarConstant* constant = CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, human, nullptr, 3, motionX, counting);
    ASSERT_NE(nullptr, constant);
    // One block for the record and one for the map in each direction.
    EXPECT_EQ(3, counting.allocations);
    EXPECT_TRUE(HasHuman(*constant));
    EXPECT_EQ(3, constant->m_MotionNodeIndex);
    EXPECT_EQ(2.0f, constant->m_MotionNodeX.t.y);
    ASSERT_EQ(4u, constant->m_HumanToAvatarCount);
    const int32_t* toAvatar = constant->m_HumanToAvatar.Get();
    EXPECT_EQ(0, toAvatar[0]);
    EXPECT_EQ(2, toAvatar[1]);
    EXPECT_EQ(-1, toAvatar[2]);
    EXPECT_EQ(2, toAvatar[3]);
    ASSERT_EQ(4u, constant->m_AvatarToHumanCount);
    const int32_t* toHuman = constant->m_AvatarToHuman.Get();
    EXPECT_EQ(0, toHuman[0]);
    EXPECT_EQ(-1, toHuman[1]);
    EXPECT_EQ(3, toHuman[2]); // the later of the two human nodes
    EXPECT_EQ(-1, toHuman[3]);
    EXPECT_TRUE(constant->m_MotionToAvatar.IsNull()); // a human takes precedence
    DestroyAvatarConstant(constant, counting);
    EXPECT_EQ(0u, counting.Live());

    // A map that cannot be allocated fails the constant without leaking.
    for (int refused : {1, 2})
    {
        // Request 0 is the record itself. Refusing request 1 or 2 therefore fails the first or the
        // second map, when one or two blocks are already live and have to be returned.
        CountingAllocator failing;
        failing.refuseFrom = refused;
        EXPECT_EQ(nullptr, CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, human, nullptr, -1, math::xform{}, failing));
        EXPECT_EQ(0u, failing.Live());
    }

    // A generic avatar with a motion node maps its motion skeleton.
    skeleton::Skeleton* motion = BuildSkeleton(blob, {-1, 0}, {50, 77});
    // Motion node 0 has ID 50, which is avatar node 3; ID 77 does not occur in the avatar and maps
    // to -1.
    constant = CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, nullptr, motion, 3, math::xform{}, counting);
    ASSERT_EQ(2u, constant->m_MotionToAvatarCount);
    EXPECT_EQ(3, constant->m_MotionToAvatar.Get()[0]);
    EXPECT_EQ(-1, constant->m_MotionToAvatar.Get()[1]);
    EXPECT_TRUE(constant->m_HumanToAvatar.IsNull());
    DestroyAvatarConstant(constant, counting);
    EXPECT_EQ(0u, counting.Live());

    // A human built by the test builder maps onto itself.
    avatar_test::HumanAvatarBuilder builder;
    constant = CreateAvatarConstant(builder.skeleton, builder.referencePose, nullptr, builder.human, nullptr, -1, math::xform{}, counting);
    // With one skeleton on both sides, node i finds itself in both directions. This relies on
    // unique node IDs in the builder, since a repeated ID would lead two nodes to the same entry.
    for (uint32_t i = 0; i < builder.skeleton->m_NodeCount; ++i)
    {
        EXPECT_EQ(int32_t(i), constant->m_HumanToAvatar.Get()[i]);
        EXPECT_EQ(int32_t(i), constant->m_AvatarToHuman.Get()[i]);
    }
    DestroyAvatarConstant(constant, counting);
    EXPECT_EQ(0u, counting.Live());
}

TEST(AvatarConstant, InputStartsWithItsDefaultsAndRenamesAreRegistered)
{
    CountingAllocator counting;
    AvatarInput* input = CreateAvatarInput(nullptr, counting);
    ASSERT_NE(nullptr, input);
    int32_t first;
    // The bits are compared because -0.0f equals 0.0f as a float but would differ here.
    memcpy(&first, &input->m_DeltaTime, 4);
    EXPECT_EQ(0, first);
    EXPECT_EQ(-1, input->m_TargetIndex);
    EXPECT_EQ(1.0f, input->m_TargetTime);
    EXPECT_EQ(1.0f, input->m_Reserved);
    EXPECT_FALSE(input->m_OneHumanPose);
    EXPECT_FALSE(input->m_LinearVelocityBlending);
    EXPECT_FALSE(input->m_FeetIK);
    DestroyAvatarInput(input, counting);
    DestroyAvatarInput(nullptr, counting);
    EXPECT_EQ(0u, counting.Live());
    EXPECT_EQ(1, counting.frees);

    RegisterAvatarConstantConversions();
    const TransferConversionRegistry* registry = GetTransferConversionRegistry();
    ASSERT_NE(nullptr, registry);
    for (auto [oldName, newName] : {std::pair{"m_Skeleton", "m_AvatarSkeleton"}, std::pair{"m_SkeletonPose", "m_AvatarSkeletonPose"}})
    {
        // The lookup goes by the current field name and yields the set of former names registered
        // for it.
        const auto* names = TransferConversionRegistry::FindConversion(registry, "AvatarConstant", newName);
        ASSERT_NE(nullptr, names) << newName;
        EXPECT_EQ(1u, names->count(oldName));
    }
}
} // namespace avatar_constant_test
