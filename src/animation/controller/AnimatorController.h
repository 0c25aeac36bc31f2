#pragma once
// AnimatorController: the controller asset an animator plays. It owns the compiled
// controller constant in its blob allocator, the text behind the hashes the constant uses,
// the clips its blend-tree leaves index, its state machine behaviours with the table that
// assigns them to states, and whether it may be evaluated off the main thread.
//
// A constant read from a file is range-checked before anything can index it; one that
// fails is dropped and the asset then answers as a controller without a constant.
#include <map>

#include "animation/controller/KinetorMemory.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"

inline constexpr int32_t kAnimatorControllerClassID = 91;

// Builds the animation set of a clip list from the allocator. The animation module installs
// the builder; without one a controller keeps no set, which readers treat as "no set".
typedef kinetor::animation::AnimationSet* (*AnimationSetBuildFunction)(const AnimationClipVector& clips,
                                                                       kinetor::memory::Allocator& allocator);
void SetAnimationSetBuildFunction(AnimationSetBuildFunction function);

class AnimatorController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
public:
    // Blocks of the blob allocator when no size is reserved for the constant.
    static constexpr size_t kBlobBlockSize = 4096;
    // The largest block a read reserves for the constant on the file's word; a larger
    // m_ControllerSize lays the constant out in ordinary blocks.
    static constexpr uint32_t kMaxReservedControllerSize = 8u * 1024u * 1024u;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);

    // Clear, then the base cleanup (users told, lists unlinked).
    void MainThreadCleanup() override;
    // Links the clips and builds the animation set, once, when there is a constant.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    const kinetor::animation::ControllerConstant* GetControllerConstant(bool flag = true) const override;
    const kinetor::animation::AnimationSet* GetAnimationSet() const override { return m_AnimationSet; }
    const AnimationClipVector& GetAnimationClips() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipVector GetAnimationClipsCopy() const override;

    // Drops the constant, the set, the table of strings, the lists and the description and
    // frees every blob; the reserved size stays.
    void Clear();

    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const kinetor::memory::ChainedAllocator& GetBlobAllocator() const { return m_Allocator; }
    const std::map<uint32_t, core::string>& GetTableOfStrings() const { return m_TOS; }

    // For builders and tests; the data a file would carry.
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    void SetAnimationClips(const AnimationClipVector& clips);
    void SetStateMachineBehaviours(const StateMachineBehaviourVector& behaviours, const StateMachineBehaviourVectorDescription& description);
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }
    // Adds the text of a hash; an existing entry stays.
    void AddString(uint32_t id, const core::string& text);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The constant every read and write starts from when there is none: the reserved block,
    // then an empty root record in it.
    void CreateEmptyConstant();
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferTableOfStrings(TransferFunction& transfer);

    AnimationClipVector m_AnimationClips;
    kinetor::memory::ChainedAllocator m_Allocator;
    kinetor::animation::ControllerConstant* m_Controller;
    uint32_t m_ControllerSize;
    kinetor::animation::AnimationSet* m_AnimationSet;
    std::map<uint32_t, core::string> m_TOS;
    bool m_MultiThreadedStateMachine;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourVector m_StateMachineBehaviours;
};
