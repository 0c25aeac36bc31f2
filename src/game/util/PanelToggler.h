#pragma once
// Two panels switched on and off by buttons; closing the first from the open state also hides
// two other objects.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class PanelToggler : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PanelToggler, TolvaEngine::MonoBehaviour)
public:
    PanelToggler() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hideB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, panel);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, panel2);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hideA);

    CIL_METHOD(public, void, TogglePanel, ());
    CIL_METHOD(public, void, TogglePanel2, ());
};
} // namespace Game
