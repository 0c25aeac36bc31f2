#include "game/flow/LevelManager.h"

#include "api/math/Color.h"
#include "cilnat/Coroutine.h"

namespace Game
{
using TolvaEngine::Color;

void LevelManager::SetFoeHealth(cilnat::Ref<TolvaEngine::Sprite> portrait, bool plain, float value, float maxValue)
{
    if (plain)
        foeBar->set_color(Color::get_white());
    else
    {
        foeBar->set_fillAmount(value / maxValue);
        foeBar->set_color(Color::get_red());
    }
    if (!foeIcon->get_isActiveAndEnabled())
        foeIcon->set_enabled(true);
    if (portrait != nullptr)
        foeIcon->set_sprite(portrait);
}

cilnat::Ref<System::Collections::IEnumerator> LevelManager::FoeBarIntro() { co_return; }
} // namespace Game
