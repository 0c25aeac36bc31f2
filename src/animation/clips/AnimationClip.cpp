/*
 * Implements the clip object: its stored form, the queries on its motion, and the firing of its
 * events. Transfer reads or writes the curves first, then the muscle clip, whose memory comes from
 * the clip's own allocator, then the bindings, after which a read checks that the two fit
 * together. AwakeAfterLoad tells users of the change and marks the cached time range stale, and
 * GetTimeRange rebuilds it on demand. Playing states sit in a ring headed by the clip, which has
 * to be emptied before the clip goes away.
 */
#include "animation/clips/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "objects/transfer/PackedBitVectorTransfer.h"
#include "animation/runtime/GenericBindingNames.h"
#include "core/hash/CRC32.h"
#include "files/persistent/PersistentManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TransferConversions.h"

using kinetor::animation::ClipMuscleConstant;

namespace
{
constexpr int32_t kAnimatorClassID = 95;
// "m_Compressed" and "m_UseHighQualityCurve" carry this meta flag.
constexpr uint32_t kClipSettingMetaFlag = 0x10;
// Callers that never need the rotation curves (the unused-asset collection) set this option:
// the compressed form is then neither built nor read.
constexpr uint32_t kTransferSkipCompressedRotations = kTransferUnusedAssetCollection;
// The pair (+infinity, -infinity) is an inverted range: it is the starting point for min/max
// folding and also marks m_CachedRange as stale.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Passes of the clip one step walks at most. A real step covers a few passes; a clip whose
// length is tiny against the step (or whose event times are not numbers) would otherwise
// keep the main thread in one step for ever.
constexpr int64_t kMaxEventPassesPerStep = int64_t(1) << 16;

AnimationClip::UsersChangedCallback gUsersChangedCallback = nullptr;
AnimationEventDispatchFunction gDispatchAnimationEvent = nullptr;

void AnimationClipClassInit()
{
    RegisterFieldNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// The clip's bounds as stored: "AABB" of "m_Center" and "m_Extent".
struct StoredBounds
{
    AABB& bounds;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds.center, "m_Center");
        transfer.Transfer(bounds.extent, "m_Extent");
    }
};

// Widens the range to cover each curve in the list; an empty list leaves start and stop as they
// were.
template<class Curves>
void FoldKeyRanges(Curves& curves, float& start, float& stop)
{
    for (auto& record : curves)
    {
        float first, last;
        record.curve.GetRange(first, last);
        start = std::min(start, first);
        stop = std::max(stop, last);
    }
}

bool IsAnimatorCurve(const FloatCurve& curve) { return ClassIDOfType(curve.classID) == kAnimatorClassID; }

uint32_t AttributeCRC(const core::string& attribute) { return ComputeCRC32(attribute.c_str(), attribute.size()); }
} // namespace

// Links this node into a ring ahead of the given one. Passing the ring's head appends at the end.
// The node must not be in a ring already, because its old links are overwritten without repairing
// the neighbours.
void ClipStateUserNode::InsertBefore(ClipStateUserNode& position)
{
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

void ClipStateUserNode::Unlink()
{
    // A null next marks a node that is in no ring, which makes a second Unlink harmless.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void SetAnimationEventDispatchFunction(AnimationEventDispatchFunction function) { gDispatchAnimationEvent = function; }
AnimationEventDispatchFunction GetAnimationEventDispatchFunction() { return gDispatchAnimationEvent; }

void AnimationClip::SetUsersChangedCallback(UsersChangedCallback callback) { gUsersChangedCallback = callback; }

void AnimationClip::RegisterClass()
{
    ObjectClassDescription description{"AnimationClip", "", kAnimationClipClassID, false, false, &AnimationClipClassInit, nullptr,
                                       nullptr};
    RegisterObjectClass<AnimationClip>(description);
}

// The cached range starts as (0, 0), which is not the stale marker, so GetTimeRange returns it
// unchanged until AwakeAfterLoad has run.
AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode),
      m_ClipAllocator(4096, label),
      m_SampleRate(60),
      m_Compressed(false),
      m_UseHighQualityCurve(true),
      m_WrapMode(0),
      m_RotationCurves(kMemAnimation),
      m_EulerCurves(kMemAnimation),
      m_PositionCurves(kMemAnimation),
      m_ScaleCurves(kMemAnimation),
      m_FloatCurves(kMemAnimation),
      m_PPtrCurves(kMemAnimation),
      m_Events(kMemAnimation),
      m_Legacy(false),
      m_MuscleClip(nullptr),
      m_MuscleClipSize(0),
      m_CachedRange(0.0f, 0.0f),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    // A head linked to itself is the empty ring; InsertBefore depends on this, since it
    // dereferences the neighbour's previous link without a test.
    m_StateUsers.previous = &m_StateUsers;
    m_StateUsers.next = &m_StateUsers;
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
    // Nodes belong to their states; the head only forgets them.
    m_StateUsers.previous = nullptr;
    m_StateUsers.next = nullptr;
}

