#pragma once
// The playables' way into managed code: script playable instances held by strong GC handles,
// their callback methods looked up below the core module's PlayableBehaviour and invoked
// through the scripting bridge's method call.
void InstallScriptingPlayableBridge();
void RemoveScriptingPlayableBridge();
