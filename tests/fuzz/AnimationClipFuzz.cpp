// Fuzz target: an AnimationClip read from arbitrary bytes by the stream reader and by the
// converting reader (with the tree of an uncompressed and of a compressed clip, and with
// the clip stamped as versions 4 and 5 so the upgrades run), then awoken, asked for its time
// range and motion queries, stepped forward and backward through its events, merged with
// itself into clip set bindings and written back. The muscle-constant blob may not grow far
// beyond the input; no clip set entry may name more curves than the clip has.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "animation/bindings/ClipSetBindings.h"
#include "animation/clips/AnimationClip.h"
#include "animation/clips/ClipMuscleConstant.h"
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

// The clip twice (its bindings merge with themselves) and a null entry.
void CheckClipSet(AnimationClip& clip)
{
    kinetor::memory::KinetorAllocator allocator(kMemAnimation);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(&clip);
    clips.push_back(nullptr);
    clips.push_back(&clip);
    kinetor::animation::AnimationSet* set = kinetor::animation::BuildClipSetBindings(clips, allocator);
    if (set == nullptr)
        return;
    const kinetor::animation::ClipMuscleConstant* constant = clip.GetMuscleClip();
    const uint32_t curves = constant != nullptr ? kinetor::animation::GetClipCurveCount(*constant) : 0;
    if (set->m_ClipBindings->m_Entries[0].m_CurveCount > curves || set->m_ClipBindings->m_Entries[1].m_CurveCount != 0)
        abort();
    kinetor::animation::DestroyClipSetBindings(set, allocator);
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
    CheckClipSet(clip);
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
