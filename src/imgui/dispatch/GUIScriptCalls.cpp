#include "imgui/dispatch/GUIScriptCalls.h"

#include "imgui/dispatch/GUIWindowService.h"

namespace
{
NullGUIScriptCalls gNullCalls;
GUIScriptCalls* gCalls = &gNullCalls;
NullGUIWindowService gNullWindows;
GUIWindowService* gWindows = &gNullWindows;
} // namespace

GUIScriptCalls& GetGUIScriptCalls() { return *gCalls; }
void SetGUIScriptCalls(GUIScriptCalls* calls) { gCalls = calls != nullptr ? calls : &gNullCalls; }

GUIWindowService& GetGUIWindowService() { return *gWindows; }
void SetGUIWindowService(GUIWindowService* service) { gWindows = service != nullptr ? service : &gNullWindows; }
