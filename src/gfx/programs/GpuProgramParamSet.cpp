/*
 * Collects a program's parameters and works out how large their value stream can become. Each Add
 * resolves the name to a property ID, stores a record and, if given a list, notes the name as
 * referenced; Adds for values, textures, buffers and samplers first reserve worst-case bytes in a
 * running 64-bit bound. Numeric values pass through AddValue, which sends them to a struct member,
 * a built-in matrix slot, a value list, or both of the last two. SealParameters then sorts the
 * lists, counts their classes and computes the tighter valuesSize, so it has to follow the last
 * Add.
 */
#include "gfx/programs/GpuProgramParamSet.h"

#include <algorithm>
#include <climits>

#include "core/logging/Log.h"
#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
// Room the stream needs besides the parameters: the global block's end, the texture and
// sampler counts and the buffer entries' end.
constexpr int64_t kFixedStreamBytes = 4 + 12;
// Kept in 64 bits so that a sum can be compared with the limit without overflowing first.
constexpr int64_t kMaxStreamBytes = INT32_MAX;

// Accepts a null list. Built-in IDs are left out, so the list holds only names that are not built
// in.
void AddReferencedName(ReferencedPropertyList* names, int32_t id)
{
    if (names != nullptr && !IsBuiltinPropertyID(id))
        InsertSortedPropertyName(*names, id);
}

// A plain value has array size 0 but still takes one element: 0 and 1 both give 1, and 5 gives 5.
int64_t ElementCount(int32_t arraySize)
{
    return arraySize > 1 ? arraySize : 1;
}

// Rows come first, then columns, so a float (1x1) precedes a float4 (1x4), which precedes a 4x4
// matrix. Only the matrix bit of the flags takes part. Entries that compare equal may end up in
// any order, because std::sort is not stable.
bool SortsBefore(const ValueParam& a, const ValueParam& b)
{
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.columnCount != b.columnCount)
        return a.columnCount < b.columnCount;
    return (a.flags & kValueParamMatrix) < (b.flags & kValueParamMatrix);
}

// Sorts a value list and counts its leading scalars, then vectors, then the rest.
void SortAndCount(dynamic_array<ValueParam>& params, int32_t& scalars, int32_t& vectors, int32_t& matrices)
{
    // The counting loops below read leading runs, so they need the sorted order. A list of float4,
    // 4x4 matrix and float becomes float, float4, matrix and gives the counts 1, 1 and 1.
    if (params.size() >= 2)
        std::sort(params.begin(), params.end(), SortsBefore);
    size_t i = 0;
    while (i < params.size() && params[i].columnCount == 1)
        ++i;
    scalars = int32_t(i);
    while (i < params.size() && (params[i].flags & kValueParamMatrix) == 0)
        ++i;
    vectors = int32_t(i) - scalars;
    matrices = int32_t(params.size() - i);
}

// The bytes a full block of the list takes. Each parameter counts by the class its entry is
// written with, so a matrix flagged one-column parameter still counts 64 bytes an element.
int64_t BlockSize(const dynamic_array<ValueParam>& params)
{
    // The 4 bytes end the block, and each entry adds a 4-byte header before its elements. One
    // float4 array of 3 makes 4 + 4 + 16 * 3 = 56; an empty list still takes 4.
    int64_t size = 4;
    for (const ValueParam& param : params)
        size += 4 + int64_t(GetValueClassElementSize(GetValueParamClass(param))) * ElementCount(param.arraySize);
    return size;
}
}

void InsertSortedPropertyName(ReferencedPropertyList& names, int32_t id)
{
    // Finds the first ID not below the new one. Adding 8 to {3, 7, 9} inserts it before 9, while
    // adding 7 changes nothing. The end test comes first because an empty list, or an ID above all
    // others, leaves nothing to compare.
    int32_t* at = std::lower_bound(names.begin(), names.end(), id);
    if (at == names.end() || *at != id)
        names.insert(at, id);
}

GpuProgramParamSet::GpuProgramParamSet() : m_StreamBytesBound(kFixedStreamBytes) {}

