// Fuzz target: a human pose (the stored form clip constants hold) read from arbitrary bytes
// by the stream reader and by the converting reader with its own tree (also stamped as a
// version-1 pose, so the translation-DoF upgrade runs), written back, then run through the
// pose kernels with a mask taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/runtime/HumanPose.h"
#include "animation/runtime/HumanPoseOperations.h"
#include "core/logging/Log.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
using namespace kinetor;
using namespace kinetor::human;

int SilentPoseHook(int, const char*, va_list)
{
    return 0;
}

void Exercise(HumanPose& pose, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> written;
    if (!WriteToBytes(pose, written, 0))
        abort();
    animation::HumanPoseMask mask;
    if (size >= 12)
        memcpy(&mask, data, 12);
    std::unique_ptr<HumanPose> other(new HumanPose);
    InitHumanPose(*other);
    CopyHumanPoseMasked(*other, pose, mask);
    BlendHumanPoseMasked(*other, pose, mask, 0.5f);
    AddHumanPoseMasked(*other, pose, mask, 0.5f);
    MirrorHumanPose(*other);
    AccumulateHumanPose(*other, pose, 0.25f);
    FinishHumanPoseAccumulation(*other, 0.25f);
}

void StampVersion(TypeTree& tree, int16_t version)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        if (std::strcmp(TypeTreeIterator(&tree, i).GetType(), "HumanPose") == 0)
            tree.m_Nodes[i].m_Version = version;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentPoseHook);
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<HumanPose> pose(new HumanPose);
    InitHumanPose(*pose);
    if (ReadFromBytes(*pose, bytes, 0, kMemDefault))
        Exercise(*pose, data, size);
    TypeTree tree;
    GenerateTypeTree(*pose, tree);
    for (int16_t version : {int16_t(2), int16_t(1)})
    {
        StampVersion(tree, version);
        InitHumanPose(*pose);
        if (ReadFromBytesConverting(*pose, tree, bytes, 0, kMemDefault))
            Exercise(*pose, data, size);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
