#pragma once
// A walker that moves between the linked nodes of a route, at most `speed` units a second,
// resting at a node until it is given the next one.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Array.h"

namespace Game
{
// A node of a route: the nodes reachable from it, and a marker that shows when a walker arrives.
class RouteNode : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RouteNode, TolvaEngine::MonoBehaviour)
public:
    RouteNode() {}

    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, links);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, marker);
};

class RouteWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RouteWalker, TolvaEngine::MonoBehaviour)
public:
    RouteWalker() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, currentNode);
    // None while resting.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, nextNode);
    CIL_FIELD(public, float, speed) = 8.0f;

    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ());
    // The next node: a linked node with a marker when there is one, else any linked node.
    CIL_METHOD(public, cilnat::Ref<TolvaEngine::GameObject>, PickNext, ());
};
} // namespace Game
