/*
 * Produces the built-in resources file: shaders assembled from GLSL text, the default font with
 * its material and texture, the sprite material, primitive meshes, the skin and the splash logo.
 * The source functions return descriptions holding text, properties and render-state choices;
 * MakeGlslShader turns one into a Shader object, and MakeGlslSubShader stores the program texts as
 * records that passes name by index. WriteBuiltinResources makes the objects, gives them fixed
 * local identifiers, writes the file and destroys them. ListBuiltinResourceObjects repeats the
 * identifiers and names of the shaders and the sprite material, so the two functions must change
 * together.
 */
#include "datatools/BuiltinShaders.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "datatools/BuiltinMeshes.h"
#include "datatools/BuiltinSkin.h"
#include "datatools/BuiltinSplash.h"
#include "files/serialized/SerializedFileWriter.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/mesh/Mesh.h"
#include "core/vertexdata/VertexData.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "shaders/material/Material.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Local identifiers of the two shaders in the built-in resources file.
constexpr int64_t kErrorShaderLocalID = 17;
constexpr int64_t kClearShaderLocalID = 68;
// The default font "Arial.ttf": its material, shader, font and texture.
constexpr int64_t kFontMaterialLocalID = 10100;
constexpr int64_t kFontShaderLocalID = 10101;
constexpr int64_t kFontLocalID = 10102;
constexpr int64_t kFontTextureLocalID = 10103;
// The default font's file: DejaVu Sans of Debian's fonts-dejavu-core, read when the data is
// built (never kept in the source tree).
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The GUI shaders, found by name.
constexpr int64_t kFirstGUIShaderLocalID = 10750;
// The legacy GUI's texture shader and the blit shader, found by name.
constexpr int64_t kGUITextureShaderLocalID = 10740;
constexpr int64_t kBlitCopyShaderLocalID = 10741;
// The other blit kinds' shaders, found by name.
constexpr int64_t kFirstBlitShaderLocalID = 10742;
// The sprite shader and the material sprite renderers start with.
constexpr int64_t kSpriteShaderLocalID = 10760;
constexpr int64_t kSpriteMaterialLocalID = 10761;
constexpr int64_t kSpriteMaskShaderLocalID = 10762;
// The canvas shaders, found by name.
constexpr int64_t kFirstUIShaderLocalID = 10770;
// The screen-space shadows shader the graphics settings name.
constexpr int64_t kScreenSpaceShadowsShaderLocalID = 10780;
// The cubemap blend, blur and copy shaders, found by name.
constexpr int64_t kFirstCubemapShaderLocalID = 10790;

// Blend modes and compare function of the GUI passes.
constexpr float kBlendSrcAlpha = 5.0f;
constexpr float kBlendOneMinusSrcAlpha = 10.0f;
constexpr float kCompareAlways = 8.0f;
constexpr float kCompareLessEqual = 4.0f;
constexpr float kStencilKeep = 0.0f;
constexpr float kStencilReplace = 2.0f;
constexpr float kColorMaskAll = 15.0f;

// The GUI vertex: position, colour and texture coordinate; the GUI position (before the
// projection) for the clip texture and the rounded rect.
const char kGUIVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixV;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "uniform highp mat4 tolva_GUIClipTextureMatrix;\n"
    "in highp vec4 in_POSITION0;\n"
    "in lowp vec4 in_COLOR0;\n"
    "in highp vec2 in_TEXCOORD0;\n"
    "out lowp vec4 vs_COLOR0;\n"
    "out highp vec2 vs_TEXCOORD0;\n"
    "out highp vec2 vs_TEXCOORD1;\n"
    "out highp vec2 vs_TEXCOORD2;\n"
    "void main()\n"
    "{\n"
    "    highp vec4 world = tolva_ObjectToWorld * in_POSITION0;\n"
    "    highp vec4 gui = tolva_MatrixV * world;\n"
    "    gl_Position = tolva_MatrixVP * world;\n"
    "    vs_COLOR0 = in_COLOR0;\n"
    "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
    "    vs_TEXCOORD1 = (tolva_GUIClipTextureMatrix * gui).xy;\n"
    "    vs_TEXCOORD2 = gui.xy;\n"
    "}\n"
    "#endif\n";

// Opens the FRAGMENT section and leaves it open: MakeGUIShader appends further uniforms, the main
// function and the closing #endif. The names and types of the inputs must match the outputs of
// kGUIVertexBlock for the two stages to link.
const char kGUIFragmentHead[] =
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2D _MainTex;\n"
    "uniform lowp sampler2D _GUIClipTexture;\n"
    "uniform lowp vec4 _Color;\n"
    "in lowp vec4 vs_COLOR0;\n"
    "in highp vec2 vs_TEXCOORD0;\n"
    "in highp vec2 vs_TEXCOORD1;\n"
    "in highp vec2 vs_TEXCOORD2;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n";

// Type 4 marks a texture and gets dimension code 2, the one used with sampler2D; other types get a
// default of 1 in all four components, so an unset "_Color" is opaque white and leaves what it
// multiplies unchanged. Callers that need another default overwrite it afterwards, as for the cube
// samplers, "_Flip" and "_Cutoff".
SerializedProperty MakeProperty(const char* name, const char* description, int32_t type)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Description = description;
    property.m_Type = type;
    if (type == 4)
        property.m_DefTexture.m_TexDim = 2;
    else
        property.m_DefValue[0] = property.m_DefValue[1] = property.m_DefValue[2] = property.m_DefValue[3] = 1.0f;
    return property;
}

// Joins the shared vertex section, the fragment head, any rounded-rect uniforms and fragmentBody
// into one text. fragmentBody is pasted between the braces of main, so it must hold whole
// statements and write SV_Target0. The rounded-rect values need both a property and a uniform of
// the same name: one gives the material a slot, the other lets the fragment code read it.
GlslShaderSource MakeGUIShader(const char* name, const std::string& fragmentBody, bool roundedRect)
{
    GlslShaderSource source;
    source.name = name;
    source.guiBlending = true;
    source.properties.push_back(MakeProperty("_MainTex", "Texture", 4));
    source.properties.push_back(MakeProperty("_Color", "Color", 0));
    std::string head = kGUIFragmentHead;
    if (roundedRect)
    {
        source.properties.push_back(MakeProperty("_Rect", "Rect", 1));
        source.properties.push_back(MakeProperty("_CornerRadiuses", "Corner radiuses", 1));
        source.properties.push_back(MakeProperty("_BorderWidths", "Border widths", 1));
        head += "uniform highp vec4 _Rect;\n"
                "uniform highp vec4 _CornerRadiuses;\n"
                "uniform highp vec4 _BorderWidths;\n";
    }
    source.program = std::string(kGUIVertexBlock) + head + "void main()\n{\n" + fragmentBody + "}\n#endif\n";
    return source;
}

const char kVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "}\n"
    "#endif\n";

// The transform of kVertexBlock in GLSL ES 1.00: the input is an attribute, there is no #version
// line, and the position is called _glesVertex instead of in_POSITION0.
const char kVertexBlockES2[] =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * _glesVertex);\n"
    "}\n"
    "#endif\n";

SerializedSubProgram MakeSubProgram(const std::string& program, int32_t type)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = type;
    // The length travels with the array and no terminating zero is copied. resize_uninitialized
    // leaves the bytes unset, so the copy has to cover the full size.
    sub.m_ProgramCode.resize_uninitialized(program.size());
    std::memcpy(sub.m_ProgramCode.data(), program.data(), program.size());
    // The vertex channels the program reads, by its input names: a draw supplies only the
    // channels its pass's program is bound to (position alone when none is).
    static const std::pair<const char*, int32_t> kInputs[] = {
        {"in_POSITION0", kShaderChannelVertex},     {"in_NORMAL0", kShaderChannelNormal},
        {"in_COLOR0", kShaderChannelColor},         {"in_TEXCOORD0", kShaderChannelTexCoord0},
        {"in_TEXCOORD1", kShaderChannelTexCoord1},  {"in_TEXCOORD2", kShaderChannelTexCoord2},
        {"in_TEXCOORD3", kShaderChannelTexCoord3},  {"in_TANGENT0", kShaderChannelTangent}};
    // Plain text search over the whole program: a name anywhere in it, even in a GLSL comment,
    // binds that channel. The ES 3.00 clear text mentions in_POSITION0 and in_COLOR0 and so gets
    // vertex and colour. A new input name needs a row in kInputs.
    for (const std::pair<const char*, int32_t>& input : kInputs)
        if (program.find(input.first) != std::string::npos)
            sub.m_Channels.Bind(input.second, input.second);
    return sub;
}
} // namespace

