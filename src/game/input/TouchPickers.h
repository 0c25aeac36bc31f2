#pragma once
// Pickers: once a frame each touch is cast from the touch camera into the scene, and the
// touch target under it is told what the touch did. The base picker takes any collider; the
// swipe pickers only the touch target object and add swipes.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/input/Touch.h"
#include "api/math/Ray.h"
#include "api/math/Vector2.h"
#include "game/input/TouchTarget.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Touch;
using TolvaEngine::Vector2;

class TouchPicker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TouchPicker, TolvaEngine::MonoBehaviour)
public:
    TouchPicker() {}

    // The finger of the touch being processed.
    CIL_STATIC_FIELD(public, int32_t, currentFingerId);
    CIL_RUNTIME_FIELD(public, Ref<TolvaEngine::GameObject>, cameraObject);
    // 64: no finger. Touch targets that are their own pickers record the finger here.
    CIL_RUNTIME_FIELD(public, int32_t, fingerId) = 64;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Ray, touchRay);
    CIL_RUNTIME_FIELD(public, Ref<ITouchTarget>, selectedTarget);

public:
    CIL_METHOD(protected, void, Start, ());
    CIL_METHOD(protected, void, Update, ());
    CIL_METHOD(public, void, OnTouchExtraFirst, ()) {}

    // Tells the selected target what the touch did, on it or off every collider.
    void dispatch(const Touch& touch, bool onTarget);
};

class SwipePicker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SwipePicker, TolvaEngine::MonoBehaviour)
public:
    SwipePicker() {}

    CIL_STATIC_FIELD(public, int32_t, currentFingerId);
    CIL_RUNTIME_FIELD(public, Ref<TolvaEngine::GameObject>, cameraObject);
    CIL_RUNTIME_FIELD(public, int32_t, fingerId) = 64;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Ray, touchRay);
    CIL_RUNTIME_FIELD(public, Ref<ITouchTarget>, selectedTarget);
    CIL_RUNTIME_FIELD(public, Vector2, touchStart);
    CIL_RUNTIME_FIELD(public, Vector2, swipeDelta);
    CIL_RUNTIME_FIELD(public, float, swipeDirection) = 0.0f;

public:
    CIL_METHOD(protected, void, Update, ());

public:
    void dispatch(const Touch& touch, bool onTarget);

private:
    enum class SwipeLogs
    {
        None,
        Moving,
        Ending
    };
    void evaluateSwipe(Vector2 position, SwipeLogs logs);
};

class TimedSwipePicker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TimedSwipePicker, TolvaEngine::MonoBehaviour)
public:
    TimedSwipePicker() {}

    CIL_STATIC_FIELD(public, int32_t, currentFingerId);
    CIL_RUNTIME_FIELD(public, Ref<TolvaEngine::GameObject>, cameraObject);
    CIL_RUNTIME_FIELD(public, int32_t, fingerId) = 64;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Ray, touchRay);
    CIL_RUNTIME_FIELD(public, Ref<ITouchTarget>, selectedTarget);
    CIL_RUNTIME_FIELD(public, float, swipeStartTime) = 0.0f;
    CIL_RUNTIME_FIELD(public, Vector2, touchStart);
    CIL_RUNTIME_FIELD(public, bool, horizontalArmed) = false;
    CIL_RUNTIME_FIELD(public, bool, verticalArmed) = false;
    // Pixels across a direction that keep it armed; the length a swipe must pass; seconds.
    CIL_FIELD(public, float, maxDeviation) = 5.0f;
    CIL_FIELD(public, float, minSwipeLength) = 10.0f;
    CIL_FIELD(public, float, maxSwipeTime) = 5.0f;
    CIL_RUNTIME_FIELD(public, float, swipeLength) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, swipeDirection) = 0.0f;

public:
    CIL_METHOD(protected, void, Start, ());
    CIL_METHOD(protected, void, Update, ());

public:
    void dispatch(const Touch& touch, bool onTarget);

private:
    void movingTest(Vector2 position);
    void endOnTarget(Vector2 position);
    void endOffTarget(Vector2 position);
};
} // namespace Game
