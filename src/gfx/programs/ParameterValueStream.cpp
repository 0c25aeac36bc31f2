/*
 * Packs the values of a GPU program's parameters into a byte stream, checks the length of such a
 * stream, and hands its texture and sampler blocks to a device. A full stream has an entry for
 * each value parameter in the global and ordinary buffer lists, while a sheet stream holds just
 * what one property sheet provides. Both writers keep the same order of blocks, which the
 * measuring code and the apply functions depend on. Patch records remember where non-local values
 * landed, so that they can be replaced later without writing the stream again.
 */
#include "gfx/programs/ParameterValueStream.h"

#include <algorithm>
#include <cstring>

#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// Appends to the caller's array; positions count from where this stream began.
class StreamWriter
{
public:
    // The start is fixed here, so streams can follow one another in one array while Position()
    // still begins at 0 for each.
    explicit StreamWriter(dynamic_array<uint8_t>& output) : m_Output(output), m_Start(output.size()) {}

    size_t Position() const { return m_Output.size() - m_Start; }
    void U32(uint32_t value) { std::memcpy(Grow(4), &value, 4); }
    void Bytes(const void* data, size_t size)
    {
        // A size of zero skips memcpy, so data may be null for an empty source.
        if (size > 0)
            std::memcpy(Grow(size), data, size);
    }
    void Zeros(size_t size)
    {
        if (size > 0)
            std::memset(Grow(size), 0, size);
    }
    // The position is one that Position() returned before the four bytes were written. The address
    // is computed anew because the array may have moved since then.
    void PatchU32(size_t position, uint32_t value) { std::memcpy(m_Output.data() + m_Start + position, &value, 4); }

private:
    // The new bytes are uninitialized and the caller has to fill them all. The pointer holds only
    // until the next growth of the array.
    uint8_t* Grow(size_t size)
    {
        const size_t at = m_Output.size();
        m_Output.resize_uninitialized(at + size);
        return m_Output.data() + at;
    }

    dynamic_array<uint8_t>& m_Output;
    size_t m_Start;
};

// Count 3 and index 5 give 0x00030005. Both have to fit in 16 bits, as a larger index would run
// into the count. A count of at least 1 keeps the header different from the end mark 0xFFFF.
uint32_t EntryHeader(uint32_t count, size_t index)
{
    return (count << 16) | uint32_t(index);
}

// A parameter that is not an array may carry size 0 and still takes one element in the stream.
uint32_t StreamElementCount(int32_t arraySize)
{
    return arraySize > 1 ? uint32_t(arraySize) : 1u;
}

ShaderPropertyKind KindOfClass(ValueParamClass valueClass)
{
    return valueClass == kValueClassScalar ? kShaderPropFloat
                                           : valueClass == kValueClassVector ? kShaderPropVector : kShaderPropMatrix;
}

// Values from the local sheet are left out: they stay as written, and no patch record is made for
// them.
bool IsPatchedSource(ShaderValueSource source)
{
    return source == kShaderValueGlobal || source == kShaderValueBuiltin || source == kShaderValueDefault;
}

// Arguments that stay the same for all blocks of one stream. The pointers are borrowed for the
// duration of the write, and a null patches means that no records are wanted.
struct FullStreamContext
{
    const ShaderPropertySheet* local;
    const ShaderPropertySheet* global;
    const BuiltinShaderParamValues* builtins;
    uint64_t patchBaseOffset;
    ValuePatchSet* patches;
};

void AddPatch(ValuePatchSet& patches, int list, uint64_t offset, int32_t name, int32_t sourceIndex, int32_t unit,
              int32_t samplerIndex, int32_t sourceCount, uint32_t elementCount)
{
    ValuePatch patch;
    patch.streamOffset = offset;
    patch.name = name;
    patch.sourceIndex = sourceIndex;
    patch.textureUnit = unit;
    patch.samplerIndex = uint16_t(samplerIndex);
    patch.sourceCount = uint16_t(sourceCount);
    patch.elementCount = uint16_t(elementCount);
    patches.lists[list].push_back(patch);
    // The three value lists come first in ValuePatchList, which makes this comparison enough. A
    // patched array of 4 vectors adds 4 to its counter, a texture or a buffer adds 1.
    patches.counters[list] += list <= kValuePatchMatrices ? elementCount : 1;
}

