#pragma once
// An item of the hub room: the level it leads to, how many turns it has left before it is
// finished, and whether its activity is done. A tap picks it for the showcase.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Sprite.h"
#include "ui/events/EventReceivers.h"

namespace Game
{
class HubController;
class ItemRack;

class HubItem : public TolvaEngine::MonoBehaviour, public TolvaEngine::UI::IPointerClickReceiver
{
    CIL_CLASS(HubItem, TolvaEngine::MonoBehaviour, TolvaEngine::UI::IPointerClickReceiver)
public:
    HubItem() {}

    CIL_FIELD(public, cilnat::Ref<HubController>, hub);
    // The item can be picked only while this is set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Object>, selectable);
    CIL_FIELD(public, int32_t, turnsLeft) = 3;
    CIL_FIELD(public, bool, done) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    // Played when the item runs out of turns.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, soundClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, pickClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueClipA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueClipB);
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
    // A fresh count of turns, fully opaque.
    CIL_METHOD(public, void, Start, ());
    // The item's tap: selects it on the hub and shows it in the showcase.
    CIL_METHOD(public, void, Pick, ());
    // A tap on the item (its collider, through the hub camera's 2D physics raycaster).
    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<TolvaEngine::UI::PointerEventInfo> eventInfo));
    CIL_METHOD(public, void, Hide, ());
    // Reached by animation events.
    CIL_METHOD(public, void, PlayPickSound, ());
    CIL_METHOD(public, void, PlayCueA, ());
    CIL_METHOD(public, void, PlayCueB, ());
    // One turn less: at two left the item fades by a quarter, at its last it sounds and
    // plays its finished state.
    CIL_METHOD(public, void, CountDownTurn, ());
};
} // namespace Game
