/*
 * Turns up to five stage texts into one linked GL program, editing the vertex and fragment texts
 * on the way. The insertions rest on a splitter that finds where the leading directives and
 * comments stop, since a "#version" line has to stay ahead of whatever is added.
 * CompileAndLinkGlslProgram then works in a fixed order: refuse stages the device lacks, compile,
 * check, create the program, bind attribute names, link, detach, check, delete the shaders. The
 * shader objects serve that one call; the program is what remains.
 */
#include "gles/GlslCompileGLES.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLWrapperGLES.h"
#include "gles/GlslAttributesGLES.h"

namespace
{

// Accepts the six characters isspace takes in the "C" locale, but without depending on the locale
// or on char being non-negative.
bool IsShaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// Drops the "#extension" line naming the external-image extension, up to its line feed.
std::string RemoveExternalImageExtension(std::string text)
{
    const size_t found = text.find("GL_OES_EGL_image_external");
    if (found == std::string::npos)
        return text;
    const size_t directive = text.rfind("#extension", found);
    if (directive == std::string::npos)
        return text;
    // Erasing stops before the line feed, so the lines that follow keep their numbers in a compile
    // log.
    const size_t end = text.find('\n', directive);
    text.erase(directive, end == std::string::npos ? std::string::npos : end - directive);
    return text;
}

bool IsValidShader(uint32_t shader)
{
    return shader != 0 && shader != kGLNoName;
}
} // namespace

// Joining the two parts gives back the text up to i and after it unchanged. "#version 300 es\n//
// a\nvoid main()" splits before "void", so the first part ends in a line feed and inserted text
// starts its own line.
std::pair<std::string, std::string> SplitShaderPreamble(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] != '\0')
    {
        while (i < n && IsShaderSpace(text[i]))
            ++i;
        if (i >= n || text[i] == '\0')
            break;
        bool blockComment = false;
        if (text[i] == '#' || (text[i] == '/' && i + 1 < n && text[i + 1] == '/'))
        {
            const bool directive = text[i] == '#';
            while (i < n && text[i] != '\0' && text[i] != '\n' && text[i] != '\r')
            {
                if (directive && text[i] == '/' && i + 1 < n && text[i + 1] == '*')
                {
                    blockComment = true;
                    break;
                }
                ++i;
            }
            if (!blockComment)
                continue;
        }
        if (blockComment || (text[i] == '/' && i + 1 < n && text[i + 1] == '*'))
        {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
            continue;
        }
        break;
    }
    return {std::string(text.substr(0, i)), std::string(text.substr(i))};
}

std::string AddAdrenoDefine(std::string_view text)
{
    std::pair<std::string, std::string> parts = SplitShaderPreamble(text);
    return parts.first + "#define TOLVA_ADRENO_ES3 1\n" + parts.second;
}

uint32_t CompileFragmentShaderGLES(const char* text)
{
    const GLESCaps& caps = GetGraphicsCaps().gles;
    std::string source(text != nullptr ? text : "");
    if (caps.level >= 1 && caps.level <= 4 && source.find("precision highp float") == std::string::npos &&
        source.find("precision mediump float") == std::string::npos)
    {
        // GLSL ES gives fragment floats no default precision, so a text without one fails to
        // compile once it declares a float.
        std::pair<std::string, std::string> parts = SplitShaderPreamble(source);
        source = parts.first + (caps.hasHighpFragmentFloat ? "precision highp float" : "precision mediump float") +
                 ";\n" + parts.second;
    }
    // Runs on the edited text, where the precision line is already the first code, so the define
    // lands between the directives and that line.
    if (caps.isAdreno)
        source = AddAdrenoDefine(source);
    return GLWrapperGLES::GetCurrent()->CompileShader(4, source.c_str());
}

bool CompileAndLinkGlslProgram(uint32_t& outProgram, const char* vertex, const char* fragment, const char* geometry,
                               const char* hull, const char* domain, uint32_t& outChannelMask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (HasText(geometry) && (caps.featureFlags & kGfxFeatureGeometryShaders) == 0)
        return false;
    if ((HasText(hull) || HasText(domain)) && (caps.featureFlags & kGfxFeatureTessellationStages) == 0)
        return false;
    GLWrapperGLES* wrapper = GLWrapperGLES::GetCurrent();
    if (wrapper == nullptr)
        return false;

    // The wrapper's stage numbers are 0 vertex, 1 hull, 2 domain, 3 geometry and 4 fragment, the
    // same order in which CreateProgram and DetachShaders take their arguments. A stage without
    // text stays 0.
    uint32_t vs = 0, fs = 0, gs = 0, hs = 0, ds = 0;
    if (HasText(vertex))
    {
        if (caps.gles.hasVertexTextures || (std::strstr(vertex, "texture2D") == nullptr && std::strstr(vertex, "tex2D") == nullptr))
        {
            std::string source = caps.gles.isAdreno ? AddAdrenoDefine(vertex) : std::string(vertex);
            if (!caps.gles.hasVertexTextures && caps.gles.isNVIDIA)
                source = RemoveExternalImageExtension(std::move(source));
            vs = wrapper->CompileShader(0, source.c_str());
        }
        else
        {
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        }
    }
    if (HasText(fragment))
        fs = CompileFragmentShaderGLES(fragment);
    if (HasText(geometry))
        gs = wrapper->CompileShader(3, geometry);
    if (HasText(hull))
        hs = wrapper->CompileShader(1, hull);
    if (HasText(domain))
        ds = wrapper->CompileShader(2, domain);

    // Every stage is checked, so each failed one prints its log; the program is linked from the
    // stages that compiled, and a failed stage still makes the whole result false.
    bool compiled = true;
    for (uint32_t* shader : {&vs, &fs, &gs, &hs, &ds})
    {
        if (*shader != 0 && !wrapper->CheckShader(*shader))
            compiled = false;
    }
    const auto stage = [](uint32_t s) { return IsValidShader(s) ? s : 0u; };
    uint32_t program = wrapper->CreateProgram(stage(vs), stage(hs), stage(ds), stage(gs), stage(fs));
    // Attribute locations take effect at the next link, so binding after LinkProgram would leave
    // this program with locations the linker chose.
    BindGlslVertexAttributes(vertex, program, outChannelMask);
    wrapper->LinkProgram(program);
    // GL keeps a deleted shader alive while it is attached; detaching lets the deletes below free
    // it. The linked program no longer needs it.
    wrapper->DetachShaders(program, stage(vs), stage(hs), stage(ds), stage(gs), stage(fs));
    const bool linked = wrapper->CheckProgram(program);
    outProgram = program;
    const bool ok = compiled && linked;
    for (uint32_t* shader : {&vs, &fs, &gs, &hs, &ds})
    {
        if (IsValidShader(*shader))
            wrapper->DeleteShader(*shader);
    }
    return ok;
}
