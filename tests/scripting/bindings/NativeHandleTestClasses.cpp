/*
 * Describes the managed test types to the runtime: one image under the core module's name receives
 * the key structs as value types and the handle classes as public sealed classes, each under its
 * namespace and name.
 */
#include "scripting/bindings/NativeHandleTestClasses.h"

#include "cilnat/Registration.h"

void RegisterNativeHandleTestClasses()
{
    cilnat::ImageBuilder image("TolvaEngine.CoreModule.dll");
    // The strings are the names that managed lookups go by, so they have to match the engine's
    // spelling.
    image.ValueType<TolvaEngine::Keyframe>("TolvaEngine", "Keyframe");
    image.ValueType<TolvaEngine::GradientColorKey>("TolvaEngine", "GradientColorKey");
    image.ValueType<TolvaEngine::GradientAlphaKey>("TolvaEngine", "GradientAlphaKey");
    image.Class<TolvaEngine::AnimationCurve>("TolvaEngine", "AnimationCurve", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
    image.Class<TolvaEngine::Gradient>("TolvaEngine", "Gradient", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
    image.Class<TolvaEngine::RectOffset>("TolvaEngine", "RectOffset", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
    image.Class<TolvaEngine::TouchScreenKeyboard>("TolvaEngine", "TouchScreenKeyboard", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
    image.Class<TolvaEngine::CullingGroup>("TolvaEngine", "CullingGroup", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed);
}
