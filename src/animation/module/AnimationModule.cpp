#include "animation/module/AnimationModule.h"

#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/GenericBindingNames.h"
#include "files/modules/ModuleCallbacks.h"

namespace
{
void NoModuleWork() {}

void InitializeAnimationModule()
{
    kinetor::animation::RegisterAnimationFieldNameConversions();
    kinetor::animation::InitializeGenericBindingNames();
}

void CleanupAnimationModule()
{
    kinetor::animation::CleanupGenericBindingNames();
}
} // namespace

void RegisterAnimationModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &NoModuleWork, &InitializeAnimationModule, &CleanupAnimationModule);
}
