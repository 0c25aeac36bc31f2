// TolvaEngine.Material: creation from a shader or another material, the shader, property
// values by property ID, texture scale and offset, and keywords. Each call goes to the
// material's own operation; the managed wrappers of scale and offset replace one half of the
// current pair.
#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

namespace
{
// Returns a reference, so callers use the result without a null test. Every binding below that
// works on an existing material resolves it here, and a wrapper with no native material behind it
// ends the call at this point.
Material& GetNativeMaterialOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Material>(self); }
Shader& GetNativeShaderOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Shader>(self); }

// The native object behind an argument that may be null (or a destroyed object's wrapper).
Object* NativeOrNull(ScriptingObjectPtr managed)
{
    return managed != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)) : nullptr;
}

void CreateWithShader(ScriptingObjectPtr managed, ScriptingObjectPtr shader)
{
    // The shader is resolved while the argument is being evaluated, so a bad shader raises before
    // any material has been created.
    Material* material = Material::CreateMaterial(&GetNativeShaderOrThrow(shader), 0);
    // Binding comes last because it ties the finished native material to the managed object whose
    // constructor is running; later calls on that object find the material through this link.
    if (managed != nullptr)
        BindScriptingWrapper(managed, material);
}

void CreateWithMaterial(ScriptingObjectPtr managed, ScriptingObjectPtr source)
{
    // The source is resolved before the copy is made, so a missing source leaves the new managed
    // object unbound.
    Material* material = Material::CreateMaterialCopy(GetNativeMaterialOrThrow(source), 0);
    if (managed != nullptr)
        BindScriptingWrapper(managed, material);
}

ScriptingObjectPtr GetShader(ScriptingObjectPtr self) { return GetScriptingWrapper(GetNativeMaterialOrThrow(self).GetShader()); }
void SetShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Object* native = NativeOrNull(shader);
    // A null, destroyed or non-Shader argument reaches the material as a null shader instead of
    // raising. The Is test has to precede the static_cast, which checks nothing itself.
    GetNativeMaterialOrThrow(self).SetShader(native != nullptr && native->Is<Shader>() ? static_cast<Shader*>(native) : nullptr);
}

void SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value) { GetNativeMaterialOrThrow(self).SetFloat(name, value); }
// Integers share the float storage, so a value set here is read back through GetFloatImpl. A float
// holds whole numbers exactly only up to 16777216; 16777217 would be stored as 16777216.
void SetIntImpl(ScriptingObjectPtr self, int32_t name, int32_t value) { GetNativeMaterialOrThrow(self).SetFloat(name, float(value)); }
float GetFloatImpl(ScriptingObjectPtr self, int32_t name) { return GetNativeMaterialOrThrow(self).GetFloat(name); }

void SetColorImpl(ScriptingObjectPtr self, int32_t name, const ColorRGBAf* color)
{
    // The material takes colors as plain vectors, with r, g, b, a in x, y, z, w. GetColorImpl
    // unpacks in the same order, so the two must change together.
    GetNativeMaterialOrThrow(self).SetColor(name, Vector4f(color->r, color->g, color->b, color->a));
}
void GetColorImpl(ScriptingObjectPtr self, int32_t name, ColorRGBAf* color)
{
    const Vector4f value = GetNativeMaterialOrThrow(self).GetColor(name);
    *color = ColorRGBAf(value.x, value.y, value.z, value.w);
}

void SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    GetNativeMaterialOrThrow(self).SetTexture(name, NativeOrNull(texture));
}
ScriptingObjectPtr GetTextureImpl(ScriptingObjectPtr self, int32_t name)
{
    return GetScriptingWrapper(GetNativeMaterialOrThrow(self).GetTexture(name));
}

void GetTextureScaleAndOffsetImpl(ScriptingObjectPtr self, int32_t name, Vector4f* value)
{
    *value = GetNativeMaterialOrThrow(self).GetTextureScaleAndOffset(name);
}
void SetTextureOffsetImpl(ScriptingObjectPtr self, int32_t name, const Vector2f* offset)
{
    // The material sets scale and offset together, so the current pair is read first and its scale
    // passed back unchanged. The vector holds scale in x, y and offset in z, w: with (2, 2, 0, 0)
    // stored, an offset of (0.5, 0.25) sends scale (2, 2) and offset (0.5, 0.25).
    Material& material = GetNativeMaterialOrThrow(self);
    const Vector4f current = material.GetTextureScaleAndOffset(name);
    material.SetTextureScaleAndOffset(name, Vector2f(current.x, current.y), *offset);
}
void SetTextureScaleImpl(ScriptingObjectPtr self, int32_t name, const Vector2f* scale)
{
    Material& material = GetNativeMaterialOrThrow(self);
    const Vector4f current = material.GetTextureScaleAndOffset(name);
    // The mirror of SetTextureOffsetImpl: z and w carry the existing offset through while the
    // scale is replaced.
    material.SetTextureScaleAndOffset(name, *scale, Vector2f(current.z, current.w));
}

bool HasProperty(ScriptingObjectPtr self, int32_t name) { return GetNativeMaterialOrThrow(self).HasProperty(name); }
void EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    // Resolving the material first means a missing one raises before the keyword string is
    // converted.
    Material& material = GetNativeMaterialOrThrow(self);
    material.EnableKeyword(ScriptingStringToUtf8(keyword));
}
void DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = GetNativeMaterialOrThrow(self);
    material.DisableKeyword(ScriptingStringToUtf8(keyword));
}
} // namespace

void RegisterMaterialBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Material::Internal_CreateWithShader", &CreateWithShader);
    registrar.Add("TolvaEngine.Material::Internal_CreateWithMaterial", &CreateWithMaterial);
    registrar.Add("TolvaEngine.Material::get_shader", &GetShader);
    registrar.Add("TolvaEngine.Material::set_shader", &SetShader);
    registrar.Add("TolvaEngine.Material::SetFloatImpl", &SetFloatImpl);
    registrar.Add("TolvaEngine.Material::SetIntImpl", &SetIntImpl);
    // The INTERNAL_CALL_ names belong to the functions that take or return a color or vector
    // through a pointer; the plain names pass only scalars and object or string references.
    registrar.Add("TolvaEngine.Material::INTERNAL_CALL_SetColorImpl", &SetColorImpl);
    registrar.Add("TolvaEngine.Material::SetTextureImpl", &SetTextureImpl);
    registrar.Add("TolvaEngine.Material::GetFloatImpl", &GetFloatImpl);
    registrar.Add("TolvaEngine.Material::INTERNAL_CALL_GetColorImpl", &GetColorImpl);
    registrar.Add("TolvaEngine.Material::GetTextureImpl", &GetTextureImpl);
    registrar.Add("TolvaEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl", &GetTextureScaleAndOffsetImpl);
    registrar.Add("TolvaEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl", &SetTextureOffsetImpl);
    registrar.Add("TolvaEngine.Material::INTERNAL_CALL_SetTextureScaleImpl", &SetTextureScaleImpl);
    registrar.Add("TolvaEngine.Material::HasProperty", &HasProperty);
    registrar.Add("TolvaEngine.Material::EnableKeyword", &EnableKeyword);
    registrar.Add("TolvaEngine.Material::DisableKeyword", &DisableKeyword);
}
