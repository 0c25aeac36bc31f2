#pragma once
// The first scenes' movement hint. It waits, then fades its graphic in, unless the player has
// moved left or right, which clears it at once. ShowPrompt re-arms it with a shorter wait and
// a prompt animation; from then on the up input removes it for good. Anywhere but the
// new-game and destination scenes it removes itself.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Graphic.h"

namespace Game
{
class PlayerController;

class TimedHint : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TimedHint, TolvaEngine::MonoBehaviour)
public:
    TimedHint() {}

    CIL_FIELD(public, cilnat::Ref<PlayerController>, playerController);
    // Seconds before the fade starts.
    CIL_FIELD(public, float, hintTimer) = 10.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, hintGraphic);
    // Enabled when the fade starts.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, hintBehaviour);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, hintAnimator);
    // Once hidden, a re-armed hint does not come back.
    CIL_FIELD(public, bool, stayHidden) = false;
    CIL_RUNTIME_FIELD(public, bool, hidden) = false;
    CIL_RUNTIME_FIELD(public, bool, triggered) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    // A second call changes nothing.
    CIL_METHOD(public, void, ShowPrompt, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FadeInHint, ());
};
} // namespace Game
