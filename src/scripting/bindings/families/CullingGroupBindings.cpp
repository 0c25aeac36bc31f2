// TolvaEngine.CullingGroup: the managed group keeps its engine culling group in its first
// field. Dispose destroys the engine group and clears the field; a group that reaches its
// finalizer undisposed is reported, then destroyed the same way. Both are harmless on a group
// already disposed.
#include "lighting/culling/CullingGroup.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
CullingGroup* TakeCullingGroup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    void*& field = NativeRecordField(self);
    CullingGroup* group = static_cast<CullingGroup*>(field);
    field = nullptr;
    return group;
}

void Binding_CullingGroup_Dispose(ScriptingObjectPtr self)
{
    DestroyCullingGroup(TakeCullingGroup(self));
}

void Binding_CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    if (CullingGroup* group = TakeCullingGroup(self))
        DestroyUndisposedCullingGroup(group);
}
} // namespace

void RegisterCullingGroupBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.CullingGroup::Dispose", &Binding_CullingGroup_Dispose);
    registrar.Add("TolvaEngine.CullingGroup::FinalizerFailure", &Binding_CullingGroup_FinalizerFailure);
}
