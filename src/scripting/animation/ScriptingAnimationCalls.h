#pragma once
// The animation library's questions about managed classes and script assets, answered by
// the scripting runtime: installed at scripting start-up, removed at its shut-down.
void InstallScriptingAnimationCalls();
void RemoveScriptingAnimationCalls();
// The state machine behaviours' message slots, calls and script questions (installed with
// the calls above).
void InstallStateMachineBehaviourCalls();
void RemoveStateMachineBehaviourCalls();
// The legacy animation's event-method calls (installed and removed with the calls above).
void InstallScriptingLegacyAnimationCalls();
void RemoveScriptingLegacyAnimationCalls();
