#pragma once
// The level HUD, on the object named "HUD". So far it holds the player and its controller, the
// level music, the current boss and the foe health bar with its icon, and shows a foe's health
// there.
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/PlayerController.h"
#include "ui/core/Image.h"

namespace Game
{
class LevelManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelManager, TolvaEngine::MonoBehaviour)
public:
    LevelManager() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_FIELD(public, cilnat::Ref<PlayerController>, playerController);
    // Plays the level's music; a boss's end stops or pauses it.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, musicSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bossObject);
    // A filled image.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeBar);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, foeIcon);
    // The object that carries the level-select map's manager.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, levelSelectScreen);

    // Plain shows the bar white; otherwise it shows value of maxValue in red. The icon shows the
    // portrait when one is given.
    CIL_METHOD(public, void, SetFoeHealth,
               (cilnat::Ref<TolvaEngine::Sprite> portrait, bool plain, float value, float maxValue));
    // Started by name beside a boss's bar intro.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FoeBarIntro, ());
};
} // namespace Game
