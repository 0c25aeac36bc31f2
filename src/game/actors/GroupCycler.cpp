/*
 * Runs a two-phase animation cycle for a parent part and its children. Awake gathers the children
 * into members; Start then links a child to its leader or, on the leader, sets the first delayed
 * call. From there StartPhaseA and StartPhaseB each play their state across the group and schedule
 * the other, so the cycle keeps itself going. Sounds and spawns use the same parts but leave that
 * timing alone.
 */
#include "game/actors/GroupCycler.h"

#include "api/logging/Debug.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;

namespace
{
constexpr float kGroupSoundVolume = 0.5f;

// Copies of both prefabs (those set) at the position with the rotation; false once the copies'
// wake removed the part.
bool SpawnBoth(GroupCycler* part, TolvaEngine::Vector3 position, TolvaEngine::Quaternion rotation)
{
    // The braces copy both references before the loop starts, so the second pass does not read the
    // part again.
    for (const Ref<GameObject>& prefab : {part->spawnPrefabA, part->spawnPrefabB})
    {
        if (prefab == nullptr)
            continue;
        TolvaEngine::Object::Instantiate(prefab, position, rotation);
        if (IsGone(part))
            return false;
    }
    return true;
}
} // namespace

void GroupCycler::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    groupCollider = GetComponent<TolvaEngine::BoxCollider2D>();
    Ref<TolvaEngine::Transform> transform = get_transform();
    const int32_t children = transform->get_childCount();
    // Slots follow child order, so members must already have room for every child. A child without
    // the component leaves null in its slot, hence the null tests in the loops over members.
    for (int32_t i = 0; i < children; ++i)
        if (Ref<TolvaEngine::Transform> child = transform->GetChild(i); child != nullptr)
            (*members)[i] = child->GetComponent<GroupCycler>();
}

void GroupCycler::Start()
{
    if (!isLeader)
    {
        leader = get_transform()->get_parent()->get_gameObject()->GetComponent<GroupCycler>();
        return;
    }
    // An enabled collider or the check state lets the group open at once. With phaseATime 2 and
    // phaseBTime 3, a ready group enters B at 2 s and A at 5 s; otherwise A comes at 3 s and B at
    // 5 s.
    const bool ready = groupCollider->get_enabled() ||
                       animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kCycleCheckState));
    if (!ready)
    {
        Invoke(Named(Text::kCyclePhaseAMethod), phaseBTime);
        return;
    }
    Invoke(Named(Text::kCyclePhaseBMethod), phaseATime);
    PlayNamedState(animator, Text::kCycleOpeningState);
    for (const Ref<GroupCycler>& member : members)
        if (member != nullptr && member->animator != nullptr)
            PlayNamedState(member->animator, Text::kCycleOpeningState);
}

void GroupCycler::StartPhaseA()
{
    for (const Ref<GroupCycler>& member : members)
        if (member != nullptr && member->animator != nullptr)
            PlayNamedState(member->animator, Text::kCyclePhaseAState);
    PlayNamedState(animator, Text::kCyclePhaseAState);
    Invoke(Named(Text::kCyclePhaseBMethod), phaseATime);
}

void GroupCycler::StartPhaseB()
{
    // A member without an animator raises, as the phase A loop's check does not.
    for (const Ref<GroupCycler>& member : members)
        if (member != nullptr)
            PlayNamedState(member->animator, Text::kCyclePhaseBState);
    PlayNamedState(animator, Text::kCyclePhaseBState);
    Invoke(Named(Text::kCyclePhaseAMethod), phaseBTime);
}

void GroupCycler::PlayGroupSound(Ref<TolvaEngine::AudioClip> clip)
{
    if (!onScreen)
        return;
    // Tested before leader is read, because Start leaves that field unset on the leader itself.
    if (isLeader)
    {
        audioSource->PlayOneShot(clip, kGroupSoundVolume);
        return;
    }
    // The leader plays it when it is seen, else its first member when that is seen.
    if (leader->onScreen)
        return;
    Ref<Members> group = leader->members;
    if (group == nullptr || group->Length() == 0)
        return;
    const Ref<GroupCycler> first = (*group)[0];
    if (first != nullptr && first->onScreen && first.Get() != this)
        return;
    // Reached by the first member itself, or by a visible member while neither leader nor first
    // member is on screen.
    audioSource->PlayOneShot(clip, kGroupSoundVolume);
    TolvaEngine::Debug::Log(Named(Text::kGroupSoundLogPrefix) + get_gameObject()->get_name());
}

void GroupCycler::SpawnAtAllParts()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (transform->get_childCount() == 0)
        return;
    const TolvaEngine::Quaternion rotation = transform->get_rotation();
    // The own position comes first, then each child's, all with this part's rotation: three
    // children and both prefabs make eight copies.
    if (!SpawnBoth(this, transform->get_position(), rotation))
        return;
    // The copies' wake may have removed children: the count is asked again each time.
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
        if (Ref<TolvaEngine::Transform> child = get_transform()->GetChild(i); child != nullptr && !SpawnBoth(this, child->get_position(), rotation))
            return;
}
} // namespace Game
