// The device client's state, transform, texture, draw, read-back, naming, plug-in and stereo
// operations: each updates the client's own mirror first, then records its command or, when
// its gate is closed, calls the real device at once.
#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"

// ---- Device values and clears

void GfxDeviceClient::SetDeviceValue(int32_t value)
{
    // The base class holds the client's copy of the value. Updating it before the gate test keeps
    // that copy right on both paths, so a getter on this thread need not wait for the worker.
    GfxDevice::SetDeviceValue(value);
    // The gate is asked per command id, so one kind of command can go straight to the real device
    // while another is recorded. Returning the void call ends the function here, so a value is
    // applied directly or recorded, not both.
    if (!IsGateOpen(kGfxCmdSetDeviceValue))
        return m_RealDevice->SetDeviceValue(value);
    RecordCommand(kGfxCmdSetDeviceValue, value);
}

// Besides issuing the clear, this notes on the client's bound surfaces that their contents now
// come from a clear. BeforeDrawCall later overwrites the same tracking field with the drawn state,
// so the field reflects whichever of the two happened last.
void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    // The tracking is kept up just while frame statistics are collected; the clear itself goes out
    // either way.
    if (IsCollectingFrameStats())
    {
        if ((clearFlags & kGfxClearColor) != 0)
        {
            // Both bounds are needed: the active count says how many slots are in use, and the
            // constant keeps the index inside the target array should the count be larger.
            for (int32_t i = 0; i < m_ActiveColorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
            {
                // A slot below the count may hold no surface, so each one is tested before its
                // client record is touched.
                if (m_ActiveColor[i] != nullptr)
                    AsClientSurface(m_ActiveColor[i])->loadTracking = kSurfaceLoadCleared;
            }
        }
        // Depth and stencil share one surface record, so a clear of either marks the whole surface
        // as cleared. A stencil-only clear therefore also changes the tracking of the depth part.
        if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0 && m_ActiveDepth != nullptr)
            AsClientSurface(m_ActiveDepth)->loadTracking = kSurfaceLoadCleared;
    }
    // The tracking above concerns client records, so it has to run before this early return; a
    // directly issued clear counts in the same way as a recorded one.
    if (!IsGateOpen(kGfxCmdClear))
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    RecordCommand(kGfxCmdClear, GfxCmdClear{clearFlags, color, depth, stencil});
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // The comparison must come before the base class is updated, or it would find every value
    // unchanged and drop the command. Setting true twice sends one command; true, false, true
    // sends three.
    if (GetInvertProjectionMatrix() == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (!IsGateOpen(kGfxCmdSetInvertProjectionMatrix))
        return m_RealDevice->SetInvertProjectionMatrix(enable);
    // The flag travels as a 32-bit word, 1 or 0. The worker has to read the same width, as a
    // different size here would shift everything that follows in the stream.
    RecordCommand(kGfxCmdSetInvertProjectionMatrix, uint32_t(enable ? 1 : 0));
}

void GfxDeviceClient::InvokeNativeHook()
{
    if (!IsGateOpen(kGfxCmdInvokeNativeHook))
        return m_RealDevice->InvokeNativeHook();
    RecordCommand(kGfxCmdInvokeNativeHook);
}

// ---- State objects

template<class Desc>
auto GfxDeviceClient::CreateStateObject(GfxCommandId id, const Desc& desc, auto createReal)
{
    // One client object stands for each distinct description. Two calls with equal descriptions
    // get the same pointer, and just the first has created set, so the real state is requested
    // once however often the engine asks.
    bool created = false;
    auto* object = m_StateObjects.FindOrCreate(desc, &created);
    // With the gate open the object is returned before its realState is filled in; the command
    // carries the object's address so that the worker can complete it. The object must therefore
    // stay at that address, and code on this thread must not count on realState straight after
    // creation.
    if (created && IsGateOpen(id))
        RecordCommand(id, static_cast<const void*>(object));
    else if (created)
        object->realState = createReal(*m_RealDevice);
    // The result is the client's wrapper, not the real device's state. The Set functions below
    // cast it back to the client type, so passing them a state made directly by the real device
    // would make that cast invalid.
    return object;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    // The lambda captures the description by reference. That holds because CreateStateObject runs
    // it, if at all, before it returns, and the recorded path does not use it.
    return CreateStateObject(kGfxCmdCreateBlendState, state, [&](GfxDevice& real) { return real.CreateBlendState(state); });
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateStateObject(kGfxCmdCreateDepthState, state, [&](GfxDevice& real) { return real.CreateDepthState(state); });
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateStateObject(kGfxCmdCreateStencilState, state,
                             [&](GfxDevice& real) { return real.CreateStencilState(state); });
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateStateObject(kGfxCmdCreateRasterState, state,
                             [&](GfxDevice& real) { return real.CreateRasterState(state); });
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // A direct call has to unwrap the client object, because the real device knows nothing of the
    // wrapper. A null state is passed on as null instead of being dereferenced.
    if (!IsGateOpen(kGfxCmdSetBlendState))
        return m_RealDevice->SetBlendState(state != nullptr ? static_cast<const ClientBlendState*>(state)->realState : nullptr);
    // The wrapper's address is recorded, not its realState: if the creation was recorded too,
    // realState may still be empty at this moment. The worker reaches the creation command first,
    // as it came earlier in the stream.
    RecordCommand(kGfxCmdSetBlendState, static_cast<const void*>(state));
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!IsGateOpen(kGfxCmdSetRasterState))
        return m_RealDevice->SetRasterState(state != nullptr ? static_cast<const ClientRasterState*>(state)->realState : nullptr);
    RecordCommand(kGfxCmdSetRasterState, static_cast<const void*>(state));
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    // As with the blend state, the real object is looked up here for a direct call, while the
    // recorded command names the wrapper.
    if (!IsGateOpen(kGfxCmdSetDepthState))
        return m_RealDevice->SetDepthState(state != nullptr ? static_cast<const ClientDepthState*>(state)->realState : nullptr);
    RecordCommand(kGfxCmdSetDepthState, static_cast<const void*>(state));
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (!IsGateOpen(kGfxCmdSetStencilState))
    {
        // The reference value is independent of the state object, so a null state still goes out
        // together with its reference.
        const DeviceStencilState* real = state != nullptr ? static_cast<const ClientStencilState*>(state)->realState : nullptr;
        return m_RealDevice->SetStencilState(real, stencilRef);
    }
    RecordCommand(kGfxCmdSetStencilState, static_cast<const void*>(state), stencilRef);
}

// The command table has no entry for the reference alone: it is set on the real device in
// the order of the commands around it.
void GfxDeviceClient::SetStencilReference(int32_t stencilRef)
{
    // The reference is captured by value, since the lambda may run after this function has
    // returned and its parameter is gone.
    RunOnRealDevice([stencilRef](GfxDevice& real) { real.SetStencilReference(stencilRef); });
}

