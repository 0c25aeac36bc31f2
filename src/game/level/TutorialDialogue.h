#pragma once
// A guided dialogue of three lines. While it runs, three scripts of the scene stay disabled.
// Each line is typed into a UI text one character a frame with a typing sound and a trailing
// cursor while a speaker animator talks; after the first and second line an object glides to
// a target. The scene's events move it on through three steps; the last gives the scripts
// back and removes the dialogue.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace Game
{
class TutorialDialogue : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TutorialDialogue, TolvaEngine::MonoBehaviour)
public:
    using Lines = cilnat::Array<cilnat::Ref<System::String>>;

    TutorialDialogue() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, movedObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, dialogueImage);
    // The line of each step.
    CIL_FIELD(public, cilnat::Ref<Lines>, lines);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, speakerAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, dialogueText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, dialogueAudio);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, typeSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, firstTarget);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, secondTarget);
    // Held disabled while the dialogue runs.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, blockedScriptA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, blockedScriptB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, blockedScriptC);
    // 0 to 3; each step operation acts only after the one before it.
    CIL_RUNTIME_FIELD(public, int32_t, step) = 0;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<System::String>, currentLine);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, SecondStep, ());
    CIL_METHOD(public, void, ThirdStep, ());
    CIL_METHOD(public, void, FinishTutorial, ());
    // Started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, TypeLine, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, MoveTo, (TolvaEngine::Vector3 target));

private:
    void EnableBlocked(bool enabled);
    // The next line's typing and the move to the target.
    void Advance(const cilnat::Ref<TolvaEngine::Transform>& target);
};
} // namespace Game
