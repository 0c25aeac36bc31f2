#pragma once
// TolvaEngine.UI tweens: small value records that know their start and end, duration, whether
// they ignore the time scale and the event that receives each new value, and the TweenDriver
// that runs one tween at a time as a coroutine on a host behaviour. A tween record's operations
// (ITweenTarget: ApplyPercent, ignoreTimeScale, duration, HasTarget) are the contract of the
// driver's type argument: the records are plain values, copied into the running coroutine.
#include <concepts>

#include "api/components/MonoBehaviour.h"
#include "api/events/PersistentEvent.h"
#include "api/math/Color.h"
#include "cilnat/Coroutine.h"

namespace TolvaEngine::UI
{
enum class ColorTweenMode : int32_t
{
    All = 0,
    ColorOnly = 1,
    AlphaOnly = 2,
};

class ColorTweenEvent : public Events::PersistentEvent1<Color>
{
    CIL_CLASS(ColorTweenEvent, Events::PersistentEvent1<Color>)
public:
    ColorTweenEvent() {}
};

class FloatTweenEvent : public Events::PersistentEvent1<float>
{
    CIL_CLASS(FloatTweenEvent, Events::PersistentEvent1<float>)
public:
    FloatTweenEvent() {}
};

// What a tween record offers its driver: the value at a percentage handed to its target
// event, whether it runs in unscaled time, its length in seconds and whether a target exists.
template<class T>
concept ITweenTarget = requires(const T& tween, float percent) {
    tween.ApplyPercent(percent);
    { tween.ignoreTimeScale() } -> std::same_as<bool>;
    { tween.duration() } -> std::same_as<float>;
    { tween.HasTarget() } -> std::same_as<bool>;
};

struct ColorTween
{
    CIL_VALUE_TYPE(ColorTween)
    CIL_FIELD(private, cilnat::Ref<ColorTweenEvent>, m_Target);
    CIL_FIELD(private, Color, m_StartColor);
    CIL_FIELD(private, Color, m_EndColor);
    CIL_FIELD(private, ColorTweenMode, m_Mode);
    CIL_FIELD(private, float, m_Duration);
    CIL_FIELD(private, bool, m_IgnoreTimeScale);

public:
    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_endColor() const { return m_EndColor; }
    void set_endColor(Color value) { m_EndColor = value; }
    ColorTweenMode get_mode() const { return m_Mode; }
    void set_mode(ColorTweenMode value) { m_Mode = value; }
    float duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    bool HasTarget() const { return m_Target.Get() != nullptr; }

    // The colour at p (clamped to [0, 1]); ColorOnly keeps the start alpha, AlphaOnly the start
    // red, green and blue. Handed to the target event.
    void ApplyPercent(float percent) const;
    Color ValueAt(float percent) const;
    // Makes the target event on first use and adds the callback to it.
    void AddOnChangedListener(cilnat::Ref<Events::EventCallback1<Color>> callback);
};

struct FloatTween
{
    CIL_VALUE_TYPE(FloatTween)
    CIL_FIELD(private, cilnat::Ref<FloatTweenEvent>, m_Target);
    CIL_FIELD(private, float, m_StartValue);
    CIL_FIELD(private, float, m_EndValue);
    CIL_FIELD(private, float, m_Duration);
    CIL_FIELD(private, bool, m_IgnoreTimeScale);

public:
    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_endValue() const { return m_EndValue; }
    void set_endValue(float value) { m_EndValue = value; }
    float duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    bool HasTarget() const { return m_Target.Get() != nullptr; }

    void ApplyPercent(float percent) const;
    void AddOnChangedListener(cilnat::Ref<Events::EventCallback1<float>> callback);
};

// The shared body of TweenDriver`1: the host the coroutines run on and the running one.
class TweenDriverBase : public System::Object
{
    CIL_CLASS(TweenDriverBase, System::Object)
public:
    TweenDriverBase() {}
    CIL_FIELD(protected, cilnat::Ref<MonoBehaviour>, m_Host);
    CIL_FIELD(protected, cilnat::Ref<System::Collections::IEnumerator>, m_Running);

public:
    void Init(cilnat::Ref<MonoBehaviour> host) { m_Host = host; }
    // Stops the running coroutine where it is; no final value is applied.
    void StopTween();
    cilnat::Ref<System::Collections::IEnumerator> Running() const { return m_Running; }

protected:
    // False (with a warning) when there is no host; otherwise stops the running tween.
    bool PrepareStart();
    bool HostActive();
    void Run(cilnat::Ref<System::Collections::IEnumerator> routine);
    // The frame's delta time, unscaled or scaled.
    static float DeltaTime(bool ignoreTimeScale);
};

template<ITweenTarget T>
class TweenDriver : public TweenDriverBase
{
public:
    TweenDriver() {}
    explicit TweenDriver(cilnat::PrototypeTag t) : TweenDriverBase(t) {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<TweenDriverBase>(), {cilnat::ClassOf<T>()});
    }
    static cilnat::Ref<TweenDriver> New() { return cilnat::NewObjectOfClass<TweenDriver>(CilClosedClass()); }

    void StartTween(const T& tween)
    {
        if (!PrepareStart())
            return;
        // An inactive host can run no coroutine: the end applies at once.
        if (!HostActive())
        {
            tween.ApplyPercent(1.0f);
            return;
        }
        Run(RunTween(tween));
    }

    // The coroutine, over its own copy of the tween.
    static cilnat::Ref<System::Collections::IEnumerator> RunTween(T tween)
    {
        if (!tween.HasTarget())
            co_return;
        float elapsed = 0.0f;
        while (elapsed < tween.duration())
        {
            elapsed += DeltaTime(tween.ignoreTimeScale());
            float percent = elapsed / tween.duration();
            percent = percent < 0.0f ? 0.0f : (percent > 1.0f ? 1.0f : percent);
            tween.ApplyPercent(percent);
            co_yield nullptr;
        }
        tween.ApplyPercent(1.0f);
    }
};
} // namespace TolvaEngine::UI
