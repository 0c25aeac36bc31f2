/*
 * Builds the channel names in index order, then hashes each one into a table that turns a CRC-32
 * back into its index. Start-up must run before any lookup, because the table is zero-filled until
 * then. The order in which names are appended defines the binding indices, so reordering a block
 * renumbers the channels after it.
 */
#include "animation/runtime/GenericBindingNames.h"

#include <algorithm>

#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/HandPoseOperations.h"
#include "core/hash/CRC32.h"

namespace kinetor
{
namespace animation
{
namespace
{
// Keeps the index beside the hash, because sorting by id separates an entry from its original
// position.
struct GenericBindingID
{
    uint32_t index;
    uint32_t id;
};

// Lives from static initialisation to process exit; holds the names between start-up and
// shutdown.
dynamic_array<core::string>& GenericBindingNameArray()
{
    static dynamic_array<core::string> names(kMemDynamicArray);
    return names;
}

GenericBindingID GenericBindingIDTable[kGenericBindingCount];

const char* const kAxes[] = {".x", ".y", ".z", ".w"};

// Appends three names and moves n past them. With n at 7, the stem "RootT" fills 7 to 9, and the
// rotation after it takes 10 to 13.
void AddTransform(dynamic_array<core::string>& names, size_t& n, const char* stem)
{
    for (int axis = 0; axis < 3; ++axis)
        (names[n++] = stem).append(kAxes[axis]);
}

void AddRotation(dynamic_array<core::string>& names, size_t& n, const char* stem)
{
    for (int axis = 0; axis < 4; ++axis)
        (names[n++] = stem).append(kAxes[axis]);
}
} // namespace

// Can be run again, since the old names are dropped first. The blocks must add up to
// kGenericBindingCount: 14 for motion and root, 28 for the goals and 40 for the fingers leave 118
// for muscles and translation DoFs. Nothing checks n against the array's size.
void InitializeGenericBindingNames()
{
    dynamic_array<core::string>& names = GenericBindingNameArray();
    names.clear_dealloc();
    names.resize(kGenericBindingCount, true);
    size_t n = 0;
    AddTransform(names, n, "MotionT");
    AddRotation(names, n, "MotionQ");
    AddTransform(names, n, "RootT");
    AddRotation(names, n, "RootQ");
    for (int32_t goal = 0; goal < human::kGoalCount; ++goal)
    {
        const char* bone = human::HumanBoneName(human::GoalBone(goal));
        core::string stem(bone, kMemTempAlloc);
        stem.append("T");
        AddTransform(names, n, stem.c_str());
        core::string rotationStem(bone, kMemTempAlloc);
        rotationStem.append("Q");
        AddRotation(names, n, rotationStem.c_str());
    }
    for (int32_t muscle = 0; muscle < human::kMuscleCount; ++muscle)
        names[n++] = human::MuscleName(muscle);
    // Hand, finger, muscle, from outermost to innermost, so each hand takes 20 consecutive indices
    // in the same order as a hand pose's muscle array.
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < human::kFingerCount; ++finger)
            for (int32_t muscle = 0; muscle < human::kFingerMuscleCount; ++muscle)
            {
                core::string name(hand, kMemTempAlloc);
                name.append(human::GetFingerName(finger));
                name.append(".");
                name.append(human::GetFingerMuscleName(muscle));
                names[n++] = name.c_str();
            }
    for (int32_t dof = 0; dof < human::kTDoFCount; ++dof)
    {
        core::string stem(human::HumanBoneName(human::TranslationDoFBone(dof)), kMemTempAlloc);
        stem.append("TDOF");
        AddTransform(names, n, stem.c_str());
    }

    // Must follow the last name, since the hash covers the finished text without its terminator.
    for (uint32_t i = 0; i < uint32_t(kGenericBindingCount); ++i)
        GenericBindingIDTable[i] = GenericBindingID{i, ComputeCRC32(names[i].c_str(), names[i].size())};
    std::sort(GenericBindingIDTable, GenericBindingIDTable + kGenericBindingCount, [](const GenericBindingID& a, const GenericBindingID& b) { return a.id < b.id; });
}

void CleanupGenericBindingNames()
{
    GenericBindingNameArray().clear_dealloc();
}

// Scans the whole table, so the result does not depend on the sort. It keeps working after the
// names are freed, because entries hold only numbers.
int32_t GetGenericBindingIndex(uint32_t id)
{
    for (const GenericBindingID& entry : GenericBindingIDTable)
        if (entry.id == id)
            return int32_t(entry.index);
    return -1;
}

const dynamic_array<core::string>& GetGenericBindingNames()
{
    return GenericBindingNameArray();
}
} // namespace animation
} // namespace kinetor
