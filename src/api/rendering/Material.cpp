/*
 * Carries a script material's reads and writes to the engine, one binding per operation. Members
 * that take an ID call their binding directly; those that take a name first ask
 * Shader::PropertyToID and then join the ID path. The main colour and texture accessors sit on top
 * of both, starting from the fixed names in the header. No property value is kept on this side, so
 * each get asks the engine again.
 */
#include "api/rendering/Material.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using Vector2Call = api::InternalCall<void(System::Object*, int32_t, Vector2*)>;

// Makes the managed string that the name-based members and PropertyToID expect from a C string
// constant.
Ref<System::String> Name(const char* text) { return System::String::New(text); }
} // namespace

// The engine receives this object itself and sets up the native material for it, so the call
// belongs in the body, after the base part has been constructed.
Material::Material(Ref<Shader> shader)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> create(
        "TolvaEngine.Material::Internal_CreateWithShader(TolvaEngine.Material,TolvaEngine.Shader)");
    create(this, shader.Object());
}
// Same pattern as the shader constructor, but the engine takes an existing material as the source.
Material::Material(Ref<Material> source)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> create(
        "TolvaEngine.Material::Internal_CreateWithMaterial(TolvaEngine.Material,TolvaEngine.Material)");
    create(this, source.Object());
}

Ref<Shader> Material::get_shader()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Material::get_shader()");
    return Ref<Shader>::FromObject(get(this));
}
void Material::set_shader(Ref<Shader> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set("TolvaEngine.Material::set_shader(TolvaEngine.Shader)");
    set(this, value.Object());
}

// ---- ID-based members: one binding each ---------------------------------------------------
void Material::SetFloat(int32_t nameID, float value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, float)> set(
        "TolvaEngine.Material::SetFloatImpl(System.Int32,System.Single)");
    set(this, nameID, value);
}
void Material::SetInt(int32_t nameID, int32_t value)
{
    // The value crosses the binding as an integer; any change to float happens on the engine's
    // side.
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t)> set(
        "TolvaEngine.Material::SetIntImpl(System.Int32,System.Int32)");
    set(this, nameID, value);
}
void Material::SetColor(int32_t nameID, Color value)
{
    // The binding takes a pointer to the colour, here the address of the by-value parameter, which
    // is valid only until this method returns.
    static constinit api::InternalCall<void(System::Object*, int32_t, Color*)> set(
        "TolvaEngine.Material::INTERNAL_CALL_SetColorImpl(TolvaEngine.Material,System.Int32,TolvaEngine.Color&)");
    set(this, nameID, &value);
}
void Material::SetTexture(int32_t nameID, Ref<Texture> value)
{
    // A null texture reference is passed on as a null object pointer, not filtered out here.
    static constinit api::InternalCall<void(System::Object*, int32_t, System::Object*)> set(
        "TolvaEngine.Material::SetTextureImpl(System.Int32,TolvaEngine.Texture)");
    set(this, nameID, value.Object());
}
void Material::SetTextureOffset(int32_t nameID, Vector2 value)
{
    // Offset and scale are written through separate bindings, so setting one needs no read of the
    // other, although they are read back together.
    static constinit Vector2Call set(
        "TolvaEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl(TolvaEngine.Material,System.Int32,TolvaEngine.Vector2&)");
    set(this, nameID, &value);
}
void Material::SetTextureScale(int32_t nameID, Vector2 value)
{
    static constinit Vector2Call set(
        "TolvaEngine.Material::INTERNAL_CALL_SetTextureScaleImpl(TolvaEngine.Material,System.Int32,TolvaEngine.Vector2&)");
    set(this, nameID, &value);
}
float Material::GetFloat(int32_t nameID)
{
    static constinit api::InternalCall<float(System::Object*, int32_t)> get("TolvaEngine.Material::GetFloatImpl(System.Int32)");
    return get(this, nameID);
}
Color Material::GetColor(int32_t nameID)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, Color*)> get(
        "TolvaEngine.Material::INTERNAL_CALL_GetColorImpl(TolvaEngine.Material,System.Int32,TolvaEngine.Color&)");
    // The binding has no return value and writes through its last argument; the helper supplies a
    // local for it and returns that local.
    return api::ResultThroughLocal<Color>(get, this, nameID);
}
Ref<Texture> Material::GetTexture(int32_t nameID)
{
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t)> get(
        "TolvaEngine.Material::GetTextureImpl(System.Int32)");
    // Typed as the base Texture, so a caller that needs a Texture2D has to convert the result
    // itself.
    return Ref<Texture>::FromObject(get(this, nameID));
}
// The one read behind both GetTextureOffset and GetTextureScale; a caller that wants both through
// those methods makes this engine call twice.
Vector4 Material::GetTextureScaleAndOffset(int32_t nameID)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, Vector4*)> get(
        "TolvaEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl(TolvaEngine.Material,System.Int32,TolvaEngine.Vector4&)");
    return api::ResultThroughLocal<Vector4>(get, this, nameID);
}
Vector2 Material::GetTextureOffset(int32_t nameID)
{
    Vector4 st = GetTextureScaleAndOffset(nameID);
    // The offset is the second half: (2, 3, 0.5, 0.25) gives (0.5, 0.25).
    return Vector2(st.z, st.w);
}
Vector2 Material::GetTextureScale(int32_t nameID)
{
    Vector4 st = GetTextureScaleAndOffset(nameID);
    // The scale is the first half: (2, 3, 0.5, 0.25) gives (2, 3).
    return Vector2(st.x, st.y);
}
bool Material::HasProperty(int32_t nameID)
{
    static constinit api::InternalCall<bool(System::Object*, int32_t)> has("TolvaEngine.Material::HasProperty(System.Int32)");
    return has(this, nameID);
}
// Keywords go to the engine as strings; unlike properties, they have no ID form here.
void Material::EnableKeyword(Ref<System::String> keyword)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> enable(
        "TolvaEngine.Material::EnableKeyword(System.String)");
    enable(this, keyword.Object());
}
void Material::DisableKeyword(Ref<System::String> keyword)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> disable(
        "TolvaEngine.Material::DisableKeyword(System.String)");
    disable(this, keyword.Object());
}

