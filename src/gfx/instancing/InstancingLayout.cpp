/*
 * Gathers the instancing constant buffers of a pass's shader stages into one property table, then
 * uses it to judge property sheets and to size update blocks. BuildInstancingLayout collects the
 * properties first, merges neighbouring built-ins, and only then records indices into the table,
 * since merging shifts them. It ends by sorting the name table, which CanInstanceWith searches by
 * bisection. AllocateInstanceBuffers relies on buffers and lastProperty sharing one index, so the
 * layout must be built before it is used.
 */
#include "gfx/instancing/InstancingLayout.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// The position of each name is its InstancingBuiltin value, so the order must follow that enum.
const char* const kBuiltinArrayNames[5] = {
    "tolva_LODFadeArray", "tolva_SpriteFlipArray", "tolva_SpriteRendererColorArray", "tolva_ObjectToWorldArray",
    "tolva_WorldToObjectArray",
};
constexpr uint32_t kNoProperty = 0xFFFFFFFFu;

int32_t BuiltinIndexOf(int32_t name)
{
    for (int32_t i = 0; i < 5; ++i)
    {
        if (name != -1 && GetPropertyID(kBuiltinArrayNames[i]) == name)
            return i;
    }
    return kInstancingNotBuiltin;
}

uint16_t MakeDescriptor(int32_t builtin, bool merged, InstancedFormat format, InstancedShape shape)
{
    // A float matrix for built-in 3 packs to 0x2003; a half vector that is not built-in packs to
    // 0x117F.
    return uint16_t((builtin & 0x7F) | (merged ? 0x80 : 0) | (int(format) << 8) | (int(shape) << 12));
}

// End of instance 0's element, not of the whole array: 16 floats at offset 64 end at 128.
uint32_t EndOf(const InstancedProperty& property)
{
    return uint32_t(property.offset) + GetInstancedFormatSize(property.GetFormat()) * property.components;
}

uint8_t BufferIndexFor(InstancingLayout& layout, const ConstantBufferParam& buffer)
{
    // The size is part of the key, so buffers of the same name but different sizes get separate
    // entries, while stages that declare the same buffer share one.
    const ConstantBufferKey key = MakeConstantBufferKey(buffer.size, buffer.name);
    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        if (layout.buffers[i] == key)
            return uint8_t(i);
    }
    layout.buffers.push_back(key);
    return uint8_t(layout.buffers.size() - 1);
}

void RegisterPropertyKind(InstancingLayout& layout, int32_t name, int32_t kind)
{
    layout.propertyKinds.push_back(InstancedPropertyKind{name, kind});
}

// Inserts the property in buffer and offset order; a property at the same buffer and offset
// (the same array seen by another stage) is not added again.
void AddProperty(InstancingLayout& layout, int32_t name, uint8_t buffer, int32_t type, int32_t rows, int32_t columns,
                 uint32_t stride, uint32_t offset)
{
    size_t at = 0;
    while (at < layout.properties.size())
    {
        const InstancedProperty& entry = layout.properties[at];
        // Stopping at an equal offset as well as a greater one leaves the position on a possible
        // duplicate, which the next test looks for.
        if (entry.buffer > buffer || (entry.buffer == buffer && entry.offset >= uint16_t(offset)))
            break;
        ++at;
    }
    if (at < layout.properties.size() && layout.properties[at].buffer == buffer &&
        layout.properties[at].offset == uint16_t(offset))
        return;

    InstancedProperty property;
    property.name = name;
    property.buffer = buffer;
    // Set before the type is known, so an entry with an unsupported type still carries its
    // built-in index.
    property.descriptor = MakeDescriptor(BuiltinIndexOf(name), false, kInstancedFloat, kInstancedScalar);
    InstancedFormat format;
    switch (type)
    {
        case kShaderParamFloat: format = kInstancedFloat; break;
        case kShaderParamInt:
        case kShaderParamUInt: format = kInstancedInt; break;
        case kShaderParamHalf: format = kInstancedHalf; break;
        default:
            // Left without components: reported when instance data is written.
            layout.properties.insert(layout.properties.begin() + at, property);
            return;
    }
    // A 4x4 parameter is a matrix of 16 components, 1x4 a vector of 4 and 1x1 a scalar. The shape
    // values double as the property kinds registered below.
    const InstancedShape shape = rows >= 2 ? kInstancedMatrix : columns > 1 ? kInstancedVector : kInstancedScalar;
    const int32_t components = rows * columns;
    // More components than the entry holds is no element type at all (reported likewise).
    if (components > 0 && components <= 0xFF)
    {
        property.components = uint8_t(components);
        property.descriptor = MakeDescriptor(property.GetBuiltin(), false, format, shape);
        property.offset = uint16_t(offset);
        // Plain arrays pass stride 0 and are taken as tightly packed, so a float 4x4 steps 64
        // bytes. Struct members pass the size of their struct instead.
        property.stride = uint16_t(stride != 0 ? stride : GetInstancedFormatSize(format) * uint32_t(components));
    }
    layout.properties.insert(layout.properties.begin() + at, property);
    // An entry without components stays out of the built-in mask and the name table, so it neither
    // triggers a merge nor counts as an instanced name.
    if (property.components == 0)
        return;
    if (property.GetBuiltin() < 5)
        layout.builtinMask |= 1u << property.GetBuiltin();
    else
        RegisterPropertyKind(layout, name, shape);
}

