#pragma once
// The native function of the binding benchmark, in a translation unit of its own so the
// benchmark cannot inline it: both sides of the comparison make a real indirect call.
#include <cstdint>

int32_t BindingTarget(int32_t value);
