// The OpenGL ES device's GPU programs, their values and constant buffers, and what happens
// right before each draw.
#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gles/BufferGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslGpuProgramGLES.h"

namespace
{
// A program qualifies by its backend value alone: kAllStages marks one that holds all stages, and
// null or another value gives null. The downcast is valid only behind this check, so callers test
// the result instead of casting themselves.
GlslGpuProgramGLES* AsGlslProgram(const GpuProgram* program)
{
    if (program == nullptr || program->m_BackendValue != GlslGpuProgramGLES::kAllStages)
        return nullptr;
    return const_cast<GlslGpuProgramGLES*>(static_cast<const GlslGpuProgramGLES*>(program));
}
} // namespace

// ---- Programs

void GfxDeviceGLES::SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                         const uint8_t* const* values)
{
    // The vertex entry stands for the whole program, because one GLSL program holds all the
    // stages. The other entries of the three arrays are not read.
    GlslGpuProgramGLES* program = programs != nullptr ? AsGlslProgram(programs[kShaderVertex]) : nullptr;
    const GpuProgramParamSet* set = program != nullptr && params != nullptr ? params[kShaderVertex] : nullptr;
    if (program != nullptr)
    {
        m_CurrentProgram = program;
        m_CurrentProgramParams = set;
        // The reset comes before the new values are applied, so that a binding made while applying
        // them is not thrown away again.
        m_ConstantBuffers->ResetBindings();
        if (set != nullptr)
            program->SetParameterValues(m_ProgramChangeCount, *set, values != nullptr ? values[kShaderVertex] : nullptr, true, *this);
        // The values above were given the count before this step. With a count of 5 they are set
        // under 5, the count becomes 6, and the next draw hands 6 to ApplyBeforeDraw. It also
        // rises when the program came without parameters.
        ++m_ProgramChangeCount;
    }
    else
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
    }
    // Runs on both paths, since the records hold pointers into the previous program's parameters.
    // With null parameters each record becomes absent.
    RebuildBuiltinUniforms(m_CurrentProgramParams);
}

// Works on the program and parameters stored by SetShadersThreadable, so it has to come after that
// call. An empty sheet or no current program leaves the change count as it was.
void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (properties.IsEmpty() || m_CurrentProgram == nullptr || m_CurrentProgramParams == nullptr)
        return;
    // The stream is a member reused from call to call, so the last sheet's values must go before
    // the new ones are written.
    m_SheetValues.clear();
    m_CurrentProgramParams->WriteSheetValueStream(properties, m_SheetValues);
    m_CurrentProgram->SetParameterValues(m_ProgramChangeCount, *m_CurrentProgramParams, m_SheetValues.data(), false, *this);
    ++m_ProgramChangeCount;
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    // The stage range is tested before the program is asked, so kShaderNone and values past the
    // last stage answer false.
    return m_CurrentProgram != nullptr && stage > kShaderNone && stage < kShaderTypeCount && m_CurrentProgram->IsStagePresent(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The current program is unhooked before the delete. Otherwise the next BeforeDrawCall would
    // call into freed memory, and the matrix records would still point at its parameters. A null
    // program passes through, as deleting null does nothing.
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
        RebuildBuiltinUniforms(nullptr);
    }
    // Only GLSL programs are made while this device runs, with the global new.
    delete program;
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GlslGpuProgramGLES* glsl = AsGlslProgram(program); glsl != nullptr && glsl->IsUsable())
        glsl->SetDebugName(name);
}

// Notes for each built-in matrix where the program wants it and whether it goes out as a uniform.
// The records keep raw pointers into params, so this has to run again whenever
// m_CurrentProgramParams changes.
void GfxDeviceGLES::RebuildBuiltinUniforms(const GpuProgramParamSet* params)
{
    for (int i = 0; i < kBuiltinPerDrawMatrixParamCount; ++i)
    {
        BuiltinUniformGLES& record = m_BuiltinUniforms[i];
        // A slot with index 3 and constantBuffer 0 is present; the same index with constantBuffer
        // 2, or an index of -1, is not.
        record.slot = params != nullptr ? &params->builtinMatrices[i] : nullptr;
        // Matrices inside constant buffers are the buffers' values, not uniforms.
        record.present = record.slot != nullptr && record.slot->index >= 0 && record.slot->constantBuffer == 0;
    }
}

// ---- Constant buffers