// Writes an entry for every parameter, found or not, so the size of the block depends on the
// parameter list and not on the sheets.
void WriteFullBlock(const dynamic_array<ValueParam>& params, const FullStreamContext& context, StreamWriter& writer)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const ValueParam& param = params[i];
        const ValueParamClass valueClass = GetValueParamClass(param);
        ResolvedShaderValue value;
        if (valueClass == kValueClassScalar)
            value = LookupFloatProperty(context.local, context.global, param.name, context.builtins);
        else if (valueClass == kValueClassVector)
            value = LookupVectorProperty(context.local, context.global, param.name, context.builtins);
        else
            value = LookupMatrixProperty(context.local, context.global, param.name, context.builtins);

        const uint32_t count = StreamElementCount(param.arraySize);
        const uint32_t elementSize = GetValueClassElementSize(valueClass);
        // For a parameter of 4 vectors whose source holds 3, copied is 3: 48 bytes come from the
        // source and 16 bytes are zeros. A negative source count is treated as 0.
        const uint32_t copied = std::min<uint32_t>(count, uint32_t(std::max(value.sourceCount, 0)));
        writer.U32(EntryHeader(count, i));
        // Taken after the header, so the patch offset points at the first value byte.
        const size_t position = writer.Position();
        writer.Bytes(value.data, size_t(copied) * elementSize);
        writer.Zeros(size_t(count - copied) * elementSize);
        if (context.patches != nullptr && IsPatchedSource(value.source))
            AddPatch(*context.patches, valueClass, context.patchBaseOffset + position, param.name, value.sourceIndex, 0,
                     0, value.sourceCount, count);
    }
    writer.U32(kValueStreamBlockEnd);
}

// Parameters that the sheet lacks get no entry here. The entries that are written keep the
// parameter's own index, so gaps do not shift the later ones.
void WriteSheetBlock(const dynamic_array<ValueParam>& params, const ShaderPropertySheet& sheet, StreamWriter& writer)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const ValueParam& param = params[i];
        const ValueParamClass valueClass = GetValueParamClass(param);
        const int32_t index = sheet.FindProperty(param.name, KindOfClass(valueClass));
        if (index < 0)
            continue;
        // The shorter of the two arrays decides: 2 elements in the sheet for a parameter of 4 give
        // a count of 2, with no zeros after them.
        const uint32_t count = std::min<uint32_t>(uint32_t(sheet.GetArraySize(index)), StreamElementCount(param.arraySize));
        writer.U32(EntryHeader(count, i));
        writer.Bytes(sheet.GetValueData(index), size_t(count) * GetValueClassElementSize(valueClass));
    }
    writer.U32(kValueStreamBlockEnd);
}
}

void ValuePatchSet::Clear()
{
    for (int i = 0; i < kValuePatchListCount; ++i)
    {
        lists[i].clear();
        counters[i] = 0;
    }
}

void GpuProgramParamSet::WriteValueStream(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          dynamic_array<uint8_t>& output, uint64_t patchBaseOffset,
                                          ValuePatchSet* patches, bool* outUsedDefaultTexture) const
{
    // Without a graphics device there are no built-in values to resolve from, and the lookups
    // receive null for them.
    WriteValueStream(local, global, IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr, output,
                     patchBaseOffset, patches, outUsedDefaultTexture);
}

