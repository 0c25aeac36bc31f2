/*
 * Makes the test script classes known to the runtime and supplies the binding that creates
 * scriptable objects. The binding appends every object it receives to one shared list and gives it
 * a non-null cachedPtr. Registration does its work on the first call and returns at once on later
 * ones.
 */
#include "AssetTestClasses.h"

#include "cilnat/Registration.h"
#include "cilnat/RuntimeApi.h"

namespace ApiTests
{
std::vector<System::Object*>& ScriptableObjectsMade()
{
    static std::vector<System::Object*> made;
    return made;
}

namespace
{
void CreateScriptableObject(System::Object* self)
{
    // All objects get this same address, so cachedPtr marks them as live but cannot tell them
    // apart.
    static int nativeObject;
    ScriptableObjectsMade().push_back(self);
    static_cast<TolvaEngine::Object*>(self)->cachedPtr = &nativeObject;
}
} // namespace

void RegisterAssetTestImage()
{
    using namespace cilnat;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Under the full signature: the constructor names its binding exactly so.
    RuntimeApiRegisterInternalCall("TolvaEngine.ScriptableObject::Internal_CreateScriptableObject(TolvaEngine.ScriptableObject)",
                                   reinterpret_cast<void*>(&CreateScriptableObject));
    ImageBuilder image("ApiTests.Assets.dll");
    image.Class<OpenEndedAsset>("ApiTests", "OpenEndedAsset");
    image.Class<TimedAsset>("ApiTests", "TimedAsset");
    image.Class<CountingBehaviour>("ApiTests", "CountingBehaviour");
    image.Class<DerivedMeasureFunction>("ApiTests", "DerivedMeasureFunction");
}
} // namespace ApiTests
