/*
 * Moves the object toward nextNode a little each frame; on arrival that node becomes currentNode
 * and nextNode is cleared, which stops the movement. PickNext starts the next leg from
 * currentNode's links, so currentNode must be set before it is called.
 */
#include "game/hub/RouteWalker.h"

#include <vector>

#include "api/animation/Animator.h"
#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

void RouteWalker::Update()
{
    if (nextNode == nullptr)
        return;
    Ref<TolvaEngine::Transform> walker = get_transform();
    const Vector3 target = nextNode->get_transform()->get_position();
    walker->set_position(Vector3::MoveTowards(walker->get_position(), target, speed * TolvaEngine::Time::get_deltaTime()));
    // MoveTowards stops at the target instead of passing it, so this test can succeed: at speed 8
    // a 0.02 s frame allows 0.16 units, and a remaining 0.1 ends on the node.
    if (!(target == walker->get_position()))
        return;
    currentNode = nextNode;
    nextNode = nullptr;
    Ref<GameObject> marker = currentNode->GetComponent<RouteNode>()->marker;
    if (marker != nullptr)
        PlayNamedState(marker->GetComponent<TolvaEngine::Animator>(), Text::kItemFinishedState);
}

Ref<GameObject> RouteWalker::PickNext()
{
    Ref<cilnat::Array<Ref<GameObject>>> links = currentNode->GetComponent<RouteNode>()->links;
    std::vector<Ref<GameObject>> marked;
    for (int32_t i = 0; i < links->Length(); ++i)
        if ((*links)[i]->GetComponent<RouteNode>()->marker != nullptr)
            marked.push_back((*links)[i]);
    // The integer Range leaves out its upper bound, so the length is a valid limit; links must
    // hold at least one node.
    if (marked.empty())
        nextNode = (*links)[TolvaEngine::Random::Range(0, links->Length())];
    else
        nextNode = marked[size_t(TolvaEngine::Random::Range(0, int32_t(marked.size())))];
    return nextNode;
}
} // namespace Game