// Drops the constant and whatever else was taken from the clip's allocator in one go. Pointers
// obtained from the muscle clip earlier are invalid afterwards. The getters then fall back to
// their defaults where no other constant is found.
void AnimationClip::ReleaseMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
}

void AnimationClip::MainThreadCleanup()
{
    // The callback gets a null clip while the ring is still complete, so it can visit the states
    // that are about to lose this clip.
    if (gUsersChangedCallback != nullptr)
        gUsersChangedCallback(nullptr, m_StateUsers);
    // Unlink moves the head's next link on, so taking the first node each time empties the ring.
    // The null test covers a head that has already been cleared.
    while (m_StateUsers.next != nullptr && m_StateUsers.next != &m_StateUsers)
        m_StateUsers.next->Unlink();
    NotifyUsers(kDidDeleteMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyUsers(kDidModifyMotion);
    // Marked stale before the callback below, so that a GetTimeRange call made from it folds the
    // newly loaded curves.
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    if (gUsersChangedCallback != nullptr)
        gUsersChangedCallback(this, m_StateUsers);
}

void AnimationClip::SetName(const char* name)
{
    // The old name is copied because the name may be replaced by the call below. The stored names
    // are then compared, so setting an equal name notifies nobody.
    const core::string previous(GetName(), kMemTempAlloc);
    Super::SetName(name);
    if (strcmp(previous.c_str(), GetName()) != 0)
        NotifyUsers(kDidModifyMotion);
}

// Replaces the muscle clip held so far. The size is only recorded here and reserves nothing, but
// it matters later: CheckMuscleClip skips a clip whose size is 0.
ClipMuscleConstant* AnimationClip::CreateMuscleClip(uint32_t size)
{
    ReleaseMuscleClip();
    m_MuscleClipSize = size;
    m_MuscleClip = m_ClipAllocator.Construct<ClipMuscleConstant>(16);
    return m_MuscleClip;
}

// Without a constant the duration is 0, which FireClipEvents must guard against before dividing by
// it.
float AnimationClip::GetMotionDuration() const
{
    const ClipMuscleConstant* constant = GetAnyMuscleClip();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const ClipMuscleConstant* constant = GetAnyMuscleClip();
    return constant != nullptr ? constant->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const ClipMuscleConstant* constant = GetAnyMuscleClip();
    if (constant == nullptr)
        return Vector3f(0, 0, 0);
    return Vector3f(constant->m_AverageSpeed.x, constant->m_AverageSpeed.y, constant->m_AverageSpeed.z);
}

// Scales the linear speed by 1 plus the square of half the angular speed. A speed of 2 with an
// angular speed of 1 gives 2 * (0.25 + 1) = 2.5.
float AnimationClip::GetTurnCorrectedSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double half = double(GetAverageAngularSpeed()) * 0.5;
    return float(double(length) * (half * half + 1.0));
}

