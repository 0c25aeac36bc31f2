#pragma once
// Managed arrays that bindings hand back to the scripts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

#include "scripting/runtime/ScriptingTypes.h"

// A new array of `count` value elements of the core module class in `slot` (a
// CoreModuleClass slot), filled from `elements` with one block copy. No elements gives an
// empty array; a build without that class gives null.
ScriptingArrayPtr NewCoreModuleValueArray(int slot, const void* elements, int32_t elementSize, size_t count);

// A managed string array with one element per name, each made from the name's UTF-8 bytes;
// null before the class library is loaded.
ScriptingArrayPtr JoystickNamesToScriptingArray(const std::vector<core::string>& names);
