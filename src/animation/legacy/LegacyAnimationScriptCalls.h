#pragma once
// How the legacy animation code reaches scripts: the event methods of the animated object's
// script components and the managed wrappers of states. The animation library sits below
// the scripting layer, which installs the real calls at start-up; without them no component
// is a script, so events reach nobody and states have no wrappers.
#include <cstdint>

#include "core/strings/String.h"

class AnimationState;
struct AnimationEvent;
struct ScriptingGCHandle;
namespace Tolva
{
class Component;
}

enum class AnimationEventCallResult
{
    kSkipped,              // not a script, no managed object, or no method of that name
    kCalled,               // the method ran (an exception it threw has been logged)
    kUnsupportedSignature, // found, but its parameters cannot take an event
};

class ILegacyAnimationScriptCalls
{
public:
    virtual ~ILegacyAnimationScriptCalls() = default;
    // Calls the method named by the event's function name on the script component, with the
    // argument its one parameter asks for. On kUnsupportedSignature className receives the
    // script's class name for the message.
    virtual AnimationEventCallResult CallEventMethod(Tolva::Component& component, AnimationEvent& event, core::string& className)
    {
        (void)component, (void)event, (void)className;
        return AnimationEventCallResult::kSkipped;
    }
    // The state goes away: its wrapper forgets the native pointer and the handle is released.
    virtual void ReleaseStateWrapper(AnimationState& state, ScriptingGCHandle& handle)
    {
        (void)state, (void)handle;
    }
};

ILegacyAnimationScriptCalls& GetLegacyAnimationScriptCalls();
// Null restores the calls that reach nobody.
void SetLegacyAnimationScriptCalls(ILegacyAnimationScriptCalls* calls);
