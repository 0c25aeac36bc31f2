#pragma once
// The engine libraries' native classes that the script API's worlds run over (the engine-object
// tests and the programs built on their world), registered in the object model in one order.
#include "animation/init/RegisterAnimationClasses.h"
#include "audio/init/RegisterAudioClasses.h"
#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "scripting/init/ScriptingServices.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/init/RegisterTextClasses.h"

inline void RegisterEngineClassesForTests()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
    RegisterPhysicsClasses();
    RegisterPhysics2DClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterAudioClasses();
    RegisterTextClasses();
    RegisterPlayerClasses();
    RegisterAnimationClasses();
}
