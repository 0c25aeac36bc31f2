#pragma once
// Which per-instance values the GPU programs of a pass read, and where. Each program declares
// them as arrays (or arrays of structs) inside instancing constant buffers; the layout lists
// every such property with its buffer, offset, stride and element format, and how many
// instances fit. Five built-in arrays are filled from the renderers themselves; every other
// property comes from the renderer's own property sheet.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgramParamSet;
class ShaderPropertySheet;

enum InstancingBuiltin : uint8_t
{
    kInstancingLODFade = 0,
    kInstancingSpriteFlip = 1,
    kInstancingSpriteColor = 2,
    kInstancingObjectToWorld = 3,
    kInstancingWorldToObject = 4,
    // Sprite colour directly followed by sprite flip, written as one entry.
    kInstancingSpriteColorFlip = 5,
    // Object-to-world directly followed by world-to-object.
    kInstancingMatrixPair = 6,
    kInstancingNotBuiltin = 127,
};

enum InstancedFormat : uint8_t
{
    kInstancedFloat = 0,
    kInstancedHalf = 1,
    kInstancedInt = 2,
};

enum InstancedShape : uint8_t
{
    kInstancedScalar = 0,
    kInstancedVector = 1,
    kInstancedMatrix = 2,
};

struct InstancedProperty
{
    // -1 for a merged pair.
    int32_t name = -1;
    uint8_t buffer = 0;
    // Rows x columns; 0 when the element type is not supported.
    uint8_t components = 0;
    // Bits 0-6 built-in index, bit 7 merged into a pair, bits 8-11 format, bits 12-13 shape.
    uint16_t descriptor = kInstancingNotBuiltin;
    // Of instance 0 inside the buffer.
    uint16_t offset = 0;
    // From one instance to the next.
    uint16_t stride = 0;

    int32_t GetBuiltin() const { return descriptor & 0x7F; }
    bool IsMerged() const { return (descriptor & 0x80) != 0; }
    InstancedFormat GetFormat() const { return InstancedFormat((descriptor >> 8) & 0xF); }
    InstancedShape GetShape() const { return InstancedShape((descriptor >> 12) & 0x3); }
};
static_assert(sizeof(InstancedProperty) == 12, "an instanced property is 12 bytes");

uint32_t GetInstancedFormatSize(InstancedFormat format);

// Kind 0 float, 1 vector, 2 matrix for instanced properties; 3 for values the programs read
// outside instancing buffers.
struct InstancedPropertyKind
{
    int32_t name;
    int32_t kind;
};
inline constexpr int32_t kInstancedKindNotInstanced = 3;

struct InstancingLayout
{
    bool runtimeSized = false;
    // All bits set when no instanced property was found.
    uint32_t maxInstances = 0xFFFFFFFFu;
    // Bit i: built-in array i is used.
    uint32_t builtinMask = 0;
    // Values a renderer does not set itself (set by the layout's owner).
    const ShaderPropertySheet* sharedSheet = nullptr;
    // Sorted by name, one entry per name.
    dynamic_array<InstancedPropertyKind> propertyKinds{kMemRenderer};
    // One per instancing constant buffer, in first-use order.
    dynamic_array<ConstantBufferKey> buffers{kMemRenderer};
    // Per buffer the property whose data ends last (all bits set for a buffer without one).
    dynamic_array<uint32_t> lastProperty{kMemRenderer};
    // Ordered by buffer, then offset.
    dynamic_array<InstancedProperty> properties{kMemRenderer};
};

void ResetInstancingLayout(InstancingLayout& layout);
// From the parameter records of the six shader stages (absent stages are null).
void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParamSet* const stages[kShaderTypeCount]);
// Whether a renderer with this property sheet can be drawn instanced.
bool CanInstanceWith(const InstancingLayout& layout, const ShaderPropertySheet& sheet);

// The constant-buffer update memory of one batch of instances.
struct InstanceBufferBatch
{
    // The keys the blocks upload to (resized for runtime-sized layouts).
    dynamic_array<ConstantBufferKey> keys{kMemRenderer};
    // Bytes the instances need in each block.
    dynamic_array<uint32_t> sizes{kMemRenderer};
    dynamic_array<void*> blocks{kMemRenderer};
    uint32_t instanceCount = 0;
    // The instance count the buffers are sized for.
    uint32_t sizedCount = 0;
};

// Sizes and allocates the blocks for a batch of instances; with runtime sizing the device
// switches to the resized buffers. False (nothing allocated) for no instances.
bool AllocateInstanceBuffers(const InstancingLayout& layout, GfxDevice& device, uint32_t instanceCount,
                             InstanceBufferBatch& out);
