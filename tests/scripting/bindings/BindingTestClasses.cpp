/*
 * Registers the classes the binding tests run against, native and managed, through two separate
 * entry points. The native one adds the two test kinds to the engine's class registry and then the
 * player's classes. The managed one fills two images, the core module's and the scripts', and then
 * adds the native-handle test classes. The method bodies given here only append to lists that a
 * test can read back.
 */
#include "scripting/bindings/BindingTestSupport.h"

#include "cilnat/Registration.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/init/RegisterPlayerClasses.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/bindings/NativeHandleTestClasses.h"

void BindingTestBehaviour::RegisterClass()
{
    RegisterObjectClass<BindingTestBehaviour>(
        ObjectClassDescription{"BindingTestBehaviour", "", 90401, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BindingTestBehaviour)

void BindingTestRenderer::RegisterClass()
{
    RegisterObjectClass<BindingTestRenderer>(
        ObjectClassDescription{"BindingTestRenderer", "", 90402, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BindingTestRenderer)

// With the player's managers (time, input, resources), which the bindings read.
void RegisterBindingTestNativeClasses()
{
    BindingTestBehaviour::RegisterClass();
    BindingTestRenderer::RegisterClass();
    RegisterPlayerClasses();
}

void TolvaEngine::RectTransform::SendReapplyDrivenProperties(cilnat::Ref<RectTransform> driven)
{
    // Stores the number and not the reference, so the list keeps no managed object in use.
    reapplied.push_back(ScriptingObjectGetInstanceID(reinterpret_cast<ScriptingObjectPtr>(driven.Get())));
}

void RegisterBindingTestClasses()
{
    {
        cilnat::ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.Class<TolvaEngine::GameObject>("TolvaEngine", "GameObject", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
        image.Class<TolvaEngine::RectTransform>("TolvaEngine", "RectTransform", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
    }
    {
        cilnat::ImageBuilder scripts("TestScripts.dll");
        using namespace AddTests;
        scripts.Class<Added>("", "Added");
        // The C++ class has a public constructor like its neighbours; the attribute alone marks it
        // abstract for managed code.
        scripts.Class<AbstractAdded>("", "AbstractAdded", cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
        scripts.Class<Single>("", "Single");
        scripts.Class<SingleDerived>("", "SingleDerived");
        scripts.Class<Needy>("", "Needy");
        scripts.Class<Unlisted>("", "Unlisted");
    }
    RegisterNativeHandleTestClasses();
}

void AddTests::Added::Awake() { ManagedLog().push_back("Added.Awake"); }
