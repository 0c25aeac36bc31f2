/*
 * Applies each listed variant to the matching passes of its shader and draws a triangle of no area
 * with it, so the programs exist before real rendering asks for them. WarmUp opens a frame if none
 * is running, fills one small vertex chunk and reuses it for all draws, then goes through shaders,
 * variants, subshaders and passes. Instanced variants are drawn once per count from
 * GetWarmUpInstanceCounts. The view, projection and world matrices are put back afterwards,
 * because a warm-up may run in the middle of a frame.
 */
#include "shaders/variants/ShaderVariantWarmUp.h"

#include <algorithm>
#include <cstring>

#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/InstancingLayout.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "objects/base/Object.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
// Has to stay equal to kShaderPassTypeCount, or valid pass types would be skipped.
constexpr int32_t kWarmUpPassTypeCount = 15;

StaticVertexFormat gWarmUpFormat(ShaderVariantSet::kWarmUpChannelMask);

// Builds the instancing layout of the resolved programs; false without an instancing buffer.
bool SetUpInstancing(ProgramVariant* const* resolved, InstancingLayout& layout)
{
    const GpuProgramParamSet* stages[kShaderTypeCount] = {};
    // The two arrays are sized by different constants, so the loop stops at the smaller one. A
    // stage without a program passes a null parameter set.
    for (int32_t stage = 0; stage < kShaderTypeCount && stage < kShaderStageCount; ++stage)
        stages[stage] = resolved[stage] != nullptr ? &resolved[stage]->GetParams() : nullptr;
    BuildInstancingLayout(layout, stages);
    return !layout.buffers.empty();
}
} // namespace

// Steps by 32 and cuts the last count to the batch size: 64 gives 32, 64, because 96 is not below
// 64 + 32. A batch size of 1 gives just 1, and 0 gives an empty list. The 64-bit counter keeps the
// sum from wrapping for batch sizes near the uint32_t limit.
std::vector<uint32_t> GetWarmUpInstanceCounts(uint32_t batchSize)
{
    std::vector<uint32_t> counts;
    for (uint64_t k = 1; ShaderVariantSet::kWarmUpInstanceStep * k < uint64_t(batchSize) + ShaderVariantSet::kWarmUpInstanceStep; ++k)
        counts.push_back(uint32_t(std::min<uint64_t>(ShaderVariantSet::kWarmUpInstanceStep * k, batchSize)));
    return counts;
}

void ShaderVariantSet::AddVariant(int32_t shaderInstanceID, const ShaderKeywordSet& keywords, int32_t passType)
{
    m_Shaders[shaderInstanceID].push_back(Variant{keywords, passType});
}

void ShaderVariantSet::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set ahead of the early returns, so a call with no device or an empty set also uses up the
    // single run.
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        // The frame opened here must be closed on this path as well, since the EndFrame at the
        // bottom is not reached.
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    if (device.GetRenderer() != kGfxRendererNull)
    {
        vbo = &device.GetDynamicVBO();
        chunk = vbo->NewChunkRecord();
        if (vbo->GetChunk(kWarmUpVertexSize, 3, 0, kPrimitiveTriangles, &chunk) && chunk.vbPtr != nullptr)
        {
            // Zeroing puts all three vertices at the same point, so the draws run the pipeline but
            // cover no pixels.
            std::memset(chunk.vbPtr, 0, 3 * kWarmUpVertexSize);
            vbo->ReleaseChunk(chunk, 3, 0);
        }
        else
            vbo = nullptr;
    }
    // A null vbo means there is nothing to draw with (null renderer or no chunk); control still
    // reaches the EndFrame below.
    if (vbo != nullptr)
    {
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f());

        ShaderPassContext context;
        // A copy, so the keywords set for each variant do not end up in the default context.
        context.CopyFrom(GetDefaultPassContext());
        VertexFormat* format = gWarmUpFormat.GetVertexFormat();
        const int32_t instancingKeyword = ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON");
        const int32_t maximumLOD = Shader::GetGlobalMaximumLOD();
        for (const auto& [shaderID, variants] : m_Shaders)
        {
            // ID 0 is the null shader. Other IDs may resolve to nothing or to an object of another
            // class, and those are skipped too.
            Object* object = shaderID != 0 ? PPtrToObject(shaderID) : nullptr;
            Shader* shader = object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
            RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr)
                continue;
            // One sheet of default property values serves all of this shader's variants and is
            // released after the last one.
            ShaderPropertySheet* defaults = shader->CreateDefaultPropertySheet(kMemShader);
            for (const Variant& variant : variants)
            {
                if (variant.passType < 0 || variant.passType >= kWarmUpPassTypeCount)
                    continue;
                // Every subshader within the LOD limit is visited, not just the first suitable
                // one, and every normal pass of the wanted type in it is applied.
                for (int32_t s = 0; s < runtime->GetSubShaderCount(); ++s)
                {
                    SubShader& subShader = runtime->GetSubShader(s);
                    if (subShader.GetLOD() > maximumLOD)
                        continue;
                    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
                    {
                        ShaderPass& pass = subShader.GetPass(p);
                        if (pass.GetPassType() != variant.passType || pass.GetKind() != kShaderPassNormal)
                            continue;
                        context.keywords = variant.keywords;
                        ProgramVariant* resolved[kShaderStageCount] = {};
                        const int32_t channels = pass.ApplyPass(0, defaults, context, shader, p, nullptr, resolved, nullptr);
                        // Must be tested before the casts below, where -1 would turn into a mask
                        // with all bits set.
                        if (channels == -1)
                            continue;
                        VertexDeclaration* declaration =
                            format != nullptr ? format->GetVertexDeclaration(uint32_t(channels), nullptr, 0) : nullptr;
                        // The index test comes first so that a negative keyword index never
                        // reaches IsEnabled. If any condition fails, the variant gets one plain
                        // draw instead.
                        const bool instanced = instancingKeyword >= 0 && variant.keywords.IsEnabled(instancingKeyword) &&
                                               pass.HasInstancingVariant() && GetGraphicsCaps().hasInstancing;
                        if (!instanced)
                        {
                            vbo->DrawChunk(chunk, uint32_t(channels), kWarmUpChannelMask, declaration, nullptr, 0);
                            continue;
                        }
                        // Without an instancing buffer the programs are made but nothing is drawn.
                        InstancingLayout layout;
                        if (!SetUpInstancing(resolved, layout))
                            continue;
                        // Arrays sized at draw time get one instance of default values, so the
                        // warm-up draws read defined data (a fixed-size layout needs none).
                        UploadDefaultInstanceData(layout);
                        // The device sizes the instancing buffers for each count (no buffers change).
                        for (uint32_t count : GetWarmUpInstanceCounts(layout.maxInstances))
                        {
                            device.SetConstantBuffers(0, nullptr, nullptr, int32_t(count));
                            vbo->DrawChunk(chunk, uint32_t(channels), kWarmUpChannelMask, declaration, nullptr, 0);
                        }
                        // Back to 0, so the last instance count does not carry over into the draws
                        // of the next pass.
                        device.SetConstantBuffers(0, nullptr, nullptr, 0);
                    }
                }
            }
            if (defaults != nullptr)
                defaults->Release();
        }
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    if (beganFrame)
        device.EndFrame();
}
