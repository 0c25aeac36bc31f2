#pragma once
// An item of the hub room: the level it leads to, how many turns it has left before it is
// finished, and whether its activity is done.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Sprite.h"

namespace Game
{
class HubController;
class ItemRack;

class HubItem : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HubItem, TolvaEngine::MonoBehaviour)
public:
    HubItem() {}

    CIL_FIELD(public, cilnat::Ref<HubController>, hub);
    CIL_FIELD(public, int32_t, turnsLeft) = 3;
    CIL_FIELD(public, bool, done) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    // Played when the item runs out of turns.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundClip);
    // The scene entered from this item.
    CIL_FIELD(public, cilnat::Ref<System::String>, levelName);

    // What the showcase shows of the item. The meter shows stat / 6; a null tag line picks
    // one of the fixed tags by the flag.
    CIL_FIELD(public, bool, flagged) = false;
    CIL_FIELD(public, cilnat::Ref<System::String>, displayName);
    CIL_FIELD(public, int32_t, stat) = 0;
    CIL_FIELD(public, int32_t, shownNumber) = 0;
    // Drawn by the first child of the item's piece.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, pieceSprite);
    CIL_FIELD(public, cilnat::Ref<System::String>, description);
    CIL_FIELD(public, cilnat::Ref<System::String>, tagLine);
    CIL_FIELD(public, cilnat::Ref<ItemRack>, linkedRack);

    CIL_METHOD(public, void, Awake, ());
    // One turn less: at two left the item fades by a quarter, at its last it sounds and
    // plays its finished state.
    CIL_METHOD(public, void, CountDownTurn, ());
};
} // namespace Game
