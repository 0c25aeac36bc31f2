#pragma once
// The named virtual axes and buttons that on-screen and tilt controls publish under the names
// a script would pass to the engine's input manager.
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace Game
{
using cilnat::Ref;

class ControlAxis : public System::Object
{
    CIL_CLASS(ControlAxis, System::Object)
public:
    CIL_FIELD(public, Ref<System::String>, name);
    CIL_FIELD(public, float, value) = 0.0f;

    CIL_CONSTRUCTOR(public, explicit ControlAxis, (Ref<System::String> axisName)) : name(axisName) {}

    CIL_METHOD(public, void, Set, (float newValue)) { value = newValue; }
    CIL_METHOD(public, float, Value, ()) { return value; }
    CIL_METHOD(public, float, RawValue, ()) { return value; }
    // Removes the name from the registry, for every user of the axis.
    CIL_METHOD(public, void, Unregister, ());
};

class ControlButton : public System::Object
{
    CIL_CLASS(ControlButton, System::Object)
public:
    CIL_FIELD(public, Ref<System::String>, name);
    // Frame counts of the last press and release; -5 keeps both edges false until the first.
    CIL_FIELD(public, int32_t, lastPressFrame) = -5;
    CIL_FIELD(public, int32_t, lastReleaseFrame) = -5;
    CIL_FIELD(public, bool, held) = false;

    CIL_CONSTRUCTOR(public, explicit ControlButton, (Ref<System::String> buttonName)) : name(buttonName) {}

    // A press while held keeps the first press's frame.
    CIL_METHOD(public, void, Press, ());
    CIL_METHOD(public, void, Release, ());
    CIL_METHOD(public, bool, IsHeld, ()) { return held; }
    // Edges read one frame late: a press recorded in frame N is seen in frame N+1 only.
    CIL_METHOD(public, bool, WasPressed, ());
    CIL_METHOD(public, bool, WasReleased, ());
    CIL_METHOD(public, void, Unregister, ());
};
} // namespace Game