// Flat magenta whatever the mesh or material holds: there are no properties, and the vertex
// section reads position alone. With no pass states and no state flags it becomes a single pass in
// the default render state.
GlslShaderSource GetErrorShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/InternalErrorShader";
    source.program = std::string(kVertexBlock) +
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = std::string(kVertexBlockES2) +
                        "#ifdef FRAGMENT\n"
                        "void main()\n"
                        "{\n"
                        "    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
                        "}\n"
                        "#endif\n";
    return source;
}

// Draws glyphs: the colour comes from the vertices and the texture contributes just its alpha,
// which is the one channel of the Alpha8 font texture made in WriteBuiltinResources. A
// half-covered texel, 0.5, under a vertex alpha of 0.8 gives 0.4.
GlslShaderSource GetFontShaderSource()
{
    GlslShaderSource source;
    source.name = "GUI/Text Shader";
    SerializedProperty mainTex;
    mainTex.m_Name = "_MainTex";
    mainTex.m_Description = "Font Texture";
    mainTex.m_Type = 4;
    mainTex.m_DefTexture.m_TexDim = 2;
    source.properties.push_back(mainTex);
    // Coverage from the texture's single channel times the vertex colour.
    source.program =
        "#ifdef VERTEX\n"
        "#version 300 es\n"
        "uniform highp mat4 tolva_ObjectToWorld;\n"
        "uniform highp mat4 tolva_MatrixVP;\n"
        "in highp vec4 in_POSITION0;\n"
        "in lowp vec4 in_COLOR0;\n"
        "in highp vec2 in_TEXCOORD0;\n"
        "out lowp vec4 vs_COLOR0;\n"
        "out highp vec2 vs_TEXCOORD0;\n"
        "void main()\n"
        "{\n"
        "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
        "    vs_COLOR0 = in_COLOR0;\n"
        "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "#version 300 es\n"
        "uniform lowp sampler2D _MainTex;\n"
        "in lowp vec4 vs_COLOR0;\n"
        "in highp vec2 vs_TEXCOORD0;\n"
        "layout(location = 0) out mediump vec4 SV_Target0;\n"
        "void main()\n"
        "{\n"
        "    SV_Target0 = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a);\n"
        "}\n"
        "#endif\n";
    return source;
}

// One program shared by eight passes that differ just in render state; drawing the quad with a
// given pass clears the buffers which that pass leaves writable. The depth written is the quad's
// own depth, so its vertices carry the clear depth as well as the clear colour.
GlslShaderSource GetClearShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/Internal-Clear";
    // The quad carries the clear colour as its vertex colour.
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "in mediump vec4 in_COLOR0;\n"
                     "out mediump vec4 vs_COLOR0;\n"
                     "void main()\n"
                     "{\n"
                     "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
                     "    vs_COLOR0 = in_COLOR0;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "in mediump vec4 vs_COLOR0;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = vs_COLOR0;\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = "#ifdef VERTEX\n"
                        "uniform highp mat4 tolva_ObjectToWorld;\n"
                        "uniform highp mat4 tolva_MatrixVP;\n"
                        "attribute highp vec4 _glesVertex;\n"
                        "attribute mediump vec4 _glesColor;\n"
                        "varying mediump vec4 xlv_COLOR0;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * _glesVertex);\n"
                        "    xlv_COLOR0 = _glesColor;\n"
                        "}\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "varying mediump vec4 xlv_COLOR0;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_FragColor = xlv_COLOR0;\n"
                        "}\n"
                        "#endif\n";
    // Pass index = clear flags: bit 0 writes colour, bit 1 depth, bit 2 stencil (replaced by
    // reference 0). Every pass draws whatever is there, without culling.
    for (int32_t flags = 0; flags < 8; ++flags)
    {
        // Worked through for flags 5: bit 1 is off, so zWrite is 0; bit 0 is on, so the colour
        // mask is 15; bit 2 is on, so the stencil write mask is 255 and the pass operation is
        // replace. Colour and stencil are cleared and depth is left alone.
        SerializedShaderState state;
        state.zTest.val = kCompareAlways;
        state.culling.val = 0.0f;
        state.zWrite.val = (flags & 2) != 0 ? 1.0f : 0.0f;
        // Set on all colour targets, so with several bound, a depth or stencil clear leaves each
        // of them unchanged.
        for (SerializedShaderRTBlendState& target : state.rtBlend)
            target.colMask.val = (flags & 1) != 0 ? kColorMaskAll : 0.0f;
        state.stencilRef.val = 0.0f;
        state.stencilReadMask.val = 255.0f;
        state.stencilWriteMask.val = (flags & 4) != 0 ? 255.0f : 0.0f;
        // The general, front-face and back-face operations get equal values, so the result does
        // not depend on how the quad is wound. Stencil comparison and depth test both pass without
        // exception, which leaves pass as the operation that takes effect.
        for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        {
            op->comp.val = kCompareAlways;
            op->pass.val = (flags & 4) != 0 ? kStencilReplace : kStencilKeep;
            op->fail.val = op->zFail.val = kStencilKeep;
        }
        // The position in this list becomes the pass index in MakeGlslSubShader, so the loop must
        // run through the flags in rising order without gaps.
        source.passStates.push_back(state);
    }
    return source;
}

namespace
{
// Position and colour through, the texture coordinate through "_MainTex_ST".
const char kTexturedVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "uniform highp vec4 _MainTex_ST;\n"
    "in highp vec4 in_POSITION0;\n"
    "in lowp vec4 in_COLOR0;\n"
    "in highp vec2 in_TEXCOORD0;\n"
    "out lowp vec4 vs_COLOR0;\n"
    "out highp vec2 vs_TEXCOORD0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "    vs_COLOR0 = in_COLOR0;\n"
    "    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;\n"
    "}\n"
    "#endif\n";

// colour is a GLSL expression without a semicolon, pasted after the assignment to SV_Target0. It
// may use _MainTex, vs_TEXCOORD0 and vs_COLOR0, which are declared here whether it needs them or
// not.
std::string TexturedFragment(const char* colour)
{
    return std::string("#ifdef FRAGMENT\n"
                       "#version 300 es\n"
                       "uniform lowp sampler2D _MainTex;\n"
                       "in lowp vec4 vs_COLOR0;\n"
                       "in highp vec2 vs_TEXCOORD0;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main()\n"
                       "{\n"
                       "    SV_Target0 = ") +
           colour + ";\n}\n#endif\n";
}
} // namespace

// The factor 2 makes a vertex colour of 0.5 the neutral one: a texel of 0.6 times 0.5 times 2.0 is
// 0.6 again, while a vertex colour of 1.0 doubles the texel. Alpha is scaled in the same way, as
// the whole vec4 is multiplied.
GlslShaderSource GetGUITextureShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/Internal-GUITexture";
    source.guiBlending = true;
    source.properties.push_back(MakeProperty("_MainTex", "Texture", 4));
    source.program = std::string(kTexturedVertexBlock) + TexturedFragment("texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * 2.0");
    return source;
}

