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
    if (IsGone(this))
        return;
    if (!GetComponent<TolvaEngine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kPanelOpenState)))
        return;
    HideWhenActive(hideA);
    if (IsGone(this))
        return;
    HideWhenActive(hideB);
}

void PanelToggler::TogglePanel2() { panel2->SetActive(!panel2->get_activeInHierarchy()); }
} // namespace Game
