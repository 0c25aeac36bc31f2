/*
 * Computes tween values and controls the one coroutine that plays them. A start passes through
 * PrepareStart, which stops the previous routine, and then either applies the end value at once or
 * hands a new routine to Run. That routine calls ApplyPercent after each time step, which
 * interpolates and invokes the target event.
 */
#include "ui/core/Tweens.h"

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"

namespace TolvaEngine::UI
{
Color ColorTween::ValueAt(float percent) const
{
    // All four channels are interpolated first, then the ones the mode excludes are put back.
    // AlphaOnly from (1, 0, 0, 1) to (0, 0, 1, 0) at 0.5 gives (0.5, 0, 0.5, 0.5), then (1, 0, 0,
    // 0.5).
    Color c = Color::Lerp(m_StartColor, m_EndColor, percent);
    if (m_Mode == ColorTweenMode::ColorOnly)
        c.a = m_StartColor.a;
    else if (m_Mode == ColorTweenMode::AlphaOnly)
    {
        c.r = m_StartColor.r;
        c.g = m_StartColor.g;
        c.b = m_StartColor.b;
    }
    return c;
}

void ColorTween::ApplyPercent(float percent) const
{
    if (!HasTarget())
        return;
    m_Target->Invoke(ValueAt(percent));
}

void ColorTween::AddOnChangedListener(cilnat::Ref<Events::EventCallback1<Color>> callback)
{
    if (m_Target.Get() == nullptr)
        m_Target = cilnat::NewObject<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyPercent(float percent) const
{
    // StartTween applies the end value on an inactive host without testing for a target, so the
    // test is needed here too.
    if (!HasTarget())
        return;
    m_Target->Invoke(Mathf::Lerp(m_StartValue, m_EndValue, percent));
}

void FloatTween::AddOnChangedListener(cilnat::Ref<Events::EventCallback1<float>> callback)
{
    if (m_Target.Get() == nullptr)
        m_Target = cilnat::NewObject<FloatTweenEvent>();
    m_Target->AddListener(callback);
}

void TweenDriverBase::StopTween()
{
    if (m_Running.Object() == nullptr)
        return;
    if (m_Host != nullptr)
        m_Host->StopCoroutine(m_Running);
    // A routine that ends by itself does not reset this field, so a non-null value does not prove
    // that a tween is still playing.
    m_Running = nullptr;
}

bool TweenDriverBase::PrepareStart()
{
    if (m_Host == nullptr)
    {
        Debug::LogWarning(System::String::New("A tween has no host behaviour to run on; it was not started."));
        return false;
    }
    StopTween();
    return true;
}

bool TweenDriverBase::HostActive() { return m_Host->get_gameObject()->get_activeInHierarchy(); }

void TweenDriverBase::Run(cilnat::Ref<System::Collections::IEnumerator> routine)
{
    // Stored before the host receives the routine, so code reached from StartCoroutine already
    // sees it as the current one.
    m_Running = routine;
    m_Host->StartCoroutine(routine);
}

float TweenDriverBase::DeltaTime(bool ignoreTimeScale) { return ignoreTimeScale ? Time::get_unscaledDeltaTime() : Time::get_deltaTime(); }
} // namespace TolvaEngine::UI