// Copies the texel as it is; the vertex colour is passed down by the shared vertex section and
// ignored. The explicit state lets the copy cover the target whatever depth is there, and leaves
// that depth unchanged.
GlslShaderSource GetBlitCopyShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/BlitCopy";
    source.properties.push_back(MakeProperty("_MainTex", "Texture", 4));
    source.program = std::string(kTexturedVertexBlock) + TexturedFragment("texture(_MainTex, vs_TEXCOORD0)");
    SerializedShaderState state;
    state.zTest.val = kCompareAlways;
    state.zWrite.val = 0.0f;
    state.culling.val = 0.0f;
    source.passStates.push_back(state);
    return source;
}

namespace
{
// A blit shader over "_MainTex" drawn without culling and with the depth test off.
GlslShaderSource MakeBlitShader(const char* name, const char* colour, bool writeDepth, bool writeColour)
{
    GlslShaderSource source;
    source.name = name;
    source.properties.push_back(MakeProperty("_MainTex", "Texture", 4));
    // The sampler is highp, unlike in TexturedFragment: these shaders also read depth, which lowp
    // could round to coarse steps.
    std::string fragment = "#ifdef FRAGMENT\n"
                           "#version 300 es\n"
                           "uniform highp sampler2D _MainTex;\n"
                           "in highp vec2 vs_TEXCOORD0;\n"
                           "layout(location = 0) out mediump vec4 SV_Target0;\n"
                           "void main()\n"
                           "{\n";
    // A value assigned to gl_FragDepth is stored just when depth writes are on, so writeDepth also
    // sets zWrite below; the two must change together.
    if (writeDepth)
        fragment += "    gl_FragDepth = texture(_MainTex, vs_TEXCOORD0).r;\n";
    fragment += std::string("    SV_Target0 = ") + colour + ";\n}\n#endif\n";
    source.program = std::string(kTexturedVertexBlock) + fragment;
    SerializedShaderState state;
    state.zTest.val = kCompareAlways;
    state.zWrite.val = writeDepth ? 1.0f : 0.0f;
    state.culling.val = 0.0f;
    // Colour is shut off by the mask while the shader still assigns SV_Target0. The -1 stands
    // where a property ID would go, so the 0 is not tied to a material property.
    if (!writeColour)
        state.rtBlend[0].colMask = SerializedShaderFloatValue{0.0f, -1};
    source.passStates.push_back(state);
    return source;
}
} // namespace

// The list order fixes the local identifiers: index 0 gets 10742 and index 3 gets 10745. An entry
// put in the middle would shift the identifiers after it. The first shader spreads the source's
// red channel over all four outputs and also writes it as depth.
std::vector<GlslShaderSource> GetBlitShaderSources()
{
    return {
        MakeBlitShader("Hidden/BlitCopyDepth", "vec4(texture(_MainTex, vs_TEXCOORD0).r)", true, true),
        MakeBlitShader("Hidden/ConvertTexture", "texture(_MainTex, vs_TEXCOORD0)", false, true),
        MakeBlitShader("Hidden/BlitToDepth", "vec4(0.0)", true, false),
        MakeBlitShader("Hidden/BlitCopyWithDepth", "texture(_MainTex, vs_TEXCOORD0)", false, true),
    };
}

namespace
{
// Cube face quads: the position through the device's matrices, the cube direction through.
const char kCubeFaceVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_TEXCOORD0;\n"
    "out highp vec3 vs_TEXCOORD0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
    "}\n"
    "#endif\n";

// A cube pass over the given samplers and values: no blending, culling or depth test.
GlslShaderSource MakeCubeShader(const char* name, const std::vector<const char*>& samplers,
                                const std::vector<const char*>& values, const char* body)
{
    GlslShaderSource source;
    source.name = name;
    std::string fragment = "#ifdef FRAGMENT\n#version 300 es\n";
    for (const char* sampler : samplers)
    {
        SerializedProperty property = MakeProperty(sampler, "Cubemap", 4);
        // MakeProperty has put in the 2D code; the uniform declared below is a samplerCube, so the
        // property needs the cube code instead.
        property.m_DefTexture.m_TexDim = 4;
        source.properties.push_back(property);
        fragment += std::string("uniform highp samplerCube ") + sampler + ";\n";
    }
    // These become uniforms without a matching property, so the shader's property list holds no
    // default for them and the drawing code has to supply the values.
    for (const char* value : values)
        fragment += std::string("uniform highp float ") + value + ";\n";
    fragment += "in highp vec3 vs_TEXCOORD0;\n"
                "layout(location = 0) out highp vec4 SV_Target0;\n"
                "void main()\n"
                "{\n";
    fragment += body;
    fragment += "}\n#endif\n";
    source.program = std::string(kCubeFaceVertexBlock) + fragment;
    SerializedShaderState state;
    state.zTest.val = kCompareAlways;
    state.zWrite.val = 0.0f;
    state.culling.val = 0.0f;
    source.passStates.push_back(state);
    return source;
}
} // namespace

// List order again gives the identifiers, 10790 to 10792. The shaders sample with textureLod at an
// explicit _Level, so the mip that is read does not depend on how large the face quad is drawn.
std::vector<GlslShaderSource> GetCubemapShaderSources()
{
    // The blur builds two axes at right angles to d. When abs(d.y) reaches 0.999, the y axis is
    // almost parallel to d and the cross product would be close to zero, so x serves as up
    // instead. Samples weigh exp(-(i * i + j * j) / 2): 1 at the centre, about 0.61 one step away,
    // about 0.018 at a corner. Dividing by the summed weights keeps an evenly coloured cubemap
    // unchanged. With _Radius and _Scale at 1, two steps span one texel.
    return {
        MakeCubeShader("Hidden/CubeBlend", {"_TexA", "_TexB"}, {"_value", "_Level"},
                       "    highp vec3 d = normalize(vs_TEXCOORD0);\n"
                       "    SV_Target0 = mix(textureLod(_TexA, d, _Level), textureLod(_TexB, d, _Level), _value);\n"),
        // A 5 x 5 Gaussian around the direction, over the face's tangent plane: "_Texel" is
        // one texel of the mip drawn into, "_Radius" and "_Scale" widen it, "_Level" is the
        // mip read.
        MakeCubeShader("Hidden/CubeBlur", {"_MainTex"}, {"_Texel", "_Level", "_Scale", "_Radius"},
                       "    highp vec3 d = normalize(vs_TEXCOORD0);\n"
                       "    highp vec3 up = abs(d.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"
                       "    highp vec3 t = normalize(cross(up, d));\n"
                       "    highp vec3 b = cross(d, t);\n"
                       "    highp float stepSize = _Texel * _Radius * _Scale * 0.5;\n"
                       "    highp vec4 sum = vec4(0.0);\n"
                       "    highp float weight = 0.0;\n"
                       "    for (int i = -2; i <= 2; ++i)\n"
                       "    {\n"
                       "        for (int j = -2; j <= 2; ++j)\n"
                       "        {\n"
                       "            highp float k = exp(-float(i * i + j * j) * 0.5);\n"
                       "            highp vec3 s = d + (t * float(i) + b * float(j)) * stepSize;\n"
                       "            sum += textureLod(_MainTex, s, _Level) * k;\n"
                       "            weight += k;\n"
                       "        }\n"
                       "    }\n"
                       "    SV_Target0 = sum / weight;\n"),
        MakeCubeShader("Hidden/CubeCopy", {"_MainTex"}, {"_Level"},
                       "    SV_Target0 = textureLod(_MainTex, normalize(vs_TEXCOORD0), _Level);\n"),
    };
}

