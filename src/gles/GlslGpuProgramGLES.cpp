/*
 * Builds a GLSL program from one combined source and keeps it as a list of variants that differ
 * only in instancing array size. Construction splits the source by stage, links the first variant,
 * reflects its parameters and sets up a uniform cache. Afterwards SetParameterValues fills that
 * cache and the device's constant buffers from a prepared value stream, and ApplyBeforeDraw picks
 * or links the variant for the draw, makes it current and sends it the cached uniforms. The
 * variants share the cache, but each has its own locations and its own stamp, because uniform
 * state belongs to a GL program object.
 */
#include "gles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/programs/GpuProgramText.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/GlslParameterValuesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslCompileGLES.h"
#include "gles/GlslReflectionGLES.h"

namespace
{
const char kInstancingMarker[] = "#ifndef TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE";
const char kClipDistanceMarker[] = "HLSLcc_ClipDistances_";
// Indexed by stage value; the loops run from kVertex to kDomain, so the empty entry 0 is a
// placeholder that keeps symbol and stage number aligned.
const char* const kStageSymbols[6] = {"", "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \n\t");
    return text.substr(first, last - first + 1);
}

const char* OrUnknown(const char* name)
{
    return name != nullptr ? name : "<unknown>";
}

// The buffer section of a prepared stream: (parameter index, buffer handle) pairs ended by -1.
// Each named buffer is bound as the program's storage buffer; an index outside the list or a
// null handle binds nothing. Returns the position after the -1.
const uint8_t* ApplyBufferRecords(GfxDeviceGLES& device, const dynamic_array<BufferParam>& list, const uint8_t* position)
{
    for (;;)
    {
        int32_t index;
        std::memcpy(&index, position, 4);
        position += 4;
        if (index == -1)
            return position;
        uint32_t handle;
        std::memcpy(&handle, position, 4);
        position += 4;
        if (handle != 0 && index >= 0 && size_t(index) < list.size())
        {
            const BufferParam& buffer = list[size_t(index)];
            device.BindProgramComputeBuffer(buffer.index, ComputeBufferID(handle), buffer.backendValue, buffer.counterOffset);
        }
    }
}
} // namespace

std::array<std::string, 6> SplitGlslStageTexts(const std::string& source)
{
    // Each stage block comes out of what the previous one left; the last remainder is the text
    // every stage shares.
    std::array<std::string, 6> texts;
    core::string rest(source.c_str());
    for (int32_t stage = GlslGpuProgramGLES::kVertex; stage <= GlslGpuProgramGLES::kDomain; ++stage)
    {
        core::string outside;
        texts[size_t(stage)] = ExtractIfdefBlocks(kStageSymbols[stage], rest.c_str(), &outside).c_str();
        rest = outside;
    }
    for (int32_t stage = GlslGpuProgramGLES::kVertex; stage <= GlslGpuProgramGLES::kDomain; ++stage)
    {
        std::string& text = texts[size_t(stage)];
        // A block under three characters, such as a lone line feed, counts as no stage. Were the
        // shared text put in front of it, the stage would no longer be empty and would be
        // compiled.
        if (text.size() >= 3)
            text = std::string(rest.c_str()) + text;
        text = Trim(text);
    }
    return texts;
}