void GpuProgramParamSet::WriteValueStream(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& output,
                                          uint64_t patchBaseOffset, ValuePatchSet* patches,
                                          bool* outUsedDefaultTexture) const
{
    // Room is reserved for the expected size in advance. The array can still grow past it, as
    // StreamWriter resizes on each write.
    output.reserve(output.size() + size_t(valuesSize));
    StreamWriter writer(output);
    FullStreamContext context = {local, global, builtins, patchBaseOffset, patches};

    WriteFullBlock(valueParams, context, writer);
    for (const ConstantBufferParam& buffer : constantBuffers)
    {
        if (buffer.kind == kConstantBufferOrdinary)
            WriteFullBlock(buffer.valueParams, context, writer);
        else
            writer.U32(kValueStreamBlockEnd);
    }

    const size_t countPosition = writer.Position();
    writer.U32(0);
    for (const TextureParam& param : textureParams)
    {
        const ResolvedShaderTexture texture = LookupTextureForBinding(local, global, param.name, param.dimension,
                                                                  param.multiSampled != 0, context.builtins);
        const GfxTextureBinding binding =
            MakeTextureBinding(texture, param.index, param.samplerIndex, param.multiSampled != 0);
        const size_t position = writer.Position();
        writer.Bytes(&binding, sizeof(binding));
        if (patches != nullptr && (texture.source == kShaderValueGlobal || texture.source == kShaderValueBuiltin))
            AddPatch(*patches, kValuePatchTextures, patchBaseOffset + position, param.name, texture.sourceIndex,
                     param.index, param.samplerIndex, 1, 1);
        else if (patches != nullptr && texture.source == kShaderValueDefault && outUsedDefaultTexture != nullptr)
            *outUsedDefaultTexture = true;
    }
    writer.PatchU32(countPosition, uint32_t(textureParams.size()));

    for (size_t i = 0; i < bufferParams.size(); ++i)
    {
        // A binding the reflection kept only to hold its place has no name to look up.
        if (bufferParams[i].name < 0)
            continue;
        const ResolvedShaderValue value = LookupBufferProperty(local, global, bufferParams[i].name);
        writer.U32(uint32_t(i));
        const size_t position = writer.Position();
        writer.Bytes(value.data, 4);
        if (patches != nullptr && IsPatchedSource(value.source))
            AddPatch(*patches, kValuePatchBuffers, patchBaseOffset + position, bufferParams[i].name,
                     value.sourceIndex, 0, 0, 1, 1);
    }
    // Read as a signed index this is -1, which no buffer entry uses.
    writer.U32(0xFFFFFFFFu);
    writer.U32(uint32_t(samplers.size()));
    writer.Bytes(samplers.data(), samplers.size() * sizeof(SamplerParam));
}

namespace
{
// Walks a value stream without trusting it: every read is checked against the end.
class StreamMeasure
{
public:
    StreamMeasure(const uint8_t* stream, size_t available) : m_Stream(stream), m_Available(available) {}

    bool U32(uint32_t& value)
    {
        if (!Skip(4))
            return false;
        std::memcpy(&value, m_Stream + m_Position - 4, 4);
        return true;
    }
    bool Skip(uint64_t bytes)
    {
        // The position never passes m_Available, so the subtraction cannot wrap. Comparing with
        // the remaining bytes also avoids adding a large count to the position.
        if (bytes > m_Available - m_Position)
            return false;
        m_Position += size_t(bytes);
        return true;
    }
    // One block of entries for the parameters of list, up to its end mark.
    bool Block(const dynamic_array<ValueParam>& list)
    {
        uint32_t header = 0;
        while (U32(header))
        {
            // The end mark has to be tested before the header is split, or it would be taken for
            // parameter index 65535.
            if (header == kValueStreamBlockEnd)
                return true;
            const size_t index = header & 0xFFFFu;
            if (index >= list.size())
                return false;
            // The 64-bit type carries over into the product, so multiplying by the element size
            // cannot overflow.
            const uint64_t count = header >> 16;
            if (!Skip(count * GetValueClassElementSize(GetValueParamClass(list[index]))))
                return false;
        }
        return false;
    }
    size_t Position() const { return m_Position; }

private:
    const uint8_t* m_Stream;
    size_t m_Available;
    size_t m_Position = 0;
};
}

// Returns the length of the stream in bytes, or 0 when it is null, cut short or names a value
// parameter outside its list. A set without parameters or constant buffers measures 16 bytes: one
// end mark, the texture count, the buffer end mark and the sampler count.
size_t GpuProgramParamSet::MeasureValueStream(const uint8_t* stream, size_t available) const
{
    if (stream == nullptr)
        return 0;
    StreamMeasure measure(stream, available);
    if (!measure.Block(valueParams))
        return 0;
    for (const ConstantBufferParam& buffer : constantBuffers)
    {
        if (!measure.Block(buffer.valueParams))
            return 0;
    }
    uint32_t count = 0;
    if (!measure.U32(count) || !measure.Skip(uint64_t(count) * sizeof(GfxTextureBinding)))
        return 0;
    uint32_t index = 0;
    while (measure.U32(index) && index != 0xFFFFFFFFu)
    {
        if (!measure.Skip(4))
            return 0;
    }
    // A failed read leaves index at its previous value, which is not the end mark, so this test
    // also catches a buffer list that runs out of bytes.
    if (index != 0xFFFFFFFFu || !measure.U32(count) || !measure.Skip(uint64_t(count) * sizeof(SamplerParam)))
        return 0;
    return measure.Position();
}

