#include "game/level/TutorialDialogue.h"

#include <string>

#include "api/logging/Debug.h"
#include "api/math/Color.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::Animator;
using TolvaEngine::Vector3;

namespace
{
// Clicks land only on the panel's parts at least this opaque.
constexpr float kTutorialHitAlpha = 0.25f;
constexpr float kTutorialTypeVolume = 0.125f;
constexpr float kTutorialMoveSeconds = 1.0f;

bool TutorialSpeakerResting(const Ref<Animator>& speaker) { return speaker->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kSpeakerRestState)); }
} // namespace

void TutorialDialogue::EnableBlocked(bool enabled)
{
    for (const Ref<TolvaEngine::Behaviour>& script : {blockedScriptA, blockedScriptB, blockedScriptC})
    {
        script->set_enabled(enabled);
        // The scripts' own enable and disable messages may have removed the dialogue.
        GAME_RETURN_IF_GONE();
    }
}

void TutorialDialogue::Start()
{
    dialogueImage->set_alphaHitTestMinimumThreshold(kTutorialHitAlpha);
    StartCoroutine(Named(Text::kTypeLineMethod));
    if (!IsGone(this))
        EnableBlocked(false);
}

void TutorialDialogue::Update()
{
    if (step == 0)
        EnableBlocked(false);
}

void TutorialDialogue::Advance(const Ref<TolvaEngine::Transform>& target)
{
    StartCoroutine(Named(Text::kTypeLineMethod));
    if (!IsGone(this))
        StartCoroutine(Named(Text::kTutorialMoveMethod), cilnat::Box(target->get_position()));
}

void TutorialDialogue::SecondStep()
{
    if (step != 0)
        return;
    step = 1;
    Advance(firstTarget);
}

void TutorialDialogue::ThirdStep()
{
    if (step != 1)
        return;
    step = 2;
    Advance(secondTarget);
}

void TutorialDialogue::FinishTutorial()
{
    if (step != 2)
        return;
    step = 3;
    EnableBlocked(true);
    if (!IsGone(this))
        TolvaEngine::Object::Destroy(get_gameObject());
}

Ref<System::Collections::IEnumerator> TutorialDialogue::TypeLine()
{
    TolvaEngine::Debug::Log(Named(Text::kTypingLogText));
    Ref<TolvaEngine::UI::Text> text = dialogueText;
    Ref<Animator> speaker = speakerAnimator;
    text->set_text(String::Empty());
    text->set_enabled(true);
    speaker->SetBool(Named(Text::kTalkingParameter), true);
    PlayNamedState(speaker, TutorialSpeakerResting(speaker) ? Text::kSpeakerWakeState : Text::kSpeakerTalkState);
    text->set_color(TolvaEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    std::u16string line(Named(Text::kDialogueLinePrefix)->View());
    line += (*lines)[step]->View();
    currentLine = String::NewUtf16(line.data(), int32_t(line.size()));
    for (char16_t c : line)
    {
        std::u16string shown(text->get_text()->View());
        const size_t length = shown.size();
        // From the third character on the cursor is replaced and put back last.
        if (length >= 3)
            shown.pop_back();
        shown += c;
        if (length >= 2)
            shown += Text::kCursor;
        text->set_text(String::NewUtf16(shown.data(), int32_t(shown.size())));
        dialogueAudio->PlayOneShot(typeSound, kTutorialTypeVolume);
        co_yield nullptr;
    }
    if (!TutorialSpeakerResting(speaker))
        PlayNamedState(speaker, Text::kSpeakerDoneState);
    speaker->SetBool(Named(Text::kTalkingParameter), false);
}

Ref<System::Collections::IEnumerator> TutorialDialogue::MoveTo(Vector3 target)
{
    Ref<TolvaEngine::Transform> moved = movedObject->get_transform();
    const Vector3 start = moved->get_position();
    const Vector3 end(target.x, target.y, start.z);
    float elapsed = 0.0f;
    while (elapsed < kTutorialMoveSeconds)
    {
        elapsed += TolvaEngine::Time::get_smoothDeltaTime();
        const float t = elapsed / kTutorialMoveSeconds;
        // Not clamped: past t = 1 the eased factor falls back a little below 1, so the last step
        // stops just short of the target.
        const float eased = t * t * (3.0f - 2.0f * t);
        moved->set_position(Vector3::Lerp(start, end, eased));
        co_yield nullptr;
    }
}
} // namespace Game