// ---- Transforms and stereo

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base class keeps the matrix for getters and for later derived values such as the
    // view-projection product. Skipping this step on the recorded path would leave this thread
    // reading an old matrix.
    GfxDevice::SetWorldMatrix(matrix);
    if (!IsGateOpen(kGfxCmdSetWorldMatrix))
        return m_RealDevice->SetWorldMatrix(matrix);
    // The whole matrix is copied into the command, so the caller may change or free its own right
    // after the call.
    RecordCommand(kGfxCmdSetWorldMatrix, matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (!IsGateOpen(kGfxCmdSetViewMatrix))
        return m_RealDevice->SetViewMatrix(matrix);
    // View and projection are separate commands with no combined matrix sent here; the product is
    // refreshed by UpdateViewProjectionMatrix, which has to come after the matrices it depends on.
    RecordCommand(kGfxCmdSetViewMatrix, matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!IsGateOpen(kGfxCmdSetProjectionMatrix))
        return m_RealDevice->SetProjectionMatrix(matrix);
    RecordCommand(kGfxCmdSetProjectionMatrix, matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // No matrix is passed: the client and the real device each work from the matrices they were
    // given earlier. The command must keep its place after those setters, or the two sides would
    // combine different inputs.
    GfxDevice::UpdateViewProjectionMatrix();
    if (!IsGateOpen(kGfxCmdUpdateViewProjectionMatrix))
        return m_RealDevice->UpdateViewProjectionMatrix();
    RecordCommand(kGfxCmdUpdateViewProjectionMatrix);
}

void GfxDeviceClient::GetStereoMatrixForEye(int32_t eye)
{
    // In spite of its name this returns nothing to the caller. It acts on the state of the device
    // it is called on, so it is forwarded in order like a setter and run on both the client and
    // the real device.
    GfxDevice::GetStereoMatrixForEye(eye);
    if (!IsGateOpen(kGfxCmdGetStereoMatrixForEye))
        return m_RealDevice->GetStereoMatrixForEye(eye);
    RecordCommand(kGfxCmdGetStereoMatrixForEye, eye);
}

void GfxDeviceClient::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (!IsGateOpen(kGfxCmdSetStereoMatrix))
        return m_RealDevice->SetStereoMatrix(eye, kind, matrix);
    // The payload is written as eye, kind, then matrix. The order and types of these arguments
    // form the layout the worker must read back, so a change here needs the matching change there.
    RecordCommand(kGfxCmdSetStereoMatrix, eye, kind, matrix);
}

void GfxDeviceClient::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    GfxDevice::SetStereoViewport(eye, rect);
    if (!IsGateOpen(kGfxCmdSetStereoViewport))
        return m_RealDevice->SetStereoViewport(eye, rect);
    RecordCommand(kGfxCmdSetStereoViewport, eye, rect);
}

void GfxDeviceClient::SetStereoScissorRect(const RectInt& left, const RectInt& right)
{
    GfxDevice::SetStereoScissorRect(left, right);
    if (!IsGateOpen(kGfxCmdSetStereoScissorRect))
        return m_RealDevice->SetStereoScissorRect(left, right);
    // Both rectangles go in one structure, so the left and right scissor reach the real device
    // together, not as two separate changes.
    RecordCommand(kGfxCmdSetStereoScissorRect, GfxCmdStereoScissor{left, right});
}

void GfxDeviceClient::UpdateConstantBufferRange(int32_t a, int32_t b, int32_t c, int32_t d)
{
    // No client copy is kept of this range; it goes through unchanged on either path.
    if (!IsGateOpen(kGfxCmdUpdateConstantBufferRange))
        return m_RealDevice->UpdateConstantBufferRange(a, b, c, d);
    RecordCommand(kGfxCmdUpdateConstantBufferRange, GfxCmdConstantBufferRange{{a, b, c, d}});
}

void GfxDeviceClient::SetStereoActiveEye(int32_t eyeMask)
{
    // Calls that repeat the current mask end here. This relies on the client's value matching what
    // was last sent, so a change made on the real device behind the client's back would not be
    // corrected by setting the same mask again.
    if (GetStereoActiveEye() == eyeMask)
        return;
    GfxDevice::SetStereoActiveEye(eyeMask);
    if (!IsGateOpen(kGfxCmdSetStereoActiveEye))
        return m_RealDevice->SetStereoActiveEye(eyeMask);
    RecordCommand(kGfxCmdSetStereoActiveEye, eyeMask);
}

void GfxDeviceClient::UpdateStereoState()
{
    // Like the other argument-free stereo calls, this works from values already set. Running it on
    // the client first keeps its derived state in step with what the recorded command will later
    // do on the real device.
    GfxDevice::UpdateStereoState();
    if (!IsGateOpen(kGfxCmdUpdateStereoState))
        return m_RealDevice->UpdateStereoState();
    RecordCommand(kGfxCmdUpdateStereoState);
}

void GfxDeviceClient::ApplyStereoState()
{
    // Kept apart from UpdateStereoState with its own command id, so the two replay in the order in
    // which the caller made them.
    GfxDevice::ApplyStereoState();
    if (!IsGateOpen(kGfxCmdApplyStereoState))
        return m_RealDevice->ApplyStereoState();
    RecordCommand(kGfxCmdApplyStereoState);
}

void GfxDeviceClient::SetFrontFaceWinding(bool clockwise)
{
    if (!IsGateOpen(kGfxCmdSetFrontFaceWinding))
        return m_RealDevice->SetFrontFaceWinding(clockwise);
    // The winding is packed as a one-byte flag, unlike the 32-bit word used for the inverted
    // projection; the worker's read has to match this narrower form.
    RecordCommand(kGfxCmdSetFrontFaceWinding, GfxCmdBool{uint8_t(clockwise ? 1 : 0)});
}

void GfxDeviceClient::SetStereoTarget(int32_t eye)
{
    // The target eye is not stored by the client here, so repeated calls with the same eye are all
    // forwarded.
    if (!IsGateOpen(kGfxCmdSetStereoTarget))
        return m_RealDevice->SetStereoTarget(eye);
    RecordCommand(kGfxCmdSetStereoTarget, eye);
}

void GfxDeviceClient::ResetStereoTarget()
{
    if (!IsGateOpen(kGfxCmdResetStereoTarget))
        return m_RealDevice->ResetStereoTarget();
    RecordCommand(kGfxCmdResetStereoTarget);
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    // The current mode is read from the client's stereo state, which the base class call below is
    // expected to update. The test has to stay ahead of that call for a change to be noticed.
    if (m_Stereo.GetSinglePassStereo() == mode)
        return;
    GfxDevice::SetSinglePassStereo(mode);
    if (!IsGateOpen(kGfxCmdSetSinglePassStereo))
        return m_RealDevice->SetSinglePassStereo(mode);
    RecordCommand(kGfxCmdSetSinglePassStereo, mode);
}

