// Fuzz target: a legacy Animation component read from arbitrary bytes by the stream reader
// and by the converting reader with the tree of a stored version (the first byte picks the
// current tree, the current tree stamped as version 2, or version 2's layout with its
// visibility flag and old field names), then asked to make its states and play.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "animation/init/RegisterAnimationClasses.h"
#include "animation/legacy/Animation.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentAnimationHook(int, const char*, va_list)
{
    return 0;
}

// Version 2's layout: the visibility flag under its oldest name, physics under its old name.
struct StoredVersion2
{
    Animation* animation;
    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        animation->Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        AnimationClipReference clip;
        transfer.Transfer(clip, "m_Animation");
        AnimationClipVector clips(kMemAnimation);
        TransferAlignedArray(transfer, clips, "m_Animations");
        int32_t wrap = 0;
        transfer.Transfer(wrap, "m_WrapMode");
        bool flag = false;
        transfer.Transfer(flag, "m_PlayAutomatically");
        transfer.Transfer(flag, "m_PlayFixedFrameRate");
        transfer.Align();
        transfer.Transfer(flag, "m_AnimateIfVisible");
        transfer.Align();
    }
};

TypeTree gTrees[3];

void Check(Animation& animation)
{
    if (animation.GetCullingType() == 2 || animation.GetCullingType() == 3)
        abort();
    animation.BuildAnimationStates();
    for (const AnimationState* state : animation.GetStates())
        if (state->GetClip() == nullptr)
            abort();
    animation.PlayDefaultClip(Animation::kStopAll);
    animation.UpdateAnimation(1.0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterAnimationClasses(); });
        Animation* current = static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
        GenerateObjectTypeTree(*current, gTrees[0], 0);
        GenerateObjectTypeTree(*current, gTrees[1], 0);
        gTrees[1].m_Nodes[0].m_Version = 2;
        StoredVersion2 old{current};
        GenerateTypeTree(old, gTrees[2], 0);
        DestroySingleObject(current);
        started = true;
    }
    if (size < 1)
        return 0;
    const TypeTree& tree = gTrees[data[0] % 3];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    SetConsoleOutputHook(SilentAnimationHook);
    for (bool converting : {false, true})
    {
        Animation* animation =
            static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
        const bool read = converting ? ReadObjectConverting(*animation, tree, bytes) : ReadObjectBytesExactly(*animation, bytes);
        if (read)
            Check(*animation);
        DestroySingleObject(animation);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