// An empty source returns with no variants, a state the other methods test for before they touch a
// program. A program that fails to build is still a valid object, only marked unsupported.
GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& source, const char* shaderName, GpuProgramCreationParams& params)
{
    m_BackendValue = kAllStages;
    if (source.empty())
        return;
    // Set before the work and cleared on the last line, so each early return in between leaves the
    // program marked as unsupported.
    m_NotSupported = true;
    uint32_t channelMask = uint32_t(-1);
    if (!Create(source, channelMask))
    {
        DeleteVariants();
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", OrUnknown(shaderName));
        return;
    }
    params.reserved = int32_t(channelMask);
    m_ChannelMask = channelMask;

    GLWrapperGLES& wrapper = *GLWrapperGLES::GetCurrent();
    ProgramVariantGLES& first = m_Variants[0];
    // The clip distance mask is passed as 0 here; ApplyBeforeDraw passes the program's real mask.
    MakeProgramCurrent(wrapper, first.program, 0);
    GpuProgramParamSet& set = params.GetOrCreateParamSet();
    // Only a program that may link more variants needs to find its uniforms again.
    ReflectGlslProgramParameters(first.program, set, params.referencedNames,
                                 m_StageSources[kVertex].empty() ? nullptr : &m_UniformIndexes);

    m_PlainUniforms.clear();
    for (const ValueParam& param : set.valueParams)
    {
        PlainUniformGLES uniform;
        // The index is the parameter's position in set.valueParams, so uniform n of the cache,
        // location n of a variant and value parameter n all mean the same uniform.
        uniform.nameIndex = int32_t(m_PlainUniforms.size());
        uniform.location = param.index;
        uniform.arraySize = param.arraySize;
        uniform.dataType = param.type;
        uniform.rowCount = param.rowCount;
        uniform.columnCount = param.columnCount;
        uniform.flags = param.flags;
        m_PlainUniforms.push_back(uniform);
    }
    m_UniformCache.Build(m_PlainUniforms.data(), int32_t(m_PlainUniforms.size()));
    first.uniformLocations.assign(m_UniformCache.locations.begin(), m_UniformCache.locations.end());
    // A matrix that lives inside a constant buffer has no uniform location of its own and gets -1,
    // which GL ignores in uniform calls.
    for (size_t i = 0; i < first.builtinMatrixLocations.size(); ++i)
        first.builtinMatrixLocations[i] = set.builtinMatrices[i].constantBuffer == 0 ? set.builtinMatrices[i].index : -1;
    // The device keeps one zero-filled copy of every constant buffer a program declares.
    if (GfxDeviceGLES* device = GetCurrentDeviceGLES())
    {
        for (const ConstantBufferParam& buffer : set.constantBuffers)
            device->UpdateConstantBuffer(MakeConstantBufferKey(buffer.size, buffer.name), nullptr, 0);
    }

    if (int32_t(set.textureParams.size()) > GetGraphicsCaps().maxTextureUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     OrUnknown(shaderName));
        // The variants stay linked here, unlike after a failed Create; the destructor deletes
        // them.
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DeleteVariants();
}

// Through the running device's state, so its cache knows; without a device, straight to GL.
void GlslGpuProgramGLES::MakeProgramCurrent(GLWrapperGLES& wrapper, uint32_t program, uint32_t clipDistanceMask)
{
    if (gDeviceStateGLES != nullptr)
        SetProgram(wrapper, *gDeviceStateGLES, program, HasTessellation(), m_TessControlOutputVertices, clipDistanceMask);
    else
        wrapper.UseProgram(program, HasTessellation());
}

// Clearing the list and resetting the index together keeps m_CurrentVariant from pointing past the
// end. Without a wrapper the names are only forgotten, as there is nothing to delete them through.
void GlslGpuProgramGLES::DeleteVariants()
{
    GLWrapperGLES* wrapper = GLWrapperGLES::GetCurrent();
    for (ProgramVariantGLES& variant : m_Variants)
    {
        if (wrapper != nullptr)
            wrapper->DeleteProgram(variant.program);
    }
    m_Variants.clear();
    m_CurrentVariant = 0;
}

