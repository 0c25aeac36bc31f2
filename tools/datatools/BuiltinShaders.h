#pragma once
// The engine's own shaders as the data builder writes them into the built-in resources file:
// the error shader (one solid magenta) and the clear shader (eight passes, one for each
// combination of the colour, depth and stencil clear flags, drawing the vertex colour). Each
// pass whose vertex and fragment programs are GLSL ES 3.00 text of
// program type 4, stored as sub-program records in a compressed program block for shader
// compiler platform 9 (the OpenGL ES 3 renderer's); the same records with GLSL ES 1.00 text
// of program type 5 serve the OpenGL ES 2 renderer (platform 5).
#include <string>
#include <utility>
#include <vector>

#include "shaders/serialized/SerializedShader.h"

class Shader;

inline constexpr int32_t kBuiltinGlslProgramType = 4;
inline constexpr uint32_t kBuiltinShaderPlatform = 9;
inline constexpr int32_t kBuiltinGlslES2ProgramType = 5;
inline constexpr uint32_t kBuiltinShaderES2Platform = 5;
// The built-in resources file in the Data folder.
inline constexpr const char* kBuiltinResourcesFileName = "tolva default resources";

struct GlslShaderSource
{
    std::string name;
    std::vector<SerializedProperty> properties;
    // One text with "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks: GLSL ES 3.00, and the same
    // program in GLSL ES 1.00.
    std::string program;
    std::string programES2;
    // Alpha blended over what is drawn, no depth test or write, no culling (GUI drawing).
    bool guiBlending = false;
    // Alpha blended over what is drawn, depth tested but not written, no culling (sprites); the
    // sub-shader is in the "Transparent" queue.
    bool spriteBlending = false;
    // Canvas drawing: alpha blended, no depth write or culling, the depth test from the global
    // "tolva_GUIZTestMode", and the stencil and colour mask from the mask materials' properties.
    bool uiState = false;
    // When not empty, one pass per state, all running the same programs (the flags above then
    // do not apply).
    std::vector<SerializedShaderState> passStates;
    // Stencil-only drawing (sprite masks): no colour written, no depth write, no culling; the
    // stencil state is the one the draw binds.
    bool stencilOnly = false;
    // The passes' LightMode tag (for example "SHADOWCASTER"); none when empty.
    std::string lightMode;
    // The sub-shader's tags (name, value).
    std::vector<std::pair<std::string, std::string>> tags;
    // Sub-shaders after this one, each with its own programs, state and tags (their names and
    // properties are not used).
    std::vector<GlslShaderSource> moreSubShaders;
};

// A new shader object holding the parsed form and the program block of the source (not
// awakened: it is made to be written). Destroy it with DestroySingleObject.
Shader* MakeGlslShader(const GlslShaderSource& source);

GlslShaderSource GetErrorShaderSource();
GlslShaderSource GetClearShaderSource();
// "GUI/Text Shader" ("Font.shader"): the vertex colour with the font texture's coverage.
GlslShaderSource GetFontShaderSource();
// The immediate-mode GUI's four shaders, by name: "Hidden/Internal-GUITextureBlit",
// "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText" and
// "Hidden/Internal-GUIRoundedRect". The clipping ones multiply the alpha by the global
// "_GUIClipTexture" sampled through "tolva_GUIClipTextureMatrix" at the GUI position.
std::vector<GlslShaderSource> GetGUIShaderSources();
// "Hidden/Internal-ScreenSpaceShadows": the cascaded shadow map resolved per pixel from the
// camera depth ("_CameraDepthTexture") into the light's shadow attenuation. Sub-shader 0
// samples once (hard shadows); sub-shader 1, tagged "ShadowmapFilter" = "PCF_SOFT", filters
// 3 x 3 texels.
GlslShaderSource GetScreenSpaceShadowsShaderSource();

// "Hidden/Internal-GUITexture": textured screen quads of the legacy GUI, Graphics.DrawTexture
// and the splash screen: "_MainTex" (with its scale and offset) times twice the vertex colour,
// so the neutral GUI colour 0.5 draws the texture as it is; alpha blended, no depth test.
GlslShaderSource GetGUITextureShaderSource();
// "Hidden/BlitCopy": "_MainTex" (with its scale and offset) copied as it is: no blending, no
// depth test or write, no culling.
GlslShaderSource GetBlitCopyShaderSource();
// The other blit kinds: "Hidden/BlitCopyDepth" (the red channel of "_MainTex" into the depth
// buffer and the colour), "Hidden/ConvertTexture" (a plain copy into another format) and
// "Hidden/BlitToDepth" (depth only, no colour written) and "Hidden/BlitCopyWithDepth" (the
// render pipeline's copy); no culling, depth test off.
std::vector<GlslShaderSource> GetBlitShaderSources();
// The cubemap operations' shaders over a face quad whose texture coordinate is the cube
// direction: "Hidden/CubeBlend" ("_TexA" and "_TexB" mixed by "_value" at mip "_Level"),
// "Hidden/CubeBlur" (a Gaussian of "_MainTex" at mip "_Level", "_Texel" x "_Radius" x
// "_Scale" wide) and "Hidden/CubeCopy" ("_MainTex" at mip "_Level").
std::vector<GlslShaderSource> GetCubemapShaderSources();

// "Sprites/Default": the texture "_MainTex" times the vertex colour times "_RendererColor";
// the vertex stage mirrors positions by "_Flip" (x, y). Sprite renderers draw with its
// material "Sprites-Default".
GlslShaderSource GetSpriteShaderSource();
// "Sprites/Mask": discards where the texture "_MainTex" has an alpha of at most "_Cutoff" and
// writes no colour; sprite masks draw with it into the stencil buffer.
GlslShaderSource GetSpriteMaskShaderSource();

// The canvas shaders "UI/Default" and "UI/DefaultETC1" (the second takes its alpha from
// "_AlphaTex"): texture plus "_TextureSampleAdd" times the vertex colour, cut to "_ClipRect"
// in canvas space when "_UseClipRect" is set ("TOLVA_UI_CLIP_RECT"), fragments of alpha below
// 0.001 discarded when "_UseUIAlphaClip" is set ("TOLVA_UI_ALPHACLIP").
std::vector<GlslShaderSource> GetUIShaderSources();

// The objects of the built-in resources file that the engine's own table of built-in resources
// does not list, by their object names: every shader and the sprite material. Descriptions
// refer to them as {"builtin": "<name>"}, and the shader name map lists the shaders.
struct BuiltinResourceObject
{
    int64_t localIdentifier = 0;
    std::string name;
    const char* className = "";
};
std::vector<BuiltinResourceObject> ListBuiltinResourceObjects();
// The material sprite renderers start with ("m_SpritesDefaultMaterial" of the graphics settings).
inline constexpr const char* kBuiltinSpriteMaterialName = "Sprites-Default";
// The shader graphics settings resolve screen-space shadows with ("m_ScreenSpaceShadows").
inline constexpr const char* kBuiltinScreenSpaceShadowsShaderName = "Hidden/Internal-ScreenSpaceShadows";

// Writes the built-in resources file with the error and clear shaders, the default font
// ("Arial.ttf": font, texture, material and "Font.shader"), the GUI shaders, the GUI texture
// and blit shaders, the sprite shader with its material, the sprite mask shader, the canvas
// shaders, the GUI's built-in skin (datatools/BuiltinSkin.h), the splash screen's engine logo
// (datatools/BuiltinSplash.h) and the primitive meshes the engine draws itself
// (datatools/BuiltinMeshes.h) at their local identifiers into the folder.
bool WriteBuiltinResources(const std::string& folder, std::string& error);
