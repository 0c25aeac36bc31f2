#pragma once
// RuntimeAnimatorController: the abstract base of controller assets. It keeps the list of
// its users (animators link their controller-users list here) and links itself as a user
// of every clip it plays, so that a clip change reaches the animators through it.
#include "animation/controller/Motion.h"
#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "objects/transfer/ObjectReferenceField.h"

class AnimationClip;
class MonoBehaviour;
struct StateMachineBehaviourVectorDescription;
namespace kinetor
{
namespace animation
{
struct ControllerConstant;
struct AnimationSet;
} // namespace animation
} // namespace kinetor

inline constexpr int32_t kRuntimeAnimatorControllerClassID = 93;

template<> inline const char* ObjectReferenceField<AnimationClip>::GetTypeString() { return "PPtr<AnimationClip>"; }

// Clips and behaviours are held as references (instance IDs once read).
typedef ObjectReferenceField<AnimationClip> AnimationClipReference;
typedef dynamic_array<AnimationClipReference> AnimationClipVector;
typedef ObjectReferenceField<MonoBehaviour> StateMachineBehaviourReference;
typedef dynamic_array<StateMachineBehaviourReference> StateMachineBehaviourVector;

class RuntimeAnimatorController : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);

    // Tells every user "OnDidModifyAnimatorController", then unlinks the clips and the users.
    void MainThreadCleanup() override;

    // What animators and playables read of a controller. The flag of GetControllerConstant
    // is not used.
    virtual const kinetor::animation::ControllerConstant* GetControllerConstant(bool flag = true) const = 0;
    virtual const kinetor::animation::AnimationSet* GetAnimationSet() const = 0;
    virtual const AnimationClipVector& GetAnimationClips() const = 0;
    virtual core::string StringFromID(uint32_t id) const = 0;
    virtual const StateMachineBehaviourVector& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // Kept for the table's order; nothing asks it.
    virtual bool IsOverrideController() const { return false; }
    // Makes the controller a user of every clip of its list that exists, in list order.
    virtual void LinkClipUsers();
    virtual AnimationClipVector GetAnimationClipsCopy() const = 0;

    BackReferenceList& GetUsers() { return m_Users; }
    const BackReferenceList& GetClipLinks() const { return m_ClipLinks; }
    void NotifyUsers(const MessageIdentifier& message);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    BackReferenceList m_Users;
    BackReferenceList m_ClipLinks;
};

// Sent by a controller to its users when it changes or goes away, and handled by the
// animator when an override clip changes.
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyOverrideClip;
