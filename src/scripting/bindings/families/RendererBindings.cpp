// TolvaEngine.Renderer: switching a renderer on and off and its sorting layer and order. The
// material getter and setter reach renderers through the graphics helpers' renderer interface
// and are registered with those helpers.
#include "graphics/renderer/Renderer.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
Renderer& NativeRenderer(ScriptingObjectPtr self) { return GetNativeOrThrow<Renderer>(self); }

void RendererSetEnabled(ScriptingObjectPtr self, bool enabled) { NativeRenderer(self).SetEnabled(enabled); }
void RendererSetSortingLayerName(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    Renderer& renderer = NativeRenderer(self);
    renderer.SetSortingLayerName(ScriptingStringToUtf8(name).to_std());
}
int32_t RendererGetSortingLayerID(ScriptingObjectPtr self) { return NativeRenderer(self).GetSortingLayerID(); }
int32_t RendererGetSortingOrder(ScriptingObjectPtr self) { return NativeRenderer(self).GetSortingOrder(); }
// The managed int is cut to the stored 16 bits.
void RendererSetSortingOrder(ScriptingObjectPtr self, int32_t order) { NativeRenderer(self).SetSortingOrder(int16_t(order)); }
} // namespace

void RegisterRendererBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Renderer::set_enabled", &RendererSetEnabled);
    registrar.Add("TolvaEngine.Renderer::set_sortingLayerName", &RendererSetSortingLayerName);
    registrar.Add("TolvaEngine.Renderer::get_sortingLayerID", &RendererGetSortingLayerID);
    registrar.Add("TolvaEngine.Renderer::get_sortingOrder", &RendererGetSortingOrder);
    registrar.Add("TolvaEngine.Renderer::set_sortingOrder", &RendererSetSortingOrder);
}
