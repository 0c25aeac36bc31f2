/*
 * Builds a recorded command list and refreshes its values. The constructor copies the recorded
 * bytes and patch records, so the list does not lean on the recording's memory. For a call,
 * GetPatchBlockSize gives the room needed, WritePatchBlock looks up the current values and packs
 * them without gaps, and ApplyPatchBlock copies them over the recorded bytes. The block carries no
 * tags or offsets: all three must go through floats, vectors, matrices, textures and buffers with
 * the same sizes, or values land in the wrong commands.
 */
#include "gfx/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>

#include "core/math/Matrix4x4f.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/threaded/GfxDeviceClient.h"

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size,
                                         const ValuePatchSet& patches, const DisplayListSavedState& state)
    : GfxDisplayList(client.GetMemoryLabel())
    , m_Client(client)
    , m_State(state)
{
    m_Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (int list = 0; list < kValuePatchListCount; ++list)
    {
        // A record's streamOffset counts from the start of m_Bytes, so the records are only good
        // together with this copy of the bytes.
        m_Patches.lists[list].assign(patches.lists[list].begin(), patches.lists[list].end());
        m_Patches.counters[list] = patches.counters[list];
    }
}

size_t ThreadedDisplayList::GetPatchBlockSize() const
{
    // For the three value kinds the counter is in elements, not records, and must equal the sum of
    // the records' elementCount: float patches of 3 and 1 elements need a counter of 4, giving 16
    // bytes. Textures and buffers take one entry per record.
    return size_t(m_Patches.counters[kValuePatchFloats]) * kFloatSize +
           size_t(m_Patches.counters[kValuePatchVectors]) * kVectorSize +
           size_t(m_Patches.counters[kValuePatchMatrices]) * kMatrixSize +
           m_Patches.lists[kValuePatchTextures].size() * kTextureSize +
           m_Patches.lists[kValuePatchBuffers].size() * kBufferSize;
}

namespace
{
// Writes a value patch's elements: what the source holds (at most the requested count), then
// zeros, or identity matrices for the matrix kind, for the rest.
uint8_t* WriteValues(uint8_t* out, const ValuePatch& patch, const ResolvedShaderValue& value, size_t elementSize,
                     bool matrices)
{
    // A negative sourceCount becomes 0 before the cast, which would otherwise turn it into a huge
    // size.
    const size_t available =
        value.source == kShaderValueDefault || value.data == nullptr ? 0 : size_t(std::max(value.sourceCount, 0));
    // With elementCount 4 and a source of 2 floats, 8 bytes are copied, 8 are zeroed and the
    // result is out + 16. The full count is written even when nothing was found, so the next patch
    // starts where the reader expects it.
    const size_t copied = std::min<size_t>(patch.elementCount, available);
    if (copied > 0)
        std::memcpy(out, value.data, copied * elementSize);
    for (size_t i = copied; i < patch.elementCount; ++i)
    {
        uint8_t* element = out + i * elementSize;
        if (matrices)
        {
            std::memcpy(element, &kIdentityMatrix4x4f, elementSize);
        }
        else
        {
            std::memset(element, 0, elementSize);
        }
    }
    return out + size_t(patch.elementCount) * elementSize;
}
}

void ThreadedDisplayList::WritePatchBlock(uint8_t* block, const ShaderPropertySheet* properties,
                                          const BuiltinShaderParamValues* builtins) const
{
    uint8_t* out = block;
    for (const ValuePatch& patch : m_Patches.lists[kValuePatchFloats])
        out = WriteValues(out, patch, LookupFloatProperty(properties, nullptr, patch.name, builtins), kFloatSize, false);
    for (const ValuePatch& patch : m_Patches.lists[kValuePatchVectors])
        out = WriteValues(out, patch, LookupVectorProperty(properties, nullptr, patch.name, builtins), kVectorSize, false);
    for (const ValuePatch& patch : m_Patches.lists[kValuePatchMatrices])
        out = WriteValues(out, patch, LookupMatrixProperty(properties, nullptr, patch.name, builtins), kMatrixSize, true);
    for (const ValuePatch& patch : m_Patches.lists[kValuePatchTextures])
    {
        // The recorded binding keeps its units; only the texture is looked up again. A texture
        // the call does not name gives an empty binding.
        GfxTextureBinding binding;
        // A record that reaches past the recorded bytes leaves the binding at its defaults, but
        // its entry is still written below.
        if (patch.streamOffset + sizeof(binding) <= m_Bytes.size())
            std::memcpy(&binding, m_Bytes.data() + patch.streamOffset, sizeof(binding));
        const ResolvedShaderTexture texture =
            LookupTextureForBinding(properties, nullptr, patch.name, kTexDimAny, binding.multisampled != 0, builtins);
        if (texture.source == kShaderValueDefault)
            binding = GfxTextureBinding{0, 0, 0, TextureID()};
        else
            binding.texture = texture.texture;
        std::memcpy(out, &binding, sizeof(binding));
        out += kTextureSize;
    }
    for (const ValuePatch& patch : m_Patches.lists[kValuePatchBuffers])
    {
        const ResolvedShaderValue value = LookupBufferProperty(properties, nullptr, patch.name);
        // A buffer that is not found sends a zero word, which keeps the entries after it in place.
        uint32_t word = 0;
        if (value.source != kShaderValueDefault && value.data != nullptr)
            std::memcpy(&word, value.data, sizeof(word));
        std::memcpy(out, &word, sizeof(word));
        out += kBufferSize;
    }
}

void ThreadedDisplayList::ApplyPatchBlock(const uint8_t* block)
{
    const uint8_t* in = block;
    const size_t sizes[kValuePatchListCount] = {kFloatSize, kVectorSize, kMatrixSize, kTextureSize, kBufferSize};
    for (int list = 0; list < kValuePatchListCount; ++list)
    {
        for (const ValuePatch& patch : m_Patches.lists[list])
        {
            // The comparison relies on the three value kinds coming before textures and buffers in
            // the list order. A matrix patch of 2 elements takes 128 bytes; a texture or buffer
            // patch takes one entry whatever its elementCount. The read position moves on by this
            // amount even for a skipped record, so later ones stay aligned.
            const size_t bytes = list <= kValuePatchMatrices ? size_t(patch.elementCount) * sizes[list] : sizes[list];
            // Records point inside the recorded bytes; one that does not is skipped whole.
            if (patch.streamOffset + bytes <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + patch.streamOffset, in, bytes);
            in += bytes;
        }
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    m_Client.CallDisplayList(*this, properties);
}
