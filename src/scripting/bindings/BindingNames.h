#pragma once
// The build's list of native binding names: every managed method of the engine script API
// that reaches the engine through a native function, as "Namespace.Class::Method" without a
// parameter list. A name whose native function this build has not got stays unregistered,
// so its managed wrapper raises System.MissingMethodException with its signature.
#include <cstddef>
#include <span>

inline constexpr size_t kBuildBindingCount = 710;

std::span<const char* const> GetBuildBindingNames();