bool GlslGpuProgramGLES::Create(const std::string& source, uint32_t& outChannelMask)
{
    m_StageTexts = SplitGlslStageTexts(source);
    bool hasMarker = false;
    for (int32_t stage = kVertex; stage <= kDomain; ++stage)
    {
        const std::string& text = m_StageTexts[size_t(stage)];
        const size_t marker = text.find(kInstancingMarker);
        // The position is an offset into this exact text. It stays usable because m_StageSources
        // is an unmodified copy, and SelectInstancingVariant inserts into a further copy of that.
        m_InstancingMarkerPos[size_t(stage)] = marker == std::string::npos ? -1 : int64_t(marker);
        hasMarker = hasMarker || marker != std::string::npos;
    }
    // All stages are kept even if just one has the marker, since a new variant relinks the whole
    // program. An empty vertex text in m_StageSources later means that no more variants can be
    // linked.
    if (hasMarker)
        m_StageSources = m_StageTexts;

    m_ClipDistanceMask = 0;
    if (GetGraphicsCaps().gles.hasClipDistance)
    {
        const std::string& vertex = m_StageTexts[kVertex];
        // The marker is 21 characters long, so at + 21 is where its decimal number starts. Names
        // ending in 1 and 4 give a mask of 5; a name with no digits adds 0.
        for (size_t at = vertex.find(kClipDistanceMarker); at != std::string::npos;
             at = vertex.find(kClipDistanceMarker, at + 21))
            m_ClipDistanceMask |= std::atoi(vertex.c_str() + at + 21);
    }

    // The variant joins the list before linking, so if Create fails, DeleteVariants also reaches
    // whatever program LinkStages stored in it.
    m_Variants.push_back(ProgramVariantGLES());
    if (!LinkStages(m_StageTexts, m_Variants[0].program, outChannelMask))
        return false;
    for (int32_t stage = kVertex; stage <= kDomain; ++stage)
        m_StagePresent[size_t(stage)] = !m_StageTexts[size_t(stage)].empty();

    const GLEntryPointsGLES& gl = GLWrapperGLES::GetCurrent()->gl;
    const uint32_t program = m_Variants[0].program;
    if (m_StagePresent[kHull])
        gl.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_TessControlOutputVertices);
    if (m_StagePresent[kGeometry])
    {
        GLint input = 0;
        gl.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
            case GL_POINTS: m_GeometryInputTopology = 5; break;
            case GL_LINES: m_GeometryInputTopology = 3; break;
            case GL_LINE_STRIP: m_GeometryInputTopology = 4; break;
            case GL_TRIANGLES: m_GeometryInputTopology = 0; break;
            case GL_TRIANGLE_STRIP: m_GeometryInputTopology = 1; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                return false;
        }
    }
    return true;
}

bool GlslGpuProgramGLES::LinkStages(const std::array<std::string, 6>& texts, uint32_t& outProgram, uint32_t& outChannelMask)
{
    return CompileAndLinkGlslProgram(outProgram, texts[kVertex].c_str(), texts[kFragment].c_str(), texts[kGeometry].c_str(),
                                     texts[kHull].c_str(), texts[kDomain].c_str(), outChannelMask);
}