void GfxDeviceClient::SetupStereoForDraw()
{
    // The worker's draws set their stereo state up on the real device themselves.
    if (!m_Serializing)
        m_RealDevice->SetupStereoForDraw();
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    // Both bias values are kept in the base class and sent together, so the real device does not
    // see a new constant bias paired with an old slope bias.
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!IsGateOpen(kGfxCmdSetGlobalDepthBias))
        return m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
    RecordCommand(kGfxCmdSetGlobalDepthBias, bias, slopeBias);
}

// ---- Textures and GPU programs

void GfxDeviceClient::SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings)
{
    if (!IsGateOpen(kGfxCmdSetTextures))
        return m_RealDevice->SetTextures(stage, count, bindings);
    // A payload of variable length is written by hand between BeginCommand and EndCommand, not
    // through RecordCommand. All writes in between go to the writer BeginCommand returned, which
    // may belong to the command queue or to a display list.
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetTextures);
    // The header carries the count as given, while the array below clamps it. With a count of -1
    // the header says -1 and no bindings follow, so a reader has to treat a negative count as
    // zero.
    writer.Write(GfxCmdTexturesHeader{stage, count});
    writer.WriteArray(bindings, count > 0 ? size_t(count) : 0);
    EndCommand(kGfxCmdSetTextures);
}

void GfxDeviceClient::SetTexturesHook(ShaderType stage, int32_t count, const uint64_t* samplers)
{
    if (!IsGateOpen(kGfxCmdSetTexturesHook))
        return m_RealDevice->SetTexturesHook(stage, count, samplers);
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetTexturesHook);
    // This uses the same header as SetTextures, but its elements are plain 64-bit values; the
    // command id tells the reader which kind of array follows.
    writer.Write(GfxCmdTexturesHeader{stage, count});
    // 8-byte values at 4-byte alignment.
    writer.WriteArray(samplers, count > 0 ? size_t(count) : 0, 4);
    EndCommand(kGfxCmdSetTexturesHook);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    if (!IsGateOpen(kGfxCmdSetTextureParams))
        return m_RealDevice->SetTextureParams(texture, params);
    // The parameters are copied into the command next to the bare texture id, so nothing in it
    // refers back to the caller's structure.
    RecordCommand(kGfxCmdSetTextureParams, GfxCmdTextureParams{texture.m_ID, params});
}

// A copied sheet travels as its flat bytes; a shared one by address, with a reference the
// worker drops.
void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (!IsGateOpen(kGfxCmdSetShaderPropertiesCopied))
        return m_RealDevice->SetShaderPropertiesCopied(properties);
    // An empty sheet sets nothing: no command.
    if (properties.IsEmpty())
        return;
    // The sheet travels in its serialized form; the worker rebuilds it from the bytes.
    dynamic_array<uint8_t> bytes(properties.GetFlatSize(), kMemTempAlloc);
    // The temporary buffer was sized with GetFlatSize, so the sheet must not change between that
    // call and this one. The buffer is freed at the end of the function, which is fine because
    // WriteBytes puts its contents into the stream.
    properties.WriteFlat(bytes.data());
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetShaderPropertiesCopied);
    // The byte count goes first as a 64-bit value, since the reader has no other way to know where
    // the sheet ends.
    writer.Write(uint64_t(bytes.size()));
    writer.WriteBytes(bytes.data(), bytes.size());
    EndCommand(kGfxCmdSetShaderPropertiesCopied);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    // The gate is tested before the recording case, so with this gate closed the shared sheet goes
    // directly to the real device and no reference is taken.
    if (!IsGateOpen(kGfxCmdSetShaderPropertiesShared))
        return m_RealDevice->SetShaderPropertiesShared(properties);
    // An empty sheet leaves here before AddRef; otherwise a reference would be taken with no
    // command to drop it.
    if (properties.IsEmpty())
        return;
    // A recorded display list may be replayed many times, and each replay would drop a
    // reference: it keeps a copy of the sheet instead.
    if (IsRecording())
        return SetShaderPropertiesCopied(properties);
    // The worker drops this reference once the device has the sheet.
    const_cast<ShaderPropertySheet&>(properties).AddRef();
    // The reference has to be taken before the address is recorded. In the other order the worker
    // could drop its reference first and the sheet might be freed while still in use. The sheet's
    // contents are read later, so changing it after this call may affect what is bound.
    RecordCommand(kGfxCmdSetShaderPropertiesShared, static_cast<const void*>(&properties));
}

