#pragma once
// The image conversion module's entry in the engine's module lists. The codecs need no
// start-up or clean-up of their own, so its three callbacks do nothing.
struct ModuleCallbacks;

void RegisterImageConversionModuleCallbacks(ModuleCallbacks& callbacks);
