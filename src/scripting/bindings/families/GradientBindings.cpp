// TolvaEngine.Gradient: the managed gradient owns one native gradient, kept in its first
// field from Init until the finalizer's Cleanup. Colour keys cross as GradientColorKey
// (red, green, blue, alpha, time) and alpha keys as GradientAlphaKey (alpha, time).
#include <algorithm>

#include "core/logging/Log.h"
#include "core/math/Gradient.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"
#include "scripting/tables/ModuleClassTables.h"

static_assert(sizeof(Gradient::ColorKey) == 20 && sizeof(Gradient::AlphaKey) == 8,
              "gradient keys cross in the managed key layouts");

namespace
{
Gradient& GradientOf(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<Gradient>(self); }

// Two white, opaque keys of each kind at times 0 and 1.
void Init(ScriptingObjectPtr self)
{
    CreateNativeRecord<Gradient>(self, kMemDefault);
}

void Cleanup(ScriptingObjectPtr self) { FreeNativeRecord<Gradient>(self, kMemDefault); }

float KeyTime(uint16_t fraction) { return float(fraction) / 65535.0f; }

// Colour keys read back opaque: their alpha lives in the alpha keys.
ScriptingArrayPtr GetColorKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = GradientOf(self);
    Gradient::ColorKey keys[Gradient::kMaxKeys];
    const int count = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBAf& c = gradient.m_Keys[i];
        keys[i] = Gradient::ColorKey{ColorRGBAf{c.r, c.g, c.b, 1.0f}, KeyTime(gradient.m_ColorTimes[i])};
    }
    return NewCoreModuleValueArray(CoreModuleClass::kGradientColorKey, keys, sizeof(Gradient::ColorKey), size_t(count));
}

ScriptingArrayPtr GetAlphaKeys(ScriptingObjectPtr self)
{
    const Gradient& gradient = GradientOf(self);
    Gradient::AlphaKey keys[Gradient::kMaxKeys];
    const int count = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    for (int i = 0; i < count; ++i)
        keys[i] = Gradient::AlphaKey{gradient.m_Keys[i].a, KeyTime(gradient.m_AlphaTimes[i])};
    return NewCoreModuleValueArray(CoreModuleClass::kGradientAlphaKey, keys, sizeof(Gradient::AlphaKey), size_t(count));
}

// Whether a key array may be stored; logs why not.
bool CheckKeyArray(ScriptingArrayPtr keys, const char* nullMessage, const char* tooManyFormat)
{
    if (keys == nullptr)
    {
        ErrorString(nullMessage);
        return false;
    }
    const uint32_t count = ScriptingArrayLength(keys);
    if (count > uint32_t(Gradient::kMaxKeys))
    {
        ErrorStringMsg(tooManyFormat, Gradient::kMaxKeys, int(count));
        return false;
    }
    return true;
}

// Both arrays are checked before anything is stored, so a bad one leaves both key sets as
// they were.
void SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorKeys, ScriptingArrayPtr alphaKeys)
{
    if (!CheckKeyArray(colorKeys, "SetKeys: Invalid input ColorKey array", "Max number of color keys is %d (given %d)"))
        return;
    if (!CheckKeyArray(alphaKeys, "SetKeys: Invalid input AlphaKey array", "Max number of alpha keys is %d (given %d)"))
        return;
    Gradient& gradient = GradientOf(self);
    const uint32_t colorCount = ScriptingArrayLength(colorKeys);
    const uint32_t alphaCount = ScriptingArrayLength(alphaKeys);
    gradient.SetColorKeys(
        colorCount > 0 ? static_cast<const Gradient::ColorKey*>(ScriptingArrayElementPtr(colorKeys, 0, sizeof(Gradient::ColorKey)))
                       : nullptr,
        int(colorCount));
    gradient.SetAlphaKeys(
        alphaCount > 0 ? static_cast<const Gradient::AlphaKey*>(ScriptingArrayElementPtr(alphaKeys, 0, sizeof(Gradient::AlphaKey)))
                       : nullptr,
        int(alphaCount));
}
} // namespace

void RegisterGradientBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Gradient::Init", &Init);
    registrar.Add("TolvaEngine.Gradient::Cleanup", &Cleanup);
    registrar.Add("TolvaEngine.Gradient::get_colorKeys", &GetColorKeys);
    registrar.Add("TolvaEngine.Gradient::get_alphaKeys", &GetAlphaKeys);
    registrar.Add("TolvaEngine.Gradient::SetKeys", &SetKeys);
}