// Binds one program per shader stage with its parameter values. On a direct call the values are
// handed to the real device; when recording, they are flattened on this thread, so the worker
// needs neither the material nor the global sheet. The stream holds the program and parameter-set
// tables, then for each stage with a program a 32-bit size and the padded values.
void GfxDeviceClient::SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                           const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // These notes on the current context are made before the gate test, so later code on this
    // thread can see which stages are in use without asking the worker.
    m_CurrentContext->shadersSet = true;
    // A null program table counts as no program in any stage, so all stages become inactive.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_CurrentContext->stageActive[stage] = programs != nullptr && programs[stage] != nullptr;
    // The default pass context supplies the global sheet when the caller gives none, so both paths
    // below can rely on a non-null global.
    if (global == nullptr)
        global = &GetDefaultPassContext().properties;
    // The client's own built-in values: they are the ones the engine set on this device.
    const BuiltinShaderParamValues* builtins = &GetBuiltinParamValues();
    if (!IsGateOpen(kGfxCmdSetShadersMainThread))
    {
        // A threadable device binds prepared values only.
        if (m_RealThreadable != nullptr)
        {
            dynamic_array<uint8_t> values(kMemTempAlloc);
            const uint8_t* stageValues[kShaderTypeCount] = {};
            // The prepared values and the per-stage pointers are locals of this block. They have
            // to live until SetShadersThreadable returns, and must not be kept by the callee
            // beyond that.
            PrepareStageProgramParameters(values, stageValues, programs, params, material, global, builtins);
            m_RealThreadable->SetShadersThreadable(programs, params, stageValues);
        }
        else
        {
            m_RealDevice->SetShadersMainThread(programs, params, material, global);
        }
        // The values just bound already reflect the current matrices, so the flags that mark
        // matrices as changed are reset after the bind. Clearing them earlier could hide a change
        // from the bind itself.
        m_RealDevice->ClearMatrixChangedFlags();
        return;
    }

    // The structure starts zeroed and is filled for each stage, with null where the caller gave no
    // table. It is written ahead of the values because its program pointers tell the reader which
    // stages have a value block.
    GfxCmdShaders shaders{};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        shaders.programs[stage] = programs != nullptr ? programs[stage] : nullptr;
        shaders.params[stage] = params != nullptr ? params[stage] : nullptr;
    }
    // While a display list records, every value taken from the global sheet or the built-ins
    // gets a patch, so that each call of the list binds the values current then.
    ValuePatchSet* patches = m_RecordingDepth != 0 ? &m_CurrentContext->patches : nullptr;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetShadersMainThread);
    writer.Write(shaders);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // A stage without a program writes nothing at all, not even a size of zero. With programs
        // in stages 0 and 2, two size-and-values blocks follow the header, and the reader must
        // skip stage 1 by the same test.
        if (shaders.programs[stage] == nullptr)
            continue;
        const GpuProgramParamSet* set = shaders.params[stage];
        size_t patchStarts[kValuePatchListCount] = {};
        // The patch lists grow across stages and earlier shader calls. Remembering each length now
        // lets the loop further down adjust just the entries this stage adds.
        for (int list = 0; list < kValuePatchListCount && patches != nullptr; ++list)
            patchStarts[list] = patches->lists[list].size();
        // The scratch buffer is a member reused for each stage, so it has to be emptied first or
        // the previous stage's values would be sent again.
        m_ValueScratch.clear();
        bool usedDefaultTexture = false;
        if (set != nullptr)
            set->WriteValueStream(material, global, builtins, m_ValueScratch, 0, patches, &usedDefaultTexture);
        // The set's value size bounds the stream; the worker reads that many bytes.
        const size_t size = std::max(m_ValueScratch.size(), set != nullptr ? size_t(std::max(set->valuesSize, 0)) : 0);
        // The size written is the unpadded one, while the space taken below is rounded up to a
        // multiple of 4. A size of 10 is written as 10 and occupies 12 bytes, so the reader must
        // round in the same way to find the next stage.
        writer.Write<uint32_t>(uint32_t(size));
        ThreadedStreamBuffer& stream = *writer.GetStream();
        // The position is taken after the size word and before the values are reserved, so it
        // names the first value byte. Moving this line would point all of this stage's patches to
        // the wrong place.
        const uint64_t valuesOffset = stream.GetWritePosition();
        uint8_t* destination = static_cast<uint8_t*>(stream.GetWritePointer(GfxCommandWriter::RoundUp4(size), 4));
        if (destination != nullptr)
        {
            // An empty scratch buffer may have a null data pointer, which is not passed to memcpy.
            if (!m_ValueScratch.empty())
                std::memcpy(destination, m_ValueScratch.data(), m_ValueScratch.size());
            // Zeros fill what the stream did not produce as well as the padding. With 20 bytes of
            // values and a set size of 32, 20 are copied and 12 cleared; with 10 bytes and no
            // larger set size, 10 are copied and 2 cleared.
            std::memset(destination + m_ValueScratch.size(), 0, GfxCommandWriter::RoundUp4(size) - m_ValueScratch.size());
        }
        // The patches name places in this stage's stream; the list's bytes hold it here.
        for (int list = 0; list < kValuePatchListCount && patches != nullptr; ++list)
        {
            // WriteValueStream was given a base of 0, so new patches hold offsets within this
            // stage's values. Adding the position turns them into stream offsets: a patch at 16
            // with values starting at 200 becomes 216. Entries before the remembered start were
            // already moved and must not be moved again.
            for (size_t i = patchStarts[list]; i < patches->lists[list].size(); ++i)
                patches->lists[list][i].streamOffset += valuesOffset;
        }
        // A default texture is not looked up again at a call: such a list cannot be reused.
        if (usedDefaultTexture)
            MarkRecordingInvalid();
    }
    EndCommand(kGfxCmdSetShadersMainThread);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize,
                                              GpuProgramCreationParams& params)
{
    // The owner of the real device makes it itself: waiting for the worker there would
    // never end.
    if (!IsGateOpen(kGfxCmdCreateGpuProgram) || IsRealGfxDeviceThreadOwner())
        return m_RealDevice->CreateGpuProgram(programType, source, sourceSize, params);
    // The result is null until the worker stores a program through the request, so a failed
    // creation that stores nothing gives the caller null.
    GpuProgram* program = nullptr;
    GpuProgramRequest request;
    request.programType = programType;
    // The request refers to the caller's source and parameters and to a local result by address,
    // without copying. This works because the function does not return until the request is done.
    request.source = source;
    request.sourceSize = sourceSize;
    request.params = &params;
    request.result = &program;
    // The request is queued before its command is written, so that it is already there when the
    // worker reaches the command.
    m_Worker->EnqueueProgramRequest(&request);
    // Into the command queue even while a display list records: the program is needed now.
    m_QueueWriter.Write<uint32_t>(kGfxCmdCreateGpuProgram);
    // The command has to be submitted before the wait. Left unsubmitted in the writer, it might
    // not reach the worker, and this thread would wait for a request nobody was serving.
    m_QueueWriter.Submit();
    // This wait blocks the calling thread for as long as the worker needs to get through the
    // commands ahead of it and make the program. It also keeps the stack-held request alive until
    // the worker is finished with it.
    request.done.Wait();
    return program;
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (!IsGateOpen(kGfxCmdDestroyGpuProgram))
        return m_RealDevice->DestroyGpuProgram(program);
    // Destruction is recorded in order, so draws recorded earlier can still use the program. The
    // caller must not use the pointer for new commands after this.
    RecordCommand(kGfxCmdDestroyGpuProgram, static_cast<const void*>(program));
}

void GfxDeviceClient::DestroySubProgram(SubProgramObject* object)
{
    // The owner of the real device may release it at once.
    if (!IsGateOpen(kGfxCmdDestroySubProgram) || IsRealGfxDeviceThreadOwner())
        return m_RealDevice->DestroySubProgram(object);
    RecordCommand(kGfxCmdDestroySubProgram, static_cast<const void*>(object));
}

// ---- Constant buffers

void GfxDeviceClient::UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size)
{
    if (!IsGateOpen(kGfxCmdUpdateConstantBuffer))
        return m_RealDevice->UpdateConstantBuffer(key, data, size);
    // Null data turns the size into 0, so the header never announces bytes that are not in the
    // stream. Data of size 256 gives a header of 256 and then 256 bytes; null with size 256 gives
    // a header of 0 and nothing after it.
    const uint64_t bytes = data != nullptr ? size : 0;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUpdateConstantBuffer);
    writer.Write(GfxCmdConstantBufferUpdate{key, bytes});
    // The bytes are copied into the stream, which lets the caller reuse its buffer as soon as this
    // returns.
    if (bytes > 0)
        writer.WriteBytes(data, bytes);
    EndCommand(kGfxCmdUpdateConstantBuffer);
}

void GfxDeviceClient::SetConstantBuffers(int32_t count, const ConstantBufferKey* keys,
                                         const ConstantBufferKey* resizedKeys, int32_t instanceArraySize)
{
    if (!IsGateOpen(kGfxCmdSetConstantBuffers))
        return m_RealDevice->SetConstantBuffers(count, keys, resizedKeys, instanceArraySize);
    // A zero or negative count becomes 0 and still sends a complete command, with empty arrays and
    // the instance array size.
    const size_t n = count > 0 ? size_t(count) : 0;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetConstantBuffers);
    // With a count of 3 the payload is the number 3, three keys, three resized keys, then the
    // instance array size. Both key arrays must hold at least that many elements, because a single
    // count covers both.
    writer.Write(uint64_t(n));
    writer.WriteArray(keys, n);
    writer.WriteArray(resizedKeys, n);
    writer.Write(instanceArraySize);
    EndCommand(kGfxCmdSetConstantBuffers);
}