// A muscle constant settles the answer alone. Without one, the float curves are searched for an
// animator attribute whose binding index lies past the root motion entries. Transfer relies on
// this second way for old data, as it asks before the muscle clip has been read.
bool AnimationClip::HasMuscleCurves() const
{
    if (const ClipMuscleConstant* constant = GetAnyMuscleClip())
        return kinetor::animation::HasHumanCurves(*constant);
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (IsAnimatorCurve(curve) &&
            kinetor::animation::GetGenericBindingIndex(AttributeCRC(curve.attribute)) > kinetor::animation::kLastRootGenericBinding)
            return true;
    }
    return false;
}

bool AnimationClip::GetLoopTime() const
{
    const ClipMuscleConstant* constant = GetAnyMuscleClip();
    return constant != nullptr && constant->m_LoopTime;
}

dynamic_array<int32_t> AnimationClip::CollectAnimationClips() const
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

std::pair<float, float> AnimationClip::GetTimeRange()
{
    if (!(m_CachedRange.first == kInfinity && m_CachedRange.second == -kInfinity))
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    // Legacy clips take their range from curves and events alone, even if a muscle clip is
    // present.
    if (!m_Legacy && m_MuscleClip != nullptr)
    {
        start = m_MuscleClip->m_StartTime;
        stop = m_MuscleClip->m_StopTime;
    }
    FoldKeyRanges(m_RotationCurves, start, stop);
    FoldKeyRanges(m_EulerCurves, start, stop);
    FoldKeyRanges(m_PositionCurves, start, stop);
    FoldKeyRanges(m_ScaleCurves, start, stop);
    FoldKeyRanges(m_FloatCurves, start, stop);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // An object-reference curve holds its last value for one frame.
        start = std::min(start, curve.curve.front().time);
        // At a sample rate of 60, a last key at 2.0 extends the range to about 2.0167.
        stop = std::max(stop, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    // Only the first and last events are looked at, which relies on the list being sorted by time.
    // Times that are not finite are left out so that they cannot spoil the range.
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // A clip with nothing in it gets the range 0 to 1. Storing the inverted pair instead would
    // read as stale, and the fold would run again on each call.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0;
        stop = 1;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

void AnimationClip::CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const
{
    compressed.clear();
    compressed.resize_initialized(m_RotationCurves.size());
    bool logged = false;
    for (size_t k = 0; k < m_RotationCurves.size(); ++k)
    {
        const QuaternionCurve& curve = m_RotationCurves[k];
        // Only the first key is tested, which is enough when keys are in time order, and the small
        // tolerance lets rounding noise around zero pass. The flag limits the message to one per
        // call, however many curves are affected.
        if (!logged && !curve.curve.m_Curve.empty() && curve.curve.m_Curve[0].time < -0.00001f)
        {
            char text[512];
            snprintf(text, sizeof(text),
                     "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time "
                     "keys are not supported in compressed animation clips!",
                     GetName());
            LogMessage(text, 0, "", __LINE__, kLogMessage, GetInstanceID());
            logged = true;
        }
        compressed[k].CompressQuatCurve(curve);
    }
}

// Replaces the rotation curves completely; their number becomes that of the compressed ones.
void AnimationClip::DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.resize_initialized(compressed.size());
    for (size_t k = 0; k < compressed.size(); ++k)
        compressed[k].DecompressQuatCurve(m_RotationCurves[k]);
}

// Renames the seven motion attributes to their root counterparts, for example "MotionT.x" to
// "RootT.x". The match is on the full name and only for animator curves, so an equally named
// attribute of another type stays as it is.
void AnimationClip::RenameMotionCurvesToRoot()
{
    static const char* const kMotion[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kRoot[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (!IsAnimatorCurve(curve))
            continue;
        for (size_t i = 0; i < 7; ++i)
        {
            if (strcmp(curve.attribute.c_str(), kMotion[i]) == 0)
            {
                curve.attribute.assign(kRoot[i]);
                break;
            }
        }
    }
}

// Checks that the muscle clip supplies the curves the bindings ask for. It must run after both
// have been read. A clip that fails loses its constant, so later code sees a clip without one and
// does not sample bad data.
void AnimationClip::CheckMuscleClip()
{
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return;
    const uint64_t required = kinetor::animation::GetBindingsCurveCount(m_ClipBindingConstant);
    // Clamped and not cut to 32 bits: a count of 2^32 + 5 would otherwise turn into 5 and might
    // pass the check.
    const uint32_t clamped = required > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(required);
    if (kinetor::animation::IsClipMuscleConstantSampleable(*m_MuscleClip, clamped))
        return;
    // Damaged data is named with the file it was read from, and the run counts as one that
    // met damaged data.
    const core::string file = PathNameOfObject(GetInstanceID());
    if (file.empty())
        ErrorStringMsg("AnimationClip '%s' has corrupt muscle clip data and cannot be sampled", GetName());
    else
    {
        NoteUnreadableDataFile();
        ErrorStringMsg("AnimationClip '%s' of \"%s\" has corrupt muscle clip data and cannot be sampled", GetName(), file.c_str());
    }
    ReleaseMuscleClip();
}

namespace
{
// The bytes a reader has left of the object's data: what a size hint from the file may ask
// to reserve at most.
uint64_t ObjectBytesLeft(TransferStreamReader& reader)
{
    TransferReadCursor& cursor = reader.GetCachedReader();
    const uint64_t position = cursor.GetPosition();
    // The comparison comes before the subtraction because the values are unsigned; a position past
    // the end would wrap round to a huge number.
    return cursor.IsOutOfBounds() || cursor.GetWindowEnd() <= position ? 0 : cursor.GetWindowEnd() - position;
}
uint64_t ObjectBytesLeft(TransferConvertingReader& reader)
{
    const uint64_t position = reader.GetCurrentPosition();
    const uint64_t end = reader.GetCachedReader().GetWindowEnd();
    return end <= position ? 0 : end - position;
}
} // namespace

template<class TransferFunction>
void AnimationClip::ReserveMuscleClipBlock(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        // The recorded size comes from the file, so it is limited by the data that can really
        // follow. A size of 4,000,000,000 with 5,000 bytes left adds a block of 5,000.
        const uint64_t hint = std::min<uint64_t>(m_MuscleClipSize, ObjectBytesLeft(transfer));
        m_ClipAllocator.AddBlock(size_t(hint));
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    void* previousUserData = transfer.GetUserData();
    // The allocator travels as the transfer's user data, where the nested transfers can get at it.
    // The previous value is put back at the end so that the fields after this one are not
    // affected.
    transfer.SetUserData(static_cast<kinetor::memory::Allocator*>(&m_ClipAllocator));
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        // Reading and writing both need a real object here, so writing a clip without a constant
        // creates a default one that the clip then keeps.
        if (m_MuscleClip == nullptr)
        {
            ReserveMuscleClipBlock(transfer);
            m_MuscleClip = m_ClipAllocator.Construct<ClipMuscleConstant>(16);
        }
    }
    if (m_MuscleClip != nullptr)
    {
        transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    }
    else
    {
        // A pass that neither reads nor writes still has to visit the field, so it gets a
        // temporary and the clip stays unchanged.
        ClipMuscleConstant layout;
        transfer.Transfer(layout, "m_MuscleClip");
    }
    transfer.SetUserData(previousUserData);
}

// Both the plain and the compressed field are transferred in either mode, in the same order, with
// an empty temporary in place of the unused one. That keeps the stored layout independent of the
// setting. m_Compressed must have been transferred before this call, because it picks the branch.
template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if (!m_Compressed)
    {
        TransferAlignedArray(transfer, m_RotationCurves, "m_RotationCurves", kMetaHideInEditor);
        dynamic_array<CompressedAnimationCurve> dropped(kMemTempAlloc);
        TransferAlignedArray(transfer, dropped, "m_CompressedRotationCurves", kMetaHideInEditor);
        return;
    }
    QuaternionCurves dropped(kMemTempAlloc);
    TransferAlignedArray(transfer, dropped, "m_RotationCurves", kMetaHideInEditor);
    if ((transfer.GetFlags() & kTransferSkipCompressedRotations) != 0)
        return;
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    // Compression goes into a temporary, so writing a compressed clip leaves its full rotation
    // curves in memory.
    if constexpr (TransferFunction::kIsWriting)
        CompressRotationCurves(compressed);
    TransferAlignedArray(transfer, compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
    {
        // A file without the field keeps the curves held.
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            DecompressRotationCurves(compressed);
    }
}

// The order of these calls is the stored order, so moving one changes the format. Some steps also
// need earlier results: the rotation curves need m_Compressed, the renaming needs the float
// curves, and the final check needs both the muscle clip and the bindings.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kClipSettingMetaFlag);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kClipSettingMetaFlag);
    // Three one-byte flags were just transferred, so the stream has to be brought back to its
    // alignment before the arrays.
    transfer.Align();
    TransferRotationCurves(transfer);
    TransferAlignedArray(transfer, m_EulerCurves, "m_EulerCurves", kMetaHideInEditor);
    TransferAlignedArray(transfer, m_PositionCurves, "m_PositionCurves", kMetaHideInEditor);
    TransferAlignedArray(transfer, m_ScaleCurves, "m_ScaleCurves", kMetaHideInEditor);
    TransferAlignedArray(transfer, m_FloatCurves, "m_FloatCurves", kMetaHideInEditor);
    TransferAlignedArray(transfer, m_PPtrCurves, "m_PPtrCurves", kMetaHideInEditor);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    StoredBounds bounds{m_Bounds};
    transfer.Transfer(bounds, "m_Bounds");
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        // Data of version 4 or lower that has no muscle curves gets its motion curves renamed.
        // This can only happen after m_FloatCurves has been read.
        if (transfer.IsVersionSmallerOrEqual(4) && !HasMuscleCurves())
            RenameMotionCurvesToRoot();
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            // Up to version 5 the type number decides about legacy, overriding the flag read
            // above. A missing field counts as 1 and makes the clip legacy; a stored 2 makes it
            // non-legacy.
            if (!transfer.DidReadLastTransfer())
                animationType = 1;
            m_Legacy = animationType == 1;
        }
    }
    if constexpr (!TransferFunction::kIsRemapping)
        TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    TransferAlignedArray(transfer, m_Events, "m_Events", kMetaHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        CheckMuscleClip();
}

