#pragma once
// The built-in UI materials: the render pipeline's own when it has them, otherwise one
// material on the "UI/Default" (or "UI/DefaultETC1") shader, made once and kept for the life
// of the process. The shader is found by name (by default through the shader run time's
// lookup of loaded shaders); without one the error shader is used.
class Material;
class Shader;

namespace UI
{
class ICanvasShaderLookup
{
public:
    virtual ~ICanvasShaderLookup() = default;
    // The shader of that name, or null.
    virtual Shader* FindShader(const char* name);
};
ICanvasShaderLookup& GetCanvasShaderLookup();
// Null restores the default lookup.
void SetCanvasShaderLookup(ICanvasShaderLookup* lookup);

inline constexpr char kDefaultUIShaderName[] = "UI/Default";
inline constexpr char kETC1UIShaderName[] = "UI/DefaultETC1";

Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();
} // namespace UI
