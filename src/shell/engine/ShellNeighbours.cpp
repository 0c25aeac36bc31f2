#include "shell/engine/ShellNeighbours.h"

#include <cstdio>

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ShellNeighbours, NullShellNeighbours, GetShellNeighbours, SetShellNeighbours)

void NullShellNeighbours::GetJoystickName(int32_t, char* buffer, size_t size)
{
    // What a controller that is not there is called.
    if (size > 0)
        snprintf(buffer, size, "unknown");
}
