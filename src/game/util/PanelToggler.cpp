/*
 * Button handlers that flip a panel's active state, with follow-up steps that depend on this
 * object's own animator.
 */
#include "game/util/PanelToggler.h"

#include "api/animation/Animator.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;

namespace
{
void HideWhenActive(const Ref<GameObject>& object)
{
    if (object->get_activeSelf())
        object->SetActive(false);
}
} // namespace

void PanelToggler::TogglePanel()
{
    panel->SetActive(!panel->get_activeInHierarchy());
    // SetActive can run other scripts that remove this component, so this is checked before its
    // members are used again.
    GAME_RETURN_IF_GONE();
    if (!GetComponent<TolvaEngine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kPanelOpenState)))
        return;
    HideWhenActive(hideA);
    GAME_RETURN_IF_GONE();
    HideWhenActive(hideB);
}

void PanelToggler::TogglePanel2() { panel2->SetActive(!panel2->get_activeInHierarchy()); }
} // namespace Game
