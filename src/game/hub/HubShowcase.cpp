// The hub's showcase: the shown item's piece dropped onto the stage, its stat meter springing
// to its value, its name and tag, and the guide typing its description with a blinking cursor.
#include <string>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Random.h"
#include "api/math/Quaternion.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/flow/GameFlowManager.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemRack.h"
#include "game/hub/SpawnedPiece.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using System::String;
using TolvaEngine::Animator;
using TolvaEngine::Color;
using TolvaEngine::GameObject;
using TolvaEngine::Mathf;
using TolvaEngine::Vector3;

namespace
{
constexpr float kShowcaseStatScale = 6.0f;
constexpr float kShowcaseDamping = 0.5f;
// Used as the spring's angular frequency in radians per second: 3 pi, or one and a half undamped
// swings a second.
constexpr float kShowcaseFrequency = 9.424778f;
constexpr float kShowcaseTorque = 1000.0f;
constexpr float kShowcasePush = 2000.0f;
constexpr int32_t kShowcaseSortingDrop = 2;
constexpr float kShowcaseTypeVolume = 0.125f;
constexpr float kShowcaseBlinkPeriod = 0.5f;
constexpr float kShowcaseBubbleTime = 0.5f;
// The bubble sits this far right of and above the rack, in the plane z = 0.
constexpr float kShowcaseBubbleRight = 6.0f;
constexpr float kShowcaseBubbleUp = 14.0f;
// More unchanged frames than this and the meter has settled.
constexpr int32_t kShowcaseStillFrames = 2;

bool InState(const Ref<Animator>& animator, const char* state)
{
    return animator->GetCurrentAnimatorStateInfo(0).IsName(Named(state));
}

Ref<String> Utf16(const std::u16string& text) { return String::NewUtf16(text.data(), int32_t(text.size())); }

Ref<TolvaEngine::UI::Button> ButtonOf(const Ref<GameObject>& object) { return object->GetComponent<TolvaEngine::UI::Button>(); }
} // namespace

void HubController::SelectRackItem(int32_t index)
{
    Ref<ItemRack> shown = rack->GetComponent<ItemRack>();
    // With fewer than two items there is nothing to switch to, and the current selection stays.
    if (shown->items->Length() < 2)
        return;
    selectedItem = (*shown->items)[index];
    // Set before the showcase call, which takes the name and tag from the rack's item at this
    // index.
    shown->selectedIndex = index;
    ShowSelectedItem();
}

// Lets the shown piece fall off the stage under physics. It needs a spawned piece, which its
// caller checks, and leaves the spawnedPiece reference for the caller to replace.
void HubController::ReleasePiece()
{
    Ref<SpawnedPiece> parts = spawnedPiece->GetComponent<SpawnedPiece>();
    parts->held = false;
    // Detached from the stage, so the falling piece no longer follows the stage's movement.
    spawnedPiece->get_transform()->SetParent(nullptr);
    // Switched on before the torque and the push, since a body outside the simulation does not
    // respond to forces.
    parts->body->set_simulated(true);
    parts->body->AddTorque(TolvaEngine::Random::Range(-kShowcaseTorque, kShowcaseTorque));
    // The push goes to the left with a random strength from 0 to 2000, while the torque above may
    // turn the piece either way.
    parts->body->AddForce(TolvaEngine::Vector2(-1.0f, 0.0f) * TolvaEngine::Random::Range(0.0f, kShowcasePush));
    // Two orders lower, front and back alike, the old piece is drawn behind the new one made from
    // the same prefab.
    parts->front->set_sortingOrder(parts->front->get_sortingOrder() - kShowcaseSortingDrop);
    parts->back->set_sortingOrder(parts->back->get_sortingOrder() - kShowcaseSortingDrop);
    PlayNamedState(parts->animator, Text::kPieceDropState);
}

void HubController::ShowTag(const Ref<HubItem>& item, const char* flaggedTag)
{
    if (item->tagLine != nullptr)
        itemTagText->set_text(item->tagLine);
    else
        itemTagText->set_text(Named(item->flagged ? flaggedTag : Text::kEmptyTag));
}

