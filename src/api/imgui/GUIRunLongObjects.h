#pragma once
// The objects the GUI module's statics hold for the whole run: the skins in use (a skin
// holds its styles, and they their native records), the error and empty styles, the layout's
// owner records and the current events. The domain's unload lets go of them all, so the
// collector finalises the styles and frees their records before the runtime stops.
namespace TolvaEngine
{
// Clears those statics; the next GUI pass would fill them again. Registered as a domain
// unload handler by the module's registration.
void ReleaseGUIRunLongObjects();
} // namespace TolvaEngine
