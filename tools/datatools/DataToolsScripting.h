#pragma once
// What the data builder starts of scripting when a description holds script assets or
// script components: the managed runtime over the images the program installed as its
// build images (the same list the player registers), the script field serialization, and
// the assembly list a MonoManager of that build carries.
#include <cstdint>
#include <string>
#include <vector>

#include "core/strings/String.h"

// Starts the runtime once per process; false with an error when it cannot start.
bool StartDataToolsScripting(std::string& error);
bool IsDataToolsScriptingStarted();

// The assembly names of the registered images in registration order, without the class
// library's: "TolvaEngine.dll" first, whose module assemblies answer for it.
std::vector<core::string> BuildAssemblyNames();

// Collects the managed objects a finished build let go of and runs their finalizers, which free
// what some hold natively (an input field's event record): a process that builds again and
// again, as the tools tests do, keeps none of it. Nothing when scripting is not started.
void CollectDataToolsScriptGarbage();