void GfxDeviceClient::AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count)
{
    // While recording the caller fills blocks of the client's; they reach the worker with
    // UpdateConstantBuffersAfterFence, which frees them on its own thread, so they cannot
    // come from this thread's temporary stack.
    if (!m_Serializing)
        return m_RealDevice->AllocateConstantBufferUpdateData(outBlocks, sizes, count);
    // Each block is a separate allocation aligned to 16 bytes. Its ownership passes on with
    // UpdateConstantBuffersAfterFence, so a caller that fills blocks but does not hand them over
    // there would leave them allocated.
    for (int32_t i = 0; i < count; ++i)
        outBlocks[i] = MemoryAllocate(sizes[i], 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void* GfxDeviceClient::CreateAsyncDataRecord()
{
    // The record is raw memory with no constructor run, so it depends on the memset below for
    // defined values. It is to be released through ReleaseAsyncData, which frees with the same
    // memory label.
    auto* record = static_cast<ClientAsyncDataRecord*>(TOLVA_MALLOC(kMemGfxDevice, sizeof(ClientAsyncDataRecord)));
    std::memset(record, 0, sizeof(*record));
    // These two description entries start non-zero, and the rest of the record stays zero.
    // PrepareAsyncData overwrites the whole description, so they last until that call.
    record->description[4] = 1;
    record->description[6] = 2;
    return record;
}

void GfxDeviceClient::PrepareAsyncData(void** outPointer, void* data)
{
    // The three pointers are checked before anything is written, so a rejected call logs an error
    // and leaves an existing record unchanged.
    if (outPointer == nullptr || *outPointer == nullptr || data == nullptr)
    {
        ErrorString("PrepareAsyncData needs a record made by CreateAsyncDataRecord and a data description.");
        return;
    }
    auto* record = static_cast<ClientAsyncDataRecord*>(*outPointer);
    // A full description is copied whatever the caller supplied, so data must point to at least
    // that many readable bytes.
    std::memcpy(record->description, data, sizeof(record->description));
    // The address is kept as well as the copy. Whoever later follows it depends on the caller's
    // memory still being there, whereas the copied description does not.
    record->data = data;
    record->descriptionWord24 = record->description[6];
    // Resetting the value lets one record be prepared again without carrying over a result from
    // its previous use.
    record->value = 0;
}

void GfxDeviceClient::ReleaseAsyncData(void** pointer)
{
    // Releasing nothing is accepted. Since the caller's pointer is set to null after the free, a
    // second release through the same variable ends here and does not free twice.
    if (pointer == nullptr || *pointer == nullptr)
        return;
    TOLVA_FREE(kMemGfxDevice, *pointer);
    *pointer = nullptr;
}

// Hands the filled blocks over together with the fence of the jobs that fill them. This thread
// does not wait, so the blocks may still be written to after the call returns and must not be read
// or freed here.
void GfxDeviceClient::UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys,
                                                      const uint32_t* sizes, int32_t count)
{
    if (!IsGateOpen(kGfxCmdUpdateConstantBuffersAfterFence))
        return m_RealDevice->UpdateConstantBuffersAfterFence(fence, blocks, keys, sizes, count);
    const size_t n = count > 0 ? size_t(count) : 0;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUpdateConstantBuffersAfterFence);
    // The handle has to be copied into the stream before it is cleared below; in the other order
    // the worker would get an empty fence and could read blocks still being filled.
    writer.Write(GfxCmdConstantBuffersAfterFence{fence, n});
    // The worker owns the wait now.
    fence.Clear();
    // The block addresses are recorded, not the block contents, which may not be complete yet.
    writer.WriteArray(blocks, n);
    writer.WriteArray(keys, n);
    // The sizes are widened from 32 to 64 bits, so they are stored element by element instead of
    // with WriteArray. For 3 buffers this reserves 24 bytes at 8-byte alignment, and the reader
    // must expect the same alignment.
    uint64_t* byteCounts = static_cast<uint64_t*>(writer.GetStream()->GetWritePointer(n * 8, 8));
    // The pointer is tested in the loop condition, so if the stream gives no space the sizes are
    // skipped rather than written through null.
    for (size_t i = 0; byteCounts != nullptr && i < n; ++i)
        byteCounts[i] = sizes[i];
    EndCommand(kGfxCmdUpdateConstantBuffersAfterFence);
}

// ---- Textures

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (!IsGateOpen(kGfxCmdRegisterNativeTexture))
        return m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
    // The native handle is passed on as a plain integer, with no reference taken on what it names.
    // It has to remain valid until the worker has run the command.
    RecordCommand(kGfxCmdRegisterNativeTexture, GfxCmdNativeTexture{texture.m_ID, nativeTexture});
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!IsGateOpen(kGfxCmdUnregisterNativeTexture))
        return m_RealDevice->UnregisterNativeTexture(texture);
    RecordCommand(kGfxCmdUnregisterNativeTexture, texture);
}

// Shared by the texture uploads below: writes the id and description, then the pixel data either
// as bytes in the stream or as a pointer to the caller's memory. The id selects what the worker
// calls.
void GfxDeviceClient::WriteTextureUpload(GfxCommandId id, TextureID texture, const TextureUploadDesc& upload,
                                         bool pointerFormAllowed)
{
    GfxCommandWriter& writer = BeginCommand(id);
    writer.Write(GfxCmdTextureUpload{texture.m_ID, upload});
    // The pointer form avoids copying large data, but needs two things: the command must permit
    // it, and the caller must promise through the flag that the memory outlives the call. If
    // either is absent the bytes are copied.
    const bool pointerForm = pointerFormAllowed && (upload.uploadFlags & kTextureUploadDataOutlivesCall) != 0;
    // Null data is sent with length 0 whatever dataSize says, so no bytes are read through a null
    // pointer.
    writer.WriteBufferData(upload.data, upload.data != nullptr ? upload.dataSize : 0, pointerForm);
    EndCommand(id);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTexture2D))
        return m_RealDevice->UploadTexture2D(texture, upload);
    WriteTextureUpload(kGfxCmdUploadTexture2D, texture, upload, true);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTextureSubData2D))
        return m_RealDevice->UploadTextureSubData2D(texture, upload);
    // The last argument is false, so a partial update copies its data even when the flag says the
    // memory outlives the call. The full uploads pass true and let the flag decide.
    WriteTextureUpload(kGfxCmdUploadTextureSubData2D, texture, upload, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTextureCube))
        return m_RealDevice->UploadTextureCube(texture, upload);
    WriteTextureUpload(kGfxCmdUploadTextureCube, texture, upload, true);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTexture3D))
        return m_RealDevice->UploadTexture3D(texture, upload);
    WriteTextureUpload(kGfxCmdUploadTexture3D, texture, upload, true);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTexture2DArray))
        return m_RealDevice->UploadTexture2DArray(texture, upload);
    WriteTextureUpload(kGfxCmdUploadTexture2DArray, texture, upload, true);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload)
{
    if (!IsGateOpen(kGfxCmdUploadTextureCubeArray))
        return m_RealDevice->UploadTextureCubeArray(texture, upload);
    WriteTextureUpload(kGfxCmdUploadTextureCubeArray, texture, upload, true);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Device jobs may still read the texture.
    SyncPendingJobs();
    if (!IsGateOpen(kGfxCmdDeleteTexture))
        return m_RealDevice->DeleteTexture(texture);
    // The deletion keeps its place in the stream, so commands recorded before it can still use the
    // texture. The job sync above comes ahead of the gate test and thus covers the direct path
    // too.
    RecordCommand(kGfxCmdDeleteTexture, texture);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!IsGateOpen(kGfxCmdCopyTexture))
        return m_RealDevice->CopyTexture(source, destination);
    RecordCommand(kGfxCmdCopyTexture, source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                         TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    if (!IsGateOpen(kGfxCmdCopyTextureElement))
    {
        return m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement,
                                                destinationMip);
    }
    // The six integers go out as source id, element and mip, then the same three for the
    // destination. The positions carry the meaning, so two values swapped here would still compile
    // and copy the wrong element.
    RecordCommand(kGfxCmdCopyTextureElement, GfxCmdCopyTextureElement{{source.m_ID, sourceElement, sourceMip,
                                                                       destination.m_ID, destinationElement,
                                                                       destinationMip}});
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                        int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                                        int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                        int32_t destinationY)
{
    if (!IsGateOpen(kGfxCmdCopyTextureRegion))
    {
        return m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                               destination, destinationElement, destinationMip, destinationX,
                                               destinationY);
    }
    // The twelve integers run source id, element, mip, x, y, width, height, then destination id,
    // element, mip, x, y. Width and height appear once, so the copied region has the same size on
    // both sides.
    RecordCommand(kGfxCmdCopyTextureRegion,
                  GfxCmdCopyTextureRegion{{source.m_ID, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                           destination.m_ID, destinationElement, destinationMip, destinationX,
                                           destinationY}});
}

