/*
 * Runs the hub room: it opens areas and item groups to match the player's progress, reveals what a
 * finished level has earned, and leads from a press of Go into the chosen level. Start copies
 * progress from the flow manager into areas and items, then saves and refreshes the shop. The
 * currentGroup array, groupIndex and selectedItem carry the room's state between the restore, the
 * reveal and the Go sequence. Timed parts are coroutines, each handing over to the next when it
 * ends.
 */
#include "game/hub/HubController.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/Coroutine.h"
#include "game/flow/GameFlowManager.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemGroup.h"
#include "game/hub/ItemRack.h"
#include "game/hub/UnlockableArea.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using System::String;
using TolvaEngine::Animator;
using TolvaEngine::GameObject;

namespace
{
constexpr int32_t kHubMeterSprings = 4;
// Zero-based, so Start needs at least six shop slots to take the locked sprite from.
constexpr int32_t kHubLockedSlot = 5;
constexpr float kHubRevealDelay = 1.0f;
constexpr float kHubGroupStep = 0.2f;
constexpr float kHubLastTurnPause = 0.7f;
constexpr float kHubEnterPause = 0.5f;
constexpr float kHubSavedDelay = 1.5f;
constexpr float kHubSavedShown = 1.0f;
constexpr float kHubGoVolume = 1.0f;
constexpr float kHubPopupVolume = 0.5f;
// The stages whose area opens at the hub's start, the first at index 0.
constexpr int32_t kHubFirstAreaStage = 2;
// Stages 2 to 5 map to area indexes 0 to 3, so Start relies on at least four areas.
constexpr int32_t kHubLastAreaStage = 5;

// An entry without a HubItem counts as not done, so one such member keeps its group from ever
// being finished.
bool ItemDone(const Ref<GameObject>& entry)
{
    Ref<HubItem> item = entry->GetComponent<HubItem>();
    return item != nullptr && item->done;
}

// Every item of the group is done; empty slots do not count.
bool GroupDone(const Ref<ItemGroup>& group)
{
    for (int32_t i = 0; i < group->members->Length(); ++i)
        if (Ref<GameObject> member = (*group->members)[i]; member != nullptr && !ItemDone(member))
            return false;
    return true;
}
} // namespace

// Allocated in the constructor, so the array exists before any engine message arrives.
HubController::HubController() { meterSpring = cilnat::Array<float>::New(kHubMeterSprings); }

void HubController::Awake() { audioSource = GetComponent<TolvaEngine::AudioSource>(); }

void HubController::Start()
{
    // The manager and its loaded progress must be there by now: the next lines index its weapon
    // levels, and its area flags must be at least as many as the areas.
    flow = GameFlowManager::Instance;
    if ((*flow->weaponLevels)[0] == 0)
        firstRunHint->SetActive(true);
    lockedSlotSprite = (*shopSlots)[kHubLockedSlot]->get_sprite();
    itemNameText = itemNameLabel->GetComponent<TolvaEngine::UI::Text>();
    coinsText = coinsLabel->GetComponent<TolvaEngine::UI::Text>();
    for (int32_t i = 0; i < areas->Length(); ++i)
        if ((*flow->areaUnlocked)[i])
        {
            Ref<UnlockableArea> area = (*areas)[i];
            area->unlocked = true;
            area->ShowOpen();
        }
    const int32_t stage = flow->reachedStage;
    // Areas of the stages before the one reached are open whatever the save kept of them (a
    // save written before their reveal ran, or made by hand): only the newest area is revealed.
    for (int32_t i = 0; i < areas->Length() && kHubFirstAreaStage + i < stage; ++i)
        if (Ref<UnlockableArea> area = (*areas)[i]; !area->unlocked)
        {
            area->unlocked = true;
            area->ShowOpen();
        }
    // With stage 4 the loop above opens indexes 0 and 1, and index 2 is the one revealed here. An
    // area already opened from the save is left alone, so its reveal does not play again.
    if (stage >= kHubFirstAreaStage && stage <= kHubLastAreaStage)
    {
        Ref<UnlockableArea> area = (*areas)[stage - kHubFirstAreaStage];
        if (!area->unlocked)
        {
            // The buttons stay off while the reveal plays; EnableAllButtons turns them on again.
            for (int32_t i = 0; i < allButtons->Length(); ++i)
                (*allButtons)[i]->set_interactable(false);
            area->unlocked = true;
            // The area already counts as unlocked; only its reveal waits a second.
            area->Invoke(Named(Text::kRevealMethod), kHubRevealDelay);
        }
    }
    // Runs before the save and the shop refresh, and either can be skipped if the controller is
    // gone after a step.
    RestoreRoom();
    GAME_RETURN_IF_GONE();
    Ref<GameFlowManager> manager = flow;
    manager->SaveProgress();
    GAME_RETURN_IF_GONE();
    manager->SetUpHub();
    GAME_RETURN_IF_GONE();
    RefreshShop();
    LoadLevels();
}

