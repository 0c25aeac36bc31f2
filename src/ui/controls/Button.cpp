/*
 * Pointer clicks and submits both end in Click, which raises the event only while the button can
 * act; a submit then starts a coroutine that ends the pressed look.
 */
#include "ui/controls/Button.h"

#include "api/time/Time.h"
#include "api/ui/CanvasRenderer.h"
#include "cilnat/Coroutine.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Button::Button() : m_OnClick(cilnat::NewObject<ClickEvent>()) {}

void Button::Click()
{
    if (!IsActive() || !AllowsInteraction())
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Button.onClick"), Ref<Object>(this));
    m_OnClick->Invoke();
}

void Button::HandlePointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left)
        return;
    Click();
}

void Button::HandleSubmit(Ref<BaseEventInfo>)
{
    Click();
    // The click's listeners may have disabled or destroyed the button.
    if (!Object::op_Implicit(Ref<Object>(this)) || !IsActive() || !AllowsInteraction())
        return;
    ApplyStateTransition(InteractionState::Pressed, false);
    StartCoroutine(FinishSubmit(Ref<Button>(this)));
}

Ref<System::Collections::IEnumerator> Button::FinishSubmit(Ref<Button> button)
{
    // Read once, so a change to the colour block during the wait does not affect it; with 0 the
    // loop is skipped.
    const float fadeTime = button->get_colors().get_fadeDuration();
    float elapsed = 0.0f;
    while (elapsed < fadeTime)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is asked for again here, since it may have changed during the wait.
    button->ApplyStateTransition(button->get_currentState(), false);
}
} // namespace TolvaEngine::UI