void GfxDeviceClient::GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight)
{
    if (!IsGateOpen(kGfxCmdGetTextureInfo))
        return m_RealDevice->GetTextureInfo(texture, outWidth, outHeight);
    // Both 1 until the worker writes them.
    int32_t result[2] = {1, 1};
    // The command carries the address of the local array, so the reads below rely on the worker
    // having finished the command by the time RecordCommand returns.
    RecordCommand(kGfxCmdGetTextureInfo, GfxCmdTextureInfo{texture.m_ID, result});
    // Either output may be null when the caller wants just one of the two dimensions.
    if (outWidth != nullptr)
        *outWidth = result[0];
    if (outHeight != nullptr)
        *outHeight = result[1];
}

void GfxDeviceClient::UploadTextureLevel(TextureID texture, int32_t mipLevel, int32_t width, int32_t height,
                                         const void* data, size_t dataSize, int32_t format)
{
    if (!IsGateOpen(kGfxCmdUploadTextureLevel))
        return m_RealDevice->UploadTextureLevel(texture, mipLevel, width, height, data, dataSize, format);
    // The header holds this adjusted length rather than dataSize, so a null pointer is described
    // as 0 bytes and the data block is left out altogether. The reader has to skip the block on 0
    // in the same way.
    const uint64_t bytes = data != nullptr ? dataSize : 0;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdUploadTextureLevel);
    writer.Write(GfxCmdTextureLevel{texture.m_ID, mipLevel, width, height, format, bytes});
    if (bytes > 0)
        writer.WriteBufferData(data, bytes, false);
    EndCommand(kGfxCmdUploadTextureLevel);
}

// ---- Frames, flushes and read-back

void GfxDeviceClient::DynamicVBOFrameAdvance(uint32_t frameIndex)
{
    if (!IsGateOpen(kGfxCmdDynamicVBOFrameAdvance))
        return m_RealDevice->DynamicVBOFrameAdvance(frameIndex);
    // The frame index is recorded in order with the draws, so the real device moves to the next
    // frame's dynamic buffers after the draws that came before.
    RecordCommand(kGfxCmdDynamicVBOFrameAdvance, frameIndex);
}

void GfxDeviceClient::Flush()
{
    if (!IsGateOpen(kGfxCmdFlush))
        return m_RealDevice->Flush();
    RecordCommand(kGfxCmdFlush);
}

void GfxDeviceClient::FinishRendering()
{
    // Whether this thread also waits for the work to finish is not decided here; on the open path
    // the function does no more than record the command.
    if (!IsGateOpen(kGfxCmdFinishRendering))
        return m_RealDevice->FinishRendering();
    RecordCommand(kGfxCmdFinishRendering);
}

bool GfxDeviceClient::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!IsGateOpen(kGfxCmdCaptureScreenshot))
        return m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // The result starts as false and is written through its address, so a capture that reports
    // nothing counts as failed. The pixel buffer also goes by address and must stay valid until
    // the command is done.
    bool result = false;
    RecordCommand(kGfxCmdCaptureScreenshot, GfxCmdScreenshot{{x, y, width, height}, rgba32, &result});
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t destX, int32_t destY)
{
    if (!IsGateOpen(kGfxCmdReadbackImage))
        return m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY);
    bool result = false;
    // The image is named by address, and the worker writes into it directly. Both it and the local
    // result have to outlive the command, and the image should not be touched from another thread
    // meanwhile.
    RecordCommand(kGfxCmdReadbackImage, GfxCmdReadback{&image, {x, y, width, height, destX, destY}, &result});
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                            int32_t height)
{
    // A direct call needs the real surface behind the client's record. The recorded command keeps
    // the client's surface, so the lookup is left to the worker, by which time a recorded creation
    // has been run.
    if (!IsGateOpen(kGfxCmdGrabIntoRenderTexture))
        return m_RealDevice->GrabIntoRenderTexture(RealSurfaceOf(surface), x, y, width, height);
    RecordCommand(kGfxCmdGrabIntoRenderTexture, GfxCmdGrab{surface, {x, y, width, height}});
}

void GfxDeviceClient::BeforeDrawCall()
{
    // Marks the bound surfaces as drawn to, on both paths. This replaces a cleared mark set by
    // Clear, as the contents no longer come from the clear alone.
    SetBoundSurfacesTracking(kSurfaceLoadDrawn);
    // The worker's draws apply the built-in state on the real device themselves.
    if (!m_Serializing)
        m_RealDevice->BeforeDrawCall();
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!IsGateOpen(kGfxCmdSetActiveContext))
    {
        m_RealDevice->SetActiveContext(context);
        // A new context can bring other back buffers, so the client's records are refreshed after
        // the switch; doing it before would read those of the old context.
        RefreshBackBufferRecords();
        return;
    }
    // The two back-buffer records travel with the context, giving the worker what the direct path
    // updates itself right after the switch.
    RecordCommand(kGfxCmdSetActiveContext, static_cast<const void*>(context),
                  static_cast<const void*>(m_BackBufferColor), static_cast<const void*>(m_BackBufferDepth));
}

