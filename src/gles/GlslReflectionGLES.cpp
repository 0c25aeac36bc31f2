/*
 * Learns the parameters of a linked GLSL program by asking GL and fills a GpuProgramParamSet with
 * them. ReflectGlslProgramParameters first collects uniform blocks and atomic counter buffers,
 * because the uniform loop that follows refers to both by GL's index. That loop sorts each active
 * uniform into counters, values, samplers or images, undoing the name forms that stand for struct
 * members, vectorized matrices and arrays. Storage blocks come last, as they pair up with counters
 * gathered in the loop. On request it also records active-uniform indexes, by which the same
 * uniforms can be found again.
 */
#include "gles/GlslReflectionGLES.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/programs/GpuProgramText.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// The size includes the terminating zero, so GL cuts names longer than 1023 characters.
constexpr int32_t kNameBufferSize = 1024;
// Compared with the result of GetSamplerDimension: a match sends the sampler to the buffer list
// instead of the textures.
constexpr uint32_t kBufferTextureDimension = 7;

// The parameter shape behind a GL type. Vectors count as one row, with their components as
// columns.
struct GLTypeShape
{
    uint32_t type;
    int32_t dataType;
    int32_t rows;
    int32_t columns;
    bool matrix;
};

// GL names matrices columns first, so GL_FLOAT_MAT2x3 has 3 rows and 2 columns. The table serves
// both directions: type to shape in FindShape, shape to type in MatrixType.
const GLTypeShape kShapes[] = {
    {GL_FLOAT, kShaderParamFloat, 1, 1, false},
    {GL_FLOAT_VEC2, kShaderParamFloat, 1, 2, false},
    {GL_FLOAT_VEC3, kShaderParamFloat, 1, 3, false},
    {GL_FLOAT_VEC4, kShaderParamFloat, 1, 4, false},
    {GL_INT, kShaderParamInt, 1, 1, false},
    {GL_INT_VEC2, kShaderParamInt, 1, 2, false},
    {GL_INT_VEC3, kShaderParamInt, 1, 3, false},
    {GL_INT_VEC4, kShaderParamInt, 1, 4, false},
    {GL_UNSIGNED_INT, kShaderParamUInt, 1, 1, false},
    {GL_UNSIGNED_INT_VEC2, kShaderParamUInt, 1, 2, false},
    {GL_UNSIGNED_INT_VEC3, kShaderParamUInt, 1, 3, false},
    {GL_UNSIGNED_INT_VEC4, kShaderParamUInt, 1, 4, false},
    {GL_BOOL, kShaderParamBool, 1, 1, false},
    {GL_BOOL_VEC2, kShaderParamBool, 1, 2, false},
    {GL_BOOL_VEC3, kShaderParamBool, 1, 3, false},
    {GL_BOOL_VEC4, kShaderParamBool, 1, 4, false},
    {GL_FLOAT_MAT2, kShaderParamFloat, 2, 2, true},
    {GL_FLOAT_MAT3, kShaderParamFloat, 3, 3, true},
    {GL_FLOAT_MAT4, kShaderParamFloat, 4, 4, true},
    {GL_FLOAT_MAT2x3, kShaderParamFloat, 3, 2, true},
    {GL_FLOAT_MAT2x4, kShaderParamFloat, 4, 2, true},
    {GL_FLOAT_MAT3x2, kShaderParamFloat, 2, 3, true},
    {GL_FLOAT_MAT3x4, kShaderParamFloat, 4, 3, true},
    {GL_FLOAT_MAT4x2, kShaderParamFloat, 2, 4, true},
    {GL_FLOAT_MAT4x3, kShaderParamFloat, 3, 4, true},
};

// Null means the type is no plain value; the uniform loop then tries it as a sampler and as an
// image.
const GLTypeShape* FindShape(uint32_t type)
{
    for (const GLTypeShape& shape : kShapes)
    {
        if (shape.type == type)
            return &shape;
    }
    return nullptr;
}

// The GL matrix type of the given columns and rows.
uint32_t MatrixType(int32_t rows, int32_t columns)
{
    for (const GLTypeShape& shape : kShapes)
    {
        if (shape.matrix && shape.rows == rows && shape.columns == columns)
            return shape.type;
    }
    return 0;
}

