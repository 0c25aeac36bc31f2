#pragma once
// "SampleScripts.dll": the script classes the bundled sample's description uses, written
// against the engine script API like any game script. Only what the sample shows: an object
// moved by an input axis, a child turned on after a set time, and the player's position
// logged once a second.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/String.h"

namespace cilnat
{
class ImageBuilder;
}

namespace SampleScripts
{
using cilnat::Ref;
using System::Collections::IEnumerator;

// Moves its object along x by the axis value times speed (units per second) each frame.
class AxisMover : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AxisMover, TolvaEngine::MonoBehaviour)
public:
    AxisMover();
    CIL_FIELD(public, Ref<System::String>, axis);
    CIL_FIELD(public, float, speed);
    CIL_METHOD(private, void, Update, ());
};

// Waits `delay` seconds of game time in a coroutine, then turns `target` on and says so.
class DelayedActivator : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DelayedActivator, TolvaEngine::MonoBehaviour)
public:
    DelayedActivator();
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, target);
    CIL_FIELD(public, float, delay);
    CIL_METHOD(private, Ref<IEnumerator>, Start, ());
};

// Logs its object's world position every `interval` seconds, from the first frame on.
class PositionLogger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PositionLogger, TolvaEngine::MonoBehaviour)
public:
    PositionLogger();
    CIL_FIELD(public, float, interval);
    CIL_METHOD(private, Ref<IEnumerator>, Start, ());
};

// The image's classes, into an image named "SampleScripts.dll".
void RegisterSampleScripts(cilnat::ImageBuilder& image);
} // namespace SampleScripts
