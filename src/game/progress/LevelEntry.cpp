/*
 * Moves the map's selection to this entry: the previous entry plays its deselect state, then the
 * map's selected entry and current node are replaced, and ShowSelection runs last because it reads
 * both.
 */
#include "game/progress/LevelEntry.h"

#include "api/animation/Animator.h"
#include "api/transforms/Transform.h"
#include "game/progress/LevelSelectManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Animator;
using TolvaEngine::GameObject;

void LevelEntry::LevelEntrySelect()
{
    Ref<LevelSelectManager> map = levelSelect;
    if (Ref<GameObject> previous = map->selectedEntry; previous != nullptr && previous->GetComponent<LevelEntry>() != nullptr)
        PlayNamedState(previous->GetComponent<Animator>(), Text::kMapDeselectState);
    map->selectedEntry = get_gameObject();
    Ref<TolvaEngine::Transform> parent = get_transform()->get_parent();
    // An entry without a parent stands as its own node.
    map->currentNode = parent != nullptr ? parent->get_gameObject() : get_gameObject();
    PlayNamedState(GetComponent<Animator>(), Text::kMapSelectState);
    map->ShowSelection();
}
} // namespace Game
