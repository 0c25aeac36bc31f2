#include "game/level/TimedHint.h"

#include "api/math/Color.h"
#include "api/math/Mathf.h"
#include "api/objects/Object.h"
#include "api/scenes/SceneManager.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::Color;

namespace
{
constexpr float kHintPromptWait = 5.0f;
constexpr float kHintFadeSeconds = 1.0f;
constexpr float kHintShownAlpha = 1.0f;

bool HintInScene(const Ref<String>& name, const char* scene) { return name != nullptr && String::CilEquals(name.Get(), Named(scene).Get()); }
} // namespace

void TimedHint::Start()
{
    const Ref<String> scene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
    if (!HintInScene(scene, Text::kNewGameScene) && !HintInScene(scene, Text::kDestinationScene))
        TolvaEngine::Object::Destroy(get_gameObject());
}

void TimedHint::Update()
{
    if ((playerController->inputLeft || playerController->inputRight) && !hidden)
    {
        hintGraphic->set_color(Color::get_clear());
        hidden = true;
    }
    if (triggered && playerController->inputUp)
        TolvaEngine::Object::Destroy(get_gameObject());
    if (hintTimer > 0.0f)
    {
        hintTimer -= TolvaEngine::Time::get_deltaTime();
        return;
    }
    const bool held = hidden && (!triggered || stayHidden);
    if (held || hintGraphic->get_color().a != 0.0f)
        return;
    hintBehaviour->set_enabled(true);
    GAME_RETURN_IF_GONE();
    StartCoroutine(Named(Text::kFadeInHintMethod));
}

void TimedHint::ShowPrompt()
{
    if (triggered)
        return;
    hintTimer = kHintPromptWait;
    PlayNamedState(hintAnimator, Text::kHintPromptState);
    triggered = true;
}

Ref<System::Collections::IEnumerator> TimedHint::FadeInHint()
{
    const float startAlpha = hintGraphic->get_color().a;
    float elapsed = 0.0f;
    while (elapsed < kHintFadeSeconds)
    {
        elapsed += TolvaEngine::Time::get_smoothDeltaTime();
        const float t = elapsed / kHintFadeSeconds;
        hintGraphic->set_color(Color(1.0f, 1.0f, 1.0f, TolvaEngine::Mathf::Lerp(startAlpha, kHintShownAlpha, t)));
        co_yield nullptr;
    }
}
} // namespace Game
