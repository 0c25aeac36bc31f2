/*
 * Registers the statically linked modules by walking a constant table and passing one callback
 * record to each row's function. The JSON row goes through a replaceable function pointer, so a
 * higher layer can supply the real registration without this file depending on it.
 */
#include "scripting/bindings/StaticModuleList.h"

#include "animation/module/AnimationModule.h"
#include "audio/module/AudioModule.h"
#include "files/modules/ModuleCallbacks.h"
#include "graphics/image/ImageConversionModule.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "online/analytics/TolvaConnectModule.h"
#include "online/web/WebRequestModule.h"
#include "physics/setup/PhysicsModule.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "player/platform/ShellGameCenter.h"
#include "text/module/TextRenderingModule.h"

namespace
{
void Nothing() {}

void RegisterModuleWithoutWork(ModuleCallbacks& callbacks) { RegisterModuleCallbacks(callbacks, &Nothing, &Nothing, &Nothing); }

// Starts at the empty registration, so the table can run even if nobody installs another.
void (*gRegisterJSONSerialization)(ModuleCallbacks&) = &RegisterModuleWithoutWork;
// The constant table needs a fixed address, so its row holds this forwarder, which reads the
// pointer at the time of the call.
void RegisterJSONSerialization(ModuleCallbacks& callbacks) { gRegisterJSONSerialization(callbacks); }

constexpr StaticModuleEntry kStaticModules[] = {
    {"Animation", &RegisterAnimationModule},
    {"Audio", &RegisterAudioModule},
    {"CloudWebServices", &RegisterModuleWithoutWork},
    {"Physics", &RegisterPhysicsModule},
    {"Physics2D", &RegisterPhysics2DModule},
    {"SpriteMask", &RegisterModuleWithoutWork},
    {"TextRendering", &TextRendering::RegisterTextRenderingModule},
    {"UI", &RegisterModuleWithoutWork},
    {"TolvaConnect", &RegisterTolvaConnectModule},
    {nullptr, &RegisterIMGUIModule},       // immediate-mode GUI
    {nullptr, &RegisterImageConversionModuleCallbacks}, // image conversion
    {nullptr, &RegisterWebRequestModule},  // web request
    {nullptr, &RegisterGameCenterModule},  // Game Center
    {nullptr, &RegisterModuleWithoutWork}, // two registrations; the second registers no callbacks
    {nullptr, &RegisterJSONSerialization}, // JSON serialization
};
} // namespace

std::span<const StaticModuleEntry> GetStaticModuleList() { return kStaticModules; }

void SetJSONSerializationModuleRegistration(void (*registerModule)(ModuleCallbacks& callbacks))
{
    // Takes effect at the next RegisterStaticModules call; callbacks registered earlier are not
    // touched. Null is replaced here, so the forwarder needs no test.
    gRegisterJSONSerialization = registerModule != nullptr ? registerModule : &RegisterModuleWithoutWork;
}

void RegisterStaticModules(ModuleCallbacks& callbacks)
{
    for (const StaticModuleEntry& entry : kStaticModules)
        entry.registerModule(callbacks);
}
