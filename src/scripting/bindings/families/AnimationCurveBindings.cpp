// TolvaEngine.AnimationCurve: the managed curve owns one native float curve, kept in its
// first field from Init until the finalizer's Cleanup. Keyframes cross as they are: the
// managed Keyframe has the engine keyframe's layout (time, value, in slope, out slope).
#include <algorithm>

#include "core/curves/AnimationCurve.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"
#include "scripting/tables/ModuleClassTables.h"

static_assert(sizeof(Keyframe) == 16, "a managed Keyframe is 16 bytes");

namespace
{
AnimationCurve& Curve(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<AnimationCurve>(self); }

// A null array gives a curve without keys. Keys are kept sorted by time.
void Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    AnimationCurve& curve = CreateNativeRecord<AnimationCurve>(self, kMemAnimation);
    if (const uint32_t count = ScriptingArrayLength(keys); count > 0)
    {
        // Keys that are not finite are dropped first, which also keeps the sort well defined.
        const Keyframe* first = static_cast<const Keyframe*>(ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe)));
        curve.Assign(first, first + count);
        std::sort(curve.m_Curve.begin(), curve.m_Curve.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
    curve.InvalidateCache();
}

// From the finalizer, once; nothing for an object without a curve.
void Cleanup(ScriptingObjectPtr self) { FreeNativeRecord<AnimationCurve>(self, kMemAnimation); }

float Evaluate(ScriptingObjectPtr self, float time) { return Curve(self).Evaluate(time); }
int32_t AddKey(ScriptingObjectPtr self, Keyframe* key) { return Curve(self).AddKey(*key); }
int32_t GetLength(ScriptingObjectPtr self) { return Curve(self).GetKeyCount(); }

ScriptingArrayPtr GetKeys(ScriptingObjectPtr self)
{
    const AnimationCurve& curve = Curve(self);
    return NewCoreModuleValueArray(CoreModuleClass::kKeyframe, curve.GetKeys().data(), sizeof(Keyframe),
                                   curve.GetKeys().size());
}

// The managed wrap modes map to the curve's own (the curve's setters also invalidate its cache).
int32_t GetPreWrapMode(ScriptingObjectPtr self) { return Curve(self).GetPreInfinity(); }
int32_t GetPostWrapMode(ScriptingObjectPtr self) { return Curve(self).GetPostInfinity(); }
void SetPreWrapMode(ScriptingObjectPtr self, int32_t mode) { Curve(self).SetPreInfinity(mode); }
void SetPostWrapMode(ScriptingObjectPtr self, int32_t mode) { Curve(self).SetPostInfinity(mode); }
} // namespace

void RegisterAnimationCurveBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.AnimationCurve::Init", &Init);
    registrar.Add("TolvaEngine.AnimationCurve::Cleanup", &Cleanup);
    registrar.Add("TolvaEngine.AnimationCurve::Evaluate", &Evaluate);
    registrar.Add("TolvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", &AddKey);
    registrar.Add("TolvaEngine.AnimationCurve::get_length", &GetLength);
    registrar.Add("TolvaEngine.AnimationCurve::GetKeys", &GetKeys);
    registrar.Add("TolvaEngine.AnimationCurve::get_preWrapMode", &GetPreWrapMode);
    registrar.Add("TolvaEngine.AnimationCurve::get_postWrapMode", &GetPostWrapMode);
    registrar.Add("TolvaEngine.AnimationCurve::set_preWrapMode", &SetPreWrapMode);
    registrar.Add("TolvaEngine.AnimationCurve::set_postWrapMode", &SetPostWrapMode);
}
