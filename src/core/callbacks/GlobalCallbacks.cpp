#include "core/callbacks/GlobalCallbacks.h"

GlobalCallbacks& GlobalCallbacks::Get()
{
    // Static storage: usable from any static initialiser, never destroyed before them.
    static GlobalCallbacks sCallbacks;
    return sCallbacks;
}
