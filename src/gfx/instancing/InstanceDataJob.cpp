// Writing per-instance values into constant-buffer update blocks.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "core/memory/MemoryManager.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// Room for two 4x4 matrices, the largest property; it sizes the scratch arrays that hold one
// instance's values.
constexpr uint32_t kMaxComponents = 32;
// The component count each built-in entry is declared with.
const uint8_t kBuiltinComponents[7] = {1, 2, 4, 16, 16, 6, 32};

// Everything one job needs. The property list and block pointers are copies, so the layout and
// batch may change after submission. The nodes, items, matrices and sheets behind `source` are
// only pointed to and must stay alive until the job has run.
struct InstanceDataJob
{
    // The submitter and the job each hold one; the last release frees the record.
    std::atomic<int32_t> references{2};
    dynamic_array<InstancedProperty> properties{kMemTempJobAlloc};
    dynamic_array<uint8_t*> blocks{kMemTempJobAlloc};
    uint32_t first = 0;
    uint32_t count = 0;
    InstanceDataSource source;
};

void ReleaseJob(InstanceDataJob* job)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. The
    // acquire-release order makes the other holder's accesses complete before the record is
    // deleted.
    if (job->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteLabelled(job, kMemTempJobAlloc);
}

bool IsSpriteBuiltin(int32_t builtin)
{
    return builtin == kInstancingSpriteFlip || builtin == kInstancingSpriteColor || builtin == kInstancingSpriteColorFlip;
}

bool IsSupportedComponentCount(InstancedFormat format, uint32_t components)
{
    // Integers are limited to a scalar or a vector of up to four.
    if (format == kInstancedInt)
        return components >= 1 && components <= 4;
    switch (components)
    {
        case 1: case 2: case 3: case 4: case 6: case 8: case 12: case 16: return true;
        case 32: return format == kInstancedFloat;
        default: return false;
    }
}

// Whether the property can be written; logs why not.
bool IsWritable(const InstancedProperty& property)
{
    const int32_t builtin = property.GetBuiltin();
    const char* name = FastPropertyName::GetName(property.name);
    // GatherFromNode writes a fixed number of floats for each built-in, and Store reads as many as
    // the property declares. A mismatch would send unwritten scratch values to the shader.
    if ((builtin < 7 && property.components != kBuiltinComponents[builtin]) ||
        (property.GetFormat() == kInstancedHalf && property.components == kMaxComponents))
    {
        WarningStringMsg("Instancing: Unhandled property '%s'. Values are undefined.", name);
        return false;
    }
    if (!IsSupportedComponentCount(property.GetFormat(), property.components))
    {
        WarningStringMsg("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
                         name);
        return false;
    }
    return true;
}

ShaderPropertyKind KindOfShape(InstancedShape shape)
{
    return shape == kInstancedScalar ? kShaderPropFloat : shape == kInstancedVector ? kShaderPropVector : kShaderPropMatrix;
}

// Element `element` of the sheet's property of that name and shape, or null past its end.
const uint8_t* SheetElement(const ShaderPropertySheet* sheet, int32_t name, InstancedShape shape, uint32_t element)
{
    if (sheet == nullptr)
        return nullptr;
    const ShaderPropertyKind kind = KindOfShape(shape);
    const int32_t index = sheet->FindProperty(name, kind);
    // Null covers a missing sheet, a missing property and an index past the array, so callers can
    // fall back to another sheet with one test.
    if (index < 0 || element >= uint32_t(sheet->GetArraySize(index)))
        return nullptr;
    return sheet->GetValueData(index) + size_t(element) * ShaderPropertySheet::GetElementSize(kind);
}

// Copies what an element holds of the property's components and zeroes the rest.
void CopyComponents(const uint8_t* element, InstancedShape shape, uint32_t components, float* out)
{
    // Sizes are in bytes and become a float count. A 16-byte element holds 4 floats, so a property
    // of 6 components gets those 4 and two zeros; a null element gives zeros throughout.
    const uint32_t available = element != nullptr ? ShaderPropertySheet::GetElementSize(KindOfShape(shape)) / 4 : 0;
    const uint32_t copied = std::min(components, available);
    if (copied > 0)
        std::memcpy(out, element, copied * 4);
    std::fill(out + copied, out + components, 0.0f);
}

// Converts toward zero, so 3.9 gives 3 and -3.9 gives -3. Casting NaN or an out-of-range float to
// int is undefined in C++, so NaN becomes 0 and large values are clamped first.
int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    // The constant rounds to 2147483648 as a float, so this catches each value too large for an
    // int.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int32_t(value);
}

