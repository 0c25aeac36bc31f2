/*
 * Passes a gradient's creation, release and key access to engine bindings, keeping no keys on the
 * managed side. Init runs from the constructor and Cleanup from the finalizer, so the other calls
 * work on the native gradient made in between.
 */
#include "api/curves/Gradient.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
namespace
{
using ColorKeys = cilnat::Array<GradientColorKey>;
using AlphaKeys = cilnat::Array<GradientAlphaKey>;
} // namespace

void Gradient::Finalize()
{
    api::FinalizeNativeOwner(*this, &Gradient::Cleanup);
}

void Gradient::Init()
{
    static constinit api::InternalCall<void(System::Object*)> init("TolvaEngine.Gradient::Init()");
    init(this);
}

void Gradient::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.Gradient::Cleanup()");
    cleanup(this);
}

cilnat::Ref<ColorKeys> Gradient::get_colorKeys()
{
    static constinit api::InternalCall<ColorKeys*(System::Object*)> colorKeys("TolvaEngine.Gradient::get_colorKeys()");
    return cilnat::Ref<ColorKeys>(colorKeys(this));
}

cilnat::Ref<AlphaKeys> Gradient::get_alphaKeys()
{
    static constinit api::InternalCall<AlphaKeys*(System::Object*)> alphaKeys("TolvaEngine.Gradient::get_alphaKeys()");
    return cilnat::Ref<AlphaKeys>(alphaKeys(this));
}

// Both key sets are replaced in one call. To change only the colours, pass the array from
// get_alphaKeys back unchanged; editing an array from a getter has no effect until it is passed in
// here.
void Gradient::SetKeys(cilnat::Ref<ColorKeys> colorKeys, cilnat::Ref<AlphaKeys> alphaKeys)
{
    static constinit api::InternalCall<void(System::Object*, ColorKeys*, AlphaKeys*)> setKeys(
        "TolvaEngine.Gradient::SetKeys(TolvaEngine.GradientColorKey[],TolvaEngine.GradientAlphaKey[])");
    setKeys(this, colorKeys.Get(), alphaKeys.Get());
}
} // namespace TolvaEngine
