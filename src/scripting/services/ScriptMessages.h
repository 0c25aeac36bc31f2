#pragma once
// Messages by method name to the scripts of a game object (SendMessage) and of its whole
// subtree (BroadcastMessage). Receivers may add, destroy or deactivate anything, so both walks
// work from instance IDs taken before the first call and skip what no longer resolves.
//
// Main thread only.
#include "core/strings/String.h"
#include "scripting/runtime/ScriptingTypes.h"

class GameObject;

// Calls the method on every script component of an active game object that has it; true
// when at least one was called. A receiver that destroys the game object ends the send.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendScriptMessage(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument);
// SendScriptMessage on the object, then depth first on each child in child order.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// The object model's queued messages from native plug-ins are delivered through these.
void InstallScriptMessageServices();
void RemoveScriptMessageServices();

inline constexpr const char* kSendMessageRestricted = "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.";
