// TolvaEngine.Renderer: switching a renderer on and off, its sorting layer and order, and the
// material property (the renderer's own copy of its first material; setting stores the shared
// material in slot 0).
#include "graphics/renderer/Renderer.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NewStyleBindings.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"

namespace
{
Renderer& NativeRenderer(ScriptingObjectPtr self) { return GetNativeOrThrow<Renderer>(self); }

void RendererSetEnabled(ScriptingObjectPtr self, bool enabled) { NativeRenderer(self).SetEnabled(enabled); }
void RendererSetSortingLayerName(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    ConvertScriptingStringArgOnce text(name);
    Renderer& renderer = NativeRenderer(self);
    renderer.SetSortingLayerName(text.Get().to_std());
}
int32_t RendererGetSortingLayerID(ScriptingObjectPtr self) { return NativeRenderer(self).GetSortingLayerID(); }
int32_t RendererGetSortingOrder(ScriptingObjectPtr self) { return NativeRenderer(self).GetSortingOrder(); }
// The managed int is cut to the stored 16 bits.
void RendererSetSortingOrder(ScriptingObjectPtr self, int32_t order) { NativeRenderer(self).SetSortingOrder(int16_t(order)); }

} // namespace

namespace RendererScripting
{
ScriptingObjectPtr GetMaterial(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(NativeRenderer(self).GetInstantiatedMaterial(0, 0));
}
// Null (or a destroyed material's wrapper) stores 0.
void SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = NativeRenderer(self);
    Object* native = material != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(material)) : nullptr;
    renderer.SetSharedMaterialForScript(native != nullptr && native->Is<Material>() ? native->GetInstanceID() : 0);
}
} // namespace RendererScripting

void RegisterRendererBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Renderer::set_enabled", &RendererSetEnabled);
    registrar.Add("TolvaEngine.Renderer::set_sortingLayerName", &RendererSetSortingLayerName);
    registrar.Add("TolvaEngine.Renderer::get_sortingLayerID", &RendererGetSortingLayerID);
    registrar.Add("TolvaEngine.Renderer::get_sortingOrder", &RendererGetSortingOrder);
    registrar.Add("TolvaEngine.Renderer::set_sortingOrder", &RendererSetSortingOrder);
    registrar.Add("TolvaEngine.Renderer::GetMaterial", &RendererScripting::GetMaterial);
    registrar.Add("TolvaEngine.Renderer::SetMaterial", &RendererScripting::SetMaterial);
}
