#pragma once
// On the level-select screen: shows the unlocked look of a panel and a marker once the fourth
// stage button can be pressed.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class StageUnlockIndicator : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StageUnlockIndicator, TolvaEngine::MonoBehaviour)
public:
    StageUnlockIndicator() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelSelectObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, panelObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, markerObject);

    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
