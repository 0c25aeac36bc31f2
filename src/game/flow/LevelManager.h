#pragma once
// The level HUD, on the object named "HUD". So far it holds the player, the current boss, the
// foe health bar with its icon (and shows a foe's health there), and the level music.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Image.h"

namespace Game
{
class LevelManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelManager, TolvaEngine::MonoBehaviour)
public:
    LevelManager() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bossObject);
    // A filled image.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeBar);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeIcon);

    // The level music, and what it switches to when the player lands dead.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, musicSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, timeUpClip);

    // Plain shows the bar white; otherwise it shows value of maxValue in red. The icon shows the
    // portrait when one is given.
    CIL_METHOD(public, void, SetFoeHealth,
               (cilnat::Ref<TolvaEngine::Sprite> portrait, bool plain, float value, float maxValue));
    // Started by name beside a boss's bar intro.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FoeBarIntro, ());
};
} // namespace Game