// Multiplies texel, vertex colour, material tint and renderer colour; the last three are combined
// per vertex, so the fragment stage does one product. There are no explicit pass states, which
// lets the spriteBlending flag shape the single pass in MakeGlslSubShader.
GlslShaderSource GetSpriteShaderSource()
{
    GlslShaderSource source;
    source.name = "Sprites/Default";
    source.spriteBlending = true;
    source.properties.push_back(MakeProperty("_MainTex", "Sprite Texture", 4));
    // The material's tint, white unless a script sets it.
    source.properties.push_back(MakeProperty("_Color", "Tint", 0));
    source.properties.push_back(MakeProperty("_RendererColor", "RendererColor", 0));
    // The shader multiplies just x and y of the position, so z and w of the default are reset and
    // the neutral value is (1, 1, 0, 0). A flip of -1 in x turns a vertex at (0.5, 0.2) into
    // (-0.5, 0.2) and reverses the triangle's winding; the sprite pass has culling off, so it is
    // still drawn.
    SerializedProperty flip = MakeProperty("_Flip", "Flip", 1);
    flip.m_DefValue[2] = flip.m_DefValue[3] = 0.0f;
    source.properties.push_back(flip);
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "uniform lowp vec4 _Color;\n"
                     "uniform lowp vec4 _RendererColor;\n"
                     "uniform highp vec4 _Flip;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "in lowp vec4 in_COLOR0;\n"
                     "in highp vec2 in_TEXCOORD0;\n"
                     "out lowp vec4 vs_COLOR0;\n"
                     "out highp vec2 vs_TEXCOORD0;\n"
                     "void main()\n"
                     "{\n"
                     "    highp vec4 position = vec4(in_POSITION0.xy * _Flip.xy, in_POSITION0.zw);\n"
                     "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * position);\n"
                     "    vs_COLOR0 = in_COLOR0 * _Color * _RendererColor;\n"
                     "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform lowp sampler2D _MainTex;\n"
                     "in lowp vec4 vs_COLOR0;\n"
                     "in highp vec2 vs_TEXCOORD0;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;\n"
                     "}\n"
                     "#endif\n";
    return source;
}

GlslShaderSource GetSpriteMaskShaderSource()
{
    GlslShaderSource source;
    source.name = "Sprites/Mask";
    source.stencilOnly = true;
    source.properties.push_back(MakeProperty("_MainTex", "Sprite Texture", 4));
    SerializedProperty cutoff = MakeProperty("_Cutoff", "Mask alpha cutoff", 2);
    cutoff.m_DefValue[0] = 0.2f;
    source.properties.push_back(cutoff);
    source.program = "#ifdef VERTEX\n"
                     "#version 300 es\n"
                     "uniform highp mat4 tolva_ObjectToWorld;\n"
                     "uniform highp mat4 tolva_MatrixVP;\n"
                     "in highp vec4 in_POSITION0;\n"
                     "in highp vec2 in_TEXCOORD0;\n"
                     "out highp vec2 vs_TEXCOORD0;\n"
                     "void main()\n"
                     "{\n"
                     "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
                     "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                     "}\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform lowp sampler2D _MainTex;\n"
                     "uniform mediump float _Cutoff;\n"
                     "in highp vec2 vs_TEXCOORD0;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    if (texture(_MainTex, vs_TEXCOORD0).a <= _Cutoff)\n"
                     "        discard;\n"
                     "    SV_Target0 = vec4(0.0);\n"
                     "}\n"
                     "#endif\n";
    return source;
}

// The index in this list gives the local identifier, 10750 to 10753, so the order must stay as it
// is. Each body lands in a separate program and can declare its own names.
std::vector<GlslShaderSource> GetGUIShaderSources()
{
    // Alpha of the clip texture at the coordinate the vertex section derives with
    // tolva_GUIClipTextureMatrix: 1 keeps the pixel, 0 hides it and values between fade it. The
    // first shader leaves this line out and so ignores the clip texture.
    const char clip[] = "    lowp float clip = texture(_GUIClipTexture, vs_TEXCOORD1).a;\n";
    // Rounded rect by numbers: size 100 x 40, radius 10, pixel at (3, 3). It lies in the top left
    // quarter, the corner circle is centred at (10, 10), d is (7, 7) with length about 9.90,
    // outside is about -0.10 and coverage about 0.60, so the arc fades over one unit. A radius of
    // 0 sets outside to -1 and coverage to 1, which keeps square corners hard. The hollow test
    // then blanks what lies inside all four borders.
    return {
        MakeGUIShader("Hidden/Internal-GUITextureBlit",
                      "    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _Color;\n", false),
        MakeGUIShader("Hidden/Internal-GUITextureClip",
                      std::string(clip) + "    lowp vec4 c = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _Color;\n"
                                          "    SV_Target0 = vec4(c.rgb, c.a * clip);\n",
                      false),
        // Text meshes carry their colour; the font texture gives the coverage.
        MakeGUIShader("Hidden/Internal-GUITextureClipText",
                      std::string(clip) + "    lowp vec4 c = vs_COLOR0 * _Color;\n"
                                          "    SV_Target0 = vec4(c.rgb, c.a * texture(_MainTex, vs_TEXCOORD0).a * clip);\n",
                      false),
        // Corner radii run top left, top right, bottom right, bottom left; border widths left,
        // top, right, bottom (the whole rect when they cover it).
        MakeGUIShader("Hidden/Internal-GUIRoundedRect",
                      std::string(clip) +
                          "    highp vec2 p = vs_TEXCOORD2 - _Rect.xy;\n"
                          "    highp vec2 size = _Rect.zw;\n"
                          "    bool left = p.x < size.x * 0.5;\n"
                          "    bool top = p.y < size.y * 0.5;\n"
                          "    highp float r = top ? (left ? _CornerRadiuses.x : _CornerRadiuses.y)\n"
                          "                        : (left ? _CornerRadiuses.w : _CornerRadiuses.z);\n"
                          "    highp vec2 corner = vec2(left ? r : size.x - r, top ? r : size.y - r);\n"
                          "    highp vec2 d = vec2(left ? max(corner.x - p.x, 0.0) : max(p.x - corner.x, 0.0),\n"
                          "                        top ? max(corner.y - p.y, 0.0) : max(p.y - corner.y, 0.0));\n"
                          "    highp float outside = r > 0.0 ? length(d) - r : -1.0;\n"
                          "    highp float coverage = clamp(0.5 - outside, 0.0, 1.0);\n"
                          "    bool hollow = p.x > _BorderWidths.x && p.y > _BorderWidths.y &&\n"
                          "                  p.x < size.x - _BorderWidths.z && p.y < size.y - _BorderWidths.w;\n"
                          "    if (hollow)\n"
                          "        coverage = 0.0;\n"
                          "    lowp vec4 c = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _Color;\n"
                          "    SV_Target0 = vec4(c.rgb, c.a * coverage * clip);\n",
                      true),
    };
}

