/*
 * Runs a colour fade as a coroutine that writes the same blended colour to both graphics once a
 * frame until the time is up.
 */
#include "game/level/ColorFader.h"

#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
void ColorFader::StartFade() { StartCoroutine(Named(Text::kFadeRoutineMethod)); }

cilnat::Ref<System::Collections::IEnumerator> ColorFader::FadeRoutine()
{
    // The first step starts the clock; every later step adds the frame's time.
    for (float elapsed = 0.0f;; elapsed += TolvaEngine::Time::get_deltaTime())
    {
        // Tested before the division, so a duration of 0 sets the final colour at once. It also
        // makes the fade end exactly on toColor, whatever the last frame's length.
        if (elapsed >= duration)
        {
            graphicA->set_color(toColor);
            graphicB->set_color(toColor);
            co_return;
        }
        const TolvaEngine::Color shown = TolvaEngine::Color::Lerp(fromColor, toColor, elapsed / duration);
        graphicA->set_color(shown);
        graphicB->set_color(shown);
        co_yield nullptr;
    }
}
} // namespace Game
