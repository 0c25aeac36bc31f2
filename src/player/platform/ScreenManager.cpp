#include "player/platform/ScreenManager.h"

#include "player/services/ServiceSlot.h"

TOLVA_DEFINE_SERVICE_SLOT(ScreenManager, NullScreenManager, GetScreenManager, SetScreenManager)
