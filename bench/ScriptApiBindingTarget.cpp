/*
 * Adds one to its argument, so chained calls depend on each other.
 */
#include "ScriptApiBindingTarget.h"

int32_t BindingTarget(int32_t value)
{
    return value + 1;
}
