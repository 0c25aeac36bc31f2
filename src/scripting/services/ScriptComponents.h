#pragma once
// Script components on game objects: the answers the object model's add rules need about
// script classes (their script assets, the one-per-game-object and required-component
// attributes, giving a new component its script), and the add a script asks for by type.
//
// Main thread only.
#include "scripting/runtime/ScriptingTypes.h"

class GameObject;

void InstallScriptComponentServices();
void RemoveScriptComponentServices();

// Adds a component of the managed type to the game object; returns its wrapper, or null
// after logging why nothing was added.
ScriptingObjectPtr AddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType);

// The managed game-object constructor's object: named by the argument, "New Game Object"
// for null, with its Transform.
GameObject* CreateGameObjectWithTransform(const char* nameOrNull);
