#pragma once
// A map point that is itself the level entry (one level, unlike the stage nodes): a tap selects
// it as both the map's current node and its selected entry.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class LevelSelectManager;

class SingleEntryNode : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SingleEntryNode, TolvaEngine::MonoBehaviour)
public:
    SingleEntryNode() {}

    CIL_FIELD(public, cilnat::Ref<LevelSelectManager>, levelSelect);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnMouseDown, ()) { Select(); }
    CIL_METHOD(public, void, Select, ());
};
} // namespace Game
