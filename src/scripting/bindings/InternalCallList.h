#pragma once
// The start-up binding list: registers the native function of every name of the build's
// binding list that a family implements, in the list's order, with the runtime's
// internal-call table. Runs once, before the runtime starts (the table exists from process
// start); running it again registers the same pairs again.
#include <string>
#include <vector>

void RegisterBuildInternalCalls();

// Names some family implements that the build's name list does not hold (a typo or a
// binding of another build). They are never registered; start-up checks there are none.
std::vector<std::string> FindUnlistedBindings();
