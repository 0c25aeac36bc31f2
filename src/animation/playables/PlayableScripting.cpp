/*
 * Keeps one program-wide bridge pointer that starts at the Null bridge and is never null, so
 * callers can use the returned reference unchecked.
 */
#include "animation/playables/PlayableScripting.h"

#include "core/logging/Log.h"

namespace
{
NullPlayableScriptBridge gNullPlayableScriptBridge;
IPlayableScriptBridge* gPlayableScriptBridge = &gNullPlayableScriptBridge;
} // namespace

const char* const kScriptCallbackNames[kScriptCallbackCount] = {
    "PrepareData", "PrepareFrame", "ProcessFrame", "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop",
};

void NullPlayableScriptBridge::RaiseArgumentException(const char* message) { ErrorString(message); }

IPlayableScriptBridge& GetPlayableScriptBridge() { return *gPlayableScriptBridge; }

void SetPlayableScriptBridge(IPlayableScriptBridge* bridge)
{
    // The bridge is borrowed: nothing here deletes it, so the installer keeps it alive until
    // another is set.
    gPlayableScriptBridge = bridge != nullptr ? bridge : &gNullPlayableScriptBridge;
}