// outBuffer is written on every call and must not be null; buffer images count as images too.
bool IsImageType(uint32_t type, bool* outBuffer)
{
    static const uint32_t kImages[] = {GL_IMAGE_2D,     GL_IMAGE_3D,     GL_IMAGE_CUBE,     GL_IMAGE_2D_ARRAY,
                                       GL_INT_IMAGE_2D, GL_INT_IMAGE_3D, GL_INT_IMAGE_CUBE, GL_INT_IMAGE_2D_ARRAY,
                                       GL_UNSIGNED_INT_IMAGE_2D, GL_UNSIGNED_INT_IMAGE_3D, GL_UNSIGNED_INT_IMAGE_CUBE,
                                       GL_UNSIGNED_INT_IMAGE_2D_ARRAY};
    static const uint32_t kBufferImages[] = {GL_IMAGE_BUFFER, GL_INT_IMAGE_BUFFER, GL_UNSIGNED_INT_IMAGE_BUFFER};
    *outBuffer = std::find(std::begin(kBufferImages), std::end(kBufferImages), type) != std::end(kBufferImages);
    return *outBuffer || std::find(std::begin(kImages), std::end(kImages), type) != std::end(kImages);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

// Rows come first, unlike in GL's type names: "hlslcc_mtx3x4Foo" gives 3 rows and 4 columns. Only
// the length and the two digits are checked, so the caller tests the prefix. The outputs stay
// untouched on failure.
bool DecodeVectorizedMatrixName(const char* name, int32_t& outRows, int32_t& outColumns)
{
    // "hlslcc_mtx4x4": the digits sit at characters 10 and 12.
    if (name == nullptr || std::strlen(name) < 13)
        return false;
    const int32_t rows = name[10] - '0';
    const int32_t columns = name[12] - '0';
    if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
        return false;
    outRows = rows;
    outColumns = columns;
    return true;
}

namespace
{
// The capability bit that says compute (with storage buffers and atomic counters) is there.

struct AtomicCounterGLES
{
    int32_t name;
    int32_t binding;
    int32_t offset;
};

// One slot of the table built by binding number. The defaults describe a gap: name -1 says no
// block uses the binding, counterBinding -1 that there is no counter.
struct StorageBlockGLES
{
    int32_t name = -1;
    int32_t binding = 0;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
};

// Adds one buffer parameter and then sets the counter offset on it, which AddBufferParam does not
// take. A negative name adds a nameless entry directly.
void AddBufferWithCounter(GpuProgramParamSet& params, int32_t name, int32_t bindIndex, int32_t counterBinding, int32_t counterOffset,
                          ReferencedPropertyList* referencedNames)
{
    if (name >= 0)
    {
        const size_t before = params.bufferParams.size();
        params.AddBufferParam(FastPropertyName::GetName(name), bindIndex, counterBinding, referencedNames);
        // Nothing was appended, so back() would be some other buffer, whose counter offset must
        // not be overwritten.
        if (params.bufferParams.size() == before)
            return;
    }
    else
    {
        // A binding no block uses keeps its place, nameless.
        BufferParam gap;
        gap.index = bindIndex;
        gap.backendValue = counterBinding;
        params.bufferParams.push_back(gap);
    }
    params.bufferParams.back().counterOffset = counterOffset;
}

// Storage blocks in binding order (gaps included, without a name), each with the counter of
// the same name; then the counters no block took.
void AddStorageBlocks(uint32_t program, GpuProgramParamSet& params, std::vector<AtomicCounterGLES>& counters,
                      ReferencedPropertyList* referencedNames)
{
    const GLEntryPointsGLES& gl = GLWrapperGLES::GetCurrent()->gl;
    std::vector<StorageBlockGLES> table;
    GLint blocks = 0;
    gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    char buffer[kNameBufferSize];
    for (GLint i = 0; i < blocks; ++i)
    {
        buffer[0] = '\0';
        gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameBufferSize, nullptr, buffer);
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
        // Bindings outside the wrapper's range are left out, which also bounds the size of the
        // table.
        if (binding < 0 || binding >= GLWrapperGLES::kMaxStorageBufferBindings)
            continue;
        StorageBlockGLES entry;
        entry.name = GetPropertyID(buffer);
        entry.binding = binding;
        // A real block without a counter keeps offset 0 with counter binding -1, whereas a gap
        // keeps offset -1.
        entry.counterOffset = 0;
        for (auto it = counters.begin(); it != counters.end(); ++it)
        {
            // The counters were stored without their "_counter" ending, so the property IDs match
            // directly: "items_counter" belongs to block "items".
            if (it->name == entry.name)
            {
                entry.counterBinding = it->binding;
                entry.counterOffset = it->offset;
                // Taking the counter out keeps it from being added again as a leftover below. The
                // erase invalidates the iterator, so the loop must end here.
                counters.erase(it);
                break;
            }
        }
        // Growing fills the skipped bindings with default entries: blocks at 0 and 3 give four
        // entries, with 1 and 2 as gaps.
        if (table.size() < size_t(binding) + 1)
            table.resize(size_t(binding) + 1);
        table[size_t(binding)] = entry;
    }
    for (const StorageBlockGLES& entry : table)
        AddBufferWithCounter(params, entry.name, entry.binding, entry.counterBinding, entry.counterOffset, referencedNames);
    // Leftover counters become buffers of their own, with bind index -1 and just the counter's
    // binding and offset.
    for (const AtomicCounterGLES& counter : counters)
        AddBufferWithCounter(params, counter.name, -1, counter.binding, counter.offset, referencedNames);
}
} // namespace