void HubController::ShowSelectedItem()
{
    if (spawnedPiece != nullptr)
        ReleasePiece();
    // A line still being typed is shown whole at once and its coroutine stopped, or the old and
    // the new line would both write into the same text.
    if (typing)
    {
        dialogueText->set_text(dialogueLine);
        // Stopping by name works because the coroutine is also started by name further down.
        StopCoroutine(Named(Text::kTypeDialogueMethod));
        typing = false;
    }
    ButtonOf(useButton)->set_interactable(true);

    Ref<HubItem> item = selectedItem->GetComponent<HubItem>();
    TolvaEngine::Debug::Log(item);
    (*meterSpring)[0] = 0.0f;
    (*meterSpring)[1] = float(item->stat) / kShowcaseStatScale;
    (*meterSpring)[2] = kShowcaseDamping;
    (*meterSpring)[3] = kShowcaseFrequency;
    // The spring's first step sets the meter, whose listeners may be any script.
    StartCoroutine(Named(Text::kSpringMeterMethod), meterSpring);
    GAME_RETURN_IF_GONE();
    if (item->displayName != nullptr)
        itemNameText->set_text(item->displayName);

    Ref<GameObject> piece = TolvaEngine::Object::Instantiate(piecePrefab, spawnPoint, get_transform()->get_rotation());
    // The piece's own scripts wake inside the call.
    if (IsGone(this) || piece == nullptr)
        return;
    spawnedPiece = piece;
    piece->get_transform()->SetParent(stage->get_transform());
    // Set again after parenting, so the piece is at the spawn point in world space whatever the
    // stage's transform is.
    piece->get_transform()->set_position(spawnPoint);
    spawnedPieceParts = piece->GetComponent<SpawnedPiece>();
    piece->get_transform()->GetChild(0)->GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(item->pieceSprite);
    // A first choice from the selected item; a rack with a picked item may overwrite both name and
    // tag below.
    ShowTag(item, Text::kNewTag);

    if (Ref<ItemRack> shown = rack->GetComponent<ItemRack>(); shown != nullptr)
    {
        // The rack takes over the link of the selected item, so an item without one also clears
        // the link left by the item before it.
        shown->linkedRack = item->linkedRack;
        if (flow->progressLevel < shown->requiredLevel)
            dialogueText->set_color(Color::get_gray());
        if (Ref<ItemRack> linked = shown->linkedRack; linked != nullptr)
        {
            linkMarker->set_color(linked->ready ? Color::get_green() : Color::get_gray());
            Ref<GameObject> picked = (*linked->items)[linked->selectedIndex];
            linkImage->set_sprite(picked->GetComponent<HubItem>()->pieceSprite);
            if (!shown->locked)
                ButtonOf(useButton)->set_interactable(true);
        }
        // Skips an empty rack, where index 0 already equals the length.
        if (shown->selectedIndex < shown->items->Length())
            if (Ref<HubItem> rackItem = (*shown->items)[shown->selectedIndex]->GetComponent<HubItem>(); rackItem != nullptr)
            {
                if (rackItem->displayName != nullptr)
                    itemNameText->set_text(rackItem->displayName);
                ShowTag(rackItem, Text::kBestTag);
            }
    }
    StartCoroutine(Named(Text::kTypeDialogueMethod));
    GAME_RETURN_IF_GONE();
    StartCoroutine(MoveBubble());
}

Ref<IEnumerator> HubController::TypeDialogue()
{
    Ref<HubItem> item = selectedItem->GetComponent<HubItem>();
    // The selection may be a rack instead of an item; the rack's item at shownIndex then supplies
    // the number and the description.
    if (item == nullptr)
    {
        Ref<ItemRack> standsFor = selectedItem->GetComponent<ItemRack>();
        item = (*standsFor->items)[standsFor->shownIndex]->GetComponent<HubItem>();
    }
    // A scene without a time limit (the closing scene) has no number: its line is hidden, the
    // caption with it.
    const bool numbered = item->shownNumber > 0;
    valueText->get_gameObject()->SetActive(numbered);
    GAME_CO_RETURN_IF_GONE();
    valueText->set_text(numbered ? Named(std::to_string(item->shownNumber).c_str()) : String::Empty());
    dialogueDone = false;
    dialogueText->set_text(String::Empty());
    dialogueText->set_enabled(true);
    // From here until the loop has finished, ShowSelectedItem treats the line as unfinished and
    // will cut it short.
    typing = true;
    guideAnimator->SetBool(Named(Text::kTalkingParameter), true);
    PlayNamedState(guideAnimator, InState(guideAnimator, Text::kGuideRestState) ? Text::kGuideFromRestState : Text::kGuideTypingState);
    dialogueText->set_color(Color::get_green());
    std::u16string line(Named(Text::kLinePrefix)->View());
    if (item->description != nullptr)
        line += item->description->View();
    // The whole line is stored before the first yield, so an interrupted typing can be completed
    // from it.
    dialogueLine = Utf16(line);
    if (guideObject->get_activeSelf())
    {
        get_gameObject()->SendMessage(Named(Text::kSetGuideTalkingMethod), cilnat::Box(false));
        GAME_CO_RETURN_IF_GONE();
    }
    // Adds one character a frame, with the cursor kept last. Lengths run 0, 1, 2 without a cursor;
    // the third character brings the first cursor and length 4. From then on the last character is
    // the cursor, which is taken off before the next letter and put back after it.
    for (char16_t c : line)
    {
        std::u16string shown(dialogueText->get_text()->View());
        const size_t n = shown.size();
        if (n >= 3)
            shown.pop_back();
        shown += c;
        if (n >= 2)
            shown += Text::kCursor;
        dialogueText->set_text(Utf16(shown));
        audioSource->PlayOneShot(typeClip, kShowcaseTypeVolume);
        co_yield nullptr;
    }
    // The typed text ends with the cursor on, so the first blink has to remove it, not add
    // another.
    cursorShown = true;
    dialogueDone = true;
    if (!InState(guideAnimator, Text::kGuideRestState))
        PlayNamedState(guideAnimator, Text::kGuideTypingEndState);
    guideAnimator->SetBool(Named(Text::kTalkingParameter), false);
    typing = false;
}

