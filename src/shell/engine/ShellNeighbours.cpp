#include "shell/engine/ShellNeighbours.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ShellNeighbours, NullShellNeighbours, GetShellNeighbours, SetShellNeighbours)
