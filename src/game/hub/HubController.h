#pragma once
// The hub scene between levels: the room where the player picks items, watches the guide,
// buys weapons in the shop, sets the two audio levels and enters a level. Its start opens the
// areas the progress has reached, saves the progress and prepares the room; its flow reveals
// item groups, counts the items' turns down and enters the picked item's level. The shop
// (HubShop.cpp) and the audio settings (HubAudioSettings.cpp) are operations of this class.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/controls/Button.h"
#include "ui/controls/Selectable.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Graphic.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace Game
{
class GameFlowManager;
class HubItem;
class ItemGroup;
class SpawnedPiece;
class UnlockableArea;

class HubController : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HubController, TolvaEngine::MonoBehaviour)
public:
    template<class T>
    using Refs = cilnat::Array<cilnat::Ref<T>>;

    HubController();

    // Room and items.
    CIL_FIELD(public, cilnat::Ref<Refs<TolvaEngine::GameObject>>, currentGroup);
    CIL_FIELD(public, cilnat::Ref<Refs<ItemGroup>>, groups);
    CIL_FIELD(public, int32_t, groupIndex) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, itemNameText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, coinsText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, coinsAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, selectedItem);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rack);
    CIL_FIELD(public, cilnat::Ref<Refs<UnlockableArea>>, areas);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, guide);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, bubble);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, itemNameLabel);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, coinsLabel);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, useButton);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, itemTagText);
    // The message popup: its object is shown and hidden, its Animator confirms.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Component>, popup);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, popupText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, popupClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, piecePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, spawnedPiece);
    CIL_FIELD(public, TolvaEngine::Vector3, spawnPoint);
    CIL_FIELD(public, cilnat::Ref<SpawnedPiece>, spawnedPieceParts);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Slider>, meter);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, meterFill);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<float>>, meterSpring);
    CIL_FIELD(public, cilnat::Ref<Refs<TolvaEngine::UI::Selectable>>, tabButtons);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, tabAnimatorObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, stage);

    // Shop.
    CIL_FIELD(public, cilnat::Ref<Refs<TolvaEngine::UI::Image>>, shopSlots);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, lockedSlotSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, previewImage);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, upgradePreviewImage);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, priceText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, priceAnimator);
    CIL_FIELD(public, int32_t, selectedSlot) = 0;
    CIL_FIELD(public, bool, flashing) = false;
    // The fourth tab's toggle has the stage open: its next press closes it. The button stays
    // pressable while open, or the toggle could never be pressed again to close.
    CIL_FIELD(private, bool, tabThreeOpen) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, buyClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, countClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, boughtClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Button>, buyButton);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, soldSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparkPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, firstRunHint);

    // The guide's typed line and the shown item's number.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, dialogueText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, valueText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, typeClip);
    // The line is complete and its cursor blinks.
    CIL_FIELD(public, bool, dialogueDone) = false;
    CIL_FIELD(public, float, lastBlink) = 0.0f;
    CIL_FIELD(public, bool, cursorShown) = false;
    CIL_FIELD(public, bool, typing) = false;
    CIL_FIELD(public, cilnat::Ref<System::String>, dialogueLine);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, guideAnimator);
    // Tinted by the linked rack's state; shows the linked rack's picked item.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, linkMarker);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, linkImage);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, guideObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, goClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, tabClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, selectClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deniedClip);

    // Audio settings.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixer>, mixer);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, toggleClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, levelLabelA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, levelLabelB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Slider>, levelSliderA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Slider>, levelSliderB);
    // On means muted.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, muteToggleA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Toggle>, muteToggleB);
    CIL_FIELD(public, float, savedLevelA) = 0.0f;
    CIL_FIELD(public, float, savedLevelB) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, snapshotB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Audio::AudioMixerSnapshot>, snapshotA);

    // Off while an area's unlock plays.
    CIL_FIELD(public, cilnat::Ref<Refs<TolvaEngine::UI::Button>>, allButtons);
    CIL_FIELD(public, cilnat::Ref<GameFlowManager>, flow);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    // Hub flow.
    CIL_METHOD(public, void, EnableAllButtons, ());
    CIL_METHOD(public, void, OnReturnToHub, ());
    CIL_METHOD(public, void, ShowSavingPopup, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, PlaySavedSequence, ());
    CIL_METHOD(public, void, HidePopup, ());
    CIL_METHOD(public, void, OnNewGamePressed, (cilnat::Ref<TolvaEngine::UI::Text> label));
    CIL_METHOD(public, void, PlayGuideIdle, ());
    CIL_METHOD(public, void, OnGoPressed, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, RevealNextGroup, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, TurnPass, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, EnterSelectedLevel, ());

    // Shop.
    CIL_METHOD(public, void, RefreshShop, ());
    CIL_METHOD(public, void, SelectSlot, (int32_t slot));
    CIL_METHOD(public, void, OnBuyPressed, ());
    CIL_METHOD(public, void, SelectTab, (int32_t tab));
    CIL_METHOD(public, void, ToggleTab3, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashText, (cilnat::Ref<TolvaEngine::UI::Graphic> target));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, CountCoinsDown, (int32_t price, int32_t coinsBefore));

    // Showcase.
    CIL_METHOD(public, void, ShowSelectedItem, ());
    CIL_METHOD(public, void, SelectRackItem, (int32_t index));
    CIL_METHOD(public, void, SetGuideTalking, (bool talking));
    CIL_METHOD(public, void, UpdateMeterColour, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, TypeDialogue, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SpringMeter, (cilnat::Ref<cilnat::Array<float>> parameters));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, MoveBubble, ());

    // Audio settings.
    CIL_METHOD(public, void, OnLevelAChanged, (float value));
    CIL_METHOD(public, void, OnLevelBChanged, (float value));
    CIL_METHOD(public, void, OnMuteAChanged, ());
    CIL_METHOD(public, void, OnMuteBChanged, ());
    CIL_METHOD(public, void, PlayToggleClip, ());
    CIL_METHOD(public, void, ApplySnapshotA, ());
    CIL_METHOD(public, void, ApplySnapshotB, ());
    CIL_METHOD(public, void, LoadLevels, ());

private:
    // The hub is a scene of its own, loaded afresh for each visit: its start shows the groups
    // the progress has revealed (an item is done once its level is won) and, back from a level
    // whose first win reveals the next group, leaves that reveal to the return step.
    void RestoreRoom();
    // The index of the first group not complete, or of the last group.
    int32_t FirstOpenGroup();
    void BlinkCursor();
    void ReleasePiece();
    void ShowTag(const cilnat::Ref<HubItem>& item, const char* flaggedTag);
    void NotEnoughCoins();
    void ShowPreviewOf(cilnat::Ref<TolvaEngine::GameObject> weapon);
};
} // namespace Game