// Adds to the bound only on success, so a refused parameter uses up no room. Callers must reserve
// before they store the record.
bool GpuProgramParamSet::ReserveStreamBytes(const char* name, int64_t bytes)
{
    if (m_StreamBytesBound + bytes > kMaxStreamBytes)
    {
        ErrorStringMsg("GpuProgram parameter '%s' is ignored: the program's parameter values would pass 2 GB.", name);
        return false;
    }
    m_StreamBytesBound += bytes;
    return true;
}

bool GpuProgramParamSet::AcceptsValueParam(const char* name, const dynamic_array<ValueParam>& list, int32_t arraySize)
{
    if (arraySize > kMaxStreamElements)
    {
        ErrorStringMsg("GpuProgram parameter '%s' has array size %d; at most %d elements are supported. The parameter is "
                       "ignored.",
                       name, arraySize, kMaxStreamElements);
        return false;
    }
    // The list may reach 65535 entries, with indices 0 to 65534, which leaves 0xFFFF free to end a
    // block.
    if (list.size() >= size_t(kMaxStreamParams))
    {
        ErrorStringMsg("GpuProgram parameter '%s' is ignored: a parameter list holds at most %d entries.", name,
                       kMaxStreamParams);
        return false;
    }
    // Reserving comes last, so the two refusals above cost nothing. Every element is charged as a
    // 64-byte matrix whatever its class: a float array of 10 reserves 4 + 640 = 644 bytes although
    // its entry needs 44. The bound therefore stays at or above the size that SealParameters
    // computes.
    return ReserveStreamBytes(name, 4 + 64 * ElementCount(arraySize));
}

dynamic_array<ValueParam>* GpuProgramParamSet::ValueListFor(const char* name, int32_t constantBuffer)
{
    // Any negative index means the global list.
    if (constantBuffer < 0)
        return &valueParams;
    if (size_t(constantBuffer) >= constantBuffers.size())
    {
        ErrorStringMsg("GpuProgram parameter '%s' names constant buffer %d, which does not exist. The parameter is "
                       "ignored.",
                       name, constantBuffer);
        return nullptr;
    }
    return &constantBuffers[size_t(constantBuffer)].valueParams;
}

StructParam* GpuProgramParamSet::StructFor(const char* name, int32_t constantBuffer, int32_t structIndex)
{
    // The buffer index is tested before the struct index, since the struct list can only be read
    // from an existing buffer. Negative values are caught before the casts to size_t, which would
    // turn them into huge numbers.
    if (constantBuffer < 0 || size_t(constantBuffer) >= constantBuffers.size() || structIndex < 0 ||
        size_t(structIndex) >= constantBuffers[size_t(constantBuffer)].structParams.size())
    {
        ErrorStringMsg("GpuProgram parameter '%s' names struct %d of constant buffer %d, which does not exist. The "
                       "parameter is ignored.",
                       name, structIndex, constantBuffer);
        return nullptr;
    }
    return &constantBuffers[size_t(constantBuffer)].structParams[size_t(structIndex)];
}

int32_t GpuProgramParamSet::AddConstantBuffer(const char* name, int32_t size, int32_t bindIndex, int32_t kind)
{
    ConstantBufferParam buffer;
    buffer.name = GetPropertyID(name);
    // Rounds up in 64 bits: 20 becomes 32, 32 stays 32, and a negative size becomes 0. The next
    // line caps the result at the largest multiple of 16 an int32_t holds, so a size near
    // INT32_MAX cannot wrap.
    const int64_t rounded = (int64_t(size > 0 ? size : 0) + 15) & ~int64_t(15);
    buffer.size = int32_t(std::min<int64_t>(rounded, INT32_MAX & ~15));
    buffer.bindIndex = bindIndex;
    buffer.kind = kind;
    // An ordinary buffer's block needs 4 bytes even when empty, and SealParameters counts the same
    // 4 for the other kinds.
    m_StreamBytesBound += 4;
    constantBuffers.push_back(std::move(buffer));
    return int32_t(constantBuffers.size() - 1);
}