namespace
{
// vs_CANVAS hands on the vertex position before any matrix is applied, so UIFragment compares it
// with _ClipRect in the space the mesh was built in.
const char kUIVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in lowp vec4 in_COLOR0;\n"
    "in highp vec2 in_TEXCOORD0;\n"
    "out lowp vec4 vs_COLOR0;\n"
    "out highp vec2 vs_TEXCOORD0;\n"
    "out highp vec2 vs_CANVAS;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "    vs_COLOR0 = in_COLOR0;\n"
    "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
    "    vs_CANVAS = in_POSITION0.xy;\n"
    "}\n"
    "#endif\n";

std::string UIFragment(bool alphaTexture)
{
    std::string text = "#ifdef FRAGMENT\n"
                       "#version 300 es\n"
                       "uniform lowp sampler2D _MainTex;\n";
    // ETC1 stores no alpha, so that variant reads it from the red channel of a second texture. The
    // fetch is added below, after the main texel is read and before it is tinted.
    if (alphaTexture)
        text += "uniform lowp sampler2D _AlphaTex;\n";
    text += "uniform lowp vec4 _TextureSampleAdd;\n"
            "uniform highp vec4 _ClipRect;\n"
            "uniform mediump float _UseClipRect;\n"
            "uniform mediump float _UseUIAlphaClip;\n"
            "in lowp vec4 vs_COLOR0;\n"
            "in highp vec2 vs_TEXCOORD0;\n"
            "in highp vec2 vs_CANVAS;\n"
            "layout(location = 0) out mediump vec4 SV_Target0;\n"
            "void main()\n"
            "{\n"
            "    lowp vec4 texel = texture(_MainTex, vs_TEXCOORD0);\n";
    if (alphaTexture)
        text += "    texel.a = texture(_AlphaTex, vs_TEXCOORD0).r;\n";
    // _TextureSampleAdd goes in before tinting: (1, 1, 1, 0) turns an alpha-only texel into white
    // with that alpha. The two step calls give 1 inside the rectangle, edges included: with
    // _ClipRect (0, 0, 100, 50), a point at (120, 10) gets inside.x of 0 and so alpha 0. Clipping
    // runs ahead of the discard, so with _UseUIAlphaClip on, pixels outside the rectangle are
    // dropped too and cannot write the stencil.
    text += "    mediump vec4 c = (texel + _TextureSampleAdd) * vs_COLOR0;\n"
            "    if (_UseClipRect != 0.0)\n"
            "    {\n"
            "        highp vec2 inside = step(_ClipRect.xy, vs_CANVAS) * step(vs_CANVAS, _ClipRect.zw);\n"
            "        c.a *= inside.x * inside.y;\n"
            "    }\n"
            "    if (_UseUIAlphaClip != 0.0 && c.a < 0.001)\n"
            "        discard;\n"
            "    SV_Target0 = c;\n"
            "}\n"
            "#endif\n";
    return text;
}

SerializedProperty MakeValueProperty(const char* name, int32_t type, float value)
{
    SerializedProperty property = MakeProperty(name, name, type);
    property.m_DefValue[0] = property.m_DefValue[1] = property.m_DefValue[2] = property.m_DefValue[3] = value;
    return property;
}

// The stencil and colour mask property names must match, letter by letter, those given to
// GetPropertyID in the uiState branch of MakeGlslSubShader: that is how a material's values reach
// the render state.
GlslShaderSource MakeUIShader(const char* name, bool alphaTexture)
{
    GlslShaderSource source;
    source.name = name;
    source.uiState = true;
    source.properties.push_back(MakeProperty("_MainTex", "Sprite Texture", 4));
    if (alphaTexture)
        source.properties.push_back(MakeProperty("_AlphaTex", "Alpha Texture", 4));
    source.properties.push_back(MakeValueProperty("_Color", 0, 1.0f));
    // With these defaults the stencil has no effect: the comparison passes for any stored value,
    // and the operation keeps that value. A material can turn masking on by changing the numbers,
    // without another shader.
    source.properties.push_back(MakeValueProperty("_StencilComp", 2, kCompareAlways));
    source.properties.push_back(MakeValueProperty("_Stencil", 2, 0.0f));
    source.properties.push_back(MakeValueProperty("_StencilOp", 2, kStencilKeep));
    source.properties.push_back(MakeValueProperty("_StencilWriteMask", 2, 255.0f));
    source.properties.push_back(MakeValueProperty("_StencilReadMask", 2, 255.0f));
    source.properties.push_back(MakeValueProperty("_ColorMask", 2, kColorMaskAll));
    source.properties.push_back(MakeValueProperty("_UseUIAlphaClip", 2, 0.0f));
    source.program = std::string(kUIVertexBlock) + UIFragment(alphaTexture);
    // Camera and world canvases blend over the scene: drawn with the transparent objects, in
    // sorting-layer order with the sprites.
    source.tags = {{"Queue", "Transparent"}, {"IgnoreProjector", "True"}, {"RenderType", "Transparent"}};
    return source;
}
} // namespace

std::vector<GlslShaderSource> GetUIShaderSources()
{
    return {MakeUIShader("UI/Default", false), MakeUIShader("UI/DefaultETC1", true)};
}

namespace
{
// One sub-shader of the source; its programs' records join the shader's.
SerializedSubShader MakeGlslSubShader(const GlslShaderSource& source, std::vector<dynamic_array<uint8_t>>& records)
{
    // Both stages run the one GLSL text; each stage's entry per program type names its own
    // record. Both platforms' blocks hold all the records.
    SerializedPass pass;
    // Pointers into source, so no text is copied here. An empty programES2 is skipped below: a
    // shader with one text gets one entry per stage, a shader with two gets two.
    const std::pair<int32_t, const std::string*> programs[] = {{kBuiltinGlslProgramType, &source.program},
                                                               {kBuiltinGlslES2ProgramType, &source.programES2}};
    // The stage number indexes pass.programs and also names its bit in the program mask, so this
    // loop leaves slot 0 alone and the mask ends at binary 110, or 6.
    for (int32_t stage = 1; stage <= 2; ++stage)
    {
        for (const std::pair<int32_t, const std::string*>& program : programs)
        {
            if (program.second->empty())
                continue;
            // The full text goes into the record; the pass keeps a small entry with the type and
            // the record's index. Both stages store their own copy, so the error shader, with two
            // texts, adds four records: 0 and 1 for stage 1, 2 and 3 for stage 2.
            SerializedSubProgram sub = MakeSubProgram(*program.second, program.first);
            dynamic_array<uint8_t> record(kMemTempAlloc);
            WriteShaderSubProgramBlob(sub, record);
            records.push_back(record);
            SerializedSubProgram entry;
            entry.m_GpuProgramType = program.first;
            // Counted over the shared list and not per sub-shader: a second sub-shader continues
            // where the first stopped. The records must not be reordered or cleared between the
            // calls for one shader.
            entry.m_BlobIndex = uint32_t(records.size() - 1);
            pass.programs[stage].m_SubPrograms.push_back(entry);
        }
        pass.m_ProgramMask |= 1u << stage;
    }
    // Refers into pass, so all changes through it must be finished before pass is copied into the
    // sub-shader further down.
    SerializedShaderState& state = pass.m_State;
    if (source.guiBlending || source.spriteBlending || source.uiState)
    {
        // Alpha blended over what is drawn, without depth writes or culling.
        state.rtBlend[0].srcBlend.val = state.rtBlend[0].srcBlendAlpha.val = kBlendSrcAlpha;
        // A source alpha of 0.25 gives 0.25 of the new colour plus 0.75 of the old. The alpha
        // channel uses the same factors: over an opaque target it becomes 0.25 * 0.25 + 0.75, or
        // 0.8125.
        state.rtBlend[0].destBlend.val = state.rtBlend[0].destBlendAlpha.val = kBlendOneMinusSrcAlpha;
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
    }
    // GUI passes ignore the depth already there. Sprites keep the default depth test, and canvases
    // get one tied to a property further down.
    if (source.guiBlending)
        state.zTest.val = kCompareAlways;
    if (source.stencilOnly)
    {
        state.rtBlend[0].colMask = SerializedShaderFloatValue{0.0f, -1};
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
    }
    // Each value here pairs a constant with the ID of a property, or with -1 for none. The stencil
    // and colour mask constants repeat the defaults that MakeUIShader declares, so the two places
    // must change together.
    if (source.uiState)
    {
        state.rtBlend[0].colMask = SerializedShaderFloatValue{kColorMaskAll, GetPropertyID("_ColorMask")};
        state.zTest = SerializedShaderFloatValue{kCompareLessEqual, GetPropertyID("tolva_GUIZTestMode")};
        state.stencilRef = SerializedShaderFloatValue{0.0f, GetPropertyID("_Stencil")};
        state.stencilReadMask = SerializedShaderFloatValue{255.0f, GetPropertyID("_StencilReadMask")};
        state.stencilWriteMask = SerializedShaderFloatValue{255.0f, GetPropertyID("_StencilWriteMask")};
        // One set of properties drives the general, front and back operations, so masking works
        // alike for both faces, which matters because this pass draws with culling off. fail and
        // zFail stay at keep, not tied to a property: a pixel rejected by the stencil or by depth
        // leaves the stored value as it was.
        for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        {
            op->comp = SerializedShaderFloatValue{kCompareAlways, GetPropertyID("_StencilComp")};
            op->pass = SerializedShaderFloatValue{kStencilKeep, GetPropertyID("_StencilOp")};
            op->fail = SerializedShaderFloatValue{kStencilKeep, -1};
            op->zFail = SerializedShaderFloatValue{kStencilKeep, -1};
        }
    }
    if (!source.lightMode.empty())
        state.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID(source.lightMode.c_str());
    SerializedSubShader subShader;
    // Without explicit states there is exactly one pass, so a sub-shader cannot end up with none.
    if (source.passStates.empty())
        subShader.m_Passes.push_back(pass);
    // One copy of the pass for each given state. The copies hold the same record indices, so the
    // clear shader's eight passes still need just four records. The assignment replaces the
    // complete state, including what the flags and the light mode tag put there above; a source
    // with passStates has to spell out all the state it needs.
    for (const SerializedShaderState& passState : source.passStates)
    {
        subShader.m_Passes.push_back(pass);
        subShader.m_Passes.back().m_State = passState;
    }
    // Sprites blend over what is behind them: the render loops draw them with the transparent
    // objects, back to front.
    if (source.spriteBlending)
    {
        subShader.m_Tags.tags[kShaderTagQueue] = GetShaderTagID("Transparent");
        subShader.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Transparent");
    }
    // Runs after the sprite tags, and a repeated key overwrites: a source that lists "RenderType"
    // itself wins over the sprite value.
    for (const std::pair<std::string, std::string>& tag : source.tags)
        subShader.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
    return subShader;
}
} // namespace

