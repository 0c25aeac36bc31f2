#pragma once
// Components the scene data wires to UI events: they write through the registry, so they work
// only while the touch back end is active (the device one refuses writes).
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/String.h"

namespace Game
{
using cilnat::Ref;

class ControlButtonRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ControlButtonRelay, TolvaEngine::MonoBehaviour)
public:
    ControlButtonRelay() {}
    CIL_FIELD(public, Ref<System::String>, controlName);

    CIL_METHOD(public, void, SignalPress, ());
    CIL_METHOD(public, void, SignalRelease, ());
    CIL_METHOD(public, void, SignalPositive, ());
    CIL_METHOD(public, void, SignalNeutral, ());
    CIL_METHOD(public, void, SignalNegative, ());
};

// A slider's 0..1 value as an axis value of -1..1.
class SliderAxisInput : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SliderAxisInput, TolvaEngine::MonoBehaviour)
public:
    SliderAxisInput() {}
    CIL_FIELD(public, Ref<System::String>, axisName);

    CIL_METHOD(public, void, HandleValue, (float v));
};
} // namespace Game
