// The hub's shop: one slot per owned weapon and the special offer in slot 5, the preview of the
// picked weapon and of its upgrade, the purchase with its coin count-down, and the tabs.
#include "api/math/Color.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/GameFlowManager.h"
#include "game/hub/HubController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Animator;
using TolvaEngine::GameObject;

namespace
{
constexpr int32_t kShopOfferSlot = 5;
constexpr int32_t kShopOfferPrice = 20;
// The offer needs one coin more than it costs.
constexpr int32_t kShopOfferNeeded = 21;
// Ten steps with a pause of 0.04 s each make the count-down last about 0.4 s, whatever the price.
constexpr int32_t kShopCountSteps = 10;
constexpr float kShopCountPause = 0.04f;
constexpr float kShopBoughtPause = 0.1f;
// Each flash is one white and one red pause of 0.04 s, so four of them take about 0.32 s.
constexpr int32_t kShopFlashes = 4;
constexpr float kShopFlashPause = 0.04f;
constexpr float kShopVolume = 0.5f;
constexpr float kShopBuyVolume = 1.0f;
constexpr int32_t kShopStageTab = 2;
constexpr int32_t kShopToggledTab = 3;


void Bump(const Ref<Animator>& animator) { PlayNamedState(animator, Text::kBumpState); }

Ref<WeaponShot> ShotOf(const Ref<GameObject>& weapon) { return weapon->GetComponent<WeaponShot>(); }

void SetSlotButton(const Ref<TolvaEngine::UI::Image>& slot, bool interactable)
{
    slot->get_gameObject()->GetComponent<TolvaEngine::UI::Button>()->set_interactable(interactable);
}
} // namespace

// Locks every slot first and then opens the ones in use, so a slot that lost its weapon falls back
// to locked without being tracked. It ends by selecting the current slot again, which renews
// preview and price and also plays that slot's sound.
void HubController::RefreshShop()
{
    for (int32_t i = 0; i < shopSlots->Length(); ++i)
    {
        (*shopSlots)[i]->set_sprite(lockedSlotSprite);
        SetSlotButton((*shopSlots)[i], false);
    }
    // The index in the owned list is also the slot index, so the list must not be longer than
    // shopSlots.
    Ref<GameFlowManager::ObjectList> owned = flow->weapons;
    for (int32_t j = 0; j < owned->Count(); ++j)
    {
        // A set without a weapon at its level leaves its slot locked.
        if ((*owned)[j] == nullptr)
            continue;
        (*shopSlots)[j]->set_sprite(ShotOf((*owned)[j])->icon);
        SetSlotButton((*shopSlots)[j], true);
    }
    // Runs after the owned weapons, so an unsold offer takes slot 5 even if a weapon was just
    // drawn there.
    if (!flow->specialBought)
    {
        (*shopSlots)[kShopOfferSlot]->set_sprite(ShotOf((*flow->weaponSet1)[0])->icon);
        SetSlotButton((*shopSlots)[kShopOfferSlot], true);
    }
    SelectSlot(selectedSlot);
}

// Writes the price text just for a weapon without a next level. Otherwise the price is left to the
// caller, since the offer and an owned weapon show different ones.
void HubController::ShowPreviewOf(Ref<GameObject> weapon)
{
    Ref<WeaponShot> shot = ShotOf(weapon);
    previewImage->set_sprite(shot->icon);
    if (shot->nextLevel != nullptr)
        upgradePreviewImage->set_sprite(ShotOf(shot->nextLevel)->icon);
    else
    {
        priceText->set_text(Named(Text::kNoUpgradeText));
        upgradePreviewImage->set_sprite(shot->icon);
    }
}