int32_t GpuProgramParamSet::AddStructParam(const char* name, int32_t offset, int32_t structSize, int32_t arraySize,
                                           int32_t constantBuffer)
{
    if (constantBuffer < 0 || size_t(constantBuffer) >= constantBuffers.size())
    {
        ErrorStringMsg("GpuProgram parameter '%s' names constant buffer %d, which does not exist. The parameter is "
                       "ignored.",
                       name, constantBuffer);
        return -1;
    }
    StructParam param;
    param.name = GetPropertyID(name);
    param.offset = offset;
    param.structSize = structSize;
    param.arraySize = arraySize;
    dynamic_array<StructParam>& structs = constantBuffers[size_t(constantBuffer)].structParams;
    structs.push_back(std::move(param));
    // The index counts within this constant buffer only, so callers must pass it to later Adds
    // together with the same buffer index.
    return int32_t(structs.size() - 1);
}

void GpuProgramParamSet::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                        int32_t columnCount, int32_t constantBuffer, int32_t structIndex,
                                        ReferencedPropertyList* referencedNames)
{
    AddValue(name, index, arraySize, type, 1, columnCount, constantBuffer, structIndex, 0, referencedNames, false);
}

void GpuProgramParamSet::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                        int32_t rowCount, int32_t columnCount, int32_t constantBuffer,
                                        int32_t structIndex, uint8_t flags, ReferencedPropertyList* referencedNames)
{
    AddValue(name, index, arraySize, type, rowCount, columnCount, constantBuffer, structIndex, flags, referencedNames,
             true);
}

void GpuProgramParamSet::AddValue(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                                  int32_t columnCount, int32_t constantBuffer, int32_t structIndex, uint8_t flags,
                                  ReferencedPropertyList* referencedNames, bool matrix)
{
    if (name == nullptr)
        name = "";
    const int32_t id = GetPropertyID(name);
    // Only -1 means no struct; any other negative index goes to StructFor and is refused there.
    // For a member, index is the offset inside one struct element.
    if (structIndex != -1)
    {
        StructParam* owner = StructFor(name, constantBuffer, structIndex);
        if (owner == nullptr)
            return;
        StructMember member;
        member.name = id;
        member.offset = index;
        member.type = type;
        member.rowCount = uint8_t(rowCount);
        member.columnCount = uint8_t(columnCount);
        owner->members.push_back(member);
        AddReferencedName(referencedNames, id);
        return;
    }

    int32_t slot = -1;
    // Vectors skip this lookup, so a vector that happens to carry a built-in matrix name is stored
    // as an ordinary value.
    if (matrix && FindBuiltinPerDrawMatrixParam(name, &slot))
    {
        // The buffer is checked before the slot is written, so a bad buffer index leaves the slot
        // as it was.
        if (constantBuffer >= 0 && ValueListFor(name, constantBuffer) == nullptr)
            return;
        BuiltinMatrixSlot& matrix = builtinMatrices[slot];
        matrix.index = index;
        matrix.rowCount = int16_t(rowCount);
        matrix.columnCount = int16_t(columnCount);
        if (constantBuffer >= 0)
        {
            const ConstantBufferParam& buffer = constantBuffers[size_t(constantBuffer)];
            // Size goes in the high half and name ID in the low half: size 64 with ID 5 gives
            // 0x0000004000000005. The uint32_t casts prevent sign extension, which would let a
            // negative ID overwrite the size bits.
            matrix.constantBuffer = int64_t((uint64_t(uint32_t(buffer.size)) << 32) | uint32_t(buffer.name));
        }
        matrix.vectorArray = (flags & kValueParamMatrixAsVectors) != 0;
        // The object-to-world pair is set per draw by the device itself.
        if (slot <= kShaderMatWorldToObject)
            return;
    }

    // Built-in matrices in the later slots fall through to here, so they have both a slot and a
    // list entry.
    dynamic_array<ValueParam>* list = ValueListFor(name, constantBuffer);
    if (list == nullptr || !AcceptsValueParam(name, *list, arraySize))
        return;
    ValueParam param;
    param.name = id;
    param.index = index;
    param.arraySize = arraySize;
    param.type = type;
    param.rowCount = uint8_t(rowCount);
    param.columnCount = uint8_t(columnCount);
    param.flags = flags;
    list->push_back(param);
    // Reached only once the value is stored, so a refused parameter never appears among the
    // referenced names.
    AddReferencedName(referencedNames, id);
}

