/*
 * Acts as a map node that is its own single entry: Select plays its selected state, deselects the
 * previous entry and registers this object as both node and entry.
 */
#include "game/progress/SingleEntryNode.h"

#include "api/objects/GameObject.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Animator;
using TolvaEngine::GameObject;

void SingleEntryNode::Awake() { animator = GetComponent<Animator>(); }

void SingleEntryNode::Select()
{
    PlayNamedState(animator, Text::kMapSelectState);
    // Read before selectedEntry is overwritten below, or the previous entry would be lost.
    Ref<GameObject> previous = levelSelect->selectedEntry;
    // Only a level entry has a deselection state; this node may be one itself.
    if (previous != nullptr && previous->GetComponent<LevelEntry>() != nullptr)
        PlayNamedState(previous->GetComponent<Animator>(), Text::kMapDeselectState);
    levelSelect->currentNode = get_gameObject();
    levelSelect->selectedEntry = get_gameObject();
    levelSelect->ShowSelection();
}
} // namespace Game
