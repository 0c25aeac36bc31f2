/*
 * Makes a tapped item the hub's selection, and fades and finishes it as its turns run out. A tap
 * event goes straight to the pick, which puts the previous item's animator into its deselect
 * state, stores this item on the hub and then asks the hub to show it. The turn count is separate
 * from picking: it starts at three and each countdown call lowers it by one.
 */
#include "game/hub/HubItem.h"

#include <string>

#include "api/audio/AudioSource.h"
#include "api/logging/Debug.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/hub/HubController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kHubItemFadeStep = 0.25f;
// Picking needs the showcase's tab: the third of the hub's tab buttons.
constexpr int32_t kHubItemShowcaseTab = 2;
constexpr float kHubItemCueAVolume = 0.7f;
constexpr float kHubItemCueBVolume = 0.5f;
} // namespace

using cilnat::Ref;
using TolvaEngine::GameObject;

void HubItem::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void HubItem::Start()
{
    turnsLeft = 3;
    Ref<TolvaEngine::Material> material = GetComponent<TolvaEngine::Renderer>()->get_material();
    TolvaEngine::Color color = material->get_color();
    color.a = 1.0f;
    material->set_color(color);
}

void HubItem::Pick()
{
    if (selectable == nullptr || !(*hub->tabButtons)[kHubItemShowcaseTab]->get_interactable())
        return;
    Ref<GameObject> self = get_gameObject();
    // A second tap on the selected item ends here, so its piece is not dropped again and its line
    // is not typed anew.
    if (hub->selectedItem == self)
        return;
    if (hub->selectedItem != nullptr)
        if (Ref<HubItem> previous = hub->selectedItem->GetComponent<HubItem>(); previous != nullptr)
            PlayNamedState(previous->animator, Text::kItemDeselectState);
    Ref<GameObject> parent = get_transform()->get_parent()->get_gameObject();
    if (hub->rack != parent)
    {
        const std::string line = hub->rack->get_name()->ToUtf8() + Text::kRackLogSeparator + parent->get_name()->ToUtf8();
        TolvaEngine::Debug::Log(System::String::New(line));
        hub->rack = self;
    }
    // Stored before the showcase call below, because ShowSelectedItem reads the item from this
    // field.
    hub->selectedItem = self;
    PlayNamedState(animator, Text::kItemSelectState);
    hub->ShowSelectedItem();
}

void HubItem::HandlePointerClick(Ref<TolvaEngine::UI::PointerEventInfo>) { Pick(); }

void HubItem::Hide() { get_gameObject()->SetActive(false); }

void HubItem::PlayPickSound() { PlayOwnOneShot(this, pickClip, 1.0f); }
void HubItem::PlayCueA() { PlayOwnOneShot(this, cueClipA, kHubItemCueAVolume); }
void HubItem::PlayCueB() { PlayOwnOneShot(this, cueClipB, kHubItemCueBVolume); }

void HubItem::CountDownTurn()
{
    // The branches test the count from before the step. 3 to 2 changes nothing visible, 2 to 1
    // takes alpha from 1.0 to 0.75, and 1 to 0 plays the sound and the finished state.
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
        PlayOwnOneShot(this, soundClip, 1.0f);
        PlayNamedState(animator, Text::kItemFinishedState);
    }
}
} // namespace Game
