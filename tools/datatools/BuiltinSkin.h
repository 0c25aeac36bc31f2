#pragma once
// The immediate-mode GUI's built-in skin as the data builder writes it into the built-in
// resources file: "GameSkin/GameSkin.guiskin", a script component of the GUI module's skin
// class (its script asset "GUISkin" in the same file) whose twenty slot styles carry their
// slot names, and its 26 small generated textures ("GameSkin/box.png" to "GameSkin/textfield
// hover.png", local identifiers 11001 to 11026): each control's states (normal, hover,
// active, focused and the "on" forms) with their textures, borders, paddings and alignment.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Object;

inline constexpr int64_t kBuiltinSkinLocalID = 11000;
inline constexpr int64_t kBuiltinSkinScriptLocalID = 12001;

// Starts the scripting runtime when needed and makes the skin's objects, each with its local
// identifier in the built-in resources file. The caller writes and destroys them (objects
// made before a failure are handed back too). False with an error when the runtime does not
// start or the program's scripts have no skin class.
bool MakeBuiltinSkin(std::vector<std::pair<Object*, int64_t>>& objects, std::string& error);

// Destroys the script manager MakeBuiltinSkin made when the description made none (after the
// skin's objects are destroyed), and runs the finalizers of the skin's managed objects.
void ReleaseBuiltinSkinScriptManager();
