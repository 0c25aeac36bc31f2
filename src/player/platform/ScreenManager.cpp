#include "player/platform/ScreenManager.h"

#include "player/services/ServiceSlot.h"

namespace
{
NullScreenManager gNullScreen;
ServiceSlot<ScreenManager> gScreen(gNullScreen);
} // namespace

ScreenManager& GetScreenManager() { return gScreen.Get(); }
void SetScreenManager(ScreenManager* screen) { gScreen.Set(screen); }
