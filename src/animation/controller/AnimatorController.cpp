/*
 * Loads and stores a controller: its state machine constant, table of strings, clips and state
 * machine behaviours. Reading builds the constant in the controller's own allocator and drops it
 * if validation fails; the awake step then derives the animation set from the clips through a
 * build function installed from outside. Constant and set are tied to that allocator, so Clear
 * lets go of both before resetting it. Changes to clips arrive as messages and are passed on to
 * the controller's users.
 */
#include "animation/controller/AnimatorController.h"

#include <utility>
#include <vector>

#include "animation/controller/BlobArray.h"
#include "animation/controller/ControllerConstant.h"
#include "animation/controller/ControllerConstantValidation.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"

using kinetor::animation::ControllerConstant;

namespace
{
// Null until SetAnimationSetBuildFunction is called; a controller awakened before that gets no
// animation set.
AnimationSetBuildFunction gBuildAnimationSet = nullptr;

// A clip that changed or went away: the controller's users rebuild what they derived.
void PassClipChangeToUsers(Object* receiver, int, MessageData&)
{
    // The cast holds because the callback is registered for the AnimatorController type alone.
    static_cast<AnimatorController*>(receiver)->NotifyUsers(kDidModifyAnimatorController);
}

void AnimatorControllerClassInit()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AnimatorController>(), kDidModifyMotion, &PassClipChangeToUsers,
                                                kDidModifyMotion.parameterType);
    GetMessageHandler().RegisterMessageCallback(TypeOf<AnimatorController>(), kDidDeleteMotion, &PassClipChangeToUsers,
                                                kDidDeleteMotion.parameterType);
}

// The stream form of one table-of-strings entry.
typedef std::pair<uint32_t, core::string> StringEntry;
} // namespace

void SetAnimationSetBuildFunction(AnimationSetBuildFunction function) { gBuildAnimationSet = function; }

void AnimatorController::RegisterClass()
{
    ObjectClassDescription description{"AnimatorController", "", kAnimatorControllerClassID, false, false,
                                       &AnimatorControllerClassInit, nullptr, nullptr};
    RegisterObjectClass<AnimatorController>(description);
}

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode),
      m_AnimationClips(kMemDynamicArray),
      m_Allocator(kBlobBlockSize, label),
      m_Controller(nullptr),
      m_ControllerSize(0),
      m_AnimationSet(nullptr),
      m_MultiThreadedStateMachine(true),
      m_StateMachineBehaviours(kMemDynamicArray)
{
}

void AnimatorController::MainThreadCleanup()
{
    Clear();
    Super::MainThreadCleanup();
}

void AnimatorController::Clear()
{
    // These pointers refer to storage taken from m_Allocator, so they are nulled before Reset
    // releases its blocks.
    m_AnimationSet = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.Clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A set that already exists is kept, so a repeated awake does not take more storage from the
    // allocator. Without a constant, for example after failed validation, neither the clip links
    // nor the set are made.
    if (m_AnimationSet != nullptr || m_Controller == nullptr)
        return;
    LinkClipUsers();
    if (gBuildAnimationSet != nullptr)
        m_AnimationSet = gBuildAnimationSet(m_AnimationClips, m_Allocator);
}

// The flag is ignored. The result is null until a constant is read or created, and again after
// Clear or a failed validation.
const ControllerConstant* AnimatorController::GetControllerConstant(bool) const { return m_Controller; }

// Returns a copy, so the text stays usable after the table is cleared. An unknown ID gives an
// empty string rather than an error.
core::string AnimatorController::StringFromID(uint32_t id) const
{
    auto it = m_TOS.find(id);
    if (it == m_TOS.end())
        return core::string(kMemString);
    return it->second;
}

AnimationClipVector AnimatorController::GetAnimationClipsCopy() const { return AnimationClipVector(m_AnimationClips); }

void AnimatorController::SetAnimationClips(const AnimationClipVector& clips)
{
    m_AnimationClips.assign(clips.begin(), clips.end());
}

void AnimatorController::SetStateMachineBehaviours(const StateMachineBehaviourVector& behaviours,
                                                   const StateMachineBehaviourVectorDescription& description)
{
    m_StateMachineBehaviours.assign(behaviours.begin(), behaviours.end());
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges = description.m_StateMachineBehaviourRanges;
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.assign(
        description.m_StateMachineBehaviourIndices.begin(), description.m_StateMachineBehaviourIndices.end());
}

// An ID already in the table keeps its first text, as emplace does not overwrite.
void AnimatorController::AddString(uint32_t id, const core::string& text) { m_TOS.emplace(id, text); }

void AnimatorController::CreateEmptyConstant()
{
    // The reserved block becomes the current one, so the constant is laid out in it as far
    // as it covers it. The file's word is not trusted for a huge reservation.
    if (m_ControllerSize <= kMaxReservedControllerSize)
        m_Allocator.AddBlock(m_ControllerSize);
    m_Controller = m_Allocator.Construct<ControllerConstant>(8);
}

template<class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    // The blob records take their storage from the asset's allocator.
    void* previousUserData = transfer.GetUserData();
    // The previous user data is put back once the constant is done, so the allocator is not seen
    // by the fields that follow.
    transfer.SetUserData(static_cast<kinetor::memory::Allocator*>(&m_Allocator));
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        // Reading needs an object to fill and writing needs one to store, so both create a missing
        // constant. Other transfers leave m_Controller null and walk a temporary instead.
        if (m_Controller == nullptr)
            CreateEmptyConstant();
    }
    if (m_Controller != nullptr)
    {
        transfer.Transfer(*m_Controller, "m_Controller");
    }
    else
    {
        // The type tree of a controller without a constant.
        ControllerConstant layout;
        transfer.Transfer(layout, "m_Controller");
    }
    transfer.SetUserData(previousUserData);
    if constexpr (TransferFunction::kIsReading)
    {
        // Checked right after reading, before other code can follow the constant's offsets and
        // indices. Nulling the pointer also makes AwakeAfterLoad stop early.
        if (m_Controller != nullptr && !kinetor::animation::ValidateControllerConstant(*m_Controller))
            m_Controller = nullptr; // its blocks go with the next Clear
    }
}

template<class TransferFunction>
void AnimatorController::TransferTableOfStrings(TransferFunction& transfer)
{
    // The map goes through a list of pairs: filled from m_TOS when not reading, and turned back
    // into the map after a read.
    std::vector<StringEntry> entries;
    if constexpr (!TransferFunction::kIsReading)
    {
        entries.reserve(m_TOS.size());
        for (const auto& entry : m_TOS)
            entries.emplace_back(entry.first, entry.second);
    }
    TransferAsMap(transfer, entries, "m_TOS");
    if constexpr (TransferFunction::kIsReading)
    {
        // When a converting read finds no such field, the current table stays as it is instead of
        // being emptied.
        if (TransferFunction::kIsConverting && !transfer.DidReadLastTransfer())
            return;
        m_TOS.clear();
        for (StringEntry& entry : entries)
            m_TOS.emplace(entry.first, std::move(entry.second)); // a repeated key keeps the first text
    }
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    // Remapping passes over the constant and the strings and goes on to the clips and behaviours.
    // In the other transfers the constant precedes the strings, and this call order is the stream
    // order, so moving a line changes the stored layout.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        TransferConstant(transfer);
        TransferTableOfStrings(transfer);
    }
    TransferAlignedArray(transfer, m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    TransferAlignedArray(transfer, m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaHideInEditor);
    // Pads after the single flag, so that whatever follows in the stream starts aligned.
    transfer.Align();
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(AnimatorController)
