#pragma once
// The saved calls of the persistent events a description gives a script component: a
// button's click, the value-changed events of sliders, scrollbars, toggles, scroll views and
// dropdowns, an input field's text changed and edit ended, an event trigger's entries, and a
// script's own events. Each call that names a method on a live target must name one the event
// finds there for the call's argument mode, the way the player looks it up; otherwise the
// call would do nothing in the game, so the build stops at the call's JSON path.
#include <string>

#include <rapidjson/document.h>

#include "objects/base/Object.h"

// instance: the component's script instance, its described data read in. fields: what the
// description gave it, at fieldsPath. False with an error naming the call's "m_MethodName"
// (or its "m_ArgumentMode" when that is no mode).
bool CheckSavedCalls(ScriptingObjectPtr instance, const rapidjson::Value& fields, const std::string& fieldsPath, std::string& error);
