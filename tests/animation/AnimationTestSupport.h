#pragma once
// The object model of the animation tests: the library's classes, a concrete clip and a
// recording user of controllers, and an animation object as a plain value for the
// transfer conformance harness.
#include <vector>

#include "animation/controller/Motion.h"
#include "objects/base/ObjectModel.h"

// A concrete motion standing in for a clip.
class TestClip : public Motion
{
    TOLVA_DECLARE_OBJECT_CLASS(TestClip, Motion)
public:
    TestClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// An animator's part in the controller's life: a users list it links to a controller, and
// the "OnDidModifyAnimatorController" messages it received with the size of its list at
// the time.
class TestControllerUser : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestControllerUser, EditorExtension)
public:
    TestControllerUser(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Controllers(this, kMemTest) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    BackReferenceList m_Controllers;
    std::vector<size_t> m_LinkedWhenNotified;
};

// Starts the object model once for the test program, message handlers resolved.
void StartAnimationObjectModel();

template<class T>
T* ProduceAnimationObject()
{
    StartAnimationObjectModel();
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}

template<class T>
struct AnimationObjectView
{
    AnimationObjectView() : object(ProduceAnimationObject<T>()), owned(true) {}
    explicit AnimationObjectView(T* existing) : object(existing), owned(false) {}
    ~AnimationObjectView()
    {
        if (owned)
            DestroySingleObject(object);
    }
    AnimationObjectView(const AnimationObjectView&) = delete;
    AnimationObjectView& operator=(const AnimationObjectView&) = delete;

    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }

    T* object;
    bool owned;
};