void GpuProgramParamSet::AddSerializedMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                                  int32_t rowCount, int32_t columnCount, int32_t constantBuffer,
                                                  int32_t structIndex, ReferencedPropertyList* referencedNames)
{
    // Passes the matrix flag alone, so a built-in slot filled this way has vectorArray false.
    AddMatrixParam(name, index, arraySize, type, rowCount, columnCount, constantBuffer, structIndex, kValueParamMatrix,
                   referencedNames);
}

void GpuProgramParamSet::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multiSampled,
                                         int32_t dimension, ReferencedPropertyList* referencedNames)
{
    if (name == nullptr)
        name = "";
    // The 16 bytes match what SealParameters counts for each texture.
    if (!ReserveStreamBytes(name, 16))
        return;
    TextureParam param;
    param.name = GetPropertyID(name);
    param.index = index;
    param.samplerIndex = samplerIndex;
    param.multiSampled = multiSampled ? 1 : 0;
    param.dimension = dimension;
    textureParams.push_back(param);
    AddReferencedName(referencedNames, param.name);
}

void GpuProgramParamSet::AddBufferParam(const char* name, int32_t index, int32_t backendValue,
                                        ReferencedPropertyList* referencedNames)
{
    if (name == nullptr)
        name = "";
    if (!ReserveStreamBytes(name, 20))
        return;
    BufferParam param;
    param.name = GetPropertyID(name);
    param.index = index;
    param.backendValue = backendValue;
    bufferParams.push_back(param);
    AddReferencedName(referencedNames, param.name);
}

void GpuProgramParamSet::AddUAVParam(const char* name, int32_t index, int32_t backendValueA, int32_t backendValueB,
                                     ReferencedPropertyList* referencedNames)
{
    if (name == nullptr)
        name = "";
    // Random-write targets add nothing to valuesSize, so no stream bytes are reserved for them.
    UAVParam param;
    param.name = GetPropertyID(name);
    param.index = index;
    param.backendValueA = backendValueA;
    param.backendValueB = backendValueB;
    uavParams.push_back(param);
    AddReferencedName(referencedNames, param.name);
}

void GpuProgramParamSet::AddSampler(uint64_t word)
{
    // A sampler has no name of its own, so a fixed label stands in for it in the log message.
    if (!ReserveStreamBytes("<sampler>", 8))
        return;
    samplers.push_back(SamplerParam{word});
}

// Computes valuesSize from each parameter's real class rather than the worst case used by the
// Adds. An empty set gives 4 + 12 = 16, the same as the bound's starting value, and a single
// texture raises that to 32.
void GpuProgramParamSet::SealParameters()
{
    SortAndCount(valueParams, scalarCount, vectorCount, matrixCount);
    int64_t size = BlockSize(valueParams);
    for (ConstantBufferParam& buffer : constantBuffers)
    {
        SortAndCount(buffer.valueParams, buffer.scalarCount, buffer.vectorCount, buffer.matrixCount);
        // Only ordinary buffers count their values. An instancing or built-in buffer is sorted and
        // counted too but adds just 4 bytes.
        size += buffer.kind == kConstantBufferOrdinary ? BlockSize(buffer.valueParams) : 4;
    }
    // The factors 16, 8 and 20 must stay equal to the bytes reserved in AddTextureParam,
    // AddSampler and AddBufferParam, or the bound no longer covers this sum.
    size += 16 * int64_t(textureParams.size()) + 8 * int64_t(samplers.size()) + 20 * int64_t(bufferParams.size()) + 12;
    // The Add checks keep the bound below 2 GB; the clamp only guards the type.
    valuesSize = int32_t(std::min<int64_t>(size, kMaxStreamBytes));
}