int FindBuiltin(const InstancingLayout& layout, int32_t builtin)
{
    for (size_t i = 0; i < layout.properties.size(); ++i)
    {
        if (layout.properties[i].GetBuiltin() == builtin)
            return int(i);
    }
    return -1;
}

// Merges built-in first and second into one pair entry when the second directly follows the
// first in the same buffer, stride and format.
void MergePair(InstancingLayout& layout, int32_t first, int32_t second, int32_t pair)
{
    const int a = FindBuiltin(layout, first);
    const int b = FindBuiltin(layout, second);
    if (a < 0 || b < 0)
        return;
    InstancedProperty& p = layout.properties[size_t(a)];
    InstancedProperty& q = layout.properties[size_t(b)];
    // Adjacency is judged on instance 0. In a struct of two float matrices with stride 128, the
    // first ends at 64 where the second starts, so they merge. Two separate arrays of 100 matrices
    // do not, because the second starts at 6400.
    if (p.buffer != q.buffer || p.stride != q.stride || p.GetFormat() != q.GetFormat() || p.components == 0 ||
        uint32_t(q.offset) != EndOf(p))
        return;
    // Both halves stay in the table, marked as merged. The marks and copies are made before the
    // insert, which may move the storage and leave p and q dangling.
    p.descriptor |= 0x80;
    q.descriptor |= 0x80;
    InstancedProperty merged;
    merged.name = -1;
    merged.buffer = p.buffer;
    merged.descriptor = MakeDescriptor(pair, false, p.GetFormat(), p.GetShape());
    merged.components = uint8_t(p.components + q.components);
    merged.offset = p.offset;
    merged.stride = p.stride;
    // Placed before its first half, which has the same offset, so the buffer and offset order
    // holds.
    layout.properties.insert(layout.properties.begin() + a, merged);
}

// A parameter of an instancing buffer holds one element per instance: only arrays qualify,
// and the shortest array limits the instances of a draw. False for a non-array, with a warning.
bool AcceptInstanceArray(InstancingLayout& layout, const ConstantBufferParam& buffer, int32_t name, int32_t arraySize)
{
    if (arraySize <= 0)
    {
        WarningStringMsg("Instancing: Ignore non-array property '%s' declared in cb '%s'.",
                         FastPropertyName::GetName(name), FastPropertyName::GetName(buffer.name));
        return false;
    }
    layout.maxInstances = std::min(layout.maxInstances, uint32_t(arraySize));
    return true;
}

void AddInstancingBuffer(InstancingLayout& layout, const ConstantBufferParam& buffer)
{
    // One buffer of another form turns runtime sizing off for the whole layout, and later buffers
    // cannot turn it back on. The form needed is a single struct array of size 2 with no plain
    // parameters beside it.
    if (layout.runtimeSized)
        layout.runtimeSized = buffer.valueParams.empty() && buffer.structParams.size() == 1 &&
                              buffer.structParams[0].arraySize == 2;
    for (const ValueParam& param : buffer.valueParams)
    {
        if (!AcceptInstanceArray(layout, buffer, param.name, param.arraySize))
            continue;
        // Looked up only after a parameter is accepted, so a buffer holding nothing but non-arrays
        // gets no entry.
        const uint8_t index = BufferIndexFor(layout, buffer);
        AddProperty(layout, param.name, index, param.type, param.rowCount, param.columnCount, 0, uint32_t(param.index));
    }
    for (const StructParam& param : buffer.structParams)
    {
        if (!AcceptInstanceArray(layout, buffer, param.name, param.arraySize))
            continue;
        const uint8_t index = BufferIndexFor(layout, buffer);
        // Members of one struct are interleaved: each has its own offset but steps by the full
        // struct size to reach the next instance.
        for (const StructMember& member : param.members)
            AddProperty(layout, member.name, index, member.type, member.rowCount, member.columnCount,
                        uint32_t(param.structSize), uint32_t(param.offset + member.offset));
    }
}
}

