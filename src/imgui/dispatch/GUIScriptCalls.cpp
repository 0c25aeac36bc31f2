/*
 * Keeps the installed script calls and window service as plain pointers it never deletes; a null
 * setting falls back to the do-nothing calls or the built-in windows.
 */
#include "imgui/dispatch/GUIScriptCalls.h"

#include "imgui/dispatch/GUIWindowService.h"
#include "imgui/windows/GUIWindows.h"

namespace
{
NullGUIScriptCalls gNullCalls;
GUIScriptCalls* gCalls = &gNullCalls;
// Null: the windows.
GUIWindowService* gWindows = nullptr;
} // namespace

GUIScriptCalls& GetGUIScriptCalls() { return *gCalls; }
void SetGUIScriptCalls(GUIScriptCalls* calls) { gCalls = calls != nullptr ? calls : &gNullCalls; }

GUIWindowService& GetGUIWindowService() { return gWindows != nullptr ? *gWindows : GetGUIWindows(); }
void SetGUIWindowService(GUIWindowService* service) { gWindows = service; }
