/*
 * Turns the floats of a parameter value stream into the 32-bit words a GLSL program stores.
 * ApplyValueRecords walks one block of records and hands each to the scalar, vector or matrix
 * writer, which converts and repacks it. The result goes through WritePlain into the uniform cache
 * when the writer's constantBuffer is negative, otherwise through WriteBuffer into that constant
 * buffer. The layouts differ: plain uniforms are mostly packed tightly, while buffer arrays and
 * matrix columns start every 16 bytes.
 */
#include "gles/GlslParameterValuesGLES.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/programs/ParameterValueStream.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/UniformValueCacheGLES.h"

namespace
{
// Converted or repacked values: on the stack up to about 2000 bytes, else a temporary block.
class ScratchWords
{
public:
    // The words start uninitialized, so a user fills or clears what it sends. 500 words stay on
    // the stack, 501 go to the heap block.
    explicit ScratchWords(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > kLocalWords)
        {
            m_Heap.resize_uninitialized(count);
            m_Words = m_Heap.data();
        }
    }
    uint32_t* Get() { return m_Words; }

private:
    static constexpr size_t kLocalWords = 500;
    uint32_t m_Local[kLocalWords];
    dynamic_array<uint32_t> m_Heap;
    // May point into this same object, so a ScratchWords must not be copied or moved.
    uint32_t* m_Words = m_Local;
};

// Half counts as float here: its values keep their full 32-bit float bits.
bool IsIntegerType(const ValueParam& param)
{
    return param.type != kShaderParamFloat && param.type != kShaderParamHalf;
}

// The bits of one component as the parameter's type stores it.
uint32_t Component(const ValueParam& param, float value)
{
    // For an integer type -1.7 becomes -1, stored as 0xFFFFFFFF; a bool given 0.5 becomes 0.
    if (IsIntegerType(param))
        return uint32_t(TruncateToInt32(value));
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

int32_t Elements(const ValueParam& param)
{
    return param.arraySize > 1 ? param.arraySize : 1;
}

// A plain write: compared with the cache first when small, then copied and stamped.
void WritePlain(const GlslValueWriterGLES& writer, int32_t paramIndex, const uint32_t* words, uint32_t components)
{
    UniformValueCacheGLES& cache = *writer.cache;
    if (paramIndex < 0 || size_t(paramIndex) >= cache.entries.size())
        return;
    // Cut to the room the cache holds for this entry, so a longer value cannot run into the next
    // one.
    components = std::min(components, cache.ComponentCount(paramIndex));
    if (components == 0)
        return;
    uint32_t* target = cache.Values(paramIndex);
    // Compares bits, up to one 4 x 4 matrix. Equal values keep their old stamp and are not
    // uploaded again; longer values skip the comparison and are stamped each time.
    if (components <= 16 && std::memcmp(target, words, components * 4u) == 0)
        return;
    std::memcpy(target, words, components * 4u);
    cache.Stamp(paramIndex, writer.stamp);
}

// For a buffer member param.index is the byte offset inside the buffer; a negative one writes
// nothing.
void WriteBuffer(const GlslValueWriterGLES& writer, const ValueParam& param, const void* data, uint32_t bytes)
{
    if (param.index >= 0)
        writer.constantBuffers->UpdateData(writer.constantBuffer, uint32_t(param.index), data, bytes);
}
} // namespace

int32_t TruncateToInt32(float value)
{
    // NaN and out-of-range values must be caught before the cast, which is undefined for them.
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2147483648 as a float; the next float below it, 2147483520, still
    // fits.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

void WriteScalarValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count)
{
    if (count <= 0)
        return;
    if (writer.constantBuffer < 0)
    {
        ScratchWords words{size_t(count)};
        for (int32_t i = 0; i < count; ++i)
            words.Get()[i] = Component(param, values[i]);
        WritePlain(writer, paramIndex, words.Get(), uint32_t(count));
        return;
    }
    // A lone scalar writes just its 4 bytes, leaving neighbours that share its 16-byte slot alone.
    if (count < 2)
    {
        const uint32_t word = Component(param, values[0]);
        WriteBuffer(writer, param, &word, 4);
        return;
    }
    // Array elements of a buffer each take a 16-byte slot.
    ScratchWords words{size_t(count) * 4};
    // Clears the three padding words of each slot. Three elements make 48 bytes with values at
    // offsets 0, 16 and 32.
    std::memset(words.Get(), 0, size_t(count) * 16);
    for (int32_t i = 0; i < count; ++i)
        words.Get()[i * 4] = Component(param, values[i]);
    WriteBuffer(writer, param, words.Get(), uint32_t(count) * 16u);
}

void WriteVectorValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count)
{
    if (count <= 0)
        return;
    const int32_t columns = std::clamp<int32_t>(param.columnCount, 1, 4);
    const bool integer = IsIntegerType(param);
    if (writer.constantBuffer < 0)
    {
        // Four-component floats already have the stream's layout and need no scratch copy.
        if (!integer && columns == 4)
        {
            WritePlain(writer, paramIndex, reinterpret_cast<const uint32_t*>(values), uint32_t(count) * 4u);
            return;
        }
        // Drops the components the type lacks: two vec3 come from floats 0-2 and 4-6 and fill
        // words 0-5.
        ScratchWords words{size_t(count) * size_t(columns)};
        for (int32_t i = 0; i < count; ++i)
            for (int32_t c = 0; c < columns; ++c)
                words.Get()[i * columns + c] = Component(param, values[i * 4 + c]);
        WritePlain(writer, paramIndex, words.Get(), uint32_t(count * columns));
        return;
    }
    // A single vec3 writes 12 bytes, since another member may occupy the remaining 4; array
    // elements take whole 16-byte slots.
    const uint32_t bytes = count == 1 ? uint32_t(columns) * 4u : uint32_t(count) * 16u;
    if (!integer)
    {
        WriteBuffer(writer, param, values, bytes);
        return;
    }
    ScratchWords words{size_t(count) * 4};
    std::memset(words.Get(), 0, size_t(count) * 16);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t c = 0; c < columns; ++c)
            words.Get()[i * 4 + c] = Component(param, values[i * 4 + c]);
    WriteBuffer(writer, param, words.Get(), bytes);
}

void WriteMatrixValues(const GlslValueWriterGLES& writer, int32_t paramIndex, const ValueParam& param, const float* values, int32_t count)
{
    const int32_t rows = param.rowCount, columns = param.columnCount;
    if (count <= 0 || rows < 2 || rows > 4 || columns < 2 || columns > 4)
        return;
    const bool plain = writer.constantBuffer < 0;
    // Buffers take 4 x 4 and 3 x 3 matrices only.
    if (!plain && !(rows == columns && rows >= 3))
        return;
    // The source is already a tightly packed 4 x 4, right for both targets, so it goes out
    // unconverted.
    if (rows == 4 && columns == 4)
    {
        if (plain)
            WritePlain(writer, paramIndex, reinterpret_cast<const uint32_t*>(values), uint32_t(count) * 16u);
        else
            WriteBuffer(writer, param, values, uint32_t(count) * 64u);
        return;
    }
    // The first columns of each 4 x 4 (column-major), each cut to the matrix's rows: packed for
    // a plain uniform, kept as four-component vectors when the matrix is declared so; a buffer
    // lays its matrix columns 16 bytes apart, the unused component zero.
    const bool columnsAsVectors = !plain || (param.flags & kValueParamMatrixAsVectors) != 0;
    // A plain mat3 has stride 3 and takes floats 0-2, 4-6 and 8-10 into 9 words. In a buffer the
    // stride is 4, giving 12 words or 48 bytes with every fourth word zero.
    const int32_t stride = columnsAsVectors ? 4 : rows;
    // A plain matrix declared as vectors copies all four floats of a column, including those below
    // its last row.
    const int32_t height = plain ? stride : rows;
    const int32_t perElement = columns * stride;
    ScratchWords words{size_t(count) * size_t(perElement)};
    std::memset(words.Get(), 0, size_t(count) * size_t(perElement) * 4u);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t c = 0; c < columns; ++c)
            std::memcpy(&words.Get()[i * perElement + c * stride], &values[i * 16 + c * 4], size_t(height) * 4u);
    if (plain)
        WritePlain(writer, paramIndex, words.Get(), uint32_t(count * perElement));
    else
        WriteBuffer(writer, param, words.Get(), uint32_t(count * perElement) * 4u);
}

const uint8_t* ApplyValueRecords(const GlslValueWriterGLES& writer, const dynamic_array<ValueParam>& list, const uint8_t* position,
                                 bool* outMalformed)
{
    for (;;)
    {
        uint32_t header;
        std::memcpy(&header, position, 4);
        position += 4;
        if (header == kValueStreamBlockEnd)
            return position;
        // The low half of the header is the list index, the high half the element count:
        // 0x00030002 is three elements for entry 2.
        const size_t index = header & 0xFFFFu;
        if (index >= list.size())
        {
            // Without a parameter the record's element size is unknown, so the next header cannot
            // be found. The flag is only ever set here, so the caller clears it beforehand.
            if (outMalformed != nullptr)
                *outMalformed = true;
            return position;
        }
        const ValueParam& param = list[index];
        const ValueParamClass valueClass = GetValueParamClass(param);
        // The stream never holds more elements than the parameter has.
        const int32_t count = std::min<int32_t>(int32_t(header >> 16), Elements(param));
        const size_t elementSize = GetValueClassElementSize(valueClass);
        // Stream values sit on 4-byte boundaries, which floats need.
        const float* values = reinterpret_cast<const float*>(position);
        if (valueClass == kValueClassScalar)
            WriteScalarValues(writer, int32_t(index), param, values, count);
        else if (valueClass == kValueClassVector)
            WriteVectorValues(writer, int32_t(index), param, values, count);
        else
            WriteMatrixValues(writer, int32_t(index), param, values, count);
        // Steps by the header's count, not the clamped one: with 5 elements for a parameter of 3,
        // three are written and five skipped, so the next header is still met.
        position += size_t(header >> 16) * elementSize;
    }
}
