/*
 * Hands one empty function to RegisterModuleCallbacks for all three callbacks, so this module's
 * callbacks do no work.
 */
#include "graphics/image/ImageConversionModule.h"

#include "files/modules/ModuleCallbacks.h"

namespace
{
void NoImageConversionWork() {}
} // namespace

void RegisterImageConversionModuleCallbacks(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &NoImageConversionWork, &NoImageConversionWork, &NoImageConversionWork);
}