uint32_t GetInstancedFormatSize(InstancedFormat format)
{
    return format == kInstancedHalf ? 2u : 4u;
}

void ResetInstancingLayout(InstancingLayout& layout)
{
    // Starts from what the device allows; AddInstancingBuffer can only clear it. The shared sheet
    // is left alone because the layout's owner sets it.
    layout.runtimeSized = (GetInstancingCaps() & kInstancingRuntimeSized) != 0;
    // Works both as the "nothing found" mark and as a neutral start for the minimum taken over
    // array sizes.
    layout.maxInstances = 0xFFFFFFFFu;
    layout.builtinMask = 0;
    layout.propertyKinds.clear();
    layout.buffers.clear();
    layout.lastProperty.clear();
    layout.properties.clear();
}

void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParamSet* const stages[kShaderTypeCount])
{
    ResetInstancingLayout(layout);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (stages[stage] == nullptr)
            continue;
        for (const ConstantBufferParam& buffer : stages[stage]->constantBuffers)
        {
            if (buffer.kind == kConstantBufferInstancing)
                AddInstancingBuffer(layout, buffer);
        }
    }
    // The mark survives only if no array was accepted; buffers, properties and the name table are
    // then all empty.
    if (layout.maxInstances == 0xFFFFFFFFu)
        return;

    const uint32_t colorAndFlip = (1u << kInstancingSpriteFlip) | (1u << kInstancingSpriteColor);
    // The colour must be passed first, since MergePair accepts only a second built-in that follows
    // the first in memory.
    if ((layout.builtinMask & colorAndFlip) == colorAndFlip)
        MergePair(layout, kInstancingSpriteColor, kInstancingSpriteFlip, kInstancingSpriteColorFlip);
    const uint32_t matrices = (1u << kInstancingObjectToWorld) | (1u << kInstancingWorldToObject);
    if ((layout.builtinMask & matrices) == matrices)
        MergePair(layout, kInstancingObjectToWorld, kInstancingWorldToObject, kInstancingMatrixPair);

    layout.lastProperty.resize_initialized(layout.buffers.size(), kNoProperty);
    for (size_t i = 0; i < layout.properties.size(); ++i)
    {
        const InstancedProperty& property = layout.properties[i];
        uint32_t& last = layout.lastProperty[property.buffer];
        // The strict comparison keeps the earlier entry on a tie. A merged pair ends where its
        // second half does but precedes it in the table, so the pair is chosen and its size covers
        // both halves.
        if (last == kNoProperty || EndOf(property) > EndOf(layout.properties[last]))
            last = uint32_t(i);
    }

    if (layout.runtimeSized)
    {
        const uint32_t limit = uint32_t(GetInstancingMaxConstantBufferSize());
        // Replaces the declared array size, which is 2 for such layouts, with what the device
        // limit holds; the tightest buffer decides. With a limit of 65536 and a matrix pair at
        // offset 0 with stride 128, 512 instances fit. A zero stride, left by an unsupported type,
        // gives 0.
        uint32_t fit = 0xFFFFFFFFu;
        for (uint32_t last : layout.lastProperty)
        {
            if (last == kNoProperty)
                continue;
            const InstancedProperty& property = layout.properties[last];
            const uint32_t room = limit > property.offset ? limit - property.offset : 0;
            fit = std::min(fit, property.stride != 0 ? room / property.stride : 0u);
        }
        layout.maxInstances = fit;
    }

    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (stages[stage] == nullptr)
            continue;
        // Added after all instanced names, and that order decides which entry survives the removal
        // of duplicates.
        for (const ValueParam& param : stages[stage]->valueParams)
            RegisterPropertyKind(layout, param.name, kInstancedKindNotInstanced);
        for (const ConstantBufferParam& buffer : stages[stage]->constantBuffers)
        {
            if (buffer.kind == kConstantBufferInstancing)
                continue;
            for (const ValueParam& param : buffer.valueParams)
                RegisterPropertyKind(layout, param.name, kInstancedKindNotInstanced);
        }
    }
    // The sort must be stable: for a name that is both instanced and plain, the instanced entry
    // was added first, stays first, and is the one std::unique keeps.
    std::stable_sort(layout.propertyKinds.begin(), layout.propertyKinds.end(),
                     [](const InstancedPropertyKind& a, const InstancedPropertyKind& b) { return a.name < b.name; });
    InstancedPropertyKind* end =
        std::unique(layout.propertyKinds.begin(), layout.propertyKinds.end(),
                    [](const InstancedPropertyKind& a, const InstancedPropertyKind& b) { return a.name == b.name; });
    layout.propertyKinds.resize_uninitialized(size_t(end - layout.propertyKinds.begin()));
}