int32_t GfxDeviceClient::RefreshBackBuffer()
{
    if (!IsGateOpen(kGfxCmdRefreshBackBuffer))
    {
        const int32_t result = m_RealDevice->RefreshBackBuffer();
        // The result is stored first so that the records can be refreshed after the real device
        // has done its part and before the value is returned.
        RefreshBackBufferRecords();
        return result;
    }
    RecordCommand(kGfxCmdRefreshBackBuffer, static_cast<const void*>(m_BackBufferColor),
                  static_cast<const void*>(m_BackBufferDepth));
    // The real result is not known yet when the command is recorded, so callers get 0 here and
    // cannot use the return value to learn what the worker found.
    return 0;
}

// ---- Debug names and markers

void GfxDeviceClient::WriteObjectName(GfxCommandId id, const void* object, const char* name)
{
    // The length word is worked out once and used for both the header and the string, so the two
    // cannot disagree about how many bytes follow.
    const uint32_t lengthWord = GfxCommandWriter::StringLengthWord(name);
    GfxCommandWriter& writer = BeginCommand(id);
    writer.Write(GfxCmdObjectName{object, lengthWord});
    writer.WriteString(name, lengthWord);
    EndCommand(id);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!IsGateOpen(kGfxCmdSetTextureName))
        return m_RealDevice->SetTextureName(texture, name);
    const uint32_t lengthWord = GfxCommandWriter::StringLengthWord(name);
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetTextureName);
    // Textures are named by id rather than by address, so they have their own header and do not go
    // through WriteObjectName.
    writer.Write(GfxCmdTextureName{texture.m_ID, lengthWord});
    writer.WriteString(name, lengthWord);
    EndCommand(kGfxCmdSetTextureName);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!IsGateOpen(kGfxCmdSetRenderSurfaceName))
        return m_RealDevice->SetRenderSurfaceName(RealSurfaceOf(surface), name);
    // The client's record is written as the object, and the worker has to find the real surface
    // from it; the direct path above does that lookup before the call.
    WriteObjectName(kGfxCmdSetRenderSurfaceName, surface, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!IsGateOpen(kGfxCmdSetBufferName))
        return m_RealDevice->SetBufferName(RealBuffer(buffer), name);
    WriteObjectName(kGfxCmdSetBufferName, buffer, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!IsGateOpen(kGfxCmdSetGpuProgramName))
        return m_RealDevice->SetGpuProgramName(program, name);
    // A program needs no unwrapping on either path: CreateGpuProgram returns the real device's own
    // object, unlike buffers and surfaces, which have client records.
    WriteObjectName(kGfxCmdSetGpuProgramName, program, name);
}

void GfxDeviceClient::DebugMarkerHook()
{
    if (!IsGateOpen(kGfxCmdDebugMarkerHook))
        return m_RealDevice->DebugMarkerHook();
    RecordCommand(kGfxCmdDebugMarkerHook);
}

// ---- Plug-ins and hooks

void GfxDeviceClient::InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data)
{
    // On both paths the callback gets the caller's own data pointer. When recorded, the call
    // happens later on the worker, so the data must stay valid and unchanged until then.
    if (!IsGateOpen(kGfxCmdInvokePluginCallback))
        return m_RealDevice->InvokePluginCallback(callback, eventID, data);
    // No data size travels with this call: the data goes by address.
    RecordCommand(kGfxCmdInvokePluginCallback, reinterpret_cast<const void*>(callback), eventID, uint64_t(0),
                  static_cast<const void*>(data));
}

namespace
{
// The record travels by value: the caller's may be gone before the worker runs the callback.
GfxCmdPluginRecord CopyPluginRecord(const void* data)
{
    // The record starts zeroed, so null data gives all zeros. Otherwise a fixed number of bytes is
    // copied, and the caller's data must be at least that long even if the callback uses less.
    GfxCmdPluginRecord record{};
    if (data != nullptr)
        std::memcpy(record.bytes, data, sizeof(record.bytes));
    return record;
}
}

// The custom blit's destination is the client's surface record; the worker, which runs the
// callback, makes it the real surface (made by then), as a direct call does at once.
void GfxDeviceClient::InvokePluginCallbackFixed(GfxPluginCallback callback, void* data)
{
    // The gate test is the reverse of the one in the neighbouring functions: the recorded case
    // returns first, because the direct case needs several steps.
    if (IsGateOpen(kGfxCmdInvokePluginCallbackFixed))
        return RecordCommand(kGfxCmdInvokePluginCallbackFixed, reinterpret_cast<const void*>(callback), CopyPluginRecord(data));
    // The direct path also works on a copy, since WithRealBlitDestination changes the destination
    // in the record and the caller's data must keep naming the client's surface.
    GfxCmdPluginRecord record = CopyPluginRecord(data);
    WithRealBlitDestination(record);
    // A null from the caller is passed on as null, not as a pointer to the zeroed copy, so the
    // callback can still tell that there was no data.
    m_RealDevice->InvokePluginCallbackFixed(callback, data != nullptr ? record.bytes : nullptr);
}

void GfxDeviceClient::UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data)
{
    // A direct call passes the caller's pointer, so the callback may write results back into it. A
    // recorded call works on a copy, and changes the callback makes there do not reach the caller.
    if (!IsGateOpen(kGfxCmdUpdateTextureFromPlugin))
        return m_RealDevice->UpdateTextureFromPlugin(callback, data);
    RecordCommand(kGfxCmdUpdateTextureFromPlugin, reinterpret_cast<const void*>(callback), CopyPluginRecord(data));
}

void GfxDeviceClient::RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData)
{
    if (!IsGateOpen(kGfxCmdRunPluginRenderCallback))
        return m_RealDevice->RunPluginRenderCallback(callback, userData);
    // The user data goes by address and is not copied, in contrast to the fixed-size records
    // above. Its owner has to keep it until the worker has run the callback.
    RecordCommand(kGfxCmdRunPluginRenderCallback, reinterpret_cast<const void*>(callback),
                  static_cast<const void*>(userData));
}

void GfxDeviceClient::ExecuteDeviceCallback(int32_t eventType)
{
    if (!IsGateOpen(kGfxCmdExecuteDeviceCallback))
        return m_RealDevice->ExecuteDeviceCallback(eventType);
    RecordCommand(kGfxCmdExecuteDeviceCallback, eventType);
}

void GfxDeviceClient::ForwardToVRDevice(int32_t first, int32_t second)
{
    if (!IsGateOpen(kGfxCmdForwardToVRDevice))
        return m_RealDevice->ForwardToVRDevice(first, second);
    RecordCommand(kGfxCmdForwardToVRDevice, GfxCmdVRDeviceValues{first, second});
}

void GfxDeviceClient::ReportGpuSample(int32_t kind, int32_t value, int32_t id)
{
    if (!IsGateOpen(kGfxCmdReportGpuSample))
        return m_RealDevice->ReportGpuSample(kind, value, id);
    RecordCommand(kGfxCmdReportGpuSample, kind, value, id);
}

