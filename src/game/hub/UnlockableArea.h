#pragma once
// An area of the hub room that opens with the player's progress: once unlocked its gate
// behaviour is off and its renderer shows the open sprite.
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Renderer.h"

namespace Game
{
class HubController;
class ItemRack;

class UnlockableArea : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(UnlockableArea, TolvaEngine::MonoBehaviour)
public:
    UnlockableArea() {}

    CIL_FIELD(public, bool, unlocked) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, gate);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, openSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    // The number of levels won (each once) from which the area opens.
    CIL_FIELD(public, int32_t, progressThreshold) = 0;
    CIL_FIELD(public, cilnat::Ref<ItemRack>, linkedObject);
    CIL_FIELD(public, cilnat::Ref<HubController>, hub);

    CIL_METHOD(public, void, Start, ());
    // Unlocks the area once the levels won have reached the threshold.
    CIL_METHOD(public, void, Refresh, ());
    // Invoked by name when the hub unlocks the area at its start: shows it open and gives the
    // hub its buttons back.
    CIL_METHOD(public, void, Reveal, ());
    // Gate off, open sprite on.
    void ShowOpen();
};
} // namespace Game