bool CanInstanceWith(const InstancingLayout& layout, const ShaderPropertySheet& sheet)
{
    // No instanced kind stands for a texture or buffer, so a sheet that holds one is refused at
    // once.
    if (sheet.GetKindCount(kShaderPropTexture) != 0 || sheet.GetKindCount(kShaderPropBuffer) != 0)
        return false;
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        if (sheet.GetArraySize(i) != 1)
            return false;
        const int32_t name = sheet.GetName(i);
        const InstancedPropertyKind* it =
            std::lower_bound(layout.propertyKinds.begin(), layout.propertyKinds.end(), name,
                             [](const InstancedPropertyKind& entry, int32_t id) { return entry.name < id; });
        // A name missing from the table does not block instancing; the sheet may carry values this
        // pass does not list.
        if (it == layout.propertyKinds.end() || it->name != name)
            continue;
        // A value read outside the instancing buffers is shared by the whole draw and cannot
        // differ per renderer. An instanced value must match in kind, so a vector set for a float
        // property is refused.
        if (it->kind == kInstancedKindNotInstanced || it->kind != int32_t(sheet.GetKindOfIndex(i)))
            return false;
    }
    return true;
}

bool AllocateInstanceBuffers(const InstancingLayout& layout, GfxDevice& device, uint32_t instanceCount,
                             InstanceBufferBatch& out)
{
    // Cleared before the early return, so a batch reused with no instances does not keep old
    // blocks.
    out.keys.clear();
    out.sizes.clear();
    out.blocks.clear();
    out.instanceCount = instanceCount;
    out.sizedCount = 0;
    if (instanceCount == 0)
        return false;
    const uint32_t flags = GetInstancingCaps();
    uint32_t sized = instanceCount;
    // 33 instances are sized as 64, but never above the layout's maximum: with a maximum of 50 the
    // result is 50. Callers must keep instanceCount within maxInstances, or the buffers would be
    // sized for fewer instances than are written.
    if (layout.runtimeSized && (flags & kInstancingRoundTo32) != 0)
        sized = std::min(layout.maxInstances, (instanceCount + 31u) & ~31u);
    out.sizedCount = sized;

    out.keys.assign(layout.buffers.begin(), layout.buffers.end());
    out.sizes.resize_initialized(layout.buffers.size(), 0u);
    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        const uint32_t last = i < layout.lastProperty.size() ? layout.lastProperty[i] : kNoProperty;
        if (last == kNoProperty)
            continue;
        const InstancedProperty& property = layout.properties[last];
        const uint32_t elementSize = GetInstancedFormatSize(property.GetFormat()) * property.components;
        // The last instance needs only its element, not a full stride. Ten instances of a 128-byte
        // pair at offset 0 with stride 128 take 9 * 128 + 128 = 1280 bytes.
        out.sizes[i] = (instanceCount - 1) * property.stride + property.offset + elementSize;
        if (layout.runtimeSized)
        {
            uint32_t size = (sized - 1) * property.stride + property.offset + elementSize;
            // Those 1280 bytes become a 2048-byte buffer unless the device takes exact sizes.
            if ((flags & kInstancingExactBufferSizes) == 0)
                size = (size + 2047u) & ~2047u;
            // The low 32 bits of the key hold the buffer's name; only the size changes.
            out.keys[i] = MakeConstantBufferKey(int32_t(size), int32_t(uint32_t(out.keys[i])));
        }
    }
    if (layout.runtimeSized)
        device.SetConstantBuffers(int32_t(layout.buffers.size()), layout.buffers.data(), out.keys.data(), int32_t(sized));
    out.blocks.resize_initialized(layout.buffers.size(), nullptr);
    // Asks for the bytes the instances fill, not the rounded buffer size; a buffer without a
    // property asks for 0.
    device.AllocateConstantBufferUpdateData(out.blocks.data(), out.sizes.data(), int32_t(out.blocks.size()));
    return true;
}