// Appends to output without clearing it. With an empty array and two stages of 40 and 60 bytes,
// the starts are 0 and 40. The addresses in outValues last until the array is next resized or
// freed.
void PrepareStageProgramParameters(dynamic_array<uint8_t>& output, const uint8_t** outValues,
                                  const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                  const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                  const BuiltinShaderParamValues* builtins)
{
    size_t starts[kShaderTypeCount] = {};
    bool prepared[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        outValues[stage] = nullptr;
        const GpuProgramParamSet* set = params != nullptr ? params[stage] : nullptr;
        if (programs == nullptr || programs[stage] == nullptr || set == nullptr)
            continue;
        starts[stage] = output.size();
        prepared[stage] = true;
        set->WriteValueStream(local, global, builtins, output, 0, nullptr, nullptr);
    }
    // The array may have moved while it grew: the addresses are taken at the end.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (prepared[stage])
            outValues[stage] = output.data() + starts[stage];
    }
}

// Writes the same block layout from a single sheet, with no fallback to other sources and no patch
// records. What the sheet lacks is left out, so applying the stream changes only the bindings that
// the sheet names.
void GpuProgramParamSet::WriteSheetValueStream(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output) const
{
    StreamWriter writer(output);
    WriteSheetBlock(valueParams, sheet, writer);
    for (const ConstantBufferParam& buffer : constantBuffers)
    {
        // Instancing buffers get their block here: a sheet may carry their arrays.
        if (buffer.kind == kConstantBufferBuiltin)
            writer.U32(kValueStreamBlockEnd);
        else
            WriteSheetBlock(buffer.valueParams, sheet, writer);
    }

    const size_t countPosition = writer.Position();
    writer.U32(0);
    // Counted during the loop, because skipped textures make the final number smaller than the
    // parameter list.
    uint32_t textureCount = 0;
    for (const TextureParam& param : textureParams)
    {
        const int32_t index = sheet.FindProperty(param.name, kShaderPropTexture);
        if (index < 0)
            continue;
        ShaderTextureSlot slot;
        std::memcpy(&slot, sheet.GetValueData(index), sizeof(slot));
        // An empty slot or one of another dimension is skipped, so a 2D texture is not written for
        // a cube parameter. kTexDimAny accepts each dimension.
        if (slot.textureID == 0 || (param.dimension != kTexDimAny && param.dimension != slot.dimension))
            continue;
        ResolvedShaderTexture texture;
        texture.texture = TextureID(slot.textureID);
        texture.dimension = slot.dimension;
        texture.multisampled = slot.multisampled;
        texture.sourceIndex = index;
        texture.source = kShaderValueLocal;
        const GfxTextureBinding binding =
            MakeTextureBinding(texture, param.index, param.samplerIndex, param.multiSampled != 0);
        writer.Bytes(&binding, sizeof(binding));
        ++textureCount;
    }
    writer.PatchU32(countPosition, textureCount);

    for (size_t i = 0; i < bufferParams.size(); ++i)
    {
        const int32_t index = sheet.FindProperty(bufferParams[i].name, kShaderPropBuffer);
        if (index < 0)
            continue;
        writer.U32(uint32_t(i));
        writer.Bytes(sheet.GetValueData(index), 4);
    }
    writer.U32(0xFFFFFFFFu);
    // No samplers are written. ApplySamplerBlock makes no device call for a zero count, so the
    // sampler state stays as it was.
    writer.U32(0);
}

// The position must be the start of a complete texture block, since no length is passed. With 2
// textures the result lies 4 + 2 * 16 = 36 bytes further on.
const uint8_t* ApplyTextureBlock(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    // The bindings are passed in place and not copied, so the stream has to stay unchanged while
    // the device reads them.
    if (count != 0)
        device.SetTextures(stage, int32_t(count), reinterpret_cast<const GfxTextureBinding*>(position));
    return position + size_t(count) * sizeof(GfxTextureBinding);
}

const uint8_t* ApplySamplerBlock(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
    {
        // The words sit on 4-byte boundaries in the stream: copy them to aligned storage.
        dynamic_array<uint64_t> words(count, kMemTempAlloc);
        std::memcpy(words.data(), position, size_t(count) * 8);
        device.SetTexturesHook(stage, int32_t(count), words.data());
    }
    return position + size_t(count) * 8;
}
