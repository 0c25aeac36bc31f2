// Writes the seed corpus of the AnimationClip fuzz target: an uncompressed and a compressed
// clip with curves of every kind and events, and clips whose muscle constants hold
// streamed, dense and constant curves, in their stream form.
// Usage: animation_clip_corpus_gen <output folder>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "animation/clips/AnimationClip.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
// Gives WriteToBytes a type name and a Transfer template for an object, and hands the transfer on
// to the object's own. It only borrows the pointer, so the object must outlive the view.
template<class T>
struct ObjectView
{
    T* object;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

AnimationClip* NewClip()
{
    const RuntimeTypeInfo* type = TypeOf<AnimationClip>();
    return static_cast<AnimationClip*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault));
}

void FillCurves(AnimationClip& clip)
{
    clip.SetName("Seed");
    QuaternionCurve& rotation = clip.GetRotationCurves().emplace_back();
    rotation.path.assign("hips");
    rotation.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    // A quarter turn about y: the sine and cosine of the 45 degree half angle are both about
    // 0.7071.
    rotation.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0.7071f, 0, 0.7071f), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0.5f, 0, 0)));
    Vector3Curve& position = clip.GetPositionCurves().emplace_back();
    position.curve.m_Curve.push_back(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    // This key at 2 lies past the last rotation key at 1, so the clip's curves end at different
    // times.
    position.curve.m_Curve.push_back(KeyframeTpl<Vector3f>(2, Vector3f(1, 2, 3)));
    FloatCurve& f = clip.GetFloatCurves().emplace_back();
    f.attribute.assign("MotionQ.w");
    f.classID = TypeOfClassID(95);
    f.curve.m_Curve.push_back(Keyframe(0, 1));
    PPtrCurve& p = clip.GetPPtrCurves().emplace_back();
    // The empty braces leave the keyframe's reference at its default, so no other object has to
    // exist for this seed.
    p.curve.push_back(PPtrKeyframe{0.5f, {}});
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        AnimationEvent& e = clip.GetEvents().emplace_back();
        e.time = t;
        e.functionName.assign("Step");
    }
}

// The inner clip and its three arrays are allocated from scratch, not from the clip, so scratch
// has to stay alive until the clip is written. Each size field is set by hand and must match its
// array.
void FillConstant(AnimationClip& clip, kinetor::memory::Allocator& scratch)
{
    using namespace kinetor::animation;
    ClipMuscleConstant* constant = clip.CreateMuscleClip(4096);
    constant->m_StopTime = 2;
    constant->m_LoopTime = true;
    Clip* inner = NewBlobRecord<Clip>(&scratch);
    const float inf = std::numeric_limits<float>::infinity();
    uint32_t infBits;
    // The stream mixes integers and float bit patterns in one word array, so infinity goes in as
    // its bits; memcpy does this without breaking the aliasing rules. The 0x3F800000 below is 1.0f
    // in the same form.
    std::memcpy(&infBits, &inf, 4);
    uint32_t* words = static_cast<uint32_t*>(scratch.Allocate(9 * 4, 4));
    const uint32_t stream[9] = {0, 1, 0, 0, 0, 0, 0x3F800000u, infBits, 0};
    std::memcpy(words, stream, sizeof(stream));
    inner->m_StreamedClip.data.Set(words);
    inner->m_StreamedClip.dataSize = 9;
    inner->m_StreamedClip.curveCount = 1;
    float* samples = static_cast<float*>(scratch.Allocate(4 * 4, 4));
    for (int i = 0; i < 4; ++i)
        samples[i] = float(i);
    // 2 frames of 2 curves take 2 * 2 = 4 samples, which is the array size set below.
    inner->m_DenseClip.m_FrameCount = 2;
    inner->m_DenseClip.m_CurveCount = 2;
    inner->m_DenseClip.m_SampleRate = 10;
    inner->m_DenseClip.m_SampleArray.Set(samples);
    inner->m_DenseClip.m_SampleArraySize = 4;
    float* constants = static_cast<float*>(scratch.Allocate(4, 4));
    constants[0] = 0.5f;
    inner->m_ConstantClip.data.Set(constants);
    inner->m_ConstantClip.dataSize = 1;
    constant->m_Clip.Set(inner);
    constant->m_IndexArray[7] = 0;
    // There are 1 streamed, 2 dense and 1 constant curves, 4 in all, so 0 and 3 are the lowest and
    // highest curve numbers in range.
    constant->m_IndexArray[50] = 3;
    GenericBinding binding;
    binding.typeID = 4;
    binding.attribute = kBindTransformPosition;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    // The first entry keeps type 4, since push_back stored its own copy. The second differs only
    // in its type and keeps the position attribute.
    binding.typeID = 114;
    clip.GetBindingConstant().genericBindings.push_back(binding);
}

bool WriteSeed(const std::string& path, AnimationClip& clip)
{
    ObjectView<AnimationClip> view{&clip};
    std::vector<uint8_t> bytes;
    // If the transfer fails, no file is written and the seed counts as failed.
    return WriteToBytes(view, bytes) && WriteCorpusFile(path, bytes);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // Has to run before the first NewClip, which looks up the class's type and produces an object
    // from it.
    InitializeObjectModel([] { RegisterAnimationClasses(); });
    const std::string folder = argv[1];
    kinetor::memory::ChainedAllocator scratch(4096, kMemAnimation);
    AnimationClip* plain = NewClip();
    FillCurves(*plain);
    AnimationClip* compressed = NewClip();
    FillCurves(*compressed);
    compressed->SetCompressed(true);
    AnimationClip* constant = NewClip();
    FillConstant(*constant, scratch);
    AnimationClip* both = NewClip();
    FillCurves(*both);
    FillConstant(*both, scratch);
    AnimationClip* empty = NewClip();
    // The chain stops at the first seed that fails, so later ones are not written and the exit
    // code is 1.
    const bool ok = WriteSeed(folder + "/clip_curves.bin", *plain) && WriteSeed(folder + "/clip_compressed.bin", *compressed) &&
                    WriteSeed(folder + "/clip_constant.bin", *constant) && WriteSeed(folder + "/clip_curves_constant.bin", *both) &&
                    WriteSeed(folder + "/clip_empty.bin", *empty);
    return ok ? 0 : 1;
}