void HubController::BlinkCursor()
{
    // One change every half second at most, so a full on and off cycle takes about a second.
    // Nothing blinks until the line is complete.
    if (!dialogueDone || TolvaEngine::Time::get_time() - lastBlink < kShowcaseBlinkPeriod)
        return;
    lastBlink = TolvaEngine::Time::get_time();
    std::u16string shown(dialogueText->get_text()->View());
    if (cursorShown)
    {
        cursorShown = false;
        if (!shown.empty())
            shown.pop_back();
    }
    else
    {
        cursorShown = true;
        shown += Text::kCursor;
    }
    dialogueText->set_text(Utf16(shown));
}

void HubController::SetGuideTalking(bool talking)
{
    const bool resting = InState(guideAnimator, Text::kGuideRestState);
    if (talking && !resting)
        PlayNamedState(guideAnimator, Text::kGuideWakeState);
    else if (!talking && resting)
        PlayNamedState(guideAnimator, Text::kGuideFromRestState);
}

// Moves the meter from 0 to its target like a damped spring, one step a frame. With a stat of 3
// the target is 0.5; at 60 frames a second the first step gives f = 1.157, hhoo = 0.0247, d =
// 0.846 and so x of about 0.010.
Ref<IEnumerator> HubController::SpringMeter(Ref<cilnat::Array<float>> parameters)
{
    // The three values are copied before the first yield, because the caller passes one shared
    // array and refills it for the next item. Element 0 is not read.
    const float target = (*parameters)[1];
    // At 0.5 the damping is below critical, so the spring swings past its target before it
    // settles.
    const float zeta = (*parameters)[2];
    const float omega = (*parameters)[3];
    float x = 0.0f;
    float v = 0.0f;
    float previous = 0.0f;
    int32_t still = 0;
    // An implicit step: stable at any frame time.
    do
    {
        const float h = TolvaEngine::Time::get_deltaTime();
        const float f = 1.0f + 2.0f * h * zeta * omega;
        const float hoo = h * omega * omega;
        const float hhoo = h * hoo;
        // Both terms are non-negative and f is at least 1, so the divisor cannot be zero.
        const float d = 1.0f / (f + hhoo);
        const float nextX = (f * x + h * v + hhoo * target) * d;
        const float nextV = (v + hoo * (target - x)) * d;
        x = nextX;
        v = nextV;
        // The spring keeps its own x and does not read the meter back, so a value limited by the
        // slider does not disturb the motion.
        meter->set_value(x);
        // An exact comparison is enough, as the steps shrink until x no longer changes. The third
        // unchanged frame in a row ends the loop, so a target of 0 is done after three steps.
        still = x == previous ? still + 1 : 0;
        previous = x;
        co_yield nullptr;
    } while (still <= kShowcaseStillFrames);
    co_yield nullptr;
}

void HubController::UpdateMeterColour()
{
    const float v = meter->get_value();
    // Lerp limits its last argument to 0 to 1, so this clamps the value. At 0 the fill is (0, 2,
    // 0), at 0.5 it is (1, 1, 0.25) and at 1 it is (2, 0, 0): green through yellow to red.
    const float t = Mathf::Lerp(0.0f, 1.0f, v);
    meterFill->set_color(Color(2.0f * t, 2.0f - 2.0f * t, 0.25f * Mathf::Lerp(0.0f, 1.0f, 4.0f * v - 4.0f * v * v), 1.0f));
}

Ref<IEnumerator> HubController::MoveBubble()
{
    const Vector3 rackAt = rack->get_transform()->get_position();
    const Vector3 target(rackAt.x + kShowcaseBubbleRight, rackAt.y + kShowcaseBubbleUp, 0.0f);
    Ref<TolvaEngine::Transform> moved = bubble->get_transform();
    // A hidden bubble appears right at the target instead of sliding in from its old place; the
    // loop below then has no distance left to cover.
    if (!bubble->get_activeSelf())
    {
        bubble->SetActive(true);
        moved->set_position(target);
    }
    for (float t = 0.0f; t < 1.0f;)
    {
        t += TolvaEngine::Time::get_smoothDeltaTime() / kShowcaseBubbleTime;
        // Starts from the current position, not the first one, so the bubble slows as it arrives.
        // With frames of 0.1 s, t is 0.2 and then 0.4: 20 percent of the way, then 40 percent of
        // the rest, 52 in all. The last step has t of at least 1, which Lerp limits to 1, so it
        // lands exactly on the target.
        moved->set_position(Vector3::Lerp(moved->get_position(), target, t));
        co_yield nullptr;
    }
}
} // namespace Game