void GfxDeviceGLES::UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size)
{
    m_ConstantBuffers->FindOrCreate(key, data, size);
}

void GfxDeviceGLES::SetConstantBuffers(int32_t count, const ConstantBufferKey* keys, const ConstantBufferKey* resizedKeys,
                                       int32_t instanceArraySize)
{
    for (int32_t i = 0; i < count && keys != nullptr && resizedKeys != nullptr; ++i)
    {
        // Equal keys mean the buffer kept its size and its binding stays. Otherwise the binding
        // moves to the buffer of the second key, which is requested without data.
        if (keys[i] != resizedKeys[i])
            m_ConstantBuffers->MoveBinding(m_ConstantBuffers->FindIndex(keys[i]), m_ConstantBuffers->FindOrCreate(resizedKeys[i], nullptr, 0));
    }
    // The instance array size itself serves as the version that BeforeDrawCall passes to
    // ApplyBeforeDraw. It is stored even when no key differs or the key arrays are null.
    m_ConstantBufferVersion = instanceArraySize;
}

void GfxDeviceGLES::SetStereoConstantBuffers(uint32_t targetName, uint32_t leftName, uint32_t rightName, uint32_t size)
{
    // The target comes first in this method's parameters but last in SetStereoPair, so the order
    // changes here.
    m_ConstantBuffers->SetStereoPair(leftName, rightName, targetName, size);
}

void GfxDeviceGLES::SetStereoConstantBufferMapping(const char* left, const char* right, const char* target, int32_t size)
{
    SetStereoConstantBuffers(uint32_t(GetPropertyID(target)), uint32_t(GetPropertyID(left)), uint32_t(GetPropertyID(right)),
                             uint32_t(size));
}

// ---- Before each draw

void GfxDeviceGLES::BeforeDrawCall()
{
    // The order matters. The program is applied before the matrices go out, because glUniform
    // calls write to the program current in GL. The constant buffers are committed after the
    // stereo step, so matrices it writes into them reach this draw.
    CurrentFramebuffers().BindPending();
    if (m_CurrentProgram != nullptr)
        m_CurrentProgram->ApplyBeforeDraw(m_ProgramChangeCount, m_ConstantBufferVersion, m_Api, m_State);
    UploadBuiltinMatrices();
    // A pass drawn for one eye in the instanced or multi-view modes hides the other eye for the
    // draw (its projection reads as zero); otherwise nothing.
    m_Stereo.BeginSinglePassStereo();
    // The instanced and multi-view modes draw both eyes at once from the buffers' per-eye
    // variants (the stereo globals read the block that holds both eyes); every other draw uses
    // each buffer's own copy (a side-by-side eye commits its variants as it is drawn).
    const int32_t stereo = m_RenderState.singlePassStereo;
    const bool bothEyesAtOnce = stereo == kSinglePassStereoInstancing || stereo == kSinglePassStereoMultiview;
    m_ConstantBuffers->Commit(bothEyesAtOnce ? ConstantBufferListGLES::kEyeLeft : ConstantBufferListGLES::kEyeBoth, false);
    if (GetGraphicsCaps().featureFlags & kGfxFeatureRandomWrite)
    {
        // At each index a texture wins over a buffer, and buffers count only up to the program's
        // buffer parameters. With two parameters and a highest index of 3, indices 2 and 3 can
        // bind textures but no buffers.
        const int32_t bufferBindings = m_CurrentProgramParams != nullptr ? int32_t(m_CurrentProgramParams->bufferParams.size()) : 0;
        for (int32_t i = 0; i <= m_RandomWriteMaxIndex; ++i)
        {
            if (m_RandomWriteTextures[i].m_ID != 0)
                BindImageTarget(m_RandomWriteTextures[i], i);
            else if (i < bufferBindings)
                BindComputeBuffer(m_RandomWriteBuffers[i], i, -1, -1, true, true);
        }
        ApplyPendingBarriers();
    }
}