// ---- Name-based twins: the ID, then the ID path -----------------------------------------------
void Material::SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
// The int32_t that PropertyToID returns selects the ID overload, so this call does not recurse
// into itself. The other twins rely on the same overload choice.
void Material::SetInt(Ref<System::String> name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
void Material::SetColor(Ref<System::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
void Material::SetTexture(Ref<System::String> name, Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
void Material::SetTextureOffset(Ref<System::String> name, Vector2 value) { SetTextureOffset(Shader::PropertyToID(name), value); }
void Material::SetTextureScale(Ref<System::String> name, Vector2 value) { SetTextureScale(Shader::PropertyToID(name), value); }
float Material::GetFloat(Ref<System::String> name) { return GetFloat(Shader::PropertyToID(name)); }
Color Material::GetColor(Ref<System::String> name) { return GetColor(Shader::PropertyToID(name)); }
Ref<Texture> Material::GetTexture(Ref<System::String> name) { return GetTexture(Shader::PropertyToID(name)); }
Vector2 Material::GetTextureOffset(Ref<System::String> name) { return GetTextureOffset(Shader::PropertyToID(name)); }
Vector2 Material::GetTextureScale(Ref<System::String> name) { return GetTextureScale(Shader::PropertyToID(name)); }
// The lookup runs before the test, so even a name this material lacks is first turned into an ID.
bool Material::HasProperty(Ref<System::String> name) { return HasProperty(Shader::PropertyToID(name)); }

// ---- The main colour and texture: the names looked up on every use ---------------------------
Color Material::get_color() { return GetColor(Name(kMainColorName)); }
// Name yields a string reference, so this takes the name-based overload, which does the ID lookup.
// One set therefore costs a string conversion, an ID lookup and the engine call.
void Material::set_color(Color value) { SetColor(Name(kMainColorName), value); }
// Looks up the ID itself and enters the ID path directly, with the same result as the name-based
// overload.
Ref<Texture> Material::get_mainTexture() { return GetTexture(Shader::PropertyToID(Name(kMainTextureName))); }
void Material::set_mainTexture(Ref<Texture> value) { SetTexture(Shader::PropertyToID(Name(kMainTextureName)), value); }
Vector2 Material::get_mainTextureScale() { return GetTextureScale(Name(kMainTextureName)); }
void Material::set_mainTextureScale(Vector2 value) { SetTextureScale(Name(kMainTextureName), value); }
// The main offset has a setter only; scripts read it with GetTextureOffset and the texture's
// property name.
void Material::set_mainTextureOffset(Vector2 value) { SetTextureOffset(Name(kMainTextureName), value); }
} // namespace TolvaEngine
