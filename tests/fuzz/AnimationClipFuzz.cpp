// Fuzz target: an AnimationClip read from arbitrary bytes by the stream reader and by the
// converting reader (with the tree of an uncompressed and of a compressed clip, and with
// the clip stamped as versions 4 and 5 so the upgrades run), then awoken, asked for its time
// range and motion queries, stepped forward and backward through its events and written
// back. The muscle-constant blob may not grow far beyond the input.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "animation/clips/AnimationClip.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentClipHook(int, const char*, va_list)
{
    return 0;
}

struct ClipView
{
    AnimationClip* clip;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { clip->Transfer(transfer); }
};

size_t gEventsFired = 0;
void CountEvent(AnimationEvent&, Object*, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*) { ++gEventsFired; }

size_t ReservedBytes(const kinetor::memory::ChainedAllocator& allocator)
{
    size_t total = 0;
    for (const auto* block = allocator.GetHead(); block != nullptr; block = block->next)
        total += block->capacity;
    return total;
}

AnimationClip* NewClip(bool compressed)
{
    const RuntimeTypeInfo* type = TypeOf<AnimationClip>();
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetCompressed(compressed);
    return clip;
}

void Check(AnimationClip& clip, size_t inputSize)
{
    if (ReservedBytes(clip.GetClipAllocator()) > 64 * inputSize + 64 * 1024)
        abort();
    clip.AwakeAfterLoad(kDidLoadFromDisk);
    clip.GetTimeRange();
    clip.GetTurnCorrectedSpeed();
    clip.HasMuscleCurves();
    AnimatorEventStep step;
    step.clip = &clip;
    step.previousTime = 0.25f;
    step.time = 3.5f;
    clip.FireClipEvents(step, nullptr);
    step.previousTime = 3.5f;
    step.time = 0.0f;
    step.speed = -1;
    clip.FireClipEvents(step, nullptr);
    ClipView view{&clip};
    std::vector<uint8_t> written;
    WriteToBytes(view, written);
}

TypeTree MakeTree(bool compressed, int16_t version)
{
    AnimationClip* layout = NewClip(compressed);
    TypeTree tree;
    GenerateObjectTypeTree(*layout, tree, 0);
    DestroySingleObject(layout);
    if (version != 0)
        tree.m_Nodes[0].m_Version = version;
    return tree;
}

void ReadConverting(const std::vector<uint8_t>& bytes, const TypeTree& tree)
{
    AnimationClip* clip = NewClip(false);
    if (ReadObjectConverting(*clip, tree, bytes))
        Check(*clip, bytes.size());
    DestroySingleObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterAnimationClasses(); });
        SetAnimationEventDispatchFunction(&CountEvent);
        started = true;
    }
    SetConsoleOutputHook(SilentClipHook);
    const std::vector<uint8_t> bytes(data, data + size);
    {
        AnimationClip* clip = NewClip(false);
        if (ReadObjectBytesExactly(*clip, bytes))
            Check(*clip, size);
        DestroySingleObject(clip);
    }
    // Uncompressed and compressed layouts, and the clip as stored by versions 4 and 5.
    static const TypeTree trees[] = {MakeTree(false, 0), MakeTree(true, 0), MakeTree(false, 4), MakeTree(true, 5)};
    for (const TypeTree& tree : trees)
        ReadConverting(bytes, tree);
    SetConsoleOutputHook(nullptr);
    return 0;
}