// Returns true only when the current variant changed. False covers both "already current" and
// "could not be made"; in the second case m_CurrentVariant is untouched and the draw goes on with
// the previous variant.
bool GlslGpuProgramGLES::SelectInstancingVariant(int32_t arraySize)
{
    if (m_Variants.empty() || m_Variants[size_t(m_CurrentVariant)].instancingArraySize == arraySize)
        return false;
    // The binary search relies on m_Variants being sorted by array size. With 16 and 64 held, a
    // request for 32 stops at 64, and inserting there keeps the order.
    auto found = std::lower_bound(m_Variants.begin(), m_Variants.end(), arraySize,
                                  [](const ProgramVariantGLES& v, int32_t size) { return v.instancingArraySize < size; });
    const size_t position = size_t(found - m_Variants.begin());
    if (found != m_Variants.end() && found->instancingArraySize == arraySize)
    {
        m_CurrentVariant = int32_t(position);
        return true;
    }
    if (m_StageSources[kVertex].empty())
        return false;

    std::array<std::string, 6> texts = m_StageSources;
    char define[96];
    std::snprintf(define, sizeof(define), "#define TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE %d\n", arraySize);
    // The define goes directly in front of the "#ifndef", so the preprocessor skips the default
    // size guarded by it. Stages without the marker are compiled again unchanged.
    for (int32_t stage = kVertex; stage <= kDomain; ++stage)
    {
        if (m_InstancingMarkerPos[size_t(stage)] >= 0)
            texts[size_t(stage)].insert(size_t(m_InstancingMarkerPos[size_t(stage)]), define);
    }
    uint32_t program = 0;
    // The mask is dropped afterwards: the added define contains no attribute name, so the variant
    // reads the same channels at the same locations as the first one.
    uint32_t channelMask = 0;
    if (!LinkStages(texts, program, channelMask))
    {
        GLWrapperGLES::GetCurrent()->DeleteProgram(program);
        return false;
    }
    ProgramVariantGLES variant;
    variant.instancingArraySize = arraySize;
    variant.program = program;
    // Insertion can move the elements, so no reference or pointer to a variant may be held across
    // this call.
    m_Variants.insert(m_Variants.begin() + position, std::move(variant));
    m_CurrentVariant = int32_t(position);
    GLWrapperGLES& wrapper = *GLWrapperGLES::GetCurrent();
    // Must come before RemapUniforms, whose glUniform1i calls write to whichever program is
    // current.
    MakeProgramCurrent(wrapper, program, uint32_t(m_ClipDistanceMask));
    RemapUniforms(m_Variants[position]);
    if (!m_DebugName.empty())
        wrapper.SetObjectLabel(kGLLabelProgram, program, m_DebugName.c_str());
    return true;
}