void GfxDeviceGLES::AfterDrawCall()
{
    m_Stereo.BeginSinglePassStereoKeepingMatrices();
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    const uint32_t changed = GetMatrixChangedFlags();
    const ProgramVariantGLES* variant = m_CurrentProgram != nullptr ? m_CurrentProgram->GetCurrentVariant() : nullptr;
    // With the same program and unchanged matrices the uniforms already hold the right values, so
    // no GL call is made.
    if (variant != nullptr && (m_State.programChanged || changed != 0))
    {
        const Matrix4x4f* matrices = GetBuiltinParamValues().matrices;
        Matrix4x4f worldToObject;
        const auto send = [&](int index, const Matrix4x4f& matrix) {
            const BuiltinUniformGLES& record = m_BuiltinUniforms[index];
            const int32_t location = variant->builtinMatrixLocations[size_t(index)];
            // A location of -1 means the linked program has no such uniform, for instance because
            // the GLSL compiler dropped it.
            if (!record.present || location < 0)
                return;
            // Both forms send the same 16 floats, but GL rejects a matrix call on a uniform
            // declared as an array of four vec4.
            if (record.slot->vectorArray)
                m_Api.gl.glUniform4fv(location, 4, matrix.m_Data);
            else
                m_Api.gl.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m_Data);
        };
        if (m_State.programChanged)
        {
            send(kShaderMatObjectToWorld, GetWorldMatrix());
            // The inverse is worked out only for programs that take it. The affine inversion
            // relies on a world matrix without a projective part.
            if (m_BuiltinUniforms[kShaderMatWorldToObject].present)
            {
                InvertMatrix4x4Affine(GetWorldMatrix(), worldToObject);
                send(kShaderMatWorldToObject, worldToObject);
            }
        }
        // Uniforms belong to the program: a program just made current holds what it was last
        // given (nothing, when it is new), whatever changed while another one was current.
        const bool all = m_State.programChanged;
        if (all || (changed & kGfxViewMatrixChanged) != 0)
        {
            // The first index picks the program's uniform record, the second the device's stored
            // matrix.
            send(kShaderMatPerDrawView, matrices[kShaderMatView]);
            send(kShaderMatPerDrawInvView, matrices[kShaderMatInvView]);
        }
        if (all || (changed & kGfxProjectionMatrixChanged) != 0)
            send(kShaderMatPerDrawProj, matrices[kShaderMatProj]);
        // The product depends on both view and projection, so a change of either sends it.
        if (all || changed != 0)
            send(kShaderMatPerDrawViewProj, matrices[kShaderMatViewProj]);
    }
    // Cleared even when there was no variant to send to. A program made current later catches up
    // through programChanged, not through these flags.
    ClearMatrixChangedFlags();
    m_State.programChanged = false;
}

// ---- Single-pass stereo

void GfxDeviceGLES::CreateStereoConstantBuffer(int32_t slot, int32_t name, uint32_t size, const void* data)
{
    if (slot < 0 || slot >= kStereoSlotCount)
        return;
    // The index is kept per slot, and the update methods below write through it, so a slot has to
    // be created before it is updated.
    m_StereoBufferIndex[slot] = m_ConstantBuffers->FindOrCreate(MakeConstantBufferKey(int32_t(size), name), data, size);
}

void GfxDeviceGLES::UpdateStereoGlobals(int32_t slot, const void* data)
{
    // The size is fixed, so data must point to at least 1088 readable bytes.
    if (slot >= 0 && slot < kStereoSlotCount)
        m_ConstantBuffers->UpdateData(m_StereoBufferIndex[slot], 0, data, 1088);
}

void GfxDeviceGLES::UpdateStereoVector(int32_t slot, uint32_t offset, const float* vector4)
{
    if (slot >= 0 && slot < kStereoSlotCount)
        m_ConstantBuffers->UpdateData(m_StereoBufferIndex[slot], offset, vector4, 16);
}

void GfxDeviceGLES::StereoImpl::SetStereoViewport(const RectInt& rect)
{
    m_Device.CurrentFramebuffers().SetViewport(rect);
}

void GfxDeviceGLES::StereoImpl::EnableStereoScissor(bool enable)
{
    m_Device.m_State.insideScissor = enable;
}

void GfxDeviceGLES::StereoImpl::SetStereoScissorRect(const RectInt& rect)
{
    m_Device.CurrentFramebuffers().SetScissor(rect);
}

void GfxDeviceGLES::StereoImpl::UploadMatrix(int32_t slot, uint32_t offset, const Matrix4x4f& matrix)
{
    // 64 bytes are the 16 floats of one matrix; the offset is in bytes from the start of the
    // slot's buffer.
    if (slot >= 0 && slot < kStereoSlotCount)
        m_Device.m_ConstantBuffers->UpdateData(m_Device.m_StereoBufferIndex[slot], offset, matrix.m_Data, 64);
}