void HubController::SelectSlot(int32_t slot)
{
    selectedSlot = slot;
    if (slot == kShopOfferSlot)
    {
        audioSource->PlayOneShot(selectClip, kShopVolume);
        Ref<GameObject> offer = (*flow->weaponSet1)[0];
        ShowPreviewOf(offer);
        if (ShotOf(offer)->nextLevel != nullptr)
            priceText->set_text(Named(Text::kSpecialPriceText));
        return;
    }
    Ref<GameFlowManager::ObjectList> owned = flow->weapons;
    // An index outside the list becomes a null weapon, so it is treated like an empty slot: the
    // denied sound plays and the previous preview stays.
    Ref<GameObject> weapon = slot >= 0 && slot < owned->Count() ? (*owned)[slot] : Ref<GameObject>();
    if (weapon == nullptr)
    {
        audioSource->PlayOneShot(deniedClip, kShopVolume);
        return;
    }
    audioSource->PlayOneShot(selectClip, kShopVolume);
    ShowPreviewOf(weapon);
    Ref<WeaponShot> shot = ShotOf(weapon);
    // Without this test the price would overwrite the no-upgrade text that ShowPreviewOf has just
    // set.
    if (shot->nextLevel != nullptr)
        priceText->set_text(Named(std::to_string(shot->upgradePrice).c_str()));
}

void HubController::NotEnoughCoins()
{
    Bump(coinsAnimator);
    StartCoroutine(FlashText(coinsText));
    audioSource->PlayOneShot(deniedClip, kShopVolume);
}

void HubController::OnBuyPressed()
{
    audioSource->PlayOneShot(buyClip, kShopBuyVolume);
    Ref<GameFlowManager> manager = flow;
    if (selectedSlot == kShopOfferSlot)
    {
        if (manager->specialBought)
            return;
        // A goal may have given the offer's set already: a second copy is not sold, no coins
        // go for nothing.
        if (manager->OwnsWeaponSet(1))
        {
            audioSource->PlayOneShot(deniedClip, kShopVolume);
            return;
        }
        // With 20 coins the offer is refused; with 21 it is sold and 1 coin remains.
        if (manager->coins < kShopOfferNeeded)
        {
            NotEnoughCoins();
            return;
        }
        manager->coins -= kShopOfferPrice;
        manager->UnlockWeaponSet(1);
        // Set before RefreshShop, which would otherwise draw the offer again, and before
        // SaveProgress, so that the purchase is part of what is saved.
        manager->specialBought = true;
        RefreshShop();
        manager->SaveProgress();
        return;
    }
    Ref<GameObject> weapon = (*manager->weapons)[selectedSlot];
    Ref<WeaponShot> shot = ShotOf(weapon);
    if (shot->nextLevel == nullptr)
    {
        // A flash started during another would remember white or red as the text's own colour and
        // leave it that way.
        if (!flashing)
        {
            Bump(priceAnimator);
            StartCoroutine(FlashText(priceText));
            audioSource->PlayOneShot(deniedClip, kShopVolume);
        }
        return;
    }
    if (manager->coins < shot->upgradePrice)
    {
        if (!flashing)
            NotEnoughCoins();
        return;
    }
    // The count-down reads selectedSlot again after its waits, so the slot buttons are off until
    // its RefreshShop opens them again.
    for (int32_t i = 0; i < shopSlots->Length(); ++i)
        SetSlotButton((*shopSlots)[i], false);
    // Started before the coins are taken, so that it receives the old amount to count down from.
    // The real balance and the weapon list change right below, without waiting for the animation.
    StartCoroutine(CountCoinsDown(shot->upgradePrice, manager->coins));
    manager->coins -= shot->upgradePrice;
    // The next level replaces the weapon at the same index, so the weapon keeps its slot. The
    // slot's new icon appears with the refresh that ends the count-down.
    manager->weapons->Set(selectedSlot, shot->nextLevel);
    manager->selectedWeapon = shot->nextLevel;
    Bump(coinsAnimator);
    Bump(priceAnimator);
    manager->SaveProgress();
}

