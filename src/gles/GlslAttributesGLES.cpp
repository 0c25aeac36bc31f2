#include "gles/GlslAttributesGLES.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLWrapperGLES.h"

const GlslAttributeNameGLES kGlslAttributeNameTable[kGlslAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},          {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},        {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},        {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

bool BindGlslVertexAttributes(const char* vertexText, uint32_t program, uint32_t& outChannelMask)
{
    const int32_t limit = GetGraphicsCaps().gles.maxVertexAttribs;
    GLWrapperGLES* wrapper = GLWrapperGLES::GetCurrent();
    int32_t count = 0;
    uint32_t mask = 0;
    // The table is in channel order, so a channel's names are adjacent and the location of the
    // channel just bound is count - 1. A second name of a channel shares that location: the
    // vertex declaration feeds each channel of the mask at the next location, so a location
    // of its own would shift every later channel off the attribute it is fed at.
    for (const GlslAttributeNameGLES& entry : kGlslAttributeNameTable)
    {
        if (vertexText == nullptr || std::strstr(vertexText, entry.name) == nullptr)
            continue;
        const uint32_t bit = 1u << entry.channel;
        int32_t location = count - 1;
        if ((mask & bit) == 0)
        {
            if (count >= limit)
            {
                ErrorStringMsg("Shader uses too many vertex attributes for this platform (max is %i)", limit);
                return false;
            }
            location = count++;
            mask |= bit;
        }
        if (wrapper != nullptr)
            wrapper->gl.glBindAttribLocation(program, GLuint(location), entry.name);
    }
    outChannelMask = mask;
    return true;
}
