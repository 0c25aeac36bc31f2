#include "game/hub/HubItem.h"

#include "api/audio/AudioSource.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
namespace
{
constexpr float kHubItemFadeStep = 0.25f;
}

void HubItem::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void HubItem::CountDownTurn()
{
    const int32_t before = turnsLeft;
    --turnsLeft;
    if (before == 2)
    {
        cilnat::Ref<TolvaEngine::Material> material = GetComponent<TolvaEngine::Renderer>()->get_material();
        TolvaEngine::Color color = material->get_color();
        color.a -= kHubItemFadeStep;
        material->set_color(color);
    }
    else if (before <= 1)
    {
        GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(soundClip);
        animator->Play(TolvaEngine::Animator::StringToHash(Named(Text::kItemFinishedState)));
    }
}
} // namespace Game