// Rebuilds the room in three passes: mark each item done from the completed levels, work out the
// last group to show, then show or hide the members. When the level just left was what finished a
// group, the room is first shown as it was before, and OnReturnToHub reveals the next group.
void HubController::RestoreRoom()
{
    Ref<String> left = flow->returningFrom;
    // Cleared as soon as it is taken, so one return is handled only once.
    flow->returningFrom = nullptr;
    if (groups == nullptr || groups->Length() == 0)
        return;
    Ref<HubItem> returned;
    for (int32_t g = 0; g < groups->Length(); ++g)
    {
        Ref<Refs<GameObject>> members = (*groups)[g]->members;
        for (int32_t i = 0; i < members->Length(); ++i)
        {
            Ref<GameObject> member = (*members)[i];
            Ref<HubItem> item = member != nullptr ? member->GetComponent<HubItem>() : Ref<HubItem>();
            if (item == nullptr)
                continue;
            item->done = flow->IsLevelCompleted(item->levelName);
            if (item->done && left != nullptr && item->levelName != nullptr && String::CilEquals(left.Get(), item->levelName.Get()))
                returned = item;
        }
    }
    int32_t shown = FirstOpenGroup();
    // A replayed level revealed its next group long ago: the room opens as far as it reached.
    if (returned != nullptr)
    {
        // The level is briefly treated as unfinished to see whether it made the difference. With
        // groups 0 and 1 done, shown is 2; a return from a group 1 level gives before = 1, so the
        // room starts at 1 and reveals 2. A replay from group 0 gives before = 0, so the room
        // opens straight to 2 with no reveal.
        returned->done = false;
        const int32_t before = FirstOpenGroup();
        returned->done = true;
        if (before + 1 == shown)
            shown = before;
        else
            returned = nullptr;
    }
    for (int32_t g = 0; g < groups->Length(); ++g)
    {
        Ref<Refs<GameObject>> members = (*groups)[g]->members;
        for (int32_t i = 0; i < members->Length(); ++i)
        {
            Ref<GameObject> member = (*members)[i];
            if (member == nullptr)
                continue;
            // Later groups overwrite earlier ones slot by slot, so currentGroup ends with the
            // newest member for each position. A shorter group leaves older members in the slots
            // past its end, and the array must be as long as the longest group shown.
            if (g <= shown)
                (*currentGroup)[i] = member;
            // An item's own scripts wake when it shows.
            member->SetActive(g <= shown);
            GAME_RETURN_IF_GONE();
        }
    }
    groupIndex = shown;
    if (returned == nullptr)
        return;
    // OnReturnToHub works on the selected item, so the returned one is put there as if it had just
    // been picked.
    selectedItem = returned->get_gameObject();
    OnReturnToHub();
}

int32_t HubController::FirstOpenGroup()
{
    // Stops at the last group even when that is done too: with three groups, both "first two done"
    // and "all done" give 2.
    int32_t g = 0;
    while (g + 1 < groups->Length() && GroupDone((*groups)[g]))
        ++g;
    return g;
}

void HubController::Update()
{
    BlinkCursor();
    if (flow != nullptr && coinsText != nullptr)
        coinsText->set_text(Named(std::to_string(flow->coins).c_str()));
}

void HubController::EnableAllButtons()
{
    for (int32_t i = 0; i < allButtons->Length(); ++i)
        (*allButtons)[i]->set_interactable(true);
}

// Also works with nothing selected: it then refreshes the areas and tries the next group. A
// selection without a HubItem is taken as coming from the rack, whose own reveal is scheduled
// instead.
void HubController::OnReturnToHub()
{
    for (int32_t i = 0; i < areas->Length(); ++i)
        (*areas)[i]->Refresh();
    if (selectedItem != nullptr)
    {
        bubble->SetActive(false);
        if (Ref<HubItem> item = selectedItem->GetComponent<HubItem>(); item != nullptr)
        {
            item->done = true;
            PlayNamedState(item->animator, Text::kItemDoneState);
        }
        else if (Ref<ItemRack> itemRack = rack->GetComponent<ItemRack>(); itemRack != nullptr)
            itemRack->Invoke(Named(Text::kRevealMethod), kHubRevealDelay);
    }
    // Cleared before the reveal, so Go does nothing until a new item is picked.
    selectedItem = nullptr;
    StartCoroutine(Named(Text::kRevealNextGroupMethod));
}