// A new variant finds the first variant's uniforms by their names, read from the first
// variant's program at the active-uniform indexes reflection kept; samplers keep their units.
void GlslGpuProgramGLES::RemapUniforms(ProgramVariantGLES& variant)
{
    const GLEntryPointsGLES& gl = GLWrapperGLES::GetCurrent()->gl;
    const uint32_t reference = m_Variants[0].program;
    if (GetGraphicsCaps().gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(variant.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // After a link, blocks without an explicit binding all sit at binding point 0; this gives
        // block i point i instead.
        for (GLint i = 0; i < blocks; ++i)
            gl.glUniformBlockBinding(variant.program, GLuint(i), GLuint(i));
    }
    // Returns -1 for an index that was not recorded, and also when the variant's linker removed
    // the uniform. Locations cannot be copied from the first variant, since each link assigns its
    // own.
    const auto locate = [&](int32_t index) -> GLint {
        if (index < 0)
            return -1;
        char name[1024];
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        gl.glGetActiveUniform(reference, GLuint(index), sizeof(name), nullptr, &size, &type, name);
        return gl.glGetUniformLocation(variant.program, name);
    };
    variant.uniformLocations.clear();
    // A missing uniform still pushes its -1. Skipping it would shift later locations against the
    // cache, which is shared and ordered like the first variant's uniforms.
    for (int32_t index : m_UniformIndexes.valueUniformIndex)
        variant.uniformLocations.push_back(locate(index));
    for (size_t i = 0; i < variant.builtinMatrixLocations.size(); ++i)
        variant.builtinMatrixLocations[i] = locate(m_UniformIndexes.builtinMatrixUniformIndex[i]);
    // The new program is current: its samplers take their units here.
    for (size_t unit = 0; unit < m_UniformIndexes.samplerUniformIndex.size(); ++unit)
    {
        const GLint location = locate(m_UniformIndexes.samplerUniformIndex[unit]);
        if (location >= 0)
            gl.glUniform1i(location, GLint(unit));
    }
}

// The stream has no directory: every reader returns the position where the next one starts. The
// order here, plain values, each constant buffer's values, textures, buffers, samplers, therefore
// has to match the order in which the stream was written, and params must be the set it was
// written for.
void GlslGpuProgramGLES::SetParameterValues(uint32_t stamp, const GpuProgramParamSet& params, const uint8_t* values,
                                            bool bindConstantBuffers, GfxDeviceGLES& device)
{
    if (m_Variants.empty() || values == nullptr)
        return;
    ConstantBufferListGLES& buffers = device.GetConstantBufferList();
    GlslValueWriterGLES writer;
    writer.cache = &m_UniformCache;
    writer.constantBuffers = &buffers;
    writer.stamp = stamp;
    bool malformed = false;
    const uint8_t* position = ApplyValueRecords(writer, params.valueParams, values, &malformed);
    for (const ConstantBufferParam& buffer : params.constantBuffers)
    {
        // Once a record is malformed the position can no longer be relied on, so nothing after it
        // is read. This test catches the plain values and the previous buffer; the one after the
        // loop catches the last buffer.
        if (malformed)
            return;
        // The key is built from size and name exactly as in the constructor, so it finds the copy
        // registered there.
        writer.constantBuffer = buffers.FindIndex(MakeConstantBufferKey(buffer.size, buffer.name));
        if (bindConstantBuffers)
            buffers.SetBinding(writer.constantBuffer, buffer.bindIndex);
        position = ApplyValueRecords(writer, buffer.valueParams, position, &malformed);
    }
    if (malformed)
        return;
    // One program serves every stage: its textures are the vertex stage's.
    position = ApplyTextureBlock(position, device, kShaderVertex);
    position = ApplyBufferRecords(device, params.bufferParams, position);
    ApplySamplerBlock(position, device, kShaderVertex);
}

void GlslGpuProgramGLES::ApplyBeforeDraw(uint32_t stamp, int32_t instancingArraySize, GLWrapperGLES& wrapper, DeviceStateGLES& state)
{
    if (m_Variants.empty())
        return;
    SelectInstancingVariant(instancingArraySize);
    // Taken only after the selection, which may have changed the index and moved the variants.
    ProgramVariantGLES& variant = m_Variants[size_t(m_CurrentVariant)];
    SetProgram(wrapper, state, variant.program, HasTessellation(), m_TessControlOutputVertices, uint32_t(m_ClipDistanceMask));
    // Apply gets the stamp of this variant's own last draw, so a variant that sat out several
    // draws can catch up on values set meanwhile. The new stamp is stored afterwards, because
    // storing it first would hide those changes.
    m_UniformCache.Apply(wrapper, variant.lastAppliedStamp, variant.uniformLocations.data());
    variant.lastAppliedStamp = stamp;
}

void GlslGpuProgramGLES::SetDebugName(const char* name)
{
    if (name == nullptr)
        return;
    // The name is remembered only if further variants can be linked, as SelectInstancingVariant
    // labels them when they are made. Existing variants get the label below.
    if (!m_StageSources[kVertex].empty())
        m_DebugName = name;
    GLWrapperGLES* wrapper = GLWrapperGLES::GetCurrent();
    if (wrapper == nullptr)
        return;
    for (const ProgramVariantGLES& variant : m_Variants)
    {
        if (variant.program != 0)
            wrapper->SetObjectLabel(kGLLabelProgram, variant.program, name);
    }
}

GpuProgram* CreateGlslGpuProgramGLES(int32_t type, const uint8_t* source, size_t sourceSize, GpuProgramCreationParams& params)
{
    if (type < kGpuProgramGLSLFirst || type > kGpuProgramGLSLLast || GLWrapperGLES::GetCurrent() == nullptr)
        return nullptr;
    const std::string text(reinterpret_cast<const char*>(source), source != nullptr ? sourceSize : 0);
    // Passing c_str() cuts the text at its first zero byte, so padding after the source is
    // dropped. The caller receives a new object even when the build failed; null is returned only
    // for a type outside the GLSL range or without a current wrapper.
    return new GlslGpuProgramGLES(text.c_str(), params.shaderName, params);
}
