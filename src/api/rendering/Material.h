#pragma once
// TolvaEngine.Material: the handle of an engine material, a shader plus a sheet of named
// properties and keywords. Every member that takes a property name converts it through
// Shader::PropertyToID and then does exactly what its ID twin does, so scripts that cache
// the ID save one binding call per access.
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/math/Vector4.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Texture.h"

namespace TolvaEngine
{
class Material : public Object
{
    CIL_CLASS(Material, Object)
public:
    Material() {}
    CIL_CONSTRUCTOR(public, explicit Material, (cilnat::Ref<Shader> shader));
    CIL_CONSTRUCTOR(public, explicit Material, (cilnat::Ref<Material> source));

    // The properties the project's shaders use for the main tint and the main texture.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";

    CIL_METHOD(public, cilnat::Ref<Shader>, get_shader, ());
    CIL_METHOD(public, void, set_shader, (cilnat::Ref<Shader> value));
    CIL_PROPERTY(shader, get_shader, set_shader);

    CIL_METHOD(public, void, SetFloat, (int32_t nameID, float value));
    CIL_METHOD(public, void, SetFloat, (cilnat::Ref<System::String> name, float value));
    // Stored as a float property: the engine keeps no separate integers.
    CIL_METHOD(public, void, SetInt, (int32_t nameID, int32_t value));
    CIL_METHOD(public, void, SetInt, (cilnat::Ref<System::String> name, int32_t value));
    CIL_METHOD(public, void, SetColor, (int32_t nameID, Color value));
    CIL_METHOD(public, void, SetColor, (cilnat::Ref<System::String> name, Color value));
    CIL_METHOD(public, void, SetTexture, (int32_t nameID, cilnat::Ref<Texture> value));
    CIL_METHOD(public, void, SetTexture, (cilnat::Ref<System::String> name, cilnat::Ref<Texture> value));
    CIL_METHOD(public, void, SetTextureOffset, (int32_t nameID, Vector2 value));
    CIL_METHOD(public, void, SetTextureOffset, (cilnat::Ref<System::String> name, Vector2 value));
    CIL_METHOD(public, void, SetTextureScale, (int32_t nameID, Vector2 value));
    CIL_METHOD(public, void, SetTextureScale, (cilnat::Ref<System::String> name, Vector2 value));
    CIL_METHOD(public, float, GetFloat, (int32_t nameID));
    CIL_METHOD(public, float, GetFloat, (cilnat::Ref<System::String> name));
    // (0, 0, 0, 0) when the engine writes nothing.
    CIL_METHOD(public, Color, GetColor, (int32_t nameID));
    CIL_METHOD(public, Color, GetColor, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, cilnat::Ref<Texture>, GetTexture, (int32_t nameID));
    CIL_METHOD(public, cilnat::Ref<Texture>, GetTexture, (cilnat::Ref<System::String> name));
    // Scale and offset are one vector: (x, y) the scale, (z, w) the offset.
    CIL_METHOD(public, Vector2, GetTextureOffset, (int32_t nameID));
    CIL_METHOD(public, Vector2, GetTextureOffset, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, Vector2, GetTextureScale, (int32_t nameID));
    CIL_METHOD(public, Vector2, GetTextureScale, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, bool, HasProperty, (int32_t nameID));
    CIL_METHOD(public, bool, HasProperty, (cilnat::Ref<System::String> name));
    CIL_METHOD(public, void, EnableKeyword, (cilnat::Ref<System::String> keyword));
    CIL_METHOD(public, void, DisableKeyword, (cilnat::Ref<System::String> keyword));

    CIL_METHOD(public, Color, get_color, ());
    CIL_METHOD(public, void, set_color, (Color value));
    CIL_METHOD(public, cilnat::Ref<Texture>, get_mainTexture, ());
    CIL_METHOD(public, void, set_mainTexture, (cilnat::Ref<Texture> value));
    CIL_METHOD(public, Vector2, get_mainTextureScale, ());
    CIL_METHOD(public, void, set_mainTextureScale, (Vector2 value));
    CIL_METHOD(public, void, set_mainTextureOffset, (Vector2 value));
    CIL_PROPERTY(color, get_color, set_color);
    CIL_PROPERTY(mainTexture, get_mainTexture, set_mainTexture);
    CIL_PROPERTY(mainTextureScale, get_mainTextureScale, set_mainTextureScale);
    CIL_PROPERTY(mainTextureOffset, , set_mainTextureOffset);

private:
    Vector4 GetTextureScaleAndOffset(int32_t nameID);
};
} // namespace TolvaEngine