// Writes one instance's values in the buffer's format: floats are copied as they are, halves take
// 2 bytes each and integers 4. memcpy is used because it asks no alignment of the destination.
void Store(uint8_t* destination, InstancedFormat format, const float* values, uint32_t components)
{
    if (format == kInstancedFloat)
    {
        std::memcpy(destination, values, components * 4);
        return;
    }
    for (uint32_t c = 0; c < components; ++c)
    {
        if (format == kInstancedHalf)
        {
            // Negative zero compares equal to 0.0f, so both zeros are stored as all-zero bits.
            const uint16_t half = values[c] == 0.0f ? uint16_t(0) : FloatToHalf(values[c]);
            std::memcpy(destination + 2 * c, &half, 2);
        }
        else
        {
            const int32_t integer = TruncateToInt(values[c]);
            std::memcpy(destination + 4 * c, &integer, 4);
        }
    }
}

// Fills 32 floats: the matrix in the first 16, its inverse in the last 16.
void MatrixAndInverse(const float* matrix, float* out)
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, matrix, sizeof(m.m_Data));
    Matrix4x4f inverse;
    InvertMatrix4x4Affine(m, inverse);
    std::memcpy(out, m.m_Data, 64);
    std::memcpy(out + 16, inverse.m_Data, 64);
}

// Computes a built-in value from the node itself, without a sheet lookup. `out` must have room for
// kMaxComponents floats.
void GatherFromNode(const InstancedProperty& property, const RenderNode& node, float* out)
{
    switch (property.GetBuiltin())
    {
        case kInstancingLODFade:
        {
            const float fade = node.lodFade;
            // A positive fade is cut down to sixteenths and stops at 15/16: 0.3 becomes 4/16 =
            // 0.25 and 1.0 becomes 0.9375. Zero or a negative fade yields its magnitude unrounded,
            // so -0.3 gives 0.3.
            out[0] = fade <= 0.0f ? -fade : std::min(std::trunc(fade * 16.0f), 15.0f) / 16.0f;
            break;
        }
        case kInstancingSpriteFlip:
        case kInstancingSpriteColor:
        case kInstancingSpriteColorFlip:
        {
            // A node that is not a sprite node draws white and unflipped.
            static const SpriteNodeColorFlips kPlain{ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0, 0};
            const SpriteNodeColorFlips* sprite = GetSpriteNodeColorFlips(node);
            const SpriteNodeColorFlips& values = sprite != nullptr ? *sprite : kPlain;
            // The flips start at out[0] when they are alone and at out[4] when the colour comes
            // before them.
            float* flips = out;
            if (property.GetBuiltin() != kInstancingSpriteFlip)
            {
                out[0] = values.color.r;
                out[1] = values.color.g;
                out[2] = values.color.b;
                out[3] = values.color.a;
                flips = out + 4;
            }
            if (property.GetBuiltin() != kInstancingSpriteColor)
            {
                // A set flip gives -1 and an unset one 1, ready to be used as a factor.
                flips[0] = 1.0f - 2.0f * float(values.flipX != 0);
                flips[1] = 1.0f - 2.0f * float(values.flipY != 0);
            }
            break;
        }
        case kInstancingObjectToWorld: std::memcpy(out, node.objectToWorld.m_Data, 64); break;
        case kInstancingWorldToObject:
        {
            Matrix4x4f inverse;
            InvertMatrix4x4Affine(node.objectToWorld, inverse);
            std::memcpy(out, inverse.m_Data, 64);
            break;
        }
        case kInstancingMatrixPair: MatrixAndInverse(node.objectToWorld.m_Data, out); break;
        default: break;
    }
}

// Writes one property for all instances of the batch, one stride apart. Built-ins come from each
// node; others come from element 0 of the node's own sheet, then of the shared sheet, and are zero
// if neither has the property.
void WriteFromNodes(const InstanceDataJob& job, const InstancedProperty& property, uint8_t* base)
{
    const InstanceDataSource& source = job.source;
    float values[kMaxComponents];
    // Consecutive renderers with one sheet share the lookup.
    const ShaderPropertySheet* lastSheet = nullptr;
    const uint8_t* lastElement = nullptr;
    // Needed because lastSheet starts as null, which is also a valid value for a node without a
    // sheet. Without the flag, such a first node would skip the lookup and miss the shared sheet's
    // value.
    bool looked = false;
    for (uint32_t j = 0; j < job.count; ++j)
    {
        // The item list is read at first + j, but the output position uses j alone, since each
        // batch fills its blocks from the start.
        const RenderNode& node = source.nodes[source.items[job.first + j].nodeIndex];
        if (property.GetBuiltin() != kInstancingNotBuiltin)
        {
            GatherFromNode(property, node, values);
        }
        else
        {
            if (!looked || node.customProperties != lastSheet)
            {
                lastSheet = node.customProperties;
                lastElement = SheetElement(lastSheet, property.name, property.GetShape(), 0);
                if (lastElement == nullptr)
                    lastElement = SheetElement(source.sharedSheet, property.name, property.GetShape(), 0);
                looked = true;
            }
            CopyComponents(lastElement, property.GetShape(), property.components, values);
        }
        Store(base + size_t(j) * property.stride, property.GetFormat(), values, property.components);
    }
}