namespace
{
// The full-screen quad: position in 0..1, the screen UV and the view-space ray to the far
// plane at the corner (z toward the far plane).
const char kScreenSpaceShadowsVertex[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec4 in_TEXCOORD0;\n"
    "in highp vec4 in_TEXCOORD1;\n"
    "out highp vec2 vs_TEXCOORD0;\n"
    "out highp vec3 vs_TEXCOORD1;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "    vs_TEXCOORD0 = in_TEXCOORD0.xy;\n"
    "    vs_TEXCOORD1 = in_TEXCOORD1.xyz;\n"
    "}\n"
    "#endif\n";

// The pixel's world position from the camera depth, its cascade by view distance, and the
// shadow map coordinate of that cascade; `filter` turns the coordinate into a visibility.
std::string ScreenSpaceShadowsFragment(const char* filter)
{
    // Linear depth is 1 / (x * depth + y), a fraction of the far distance, and scales the
    // far-plane ray to the pixel's view position. z is negated because camera space looks along
    // -z. The near test includes its bound and the far test does not, so where one cascade's far
    // equals the next one's near, a pixel belongs to one cascade; its weight is 1 and the sum
    // picks its coordinate. With _LightShadowData.x at 0.3, a fully shadowed pixel gives 0.3 and a
    // lit one 1.0.
    return std::string("#ifdef FRAGMENT\n"
                       "#version 300 es\n"
                       "uniform highp vec4 _ZBufferParams;\n"
                       "uniform highp vec4 _LightSplitsNear;\n"
                       "uniform highp vec4 _LightSplitsFar;\n"
                       "uniform highp vec4 _LightShadowData;\n"
                       "uniform highp mat4 tolva_CameraToWorld;\n"
                       "uniform highp mat4 tolva_WorldToShadow0;\n"
                       "uniform highp mat4 tolva_WorldToShadow1;\n"
                       "uniform highp mat4 tolva_WorldToShadow2;\n"
                       "uniform highp mat4 tolva_WorldToShadow3;\n"
                       "uniform highp sampler2D _CameraDepthTexture;\n"
                       "uniform highp sampler2DShadow _ShadowMapTexture;\n"
                       "in highp vec2 vs_TEXCOORD0;\n"
                       "in highp vec3 vs_TEXCOORD1;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main()\n"
                       "{\n"
                       "    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;\n"
                       "    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
                       "    highp vec3 view = vs_TEXCOORD1 * linear01;\n"
                       "    highp vec4 world = tolva_CameraToWorld * vec4(view.xy, -view.z, 1.0);\n"
                       "    highp vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) *\n"
                       "                         vec4(lessThan(vec4(view.z), _LightSplitsFar));\n"
                       "    highp vec3 coord = weights.x * (tolva_WorldToShadow0 * world).xyz +\n"
                       "                       weights.y * (tolva_WorldToShadow1 * world).xyz +\n"
                       "                       weights.z * (tolva_WorldToShadow2 * world).xyz +\n"
                       "                       weights.w * (tolva_WorldToShadow3 * world).xyz;\n"
                       "    mediump float visible = ") +
           filter +
           ";\n"
           "    SV_Target0 = vec4(mix(_LightShadowData.x, 1.0, visible));\n"
           "}\n"
           "#endif\n";
}

// The same without compare samplers: the stored depth read and compared by hand.
std::string ScreenSpaceShadowsES2(int taps)
{
    // step(coord.z, stored) is 1 when the stored depth is not less than the pixel's, which counts
    // as lit. One tap gives 0 or 1; the other branch averages a 3 x 3 block, so six lit taps give
    // 6 / 9, about 0.67. taps is just compared with 1: any other number still takes nine.
    std::string sampling = taps == 1 ? "    mediump float visible = step(coord.z, texture2D(_ShadowMapTexture, coord.xy).r);\n"
                                     : "    mediump float visible = 0.0;\n"
                                       "    for (int y = -1; y <= 1; ++y)\n"
                                       "        for (int x = -1; x <= 1; ++x)\n"
                                       "            visible += step(coord.z, texture2D(_ShadowMapTexture, coord.xy + vec2(x, y) * "
                                       "_ShadowMapTexture_TexelSize.xy).r);\n"
                                       "    visible /= 9.0;\n";
    // Mirrors kScreenSpaceShadowsVertex and ScreenSpaceShadowsFragment in GLSL ES 1.00, so a
    // change to the cascade choice or the depth formula has to be made in both places. sampling
    // reads coord and must follow its declaration.
    return std::string("#ifdef VERTEX\n"
                       "uniform highp mat4 tolva_ObjectToWorld;\n"
                       "uniform highp mat4 tolva_MatrixVP;\n"
                       "attribute highp vec4 _glesVertex;\n"
                       "attribute highp vec4 _glesMultiTexCoord0;\n"
                       "attribute highp vec4 _glesMultiTexCoord1;\n"
                       "varying highp vec2 xlv_TEXCOORD0;\n"
                       "varying highp vec3 xlv_TEXCOORD1;\n"
                       "void main()\n"
                       "{\n"
                       "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * _glesVertex);\n"
                       "    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                       "    xlv_TEXCOORD1 = _glesMultiTexCoord1.xyz;\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform highp vec4 _ZBufferParams;\n"
                       "uniform highp vec4 _LightSplitsNear;\n"
                       "uniform highp vec4 _LightSplitsFar;\n"
                       "uniform highp vec4 _LightShadowData;\n"
                       "uniform highp vec4 _ShadowMapTexture_TexelSize;\n"
                       "uniform highp mat4 tolva_CameraToWorld;\n"
                       "uniform highp mat4 tolva_WorldToShadow0;\n"
                       "uniform highp mat4 tolva_WorldToShadow1;\n"
                       "uniform highp mat4 tolva_WorldToShadow2;\n"
                       "uniform highp mat4 tolva_WorldToShadow3;\n"
                       "uniform highp sampler2D _CameraDepthTexture;\n"
                       "uniform highp sampler2D _ShadowMapTexture;\n"
                       "varying highp vec2 xlv_TEXCOORD0;\n"
                       "varying highp vec3 xlv_TEXCOORD1;\n"
                       "void main()\n"
                       "{\n"
                       "    highp float depth = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r;\n"
                       "    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
                       "    highp vec3 view = xlv_TEXCOORD1 * linear01;\n"
                       "    highp vec4 world = tolva_CameraToWorld * vec4(view.xy, -view.z, 1.0);\n"
                       "    highp vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) *\n"
                       "                         vec4(lessThan(vec4(view.z), _LightSplitsFar));\n"
                       "    highp vec3 coord = weights.x * (tolva_WorldToShadow0 * world).xyz +\n"
                       "                       weights.y * (tolva_WorldToShadow1 * world).xyz +\n"
                       "                       weights.z * (tolva_WorldToShadow2 * world).xyz +\n"
                       "                       weights.w * (tolva_WorldToShadow3 * world).xyz;\n") +
           sampling +
           "    gl_FragColor = vec4(mix(_LightShadowData.x, 1.0, visible));\n"
           "}\n"
           "#endif\n";
}

// filter and taps describe the same filter twice, once for each GLSL version, so callers must pass
// a matching pair: a single lookup with 1, nine lookups with 9. filter is an expression that may
// use coord and _ShadowMapTexture.
GlslShaderSource ScreenSpaceShadowsSubShader(const char* filter, int taps, const char* tag)
{
    GlslShaderSource source;
    source.program = std::string(kScreenSpaceShadowsVertex) + ScreenSpaceShadowsFragment(filter);
    source.programES2 = ScreenSpaceShadowsES2(taps);
    // Written over the whole screen: no depth test or write, no culling.
    source.passStates.emplace_back();
    SerializedShaderState& state = source.passStates.back();
    state.zTest.val = kCompareAlways;
    state.zWrite.val = 0.0f;
    state.culling.val = 0.0f;
    // A null tag leaves the sub-shader unlabelled, as for the single-lookup filter; the soft one
    // carries ShadowmapFilter = PCF_SOFT, which tells the two apart.
    if (tag != nullptr)
        source.tags.emplace_back("ShadowmapFilter", tag);
    return source;
}
} // namespace

// The single-lookup variant is the main source and the soft one hangs off it as a further
// sub-shader. MakeGlslShader reads the name and the properties from the main source alone, so they
// are set there and not on soft.
GlslShaderSource GetScreenSpaceShadowsShaderSource()
{
    GlslShaderSource source = ScreenSpaceShadowsSubShader("texture(_ShadowMapTexture, coord)", 1, nullptr);
    source.name = "Hidden/Internal-ScreenSpaceShadows";
    source.properties.push_back(MakeProperty("_ShadowMapTexture", "Shadow map", 4));
    // Nine compare lookups around coord, averaged. The z offset is 0, so the depth compared stays
    // that of the pixel. texel is not declared in this expression.
    const char* pcf = "(texture(_ShadowMapTexture, coord + vec3(-1.0, -1.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(0.0, -1.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(1.0, -1.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(-1.0, 0.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord) +"
                      " texture(_ShadowMapTexture, coord + vec3(1.0, 0.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(-1.0, 1.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(0.0, 1.0, 0.0) * texel) +"
                      " texture(_ShadowMapTexture, coord + vec3(1.0, 1.0, 0.0) * texel)) / 9.0";
    GlslShaderSource soft = ScreenSpaceShadowsSubShader(pcf, 9, "PCF_SOFT");
    // The texel step of the soft filter, from the map's size.
    const std::string texel = "    highp vec3 texel = vec3(1.0 / vec2(textureSize(_ShadowMapTexture, 0)), 0.0);\n";
    const std::string marker = "    mediump float visible = ";
    // marker has to equal the text that ScreenSpaceShadowsFragment writes, spaces included; if
    // that text changed, find would return npos and insert would throw std::out_of_range. The new
    // line lands just ahead of the marker, so texel exists when the pasted expression uses it; for
    // a map 2048 texels wide, texel.x is 1 / 2048. The ES2 text reads _ShadowMapTexture_TexelSize
    // instead.
    const size_t at = soft.program.find(marker);
    soft.program.insert(at, texel);
    source.moreSubShaders.push_back(soft);
    return source;
}

// Turns a description into a new Shader object, which the caller has to destroy. moreSubShaders is
// read one level deep: entries nested inside those are not visited.
Shader* MakeGlslShader(const GlslShaderSource& source)
{
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName(source.name.c_str());
    SerializedShader& form = shader->GetParsedFormForWriting();
    form = SerializedShader();
    form.m_Name = source.name.c_str();
    for (const SerializedProperty& property : source.properties)
        form.m_PropInfo.m_Props.push_back(property);
    // One list for the whole shader. The blob indices and the sub-shader order both follow the
    // order of the calls below, so the main source goes first, and all calls have to finish before
    // the list is packed into programData.
    std::vector<dynamic_array<uint8_t>> records;
    form.m_SubShaders.push_back(MakeGlslSubShader(source, records));
    for (const GlslShaderSource& more : source.moreSubShaders)
        form.m_SubShaders.push_back(MakeGlslSubShader(more, records));

    dynamic_array<uint8_t> programData(kMemTempAlloc);
    BuildShaderProgramData(records, programData);
    ShaderAssetData& asset = shader->GetAssetData();
    asset.m_BlocksToWrite = ShaderProgramBlocks();
    // The same packed records go in for both platforms; the program type in each pass entry tells
    // the two GLSL versions apart.
    AddShaderProgramBlock(asset.m_BlocksToWrite, kBuiltinShaderPlatform, programData);
    AddShaderProgramBlock(asset.m_BlocksToWrite, kBuiltinShaderES2Platform, programData);
    return shader;
}

// Gives names and identifiers without creating engine objects; the descriptions are built just to
// read their names. The font with its material and texture, the meshes, the skin and the splash
// logo are not listed.
std::vector<BuiltinResourceObject> ListBuiltinResourceObjects()
{
    std::vector<BuiltinResourceObject> list = {
        {kErrorShaderLocalID, GetErrorShaderSource().name, "Shader"},
        {kClearShaderLocalID, GetClearShaderSource().name, "Shader"},
        {kFontShaderLocalID, GetFontShaderSource().name, "Shader"},
        {kSpriteShaderLocalID, GetSpriteShaderSource().name, "Shader"},
        {kSpriteMaterialLocalID, kBuiltinSpriteMaterialName, "Material"},
        {kGUITextureShaderLocalID, GetGUITextureShaderSource().name, "Shader"},
        {kBlitCopyShaderLocalID, GetBlitCopyShaderSource().name, "Shader"},
        {kSpriteMaskShaderLocalID, GetSpriteMaskShaderSource().name, "Shader"},
        {kScreenSpaceShadowsShaderLocalID, GetScreenSpaceShadowsShaderSource().name, "Shader"},
    };
    // Entry i takes the first identifier plus i, the rule WriteBuiltinResources follows too. Both
    // call the same source function, so reordering that list moves the identifiers in both places
    // at once.
    const std::vector<GlslShaderSource> gui = GetGUIShaderSources();
    for (size_t i = 0; i < gui.size(); ++i)
        list.push_back({kFirstGUIShaderLocalID + int64_t(i), gui[i].name, "Shader"});
    const std::vector<GlslShaderSource> ui = GetUIShaderSources();
    for (size_t i = 0; i < ui.size(); ++i)
        list.push_back({kFirstUIShaderLocalID + int64_t(i), ui[i].name, "Shader"});
    const std::vector<GlslShaderSource> blits = GetBlitShaderSources();
    for (size_t i = 0; i < blits.size(); ++i)
        list.push_back({kFirstBlitShaderLocalID + int64_t(i), blits[i].name, "Shader"});
    const std::vector<GlslShaderSource> cubes = GetCubemapShaderSources();
    for (size_t i = 0; i < cubes.size(); ++i)
        list.push_back({kFirstCubemapShaderLocalID + int64_t(i), cubes[i].name, "Shader"});
    return list;
}

// Past the font check there is no early return: a failure is carried along in skinMade and
// written, so control still reaches the calls at the end that destroy the objects. A new early
// return in between would leak them.
bool WriteBuiltinResources(const std::string& folder, std::string& error)
{
    std::ifstream fontFile(kDefaultFontFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A missing file and an empty one look the same here, and the check comes before
    // any object exists, so its return has nothing to destroy.
    const std::vector<char> fontBytes((std::istreambuf_iterator<char>(fontFile)), std::istreambuf_iterator<char>());
    if (fontBytes.empty())
    {
        error = std::string("cannot read the default font's file ") + kDefaultFontFile;
        return false;
    }
    Shader* errorShader = MakeGlslShader(GetErrorShaderSource());
    Shader* clearShader = MakeGlslShader(GetClearShaderSource());
    Shader* fontShader = MakeGlslShader(GetFontShaderSource());
    std::vector<Shader*> guiShaders;
    for (const GlslShaderSource& source : GetGUIShaderSources())
        guiShaders.push_back(MakeGlslShader(source));
    Shader* guiTextureShader = MakeGlslShader(GetGUITextureShaderSource());
    Shader* blitCopyShader = MakeGlslShader(GetBlitCopyShaderSource());
    Shader* spriteShader = MakeGlslShader(GetSpriteShaderSource());
    Material* spriteMaterial = Material::CreateMaterial(spriteShader, 0);
    spriteMaterial->SetName(kBuiltinSpriteMaterialName);
    Shader* spriteMaskShader = MakeGlslShader(GetSpriteMaskShaderSource());
    Shader* screenSpaceShadowsShader = MakeGlslShader(GetScreenSpaceShadowsShaderSource());
    std::vector<Shader*> uiShaders;
    for (const GlslShaderSource& source : GetUIShaderSources())
        uiShaders.push_back(MakeGlslShader(source));
    std::vector<Shader*> blitShaders;
    for (const GlslShaderSource& source : GetBlitShaderSources())
        blitShaders.push_back(MakeGlslShader(source));
    std::vector<Shader*> cubeShaders;
    for (const GlslShaderSource& source : GetCubemapShaderSources())
        cubeShaders.push_back(MakeGlslShader(source));

    // The default font: dynamic, "Arial" at 16 pixels over DejaVu Sans, with its Alpha8 glyph
    // texture and the material that draws it.
    Texture2D* fontTexture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    fontTexture->Reset();
    fontTexture->SetName("Font Texture");
    fontTexture->InitStorage(256, 256, kTexFormatAlpha8, 0, 1, -1, 0);
    // Like every built-in texture it takes no anisotropic filtering, which a forced quality
    // level would otherwise give it: glyphs drawn texel for pixel stay crisp.
    fontTexture->GetSettingsForWriting().m_Aniso = 0;
    Material* fontMaterial = Material::CreateMaterial(fontShader, 0);
    fontMaterial->SetName("Font Material");
    // The tools build shaders without their runtime forms, so the material's saved properties
    // take the glyph texture directly: canvas texts draw the texture of the font's material.
    fontMaterial->GetSavedPropertiesForWriting().m_TexEnvs[GetPropertyID("_MainTex")].m_Texture.SetInstanceID(
        fontTexture->GetInstanceID());
    fontMaterial->SetTexture(GetPropertyID("_MainTex"), fontTexture);
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName("Arial");
    font->SetFontSize(16);
    // The font points to its material and texture by instance ID, so both objects must exist
    // before these calls.
    font->SetDefaultMaterialInstanceID(fontMaterial->GetInstanceID());
    font->SetTextureReferenceInstanceID(fontTexture->GetInstanceID());
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    // The bytes themselves go into the font object, not the path they came from.
    impl.m_FontData.assign(fontBytes.data(), fontBytes.data() + fontBytes.size());
    impl.m_FontNames.push_back(core::string("Arial", kMemFont));

    // Identifiers are given by hand, so they stay the same from one build to the next, and each
    // must be unique in the file. The runs have limited room: blit shaders take 10742 to 10745 and
    // GUI shaders start at 10750, so four more blit shaders fit.
    SerializedFileBuilder builder(true);
    builder.AddObject(errorShader, kErrorShaderLocalID);
    builder.AddObject(clearShader, kClearShaderLocalID);
    builder.AddObject(fontMaterial, kFontMaterialLocalID);
    builder.AddObject(fontShader, kFontShaderLocalID);
    builder.AddObject(font, kFontLocalID);
    builder.AddObject(fontTexture, kFontTextureLocalID);
    for (size_t i = 0; i < guiShaders.size(); ++i)
        builder.AddObject(guiShaders[i], kFirstGUIShaderLocalID + int64_t(i));
    builder.AddObject(guiTextureShader, kGUITextureShaderLocalID);
    builder.AddObject(blitCopyShader, kBlitCopyShaderLocalID);
    builder.AddObject(spriteShader, kSpriteShaderLocalID);
    builder.AddObject(spriteMaterial, kSpriteMaterialLocalID);
    builder.AddObject(spriteMaskShader, kSpriteMaskShaderLocalID);
    builder.AddObject(screenSpaceShadowsShader, kScreenSpaceShadowsShaderLocalID);
    for (size_t i = 0; i < uiShaders.size(); ++i)
        builder.AddObject(uiShaders[i], kFirstUIShaderLocalID + int64_t(i));
    for (size_t i = 0; i < blitShaders.size(); ++i)
        builder.AddObject(blitShaders[i], kFirstBlitShaderLocalID + int64_t(i));
    for (size_t i = 0; i < cubeShaders.size(); ++i)
        builder.AddObject(cubeShaders[i], kFirstCubemapShaderLocalID + int64_t(i));
    const std::vector<std::pair<Mesh*, int64_t>> meshes = MakeBuiltinMeshes();
    for (const std::pair<Mesh*, int64_t>& mesh : meshes)
        builder.AddObject(mesh.first, mesh.second);
    std::vector<std::pair<Object*, int64_t>> skin;
    // The result is kept and not acted on at once, because objects already placed in skin still
    // have to be destroyed below.
    const bool skinMade = MakeBuiltinSkin(skin, error);
    for (const std::pair<Object*, int64_t>& object : skin)
        builder.AddObject(object.first, object.second);
    std::vector<std::pair<Object*, int64_t>> splashLogo;
    MakeBuiltinSplashLogo(splashLogo);
    for (const std::pair<Object*, int64_t>& object : splashLogo)
        builder.AddObject(object.first, object.second);
    SerializedFileDescription description;
    const std::string path = folder + "/" + kBuiltinResourcesFileName;
    // The steps short-circuit: without a skin nothing is built or written, and a failed build
    // writes no file, so written is true just when all three succeeded.
    const bool written = skinMade && builder.Build(description) && WriteSerializedFileToPath(description, path.c_str());
    // The skin component goes before its script asset.
    for (auto object = skin.rbegin(); object != skin.rend(); ++object)
        DestroySingleObject(object->first);
    ReleaseBuiltinSkinScriptManager();
    for (auto object = splashLogo.rbegin(); object != splashLogo.rend(); ++object)
        DestroySingleObject(object->first);
    for (const std::pair<Mesh*, int64_t>& mesh : meshes)
        DestroySingleObject(mesh.first);
    // Users go before what they use: the font, then its material, then the texture and shader that
    // material points to. spriteMaterial goes before spriteShader in the same way.
    DestroySingleObject(font);
    DestroySingleObject(fontMaterial);
    DestroySingleObject(fontTexture);
    DestroySingleObject(fontShader);
    DestroySingleObject(clearShader);
    DestroySingleObject(errorShader);
    DestroySingleObject(spriteMaterial);
    DestroySingleObject(spriteShader);
    DestroySingleObject(guiTextureShader);
    DestroySingleObject(blitCopyShader);
    DestroySingleObject(spriteMaskShader);
    DestroySingleObject(screenSpaceShadowsShader);
    for (Shader* shader : guiShaders)
        DestroySingleObject(shader);
    for (Shader* shader : uiShaders)
        DestroySingleObject(shader);
    for (Shader* shader : blitShaders)
        DestroySingleObject(shader);
    for (Shader* shader : cubeShaders)
        DestroySingleObject(shader);
    // Covers a failed build or write; when the skin failed, error is left as MakeBuiltinSkin set
    // it.
    if (skinMade && !written)
        error = "cannot write " + path;
    return written;
}