// Needs a current GL wrapper, and program must be the one in use, since the sampler units are set
// with glUniform1i. indexes may be null, which turns off all index recording.
void ReflectGlslProgramParameters(uint32_t program, GpuProgramParamSet& params, ReferencedPropertyList* referencedNames,
                                  UniformIndexRecordGLES* indexes)
{
    // Active-uniform index by location, for the index record.
    std::unordered_map<int32_t, int32_t> indexByLocation;
    if (indexes != nullptr)
        indexes->samplerUniformIndex.clear();
    GLWrapperGLES& wrapper = *GLWrapperGLES::GetCurrent();
    const GLEntryPointsGLES& gl = wrapper.gl;
    const GraphicsCaps& caps = GetGraphicsCaps();
    char buffer[kNameBufferSize];

    if (caps.gles.hasUniformBuffers)
    {
        params.constantBuffers.clear();
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            // Block i gets binding point i, so one number serves as block index, bind point and,
            // further down, position in constantBuffers.
            gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
            buffer[0] = '\0';
            gl.glGetActiveUniformBlockName(program, GLuint(i), kNameBufferSize, nullptr, buffer);
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // Compares the 15 characters of the prefix only, so any ending after it still marks an
            // instancing buffer.
            const bool instancing = std::strncmp(buffer, "TolvaInstancing", 15) == 0;
            params.AddConstantBuffer(buffer, size, i, instancing ? kConstantBufferInstancing : kConstantBufferOrdinary);
        }
    }

    // Atomic counter buffers: the binding of each, by the index GL gives the counters.
    const bool compute = (caps.featureFlags & kGfxFeatureCompute) != 0;
    if (compute)
    {
        GLint counterBuffers = 0;
        gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &counterBuffers);
        if (counterBuffers > 0)
        {
            // Kept in GL's order of counter buffers, because a counter uniform names its buffer by
            // that index and not by its binding.
            params.backendBufferValues.clear();
            for (GLint i = 0; i < counterBuffers; ++i)
            {
                const GLenum property = GL_BUFFER_BINDING;
                GLint binding = 0;
                gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr, &binding);
                params.backendBufferValues.push_back(binding);
            }
        }
    }
    std::vector<AtomicCounterGLES> counters;

    int32_t nextSamplerUnit = 0;
    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    // GL lists an array of a basic type once, as "name[0]" with its size, but an array of structs
    // member by member for each element. The two are handled separately below.
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLint glArraySize = 0;
        GLenum type = 0;
        buffer[0] = '\0';
        gl.glGetActiveUniform(program, GLuint(u), kNameBufferSize, nullptr, &glArraySize, &type, buffer);
        std::string name(buffer);
        // Built-in uniforms of GLSL itself are not parameters.
        if (StartsWith(name, "gl_"))
            continue;

        GLint location = gl.glGetUniformLocation(program, name.c_str());
        GLint block = -1;
        // Only uniforms with a real location enter the map; it must happen before location is
        // reused for an offset below.
        if (indexes != nullptr && location >= 0)
            indexByLocation.emplace(location, int32_t(u));
        // Block members and atomic counters have no location. From here on location holds their
        // byte offset in the buffer and block the buffer's index; for a plain uniform block stays
        // -1.
        if (location == -1 && caps.gles.hasUniformBuffers)
        {
            const GLuint index = GLuint(u);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // Not in a uniform block, so it may be an atomic counter; block then indexes
            // backendBufferValues instead of constantBuffers.
            if (block < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }
        // Counters are never value parameters. Those with the expected ending wait for
        // AddStorageBlocks, the others are dropped. The length test demands at least one character
        // before the 8 of "_counter".
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // "<buffer>_counter" names the counter of a storage buffer.
            if (compute && name.size() >= 9 && name.compare(name.size() - 8, 8, "_counter") == 0)
            {
                // Translates the counter buffer's index into its binding, or -1 when it has none.
                const int32_t binding =
                    block >= 0 && size_t(block) < params.backendBufferValues.size() ? params.backendBufferValues[size_t(block)] : -1;
                counters.push_back({GetPropertyID(name.substr(0, name.size() - 8).c_str()), binding, location});
            }
            continue;
        }

        // Members of an array of structs inside a block (the per-instance data of instancing).
        int32_t structIndex = -1;
        core::string structName, memberName, parseError;
        int32_t element = 0;
        if (ParseStructMemberName(name.c_str(), structName, memberName, element, parseError))
        {
            if (!caps.hasInstancing)
            {
                WarningStringMsg("GLSL: ignoring struct parameter '%s'.", name.c_str());
                continue;
            }
            if (block < 0 || block >= int32_t(params.constantBuffers.size()))
            {
                ErrorStringMsg("GLSL: struct parameter '%s' resides outside of a uniform block.", name.c_str());
                continue;
            }
            if (!parseError.empty())
            {
                ErrorStringMsg("GLSL: %s. Ignoring.", parseError.c_str());
                continue;
            }
            ConstantBufferParam& constantBuffer = params.constantBuffers[size_t(block)];
            // The struct may already be known from an earlier member; structIndex stays -1 when it
            // is not.
            const int32_t structID = GetPropertyID(structName.c_str());
            for (size_t s = 0; s < constantBuffer.structParams.size(); ++s)
            {
                if (constantBuffer.structParams[s].name == structID)
                    structIndex = int32_t(s);
            }
            // Elements after the first only raise the array size: seeing "[3]" makes it at least
            // 4. Their members repeat those of element 0, which has to have been met before.
            if (element != 0)
            {
                if (structIndex < 0)
                    ErrorStringMsg("GLSL: unexpected struct parameter '%s'.", name.c_str());
                else
                {
                    StructParam& param = constantBuffer.structParams[size_t(structIndex)];
                    param.arraySize = std::max(param.arraySize, element + 1);
                }
                continue;
            }
            // The struct's size is the distance between the same member in elements 0 and 1:
            // offsets 16 and 48 give 32 bytes. When GL knows no such member in element 1, the size
            // cannot be told and the member is skipped.
            const std::string second = std::string(structName.c_str()) + "[1]." + memberName.c_str();
            const char* secondName = second.c_str();
            GLuint secondIndex = GL_INVALID_INDEX;
            gl.glGetUniformIndices(program, 1, &secondName, &secondIndex);
            if (secondIndex == GL_INVALID_INDEX)
            {
                ErrorStringMsg("GLSL: Cannot determine the struct size for '%s'.", structName.c_str());
                continue;
            }
            GLint secondOffset = 0;
            gl.glGetActiveUniformsiv(program, 1, &secondIndex, GL_UNIFORM_OFFSET, &secondOffset);
            if (structIndex < 0)
            {
                // The struct starts out at the offset of the first member met, with one element;
                // later elements enlarge it.
                structIndex = params.AddStructParam(structName.c_str(), location, secondOffset - location, 1, block);
                if (structIndex < 0)
                    continue;
            }
            StructParam& param = constantBuffer.structParams[size_t(structIndex)];
            // Members can arrive in any order, so one may lie before the struct's assumed start.
            // With the start at 32 and a new member at 16, known members move up by 16, the start
            // becomes 16 and the new member gets offset 0. Absolute positions do not change.
            if (location < param.offset)
            {
                const int32_t moved = param.offset - location;
                for (StructMember& member : param.members)
                    member.offset += moved;
                param.offset = location;
            }
            // From here the member passes through the same steps as an ordinary uniform, with its
            // offset relative to the struct and its bare member name.
            location -= param.offset;
            name = memberName.c_str();
        }

        int32_t arraySize = glArraySize;
        uint8_t matrixFlags = kValueParamMatrix;
        // A matrix declared as an array of vec4, one vector per column. It is turned back into a
        // matrix parameter, flagged so that its values are later written as four-component
        // columns.
        if (StartsWith(name, "hlslcc_mtx"))
        {
            if (type != GL_FLOAT_VEC4)
            {
                ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            int32_t rows = 0, columns = 0;
            if (!DecodeVectorizedMatrixName(name.c_str(), rows, columns))
            {
                ErrorString("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            type = MatrixType(rows, columns);
            // GL counts vectors: "hlslcc_mtx4x4Bones[0]" with size 8 is an array of 2 matrices
            // named "Bones[0]".
            arraySize = glArraySize / columns;
            name.erase(0, 13);
            matrixFlags = kValueParamMatrix | kValueParamMatrixAsVectors;
            // With a single matrix the "[0]" comes from the vec4 array and not from an array of
            // matrices, so it is removed before the array test below.
            if (arraySize == 1 && name.size() > 3 && name[name.size() - 3] == '[')
                name.erase(name.size() - 3);
        }

        bool zeroIndex = false;
        if (IsArrayParameterName(name.c_str(), int32_t(name.size()), arraySize, &zeroIndex))
        {
            // Only a name ending in element 0 stands for the whole array; its last three
            // characters, "[0]", are cut off so that the parameter has the plain name.
            if (!zeroIndex)
            {
                ErrorStringMsg("GLSL: unsupported array parameter '%s'", name.c_str());
                continue;
            }
            name.erase(name.size() - 3);
        }
        else
        {
            // Size 0 marks a parameter that is no array, even though GL reports 1 for it.
            arraySize = 0;
            if (StartsWith(name, "hlslcc_zcmp"))
                name.erase(0, 11);
        }

        // Values first, then samplers, then images; a type that is none of these adds nothing.
        if (const GLTypeShape* shape = FindShape(type))
        {
            if (shape->matrix)
                params.AddMatrixParam(name.c_str(), location, arraySize, shape->dataType, shape->rows, shape->columns, block,
                                      structIndex, matrixFlags, referencedNames);
            else
                params.AddVectorParam(name.c_str(), location, arraySize, shape->dataType, shape->columns, block, structIndex,
                                      referencedNames);
            continue;
        }
        const int32_t dimension = wrapper.GetTables().GetSamplerDimension(type);
        if (dimension >= 0)
        {
            // Units are handed out in the order the samplers are met and stored in the program's
            // uniform, so the unit in the parameter set and the one the shader reads agree.
            gl.glUniform1i(location, nextSamplerUnit);
            // The top bit tells a buffer read through a texture unit from a storage buffer's
            // binding: unit 3 becomes 0x80000003.
            if (uint32_t(dimension) == kBufferTextureDimension)
                params.AddBufferParam(name.c_str(), int32_t(uint32_t(nextSamplerUnit) | 0x80000000u), -1, referencedNames);
            else
                params.AddTextureParam(name.c_str(), nextSamplerUnit, -1, type == GL_SAMPLER_2D_MULTISAMPLE, dimension,
                                       referencedNames);
            ++nextSamplerUnit;
            // Pushed once per unit given out, so entry n belongs to sampler unit n.
            if (indexes != nullptr)
                indexes->samplerUniformIndex.push_back(int32_t(u));
            continue;
        }
        bool bufferImage = false;
        if (IsImageType(type, &bufferImage))
        {
            GLint unit = 0;
            // The image's unit is read back from the program rather than assigned. Bit 30 marks a
            // buffer image: unit 2 becomes 0x40000002.
            gl.glGetUniformiv(program, location, &unit);
            params.AddUAVParam(name.c_str(), bufferImage ? (unit | 0x40000000) : unit, -1, -1, referencedNames);
        }
    }
    // Has to follow the uniform loop, which collects the counters the blocks are matched with.
    if (compute)
        AddStorageBlocks(program, params, counters, referencedNames);
    params.SealParameters();
    if (indexes == nullptr)
        return;
    // Gives -1 for a location that no recorded uniform has.
    const auto indexOf = [&](int32_t location) {
        const auto found = indexByLocation.find(location);
        return found == indexByLocation.end() ? -1 : found->second;
    };
    // Built from the list as it stands after SealParameters, so entry n describes valueParams[n].
    indexes->valueUniformIndex.clear();
    for (const ValueParam& param : params.valueParams)
        indexes->valueUniformIndex.push_back(indexOf(param.index));
    for (int i = 0; i < kBuiltinPerDrawMatrixParamCount; ++i)
    {
        const BuiltinMatrixSlot& slot = params.builtinMatrices[i];
        indexes->builtinMatrixUniformIndex[i] = slot.index != -1 && slot.constantBuffer == 0 ? indexOf(slot.index) : -1;
    }
}