// Fires the events passed between the previous time b and the current time a. Going forward these
// are the times with b < t <= a, so an event exactly on a step's end fires in that step and not
// again in the next, which starts there. A looping clip is treated as repeated passes, each
// shifted by the clip length. The early exits expect the events to be sorted by time.
void AnimationClip::FireClipEvents(const AnimatorEventStep& step, Object* target)
{
    const float a = step.time;
    const float b = step.previousTime;
    if (a == b || m_Events.empty() || gDispatchAnimationEvent == nullptr)
        return;
    const float length = GetMotionDuration();
    const bool loops = a >= length && GetLoopTime() && length != 0;
    // Counted in 64 bits: a long-running looping state reaches pass counts beyond 2^31.
    int64_t passes = 1;
    if (loops)
    {
        const double count = double(std::floor(a / length)) + 1.0;
        // Written as a negated comparison so that a NaN count returns here as well.
        if (!(count >= 1.0))
            return;
        // The limit stays below the largest 64-bit integer, since converting a larger double would
        // be undefined.
        passes = count > 9.0e18 ? int64_t(9.0e18) : int64_t(count);
    }
    const int32_t self = GetInstanceID();
    // A receiver may change the event list or destroy the clip: indices are re-checked after
    // every call out, and a clip that went away stops firing.
    auto dispatch = [&](size_t index) {
        gDispatchAnimationEvent(m_Events[index], target, nullptr, step.stateInfo, step.clipInfo);
        // The clip is looked up by its ID again after the call. If the result is false, the
        // members must not be touched any more, which is why the callers return at once.
        return PPtrToObject(self) == this;
    };
    if (b < a)
    {
        // Time moved forward although the speed is negative, so nothing fires; signbit also
        // catches negative zero.
        if (std::signbit(step.speed))
            return;
        // Passes whose last event lies at or before b fire nothing: start a little before the
        // first pass that can reach past b (the pass offsets are single-precision products).
        int64_t firstPass = 0;
        if (passes > 1)
        {
            const double first = std::floor((double(b) - double(m_Events.back().time)) / double(length));
            // With length 2, b = 1000 and a last event at 1.5, the quotient floors to 499. A NaN
            // event time fails this test and leaves the start at pass 0.
            if (first > 0)
                firstPass = first >= double(passes) ? passes : int64_t(first);
            // Steps back one pass, plus one more for each 1,048,576 passes, because the rounding
            // error of the single-precision offset grows with the pass number. In the example
            // above the walk starts at 498.
            firstPass = std::max<int64_t>(0, firstPass - 1 - (firstPass >> 20));
        }
        for (int64_t pass = firstPass; pass < passes && pass - firstPass < kMaxEventPassesPerStep; ++pass)
        {
            // A receiver may have emptied the list during the previous pass, and front() below
            // needs an element.
            if (m_Events.empty())
                return;
            const float offset = length * float(pass);
            if (offset + m_Events.front().time > a)
                break; // this pass and all later ones lie past a
            // In the last of several passes an event at time 0 falls on the loop point itself, so
            // it fires there only if the step sets wrapStart.
            const bool skipZero = pass == passes - 1 && passes >= 2 && !step.wrapStart;
            for (size_t i = 0; i < m_Events.size(); ++i)
            {
                const float eventTime = m_Events[i].time;
                if (skipZero && eventTime == 0.0f)
                    continue;
                const float t = offset + eventTime;
                if (t > a)
                    break;
                // With length 2 and an event at 1.5, a step from 3 to 5 has three passes, giving
                // times 1.5, 3.5 and 5.5. Only 3.5 lies within the step and fires.
                if (b < t && !dispatch(i))
                    return;
            }
        }
    }
    else
    {
        // Backward: past the pass whose latest event falls below a nothing fires.
        int64_t lastPass = passes - 1;
        if (passes > 1)
        {
            const double last = std::floor((double(m_Events.back().time) - double(a)) / double(length)) + 1.0;
            // A result that is not finite keeps the last possible pass, and the range is tested
            // before the conversion to an integer.
            if (std::isfinite(last))
                lastPass = last < 0 ? 0 : (last >= double(passes - 1) ? passes - 1 : int64_t(last));
            lastPass = std::min(passes - 1, lastPass + 1 + (lastPass >> 20));
        }
        // The pass numbers start at 0, so the limit less one allows exactly kMaxEventPassesPerStep
        // passes.
        lastPass = std::min(lastPass, kMaxEventPassesPerStep - 1);
        for (int64_t pass = 0; pass <= lastPass; ++pass)
        {
            const float offset = length * float(pass);
            // Events are taken from latest to earliest, matching the direction of time.
            for (size_t i = m_Events.size(); i-- > 0;)
            {
                // A receiver may have shortened the list, so indices past its new end are skipped
                // until the walk reaches entries that still exist.
                if (i >= m_Events.size())
                    continue;
                const float t = m_Events[i].time - offset;
                if (t < a)
                    break;
                // The bounds are mirrored here: a is included and b is not, so an event at the
                // previous time does not fire a second time on the way back.
                if (t < b && !dispatch(i))
                    return;
            }
        }
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(AnimationClip)