void GfxDeviceClient::FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind)
{
    if (!IsGateOpen(kGfxCmdFlushGpuSamples))
        return m_RealDevice->FlushGpuSamples(id, record, count, kind);
    // The record is passed by address together with its count, between the id and the kind. The
    // samples are read when the worker gets there, so the memory has to last that long.
    RecordCommand(kGfxCmdFlushGpuSamples, id, GfxCmdGpuSampleRecord{record, count}, kind);
}

void GfxDeviceClient::ComputeHook()
{
    if (!IsGateOpen(kGfxCmdComputeHook))
        return m_RealDevice->ComputeHook();
    RecordCommand(kGfxCmdComputeHook);
}

void GfxDeviceClient::AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor)
{
    if (!IsGateOpen(kGfxCmdAsyncResourceUpload))
        return m_RealDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB, waitFor);
    // The texture to wait for is reduced to its integer id, which keeps the payload a plain
    // structure of three integers.
    RecordCommand(kGfxCmdAsyncResourceUpload, GfxCmdAsyncUpload{timeSliceMs, bufferSizeMB, waitFor.m_ID});
}

void GfxDeviceClient::WaitOnAsyncUpload(TextureID texture, void* request, uint32_t generation, int32_t bufferSizeMB)
{
    if (!IsGateOpen(kGfxCmdWaitOnAsyncUpload))
        return m_RealDevice->WaitOnAsyncUpload(texture, request, generation, bufferSizeMB);
    // The request is named by address and accompanied by its generation, and both are forwarded as
    // given; nothing is looked up or compared on this thread.
    RecordCommand(kGfxCmdWaitOnAsyncUpload, GfxCmdWaitOnAsyncUpload{request, generation, texture.m_ID, bufferSizeMB});
}

void GfxDeviceClient::AsyncHookA()
{
    if (!IsGateOpen(kGfxCmdAsyncHookA))
        return m_RealDevice->AsyncHookA();
    RecordCommand(kGfxCmdAsyncHookA);
}

void GfxDeviceClient::AsyncHookB()
{
    if (!IsGateOpen(kGfxCmdAsyncHookB))
        return m_RealDevice->AsyncHookB();
    RecordCommand(kGfxCmdAsyncHookB);
}

// ---- Compute buffers and random-write targets

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset)
{
    if (!IsGateOpen(kGfxCmdSetComputeBufferData))
        return m_RealDevice->SetComputeBufferData(buffer, data, size, offset);
    GfxCommandWriter& writer = BeginCommand(kGfxCmdSetComputeBufferData);
    writer.Write(buffer);
    writer.Write(uint64_t(size));
    writer.Write(uint64_t(offset));
    // The final false asks for the bytes themselves in the stream, as for partial texture uploads,
    // so the caller may free or change its data after the call.
    writer.WriteBufferData(data, size, false);
    EndCommand(kGfxCmdSetComputeBufferData);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size, size_t offset)
{
    if (!IsGateOpen(kGfxCmdGetComputeBufferData))
        return m_RealDevice->GetComputeBufferData(buffer, destination, size, offset);
    // The destination is the caller's memory, to be filled when the command runs. It must hold at
    // least size bytes and stay valid until then; offset applies to the buffer, not to the
    // destination.
    RecordCommand(kGfxCmdGetComputeBufferData, buffer, uint64_t(size), uint64_t(offset),
                  static_cast<const void*>(destination));
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    if (!IsGateOpen(kGfxCmdSetComputeBufferCounterValue))
        return m_RealDevice->SetComputeBufferCounterValue(buffer, value);
    RecordCommand(kGfxCmdSetComputeBufferCounterValue, buffer, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             uint32_t destinationOffset)
{
    if (!IsGateOpen(kGfxCmdCopyComputeBufferCount))
        return m_RealDevice->CopyComputeBufferCount(source, destination, destinationOffset);
    // The count is copied between two buffers on the device, so no value comes back to this thread
    // and no wait is needed to use it in a later indirect draw.
    RecordCommand(kGfxCmdCopyComputeBufferCount, source, destination, destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    // One flag covers textures and buffers at all indices: it says that some random-write target
    // has been set since the last clear. It is set ahead of the gate test so that both paths leave
    // it the same.
    m_RandomWriteActive = true;
    if (!IsGateOpen(kGfxCmdSetRandomWriteTargetTexture))
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    RecordCommand(kGfxCmdSetRandomWriteTargetTexture, index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    m_RandomWriteActive = true;
    if (!IsGateOpen(kGfxCmdSetRandomWriteTargetBuffer))
        return m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
    RecordCommand(kGfxCmdSetRandomWriteTargetBuffer, index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    // All targets are cleared in one go, which is why a single flag is enough and no count of
    // bound indices is kept.
    m_RandomWriteActive = false;
    if (!IsGateOpen(kGfxCmdClearRandomWriteTargets))
        return m_RealDevice->ClearRandomWriteTargets();
    RecordCommand(kGfxCmdClearRandomWriteTargets);
}

// ---- Procedural draws

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!IsGateOpen(kGfxCmdDrawNullGeometry))
        return m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
    // The topology is widened to a 32-bit integer to give it a fixed size in the stream, whatever
    // type lies under the enum.
    RecordCommand(kGfxCmdDrawNullGeometry, int32_t(topology), vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset)
{
    if (!IsGateOpen(kGfxCmdDrawNullGeometryIndirect))
        return m_RealDevice->DrawNullGeometryIndirect(topology, arguments, offset);
    // The vertex and instance counts are not known here; they are taken from the arguments buffer
    // at the given offset when the draw runs, so earlier recorded writes to that buffer take
    // effect.
    RecordCommand(kGfxCmdDrawNullGeometryIndirect, int32_t(topology), arguments, offset);
}

void GfxDeviceClient::DrawIndexedInstanced(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                           int32_t instanceCount, int32_t baseVertex)
{
    // RealBuffer turns the client's index buffer into the real one for a direct call. The recorded
    // draw names the client's buffer instead, whose real counterpart may not have been made yet on
    // this side.
    if (!IsGateOpen(kGfxCmdDrawIndexedInstanced))
        return m_RealDevice->DrawIndexedInstanced(topology, RealBuffer(indexBuffer), indexCount, instanceCount, baseVertex);
    RecordCommand(kGfxCmdDrawIndexedInstanced, int32_t(topology), static_cast<const void*>(indexBuffer), indexCount,
                  instanceCount, baseVertex);
}

void GfxDeviceClient::DrawIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                          uint32_t offset)
{
    if (!IsGateOpen(kGfxCmdDrawIndexedIndirect))
        return m_RealDevice->DrawIndexedIndirect(topology, RealBuffer(indexBuffer), arguments, offset);
    // The index buffer goes by address and the arguments buffer by id, so the index buffer's
    // client object must not be freed before the worker reaches this draw.
    RecordCommand(kGfxCmdDrawIndexedIndirect, int32_t(topology), static_cast<const void*>(indexBuffer), arguments,
                  offset);
}
