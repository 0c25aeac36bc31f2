#pragma once
// Motion: the abstract base of animation clips. It keeps the list of objects that use the
// clip (animators, controllers, playables link one of their own lists to it), so that a
// changed or deleted clip reaches every user.
#include "objects/backref/BackReferenceList.h"
#include "objects/base/NamedObject.h"
#include "objects/messages/MessageIdentifier.h"

inline constexpr int32_t kMotionClassID = 207;

class Motion : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelId label, ObjectCreationMode mode);

    // Unlinks every user.
    void MainThreadCleanup() override;

    BackReferenceList& GetUsers() { return m_Users; }
    const BackReferenceList& GetUsers() const { return m_Users; }
    // Links the caller's list to the motion's users, so that the caller receives the
    // motion's change and deletion messages.
    void LinkUser(BackReferenceList& users) { BackReferenceList::Link(users, m_Users); }
    // Sends the message to the owner of every user, the last linked first; users removed
    // by a receiver are not visited.
    void NotifyUsers(const MessageIdentifier& message);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    BackReferenceList m_Users;
};

// Sent by a clip to its users after it was loaded, renamed or changed, and before it is
// destroyed.
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidDeleteMotion;