// Moves the room on by one group, but only when every filled slot of currentGroup holds a finished
// item. That includes older members carried over from longer groups. An unfinished item ends it
// before anything changes.
Ref<IEnumerator> HubController::RevealNextGroup()
{
    for (int32_t i = 0; i < currentGroup->Length(); ++i)
    {
        Ref<GameObject> entry = (*currentGroup)[i];
        if (entry == nullptr)
            continue;
        Ref<HubItem> item = entry->GetComponent<HubItem>();
        if (item == nullptr || !item->done)
            co_return;
    }
    // After the last group there is nothing more to reveal.
    if (groupIndex + 1 >= groups->Length())
        co_return;
    ++groupIndex;
    Ref<Refs<GameObject>> members = (*groups)[groupIndex]->members;
    // An empty slot in the new group keeps the older member in place instead of clearing it.
    for (int32_t i = 0; i < members->Length(); ++i)
        if ((*members)[i] != nullptr)
            (*currentGroup)[i] = (*members)[i];
    for (int32_t i = 0; i < currentGroup->Length(); ++i)
    {
        Ref<GameObject> entry = (*currentGroup)[i];
        if (entry == nullptr)
            continue;
        entry->SetActive(true);
        // The wait follows each filled slot, carried-over members included, so three entries take
        // 0.6 seconds.
        co_yield WaitFor(kHubGroupStep);
    }
}

void HubController::OnGoPressed()
{
    // Go is not among the buttons an area's reveal gives back (its press also shows the loading
    // cover, which only a level's load takes away); with no level to enter the press does nothing.
    if (selectedItem == nullptr)
        return;
    audioSource->PlayOneShot(goClip, kHubGoVolume);
    StartCoroutine(TurnPass());
}

// Gives the other tagged items their turn before the level is entered. The selected item is
// skipped, so its own count does not drop for being played.
Ref<IEnumerator> HubController::TurnPass()
{
    Ref<Refs<GameObject>> tagged = GameObject::FindGameObjectsWithTag(Named(Text::kHubItemTag));
    for (int32_t i = 0; i < tagged->Length(); ++i)
    {
        // Checked at its turn: an item may be gone since the pass began.
        Ref<GameObject> object = (*tagged)[i];
        if (object == nullptr || object == selectedItem)
            continue;
        Ref<HubItem> item = object->GetComponent<HubItem>();
        if (item == nullptr)
            continue;
        // Read before the countdown changes it: a value of 1 means this pass uses up the item's
        // last turn, and only then does the pass pause. The others count down without a wait
        // between them.
        const int32_t turns = item->turnsLeft;
        item->CountDownTurn();
        if (turns == 1)
            co_yield WaitFor(kHubLastTurnPause);
    }
    StartCoroutine(EnterSelectedLevel());
}

Ref<IEnumerator> HubController::EnterSelectedLevel()
{
    PlayNamedState(guide->GetComponent<Animator>(), Text::kGuideEnterState);
    co_yield WaitFor(kHubEnterPause);
    Ref<GameObject> picked = selectedItem;
    Ref<String> scene;
    // An item names its level itself; for anything else the object's own name is used as the scene
    // name, and a line is logged.
    if (Ref<HubItem> item = picked->GetComponent<HubItem>(); item != nullptr)
        scene = item->levelName;
    else
    {
        std::string line = picked->get_name()->ToUtf8();
        if (picked->GetComponent<ItemRack>() == nullptr)
            line += Text::kNoRackSuffix;
        TolvaEngine::Debug::Log(String::New(line));
        scene = picked->get_name();
    }
    // Started on the flow manager, so the load does not depend on the hub object staying alive
    // while scenes change.
    flow->StartCoroutine(Named(Text::kLoadSceneRoutineMethod), scene);
}

void HubController::ShowSavingPopup()
{
    popup->get_gameObject()->SetActive(true);
    popupText->set_text(Named(Text::kSavingText));
    popupText->get_gameObject()->SetActive(true);
}

Ref<IEnumerator> HubController::PlaySavedSequence()
{
    co_yield WaitFor(kHubSavedDelay);
    // The hide is timed from here: 1.5 seconds of waiting plus 1 second shown puts it 2.5 seconds
    // after the sequence began.
    Invoke(Named(Text::kHidePopupMethod), kHubSavedShown);
    audioSource->PlayOneShot(popupClip, kHubPopupVolume);
    PlayNamedState(popup->GetComponent<Animator>(), Text::kPopupConfirmState);
    popupText->set_text(Named(Text::kSavedText));
}

void HubController::HidePopup()
{
    popup->get_gameObject()->SetActive(false);
    popupText->get_gameObject()->SetActive(false);
}

void HubController::OnNewGamePressed(Ref<TolvaEngine::UI::Text> label)
{
    Ref<String> shown = label->get_text();
    // The label's text is the only memory of the first press: one press asks for confirmation, a
    // second with that text still showing starts the new game. Resetting the text cancels the
    // request.
    if (shown == nullptr || shown->ToUtf8() != Text::kNewGameConfirmText)
    {
        label->set_text(Named(Text::kNewGameConfirmText));
        return;
    }
    flow->NewGame();
}

void HubController::PlayGuideIdle()
{
    Ref<Animator> animator = guide->GetComponent<Animator>();
    // Nothing happens while the guide is already in the idle state on layer 0; from any other
    // state the greeting plays.
    if (!animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kGuideIdleState)))
        PlayNamedState(animator, Text::kGuideGreetingState);
}
} // namespace Game
