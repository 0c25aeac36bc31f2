#pragma once
// Notices raised from any callback (the display list changed, the application will pause or
// resume, the keyboard should show) and run once per frame on the main thread, each flag
// cleared after its action.
namespace DeferredNotices
{
void RaiseDisplayListChanged();
void RaiseWillPause();
void RaiseWillResume();
void RaiseKeyboardShow();
bool IsWillPausePending();
bool IsWillResumePending();
// The engine's notices, in this order: display list changed (to the scripts), will pause
// ("OnApplicationPause" true), will resume ("OnApplicationPause" false).
void RunDeferredNotices();
// The shell's: keyboard show.
void RunDeferredShellNotices();
}