// Writes one property when the values are arrays in a sheet, with one element per instance. An
// array shorter than the instance count falls back to element 0 of the shared sheet, then to
// zeros.
void WriteFromSheet(const InstanceDataJob& job, const InstancedProperty& property, uint8_t* base)
{
    const InstanceDataSource& source = job.source;
    float values[kMaxComponents];
    for (uint32_t j = 0; j < job.count; ++j)
    {
        // Counted over the whole draw, so later batches continue in the arrays: with first = 100,
        // entry 5 reads element 105.
        const uint32_t instance = job.first + j;
        // The pair is computed from the matrix array, as the inverse has to be derived. Instances
        // past the array's end get zeros.
        if (property.GetBuiltin() == kInstancingMatrixPair)
        {
            if (instance < source.matrixCount)
                MatrixAndInverse(source.matrices + size_t(instance) * 16, values);
            else
                std::fill(values, values + kMaxComponents, 0.0f);
        }
        else
        {
            const uint8_t* element = SheetElement(source.sheet, property.name, property.GetShape(), instance);
            if (element == nullptr)
                element = SheetElement(source.sharedSheet, property.name, property.GetShape(), 0);
            CopyComponents(element, property.GetShape(), property.components, values);
        }
        Store(base + size_t(j) * property.stride, property.GetFormat(), values, property.components);
    }
}

void RunInstanceDataJob(void* userData)
{
    InstanceDataJob* job = static_cast<InstanceDataJob*>(userData);
    for (const InstancedProperty& property : job->properties)
    {
        // `buffer` selects the block and `offset` the byte where instance 0 of this property lies.
        uint8_t* base = job->blocks[property.buffer] + property.offset;
        if (job->source.sheet != nullptr)
            WriteFromSheet(*job, property, base);
        else
            WriteFromNodes(*job, property, base);
    }
    // Drops the job's own reference. The record may be gone after this, so it must stay the last
    // use.
    ReleaseJob(job);
}
}

// Selects the properties that can be written, packs them into a job and starts it. The returned
// fence completes when the blocks are filled; until then the blocks and the source data must stay
// valid.
JobWaitHandle SubmitInstanceDataJob(const InstancingLayout& layout, const InstanceBufferBatch& batch, uint32_t first,
                                    uint32_t count, const InstanceDataSource& source)
{
    InstanceDataJob* job = TOLVA_NEW(InstanceDataJob, kMemTempJobAlloc)();
    job->first = first;
    job->count = count;
    job->source = source;
    const bool fromSheet = source.sheet != nullptr;
    // The first item decides for the whole batch. The count test keeps an empty batch from reading
    // an item.
    const bool spriteNodes =
        !fromSheet && count > 0 && GetSpriteNodeColorFlips(source.nodes[source.items[first].nodeIndex]) != nullptr;
    bool spriteReported = false;
    for (const InstancedProperty& property : layout.properties)
    {
        const int32_t builtin = property.GetBuiltin();
        // A sheet holds the colour and flip arrays by name: their pair entry is not written.
        const bool skip = fromSheet ? builtin == kInstancingSpriteColorFlip ||
                                          (property.IsMerged() && builtin != kInstancingSpriteColor &&
                                           builtin != kInstancingSpriteFlip)
                                    : property.IsMerged();
        // A node batch leaves out each merged property and uses the pair entry for colour and
        // flip. A sheet batch does the reverse and writes those two separately, even when they are
        // merged.
        if (skip || !IsWritable(property))
            continue;
        if (!fromSheet && IsSpriteBuiltin(builtin) && !spriteNodes)
        {
            // One warning per submission is enough, though several sprite properties may be
            // dropped.
            if (!spriteReported)
                WarningString("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. "
                              "Values are undefined.");
            spriteReported = true;
            continue;
        }
        job->properties.push_back(property);
    }
    // The order must stay that of the batch, because properties refer to their block by index.
    for (void* block : batch.blocks)
        job->blocks.push_back(static_cast<uint8_t*>(block));

    JobWaitHandle fence;
    // Without a job queue the work runs right here, and the fence returned is a default one with
    // nothing to wait for.
    if (GetJobQueue() != nullptr)
        SubmitJob(fence, &RunInstanceDataJob, job);
    else
        RunInstanceDataJob(job);
    // Drops the submitter's reference. The job may have finished already, in which case this frees
    // the record.
    ReleaseJob(job);
    return fence;
}
