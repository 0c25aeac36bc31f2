#pragma once
// The small steps the ordinary enemies share: facing by the sign of the local scale x, and tag
// tests of the objects they meet and of what a probe point touches. States, sounds and spawns
// come from game/util/StateSoundSpawn.h, which every folder shares.
#include <initializer_list>

#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/transforms/Transform.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
inline float ScaleX(const cilnat::Ref<TolvaEngine::Transform>& transform) { return transform->get_localScale().x; }

// Turns the actor around: its local scale x negated, unless it is 0 (y and z kept).
inline void FlipScaleX(const cilnat::Ref<TolvaEngine::Transform>& transform)
{
    const TolvaEngine::Vector3 s = transform->get_localScale();
    if (s.x != 0.0f)
        transform->set_localScale(TolvaEngine::Vector3(-s.x, s.y, s.z));
}

inline bool HasTag(const cilnat::Ref<TolvaEngine::GameObject>& object, const char* tag)
{
    return object->get_tag() == Named(tag);
}

// The point a 2D query takes for a position.
inline TolvaEngine::Vector2 Planar(TolvaEngine::Vector3 p) { return TolvaEngine::Vector2(p.x, p.y); }

// Whether a collider at the probe's point carries one of the tags: the first such collider
// ends the look, so a probe over two obstacles reports once.
inline bool ProbeTouchesTagged(const cilnat::Ref<TolvaEngine::Transform>& probe, std::initializer_list<const char*> tags)
{
    cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Collider2D>>> found =
        TolvaEngine::Physics2D::OverlapPointAll(Planar(probe->get_position()));
    for (const cilnat::Ref<TolvaEngine::Collider2D>& collider : found)
    {
        cilnat::Ref<TolvaEngine::GameObject> other = collider->get_gameObject();
        for (const char* tag : tags)
            if (HasTag(other, tag))
                return true;
    }
    return false;
}

// How many colliders at the probe's point carry one of the tags: each counts once.
inline int ProbeTouchCount(const cilnat::Ref<TolvaEngine::Transform>& probe, std::initializer_list<const char*> tags)
{
    cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Collider2D>>> found =
        TolvaEngine::Physics2D::OverlapPointAll(Planar(probe->get_position()));
    int count = 0;
    for (const cilnat::Ref<TolvaEngine::Collider2D>& collider : found)
    {
        cilnat::Ref<TolvaEngine::GameObject> other = collider->get_gameObject();
        for (const char* tag : tags)
            if (HasTag(other, tag))
            {
                ++count;
                break;
            }
    }
    return count;
}
} // namespace Game
