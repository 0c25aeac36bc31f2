#include "animation/module/AnimationModule.h"

#include "animation/controller/ControllerConstant.h"
#include "files/modules/ModuleCallbacks.h"

namespace
{
void NoModuleWork() {}

void InitializeAnimationModule()
{
    kinetor::animation::RegisterAnimationFieldNameConversions();
}
} // namespace

void RegisterAnimationModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &NoModuleWork, &InitializeAnimationModule, &NoModuleWork);
}