Ref<IEnumerator> HubController::CountCoinsDown(int32_t price, int32_t coinsBefore)
{
    buyButton->set_interactable(false);
    // Integer division drops the remainder: a price of 25 gives steps of 2, so 100 coins count
    // down to 80 and the text then jumps to the real 75.
    const int32_t step = price / kShopCountSteps;
    int32_t shown = coinsBefore;
    for (int32_t i = 0; i < kShopCountSteps; ++i)
    {
        audioSource->PlayOneShot(countClip, kShopVolume);
        Bump(coinsAnimator);
        shown -= step;
        coinsText->set_text(Named(std::to_string(shown).c_str()));
        co_yield WaitFor(kShopCountPause);
    }
    // By now the purchase has been subtracted from the flow's coins, so this shows the true
    // balance and corrects what the rounded steps left over.
    coinsText->set_text(Named(std::to_string(flow->coins).c_str()));
    audioSource->PlayOneShot(boughtClip, kShopVolume);
    Ref<TolvaEngine::UI::Image> slot = (*shopSlots)[selectedSlot];
    // The sold picture lasts for the 0.1 s pause below; RefreshShop then puts the upgraded
    // weapon's icon in its place.
    slot->set_sprite(soldSprite);
    const TolvaEngine::Vector3 at = slot->get_transform()->get_position();
    const TolvaEngine::Quaternion none = TolvaEngine::Quaternion::get_identity();
    for (const Ref<GameObject>& effect : {burstPrefab, burstPrefab, sparkPrefab, sparkPrefab})
        TolvaEngine::Object::Instantiate(effect, at, none);
    co_yield WaitFor(kShopBoughtPause);
    RefreshShop();
    // The buy button stays off from the first step to here, so pressing it cannot start a second
    // purchase while the first is being counted.
    buyButton->set_interactable(true);
}

Ref<IEnumerator> HubController::FlashText(Ref<TolvaEngine::UI::Graphic> target)
{
    flashing = true;
    const TolvaEngine::Color remembered = target->get_color();
    for (int32_t i = 0; i < kShopFlashes; ++i)
    {
        target->set_color(TolvaEngine::Color::get_white());
        co_yield WaitFor(kShopFlashPause);
        target->set_color(TolvaEngine::Color::get_red());
        co_yield WaitFor(kShopFlashPause);
    }
    target->set_color(remembered);
    flashing = false;
}

void HubController::SelectTab(int32_t tab)
{
    RefreshShop();
    audioSource->PlayOneShot(tabClip, kShopVolume);
    Ref<Animator> strip = tabAnimatorObject->GetComponent<Animator>();
    strip->SetInteger(Named(Text::kTabParameter), tab);
    PlayNamedState(strip, Text::kTabSwitchState);
    Ref<Animator> stageAnimator = stage->GetComponent<Animator>();
    // Must be read before the loop below rewrites the buttons: an unpressable stage tab means the
    // stage is the tab being left. Going from tab 2 to tab 0 therefore closes the stage, while
    // going from 1 to 0 leaves it alone.
    if (!(*tabButtons)[kShopStageTab]->get_interactable())
        PlayNamedState(stageAnimator, Text::kStageCloseState);
    // The chosen tab is the one whose button is off. This is the record of the open tab that later
    // calls go by.
    for (int32_t i = 0; i < tabButtons->Length(); ++i)
        (*tabButtons)[i]->set_interactable(i != tab);
    if (tab == kShopStageTab)
        PlayNamedState(stageAnimator, Text::kStageOpenState);
}

// Unlike SelectTab, this leaves the tab buttons' pressable state as it is and keeps its own open
// flag, so two presses in a row open and then close the stage.
void HubController::ToggleTab3()
{
    audioSource->PlayOneShot(tabClip, kShopVolume);
    Ref<Animator> strip = tabAnimatorObject->GetComponent<Animator>();
    Ref<Animator> stageAnimator = stage->GetComponent<Animator>();
    // An unpressable tab 3 is the open tab; a press on a pressable one that opened the stage
    // closes it again, so the toggle answers every other press by closing.
    if ((*tabButtons)[kShopToggledTab]->get_interactable() && !tabThreeOpen)
    {
        RefreshShop();
        strip->SetBool(Named(Text::kTabThreeParameter), true);
        PlayNamedState(stageAnimator, Text::kStageOpenState);
        tabThreeOpen = true;
    }
    else
    {
        strip->SetBool(Named(Text::kTabThreeParameter), false);
        PlayNamedState(stageAnimator, Text::kStageCloseState);
        tabThreeOpen = false;
    }
    PlayNamedState(strip, Text::kTabSwitchState);
}
} // namespace Game
