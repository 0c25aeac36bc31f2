/*
 * Keeps the installed script events behind a pointer that is never null, so callers need no check.
 */
#include "camera/rendermanager/CameraScriptEvents.h"

namespace
{
NullCameraScriptEvents gNullEvents;
CameraScriptEvents* gEvents = &gNullEvents;
} // namespace

CameraScriptEvents& GetCameraScriptEvents() { return *gEvents; }
void SetCameraScriptEvents(CameraScriptEvents* events) { gEvents = events != nullptr ? events : &gNullEvents; }
