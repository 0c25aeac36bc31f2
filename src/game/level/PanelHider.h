#pragma once
// Hides the panel it sits on when its closing clip says so (an animation event), so the
// panel's Animator starts from its open state the next time the panel is shown.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class PanelHider : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PanelHider, TolvaEngine::MonoBehaviour)
public:
    PanelHider() {}

    CIL_METHOD(public, void, HidePanel, ()) { get_gameObject()->SetActive(false); }
};
} // namespace Game
