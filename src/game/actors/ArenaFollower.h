#pragma once
// An object inside an arena (its parent carries the arena's lock) that stays still until it is
// activated and then eases toward a target. In its first active frame it settles the target
// through the arena: an arena without a visitor gives it the player, otherwise the arena takes
// the follower's target as its visitor.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/String.h"

namespace Game
{
class ArenaFollower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ArenaFollower, TolvaEngine::MonoBehaviour)
public:
    ArenaFollower() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, target);
    // Seconds the easing takes to close most of the distance.
    CIL_FIELD(public, float, smoothTime) = 0.2f;
    // Subtracted from the target's position; its x changes sign every active frame.
    CIL_FIELD(public, TolvaEngine::Vector3, followOffset);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, bool, active) = false;
    // Set until the first active frame has settled the target.
    CIL_RUNTIME_FIELD(public, bool, resolveTarget) = true;
    // Kept by the easing between frames.
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, followVelocity);

    CIL_METHOD(public, void, Awake, ()) { animator = GetComponent<TolvaEngine::Animator>(); }
    CIL_METHOD(public, void, Update, ());
    // Reached by name from the scene data.
    CIL_METHOD(public, void, Activate, ());
};

// A label and a value, declared with the follower for the scene data's use.
class ArenaFollowerEntry : public System::Object
{
    CIL_CLASS(ArenaFollowerEntry, System::Object)
public:
    ArenaFollowerEntry() {}

    CIL_FIELD(public, cilnat::Ref<System::String>, label) = System::String::New("");
    CIL_FIELD(public, int32_t, value) = 0;

    CIL_METHOD(public, cilnat::Ref<System::String>, get_Label, ()) { return label; }
    CIL_METHOD(public, void, set_Label, (cilnat::Ref<System::String> text)) { label = text; }
    CIL_METHOD(public, int32_t, get_Value, ()) { return value; }
    CIL_METHOD(public, void, set_Value, (int32_t number)) { value = number; }
    CIL_PROPERTY(Label, get_Label, set_Label);
    CIL_PROPERTY(Value, get_Value, set_Value);
};
} // namespace Game
