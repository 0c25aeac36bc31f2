/*
 * Records rendering commands into one byte stream for later playback, beside lists of the things
 * the records name. A recording call adds the textures, materials, property sheets or draw sources
 * it needs to the lists, then appends a record: the kind, an aligned payload and, for arrays and
 * compute parameters, trailing bytes. Records point into the lists by index, so stream and lists
 * must be filled, copied and cleared together. Property sheets and fences stay alive through
 * references held in the lists, while materials, meshes and textures are noted by instance ID.
 */
#include "camera/commandbuffers/RenderingCommandBuffer.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "shaders/material/Material.h"

namespace
{
// Turns an object into the ID that lists and records store, with 0 standing for null. Storing the
// ID means a recorded command holds no pointer to an object that may be destroyed before playback.
int32_t CommandBufferObjectID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

// ---- Layouts ----------------------------------------------------------------------------------

RenderCommandLayout GetRenderCommandLayout(int32_t kind)
{
    // Gives the fixed payload size and alignment of a kind, which a walk over the stream needs to
    // get from one record to the next. The trailing bytes of array and compute parameter records
    // are not part of this size; their count is in the payload. A new kind needs a line here as
    // well.
    switch (kind)
    {
// Alignment is reduced to two cases: a struct that holds 8-byte pointers gets 8, one made of
// 32-bit fields gets 4.
#define TOLVA_RENDER_COMMAND_LAYOUT(k, T) \
    case k: return {uint32_t(sizeof(RenderCommand::T)), alignof(RenderCommand::T) >= 8 ? 8u : 4u};
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawRenderer, DrawRenderer)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawMesh, DrawMesh)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawProcedural, DrawProcedural)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawProceduralIndirect, DrawProceduralIndirect)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawMeshInstanced, DrawMeshInstanced)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDrawMeshInstancedIndirect, DrawMeshInstancedIndirect)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetComputeParam, SetComputeParam)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetComputeTextureParam, SetComputeTextureParam)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetComputeBufferParam, SetComputeBufferParam)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandDispatchCompute, DispatchCompute)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandCopyCounterValue, CopyCounterValue)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetRenderTarget, SetRenderTarget)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetRenderTargets, SetRenderTargets)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetRandomWriteTarget, SetRandomWriteTarget)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetRandomWriteTargetBuffer, SetRandomWriteTargetBuffer)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetViewport, SetViewport)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandCopyTexture, CopyTexture)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandBlit, Blit)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandClearRenderTarget, ClearRenderTarget)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandGetTemporaryRT, GetTemporaryRT)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandReleaseTemporaryRT, ReleaseTemporaryRT)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalFloat, SetGlobalFloat)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalVector, SetGlobalVector)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalMatrix, SetGlobalMatrix)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalTexture, SetGlobalTexture)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalBuffer, SetGlobalBuffer)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalFloatArray, SetGlobalArray)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalVectorArray, SetGlobalArray)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalMatrixArray, SetGlobalArray)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetShaderKeyword, SetShaderKeyword)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetViewProjectionMatrices, SetViewProjectionMatrices)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetGlobalDepthBias, SetGlobalDepthBias)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandSetShadowSamplingMode, SetShadowSamplingMode)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandIssuePluginEvent, IssuePluginEvent)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandNoOperationA, NoOperation)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandNoOperationB, NoOperation)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandInsertGPUFence, GPUFenceCommand)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandWaitOnGPUFence, GPUFenceCommand)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandGenerateMips, GenerateMips)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandIssuePluginEventAndData, IssuePluginEventAndData)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandIssuePluginCustomBlit, IssuePluginCustomBlit)
    TOLVA_RENDER_COMMAND_LAYOUT(kRenderCommandIssuePluginCustomTextureUpdate, IssuePluginCustomTextureUpdate)
#undef TOLVA_RENDER_COMMAND_LAYOUT
    case kRenderCommandClearRandomWriteTargets: return {0u, 4u};
    // Alignment 0 marks an unknown kind. It differs from the clear command above, which also has
    // an empty payload but reports alignment 4.
    default: return {0u, 0u};
    }
}

// ---- Fences -----------------------------------------------------------------------------------

GPUFence* GPUFence::Create()
{
    return TOLVA_NEW(GPUFence, kMemRenderer)();
}

void GPUFence::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference. The acquire-release order makes what other holders wrote before their own release
    // visible here before the fence is deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        GPUFence* self = this;
        TOLVA_DELETE(self, kMemRenderer);
    }
}

// ---- Temporaries ------------------------------------------------------------------------------

void ReleaseTempRTPairs(TempRTPairList& list)
{
    if (list.empty())
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    // An entry may carry no texture; such a pair has nothing to give back and just leaves with the
    // list.
    for (TempRTPair& pair : list)
        if (pair.texture != nullptr)
            pool.ReleaseTempBuffer(pair.texture);
    // Emptying the list turns a second call into a no-op, so no texture goes back to the pool
    // twice.
    list.clear_dealloc();
}

// ---- Lifetime ---------------------------------------------------------------------------------

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const char* name)
    : m_Label(label), m_Commands(label), m_PropertySheets(label), m_MaterialData(label), m_OwnTempRTs(label),
      m_DrawSources(label), m_DrawNodeIndices(label), m_TextureIDs(label), m_Textures(label), m_MaterialIDs(label),
      m_Materials(label), m_Shaders(label), m_RenderTextureIDs(label), m_RenderTextures(label),
      m_Name(name != nullptr ? name : ""), m_GPUFences(label)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Clear does not touch m_OwnTempRTs or m_DrawNodeIndices, so it cannot stand in for the
    // cleanup after execution, which goes first.
    CleanupAfterExecute();
    Clear();
}

RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label, const char* name)
{
    // The label is used twice: for the allocation of the object itself and, kept in m_Label, for
    // its lists and the later delete.
    return TOLVA_NEW(RenderingCommandBuffer, label)(label, name);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(MemLabelId label, const RenderingCommandBuffer& source)
{
    RenderingCommandBuffer* copy = Create(label, source.m_Name.c_str());
    // The bytes can be taken over unchanged because records refer to list entries by index, and
    // the lists below are copied in the same order. Index 2 in a copied record finds the same
    // material ID as in the source.
    copy->m_Commands = source.m_Commands;
    copy->m_PropertySheets = source.m_PropertySheets;
    // Both buffers now list the same sheets and each one releases its list in Clear, so the copy
    // takes its own reference per entry. The sheets are shared, not cloned.
    for (ShaderPropertySheet* sheet : copy->m_PropertySheets)
        if (sheet != nullptr)
            sheet->AddRef();
    // Only the ID lists are copied. The lists m_Textures, m_Materials, m_Shaders and
    // m_RenderTextures start out empty in the copy.
    copy->m_DrawSources = source.m_DrawSources;
    copy->m_TextureIDs = source.m_TextureIDs;
    copy->m_MaterialIDs = source.m_MaterialIDs;
    copy->m_RenderTextureIDs = source.m_RenderTextureIDs;
    // Temporaries belong to the execution that got them: the copy starts without any, so
    // that no texture is given back twice.
    copy->m_GPUFences = source.m_GPUFences;
    // The copied fence records hold the same raw fence pointers, and these references keep them
    // valid after the source is cleared.
    for (GPUFence* fence : copy->m_GPUFences)
        fence->AddRef();
    return copy;
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label is read out first because it lives in the object being deleted, while it is
        // still needed to free the memory.
        const MemLabelId label = m_Label;
        RenderingCommandBuffer* self = this;
        TOLVA_DELETE(self, label);
    }
}

void RenderingCommandBuffer::Clear()
{
    // The stream goes first, since its records hold indices into the lists and raw fence pointers
    // that mean nothing once the rest is emptied. Payloads are plain bytes, so no destructors run
    // for them.
    m_Commands.clear();
    m_DrawSources.clear_dealloc();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Release();
    m_PropertySheets.clear_dealloc();
    m_TextureIDs.clear_dealloc();
    m_Textures.clear_dealloc();
    m_MaterialIDs.clear_dealloc();
    m_Materials.clear_dealloc();
    m_Shaders.clear_dealloc();
    m_RenderTextureIDs.clear_dealloc();
    m_RenderTextures.clear_dealloc();
    // A fence is listed once per command that used it and is released just as often, which
    // balances the references taken in AddFence.
    for (GPUFence* fence : m_GPUFences)
        fence->Release();
    m_GPUFences.clear_dealloc();
}

// ---- References -------------------------------------------------------------------------------

uint32_t RenderingCommandBuffer::AddTexture(int32_t instanceID)
{
    // Returns the position of the new entry, which the record then stores: the third texture added
    // gets 2. Equal IDs are not merged, and an ID of 0 takes a slot too, so the index is valid for
    // the list whatever the ID.
    m_TextureIDs.push_back(instanceID);
    return uint32_t(m_TextureIDs.size() - 1);
}

uint32_t RenderingCommandBuffer::AddMaterial(Material* material)
{
    // A null material is listed as ID 0 instead of being left out, so a record has a material
    // index in every case.
    m_MaterialIDs.push_back(CommandBufferObjectID(material));
    return uint32_t(m_MaterialIDs.size() - 1);
}

uint32_t RenderingCommandBuffer::AddRenderTexture(int32_t instanceID)
{
    m_RenderTextureIDs.push_back(instanceID);
    return uint32_t(m_RenderTextureIDs.size() - 1);
}

int32_t RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    // Null is the one case without an entry: the record gets -1, which no list position can equal.
    // This is why the result is signed, unlike that of the other add methods.
    if (sheet == nullptr)
        return -1;
    // This reference keeps the sheet alive between recording and playback, even if the caller
    // drops its own; Clear gives it back.
    sheet->AddRef();
    m_PropertySheets.push_back(sheet);
    return int32_t(m_PropertySheets.size() - 1);
}

uint32_t RenderingCommandBuffer::AddDrawSource(int32_t rendererID, int32_t meshID, uint32_t material, uint32_t flags)
{
    // Notes what a draw takes its geometry from. Callers fill either the renderer ID or the mesh
    // ID and pass 0 for the other, and the material is the index returned by AddMaterial, not an
    // ID.
    m_DrawSources.push_back({rendererID, meshID, material, flags});
    return uint32_t(m_DrawSources.size() - 1);
}

void RenderingCommandBuffer::AddFence(GPUFence* fence)
{
    if (fence == nullptr)
        return;
    // Fence records contain the bare pointer, so this list entry is what keeps the fence alive for
    // as long as the record exists. Inserting and then waiting on one fence gives two entries and
    // two references.
    fence->AddRef();
    m_GPUFences.push_back(fence);
}

// ---- Stream -----------------------------------------------------------------------------------

void RenderingCommandBuffer::AppendRecord(int32_t kind, const void* payload, uint32_t size, uint32_t align)
{
    // A record is its 4-byte kind on a 4-byte boundary, then the payload on its own alignment.
    // With 21 bytes in the stream and a payload of 24 bytes aligned to 8, the kind goes to 24, the
    // payload to 32 and the stream ends at 56. The payload is copied byte by byte, so it must be a
    // plain struct that owns nothing.
    const uint32_t start = AlignRenderCommandOffset(uint32_t(m_Commands.size()), 4);
    const uint32_t payloadStart = AlignRenderCommandOffset(start + 4, align < 4 ? 4 : align);
    const uint32_t end = AlignRenderCommandOffset(payloadStart + size, 4);
    const size_t before = m_Commands.size();
    m_Commands.resize_uninitialized(end);
    // The resize leaves the new bytes undefined. Zeroing from the old end also covers the gaps
    // before the kind and before the payload, 21 to 23 and 28 to 31 in the example, so padding has
    // the same content every time.
    std::memset(m_Commands.data() + before, 0, end - before);
    std::memcpy(m_Commands.data() + start, &kind, 4);
    if (size > 0)
        std::memcpy(m_Commands.data() + payloadStart, payload, size);
    // The stream ends right after the payload; the next record aligns itself.
    m_Commands.resize_uninitialized(payloadStart + size);
}

void RenderingCommandBuffer::AppendTrailing(const void* bytes, uint32_t size)
{
    // Must come straight after the append of the record the bytes belong to: they start right
    // where its payload ends, with no padding or size of their own. An odd length is fine, because
    // the next record rounds its start up.
    const size_t before = m_Commands.size();
    m_Commands.resize_uninitialized(before + size);
    // With size 0 the source pointer may be null, and memcpy must not be given one even for zero
    // bytes.
    if (size > 0)
        std::memcpy(m_Commands.data() + before, bytes, size);
}

// ---- Recording --------------------------------------------------------------------------------

void RenderingCommandBuffer::DrawRenderer(int32_t rendererID, Material* material, int32_t subMesh, int32_t pass)
{
    // The material is listed once and its index goes into both the draw source and the record, so
    // the two agree.
    const uint32_t materialIndex = AddMaterial(material);
    const uint32_t source = AddDrawSource(rendererID, 0, materialIndex, 0);
    // Sub-mesh and pass are kept in 16 bits. A value of -1 survives the cast, but anything above
    // 32767 does not fit.
    Append(kRenderCommandDrawRenderer, RenderCommand::DrawRenderer{materialIndex, int16_t(subMesh), int16_t(pass), source});
}

void RenderingCommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material, int32_t subMesh,
                                      int32_t pass, ShaderPropertySheet* properties)
{
    const uint32_t materialIndex = AddMaterial(material);
    // A mesh draw leaves the renderer ID at 0, the reverse of DrawRenderer.
    const uint32_t source = AddDrawSource(0, CommandBufferObjectID(mesh), materialIndex, 0);
    // AddPropertySheet runs while the payload is being built, so the sheet is listed before the
    // record that names it; without properties the field is -1.
    Append(kRenderCommandDrawMesh, RenderCommand::DrawMesh{matrix, materialIndex, int16_t(subMesh), int16_t(pass),
                                                           AddPropertySheet(properties), source});
}

void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, Material* material, int32_t pass, uint32_t topology,
                                            uint32_t vertexCount, uint32_t instanceCount, ShaderPropertySheet* properties)
{
    // There is no renderer or mesh here, so no draw source is added and the record carries the
    // material index alone. The pass keeps its full 32 bits, unlike in the mesh draws.
    const uint32_t materialIndex = AddMaterial(material);
    Append(kRenderCommandDrawProcedural, RenderCommand::DrawProcedural{matrix, materialIndex, pass, topology, vertexCount,
                                                                       instanceCount, AddPropertySheet(properties)});
}

void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int32_t pass,
                                                    uint32_t topology, int32_t arguments, uint32_t argumentsOffset,
                                                    ShaderPropertySheet* properties)
{
    const uint32_t materialIndex = AddMaterial(material);
    // Takes the place of the vertex and instance counts with the arguments value and an offset,
    // both stored as given.
    Append(kRenderCommandDrawProceduralIndirect,
           RenderCommand::DrawProceduralIndirect{matrix, materialIndex, pass, topology, arguments, argumentsOffset,
                                                 AddPropertySheet(properties)});
}

void RenderingCommandBuffer::DrawMeshInstanced(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass,
                                               ShaderPropertySheet* properties)
{
    const uint32_t materialIndex = AddMaterial(material);
    // The last argument is the flags value, and this is the one draw that sets it to 1. The record
    // has no matrix and no instance count.
    const uint32_t source = AddDrawSource(0, CommandBufferObjectID(mesh), materialIndex, 1);
    Append(kRenderCommandDrawMeshInstanced, RenderCommand::DrawMeshInstanced{materialIndex, int16_t(subMesh), int16_t(pass),
                                                                             AddPropertySheet(properties), source});
}

void RenderingCommandBuffer::DrawMeshInstancedIndirect(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass,
                                                       int32_t arguments, int32_t argumentsOffset,
                                                       ShaderPropertySheet* properties)
{
    const uint32_t materialIndex = AddMaterial(material);
    // Flags stay 0 here although the draw is instanced; the arguments value and its offset are in
    // the record instead.
    const uint32_t source = AddDrawSource(0, CommandBufferObjectID(mesh), materialIndex, 0);
    Append(kRenderCommandDrawMeshInstancedIndirect,
           RenderCommand::DrawMeshInstancedIndirect{materialIndex, int16_t(subMesh), int16_t(pass), arguments,
                                                    argumentsOffset, AddPropertySheet(properties), source});
}

void RenderingCommandBuffer::SetComputeParam(int32_t shaderID, int32_t nameID, const void* bytes, int32_t byteCount)
{
    // A negative count would turn into a huge unsigned size below: -1 would ask for 4294967295
    // trailing bytes. Clamped to 0, the call still leaves a record, with no data behind it.
    if (byteCount < 0)
        byteCount = 0;
    // The record states the clamped count, which must equal the bytes appended next, since it is
    // the only trace of their length in the stream.
    Append(kRenderCommandSetComputeParam, RenderCommand::SetComputeParam{shaderID, nameID, byteCount});
    AppendTrailing(bytes, uint32_t(byteCount));
}

void RenderingCommandBuffer::SetComputeTextureParam(int32_t shaderID, uint32_t kernel, int32_t nameID,
                                                    const RenderTargetIdentifier& texture)
{
    // The texture's instance ID goes into the payload itself, not into m_TextureIDs, so this field
    // is an ID and not an index.
    Append(kRenderCommandSetComputeTextureParam, RenderCommand::SetComputeTextureParam{
                                                     shaderID, kernel, nameID, texture.instanceID, texture.builtinType,
                                                     texture.nameID});
}

void RenderingCommandBuffer::SetComputeBufferParam(int32_t shaderID, uint32_t kernel, int32_t nameID, int32_t bufferHandle)
{
    Append(kRenderCommandSetComputeBufferParam, RenderCommand::SetComputeBufferParam{shaderID, kernel, nameID, bufferHandle});
}

void RenderingCommandBuffer::DispatchCompute(int32_t shaderID, uint32_t kernel, uint32_t x, uint32_t y, uint32_t z)
{
    // Shares its kind with the indirect form. Here the group counts are filled and the last two
    // fields, arguments and offset, are 0: 8 by 8 by 1 groups give 8, 8, 1, 0, 0.
    Append(kRenderCommandDispatchCompute, RenderCommand::DispatchCompute{shaderID, kernel, x, y, z, 0, 0});
}

void RenderingCommandBuffer::DispatchComputeIndirect(int32_t shaderID, uint32_t kernel, int32_t arguments,
                                                     uint32_t argumentsOffset)
{
    // The mirror image of the direct form: group counts are 0 and the arguments value tells the
    // two apart, so an arguments value of 0 would look like a direct dispatch of no groups.
    Append(kRenderCommandDispatchCompute,
           RenderCommand::DispatchCompute{shaderID, kernel, 0, 0, 0, arguments, argumentsOffset});
}

void RenderingCommandBuffer::CopyCounterValue(CommandBufferComputeBuffer* source, CommandBufferComputeBuffer* destination,
                                              uint32_t offset)
{
    // Both buffers are stored as plain pointers and no reference is taken on either, in contrast
    // to fences and property sheets.
    Append(kRenderCommandCopyCounterValue, RenderCommand::CopyCounterValue{source, destination, offset, 0});
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int32_t mip, int32_t face, int32_t slice)
{
    // A target is described by three values: an index for its instance ID, its built-in type and
    // its name ID. The index is added even when the ID is 0, so all three are present for each
    // form of target.
    Append(kRenderCommandSetRenderTarget,
           RenderCommand::SetRenderTarget{AddRenderTexture(target.instanceID), target.builtinType, target.nameID, mip, face,
                                          slice});
}

void RenderingCommandBuffer::SetRenderTargets(int32_t colorCount, const RenderTargetIdentifier* colors,
                                              const RenderTargetIdentifier& depth, int32_t mip, int32_t face, int32_t slice)
{
    // Starts zeroed, so colour slots past the count hold 0. As 0 is also a valid index, colorCount
    // alone tells which slots are in use.
    RenderCommand::SetRenderTargets record = {};
    if (colorCount < 0)
        colorCount = 0;
    // The arrays in the record have a fixed length; extra colours are dropped here, before the
    // loop can write past their end.
    if (colorCount > RenderCommand::SetRenderTargets::kMaxColors)
        colorCount = RenderCommand::SetRenderTargets::kMaxColors;
    record.colorCount = colorCount;
    for (int32_t i = 0; i < colorCount; ++i)
    {
        record.colorRenderTextures[i] = AddRenderTexture(colors[i].instanceID);
        record.colorBuiltinTypes[i] = colors[i].builtinType;
        record.colorNameIDs[i] = colors[i].nameID;
    }
    // Depth is listed after the colours and takes a slot in every case. With an empty list and two
    // colours, the colours get 0 and 1 and depth gets 2.
    record.depthRenderTexture = AddRenderTexture(depth.instanceID);
    record.depthBuiltinType = depth.builtinType;
    record.depthNameID = depth.nameID;
    record.mip = mip;
    record.face = face;
    record.slice = slice;
    Append(kRenderCommandSetRenderTargets, record);
}

void RenderingCommandBuffer::SetRandomWriteTarget(int32_t slot, RenderTexture* texture)
{
    // A null texture is recorded with ID 0, so the command for that slot still reaches the stream.
    Append(kRenderCommandSetRandomWriteTarget,
           RenderCommand::SetRandomWriteTarget{slot, AddRenderTexture(CommandBufferObjectID(texture))});
}

void RenderingCommandBuffer::SetRandomWriteTargetBuffer(int32_t slot, CommandBufferComputeBuffer* buffer, bool preserveCounter)
{
    // Zeroing the whole record first gives fields not assigned below a fixed value before the
    // struct is copied into the stream.
    RenderCommand::SetRandomWriteTargetBuffer record = {};
    record.slot = slot;
    record.preserveCounter = preserveCounter ? 1 : 0;
    record.buffer = buffer;
    Append(kRenderCommandSetRandomWriteTargetBuffer, record);
}

void RenderingCommandBuffer::ClearRandomWriteTargets()
{
    // Goes to AppendRecord directly because there is no payload struct to pass. Only the kind is
    // written: a stream of 20 bytes ends at 24, in line with the size of 0 in the layout table.
    AppendRecord(kRenderCommandClearRandomWriteTargets, nullptr, 0, 4);
}

void RenderingCommandBuffer::SetViewport(const RectInt& rect)
{
    Append(kRenderCommandSetViewport, RenderCommand::SetViewport{rect});
}

void RenderingCommandBuffer::CopyTexture(const RenderTargetIdentifier& source, int32_t sourceElement, int32_t sourceMip,
                                         const RectInt& region, const RenderTargetIdentifier& destination,
                                         int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                         int32_t destinationY, int32_t mode)
{
    RenderCommand::CopyTexture record = {};
    // Source and destination both go into the texture list here, while Blit puts its destination
    // into the render texture list. Playback has to look each index up in the list it came from.
    record.source = AddTexture(source.instanceID);
    record.sourceBuiltinType = source.builtinType;
    record.sourceNameID = source.nameID;
    record.sourceElement = sourceElement;
    record.sourceMip = sourceMip;
    record.sourceX = region.x;
    record.sourceY = region.y;
    // One size serves both sides: the destination has a position but no width or height of its
    // own, so the copy does not scale.
    record.sourceWidth = region.width;
    record.sourceHeight = region.height;
    record.destination = AddTexture(destination.instanceID);
    record.destinationBuiltinType = destination.builtinType;
    record.destinationNameID = destination.nameID;
    record.destinationElement = destinationElement;
    record.destinationMip = destinationMip;
    record.destinationX = destinationX;
    record.destinationY = destinationY;
    record.mode = mode;
    Append(kRenderCommandCopyTexture, record);
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  Material* material, int32_t pass, const Vector2f& scale, const Vector2f& offset)
{
    RenderCommand::Blit record = {};
    record.source = AddTexture(source.instanceID);
    record.sourceBuiltinType = source.builtinType;
    record.sourceNameID = source.nameID;
    // Indexes m_RenderTextureIDs, whereas the source above indexes m_TextureIDs. Equal numbers in
    // the two fields do not mean the same texture.
    record.destination = AddRenderTexture(destination.instanceID);
    record.destinationBuiltinType = destination.builtinType;
    record.destinationNameID = destination.nameID;
    // A blit without a material still gets a list entry, with ID 0.
    record.material = AddMaterial(material);
    record.pass = int16_t(pass);
    record.scale[0] = scale.x;
    record.scale[1] = scale.y;
    record.offset[0] = offset.x;
    record.offset[1] = offset.y;
    Append(kRenderCommandBlit, record);
}

void RenderingCommandBuffer::ClearRenderTarget(uint32_t flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    Append(kRenderCommandClearRenderTarget,
           RenderCommand::ClearRenderTarget{{color.r, color.g, color.b, color.a}, flags, depth, stencil});
}

void RenderingCommandBuffer::GetTemporaryRT(int32_t nameID, const RenderTextureDesc& desc, int32_t filterMode,
                                            bool stereoUsage)
{
    // Recording only notes the request: no texture is taken from the pool here, and the descriptor
    // is copied so the caller's may change afterwards.
    RenderCommand::GetTemporaryRT record = {};
    record.nameID = nameID;
    record.desc = desc;
    record.filterMode = filterMode;
    record.stereoUsage = stereoUsage ? 1 : 0;
    Append(kRenderCommandGetTemporaryRT, record);
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t nameID)
{
    // Names the temporary by the same kind of name ID that GetTemporaryRT records; whether such a
    // temporary exists is not checked while recording.
    Append(kRenderCommandReleaseTemporaryRT, RenderCommand::ReleaseTemporaryRT{nameID});
}

void RenderingCommandBuffer::SetGlobalFloat(int32_t nameID, float value)
{
    Append(kRenderCommandSetGlobalFloat, RenderCommand::SetGlobalFloat{nameID, value});
}

void RenderingCommandBuffer::SetGlobalVector(int32_t nameID, const Vector4f& value)
{
    Append(kRenderCommandSetGlobalVector, RenderCommand::SetGlobalVector{nameID, {value.x, value.y, value.z, value.w}});
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value)
{
    Append(kRenderCommandSetGlobalMatrix, RenderCommand::SetGlobalMatrix{nameID, value});
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture)
{
    // The identifier is split up: its instance ID moves to the texture list and leaves an index,
    // while built-in type and name ID stay in the record.
    Append(kRenderCommandSetGlobalTexture,
           RenderCommand::SetGlobalTexture{nameID, AddTexture(texture.instanceID), texture.builtinType, texture.nameID});
}

void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameID, int32_t bufferHandle)
{
    Append(kRenderCommandSetGlobalBuffer, RenderCommand::SetGlobalBuffer{nameID, bufferHandle});
}

void RenderingCommandBuffer::AppendGlobalArray(int32_t kind, int32_t nameID, const void* values, int32_t count,
                                               uint32_t elementSize)
{
    // Null values or a count below 1 give a record with count 0 and nothing behind it. The count
    // and the trailing bytes have to agree, or the bytes that follow would be read as the wrong
    // thing: null with a count of 4 must not announce four elements.
    count = values != nullptr && count > 0 ? count : 0;
    Append(kind, RenderCommand::SetGlobalArray{nameID, count});
    // The values are copied into the stream, so the caller's array may go away after the call.
    // Three vectors of 16 bytes add 48 bytes after the payload.
    AppendTrailing(values, uint32_t(count) * elementSize);
}

void RenderingCommandBuffer::SetGlobalFloatArray(int32_t nameID, const float* values, int32_t count)
{
    // The last argument is the size of one element in bytes: 4 for a float, 16 for a vector of
    // four floats and 64 for a matrix of sixteen. It must match the type behind the untyped
    // pointer, because the helper cannot check it.
    AppendGlobalArray(kRenderCommandSetGlobalFloatArray, nameID, values, count, 4);
}

void RenderingCommandBuffer::SetGlobalVectorArray(int32_t nameID, const Vector4f* values, int32_t count)
{
    AppendGlobalArray(kRenderCommandSetGlobalVectorArray, nameID, values, count, 16);
}

void RenderingCommandBuffer::SetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int32_t count)
{
    AppendGlobalArray(kRenderCommandSetGlobalMatrixArray, nameID, values, count, 64);
}

void RenderingCommandBuffer::SetShaderKeyword(int32_t keyword, bool enable)
{
    RenderCommand::SetShaderKeyword record = {};
    record.keyword = keyword;
    record.enable = enable ? 1 : 0;
    Append(kRenderCommandSetShaderKeyword, record);
}

void RenderingCommandBuffer::SetViewProjectionMatrices(const Matrix4x4f* view, const Matrix4x4f* projection)
{
    RenderCommand::SetViewProjectionMatrices record = {};
    // A null matrix is stored as identity so the field holds a defined value. The flags below keep
    // the difference between a matrix that was left out and an identity that was really passed.
    record.view = view != nullptr ? *view : Matrix4x4f::identity;
    record.projection = projection != nullptr ? *projection : Matrix4x4f::identity;
    record.hasView = view != nullptr ? 1 : 0;
    record.hasProjection = projection != nullptr ? 1 : 0;
    Append(kRenderCommandSetViewProjectionMatrices, record);
}

void RenderingCommandBuffer::SetGlobalDepthBias(float bias, float slopeBias)
{
    Append(kRenderCommandSetGlobalDepthBias, RenderCommand::SetGlobalDepthBias{bias, slopeBias});
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int32_t mode)
{
    // The shadow map is listed with the render textures, so its index belongs to the same list as
    // those of the render target commands.
    Append(kRenderCommandSetShadowSamplingMode,
           RenderCommand::SetShadowSamplingMode{AddRenderTexture(shadowMap.instanceID), shadowMap.builtinType,
                                                shadowMap.nameID, mode});
}

void RenderingCommandBuffer::IssuePluginEvent(GfxPluginCallback callback, uint32_t eventID)
{
    // The callback is only stored; it is not called while recording.
    Append(kRenderCommandIssuePluginEvent, RenderCommand::IssuePluginEvent{callback, eventID, 0});
}

void RenderingCommandBuffer::IssuePluginEventAndData(GfxPluginCallback callback, uint32_t eventID, void* data)
{
    // The data pointer is stored, not what it points to, so the memory must stay valid for as long
    // as the buffer can be executed. This also holds for copies, which carry the same pointer.
    Append(kRenderCommandIssuePluginEventAndData, RenderCommand::IssuePluginEventAndData{callback, eventID, 0, data});
}

void RenderingCommandBuffer::IssuePluginCustomBlit(PluginCustomBlitCallback callback, uint32_t command,
                                                   const RenderTargetIdentifier& source,
                                                   const RenderTargetIdentifier& destination, uint32_t argument1,
                                                   uint32_t argument2)
{
    // Keeps both identifiers whole inside the record, so neither the texture list nor the render
    // texture list gets an entry.
    Append(kRenderCommandIssuePluginCustomBlit,
           RenderCommand::IssuePluginCustomBlit{callback, command, source, destination, argument1, argument2, 0});
}

void RenderingCommandBuffer::IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, uint32_t textureID,
                                                            uint32_t userData)
{
    Append(kRenderCommandIssuePluginCustomTextureUpdate,
           RenderCommand::IssuePluginCustomTextureUpdate{callback, textureID, userData});
}

void RenderingCommandBuffer::InsertGPUFence(GPUFence* fence, uint32_t stage)
{
    // Takes the reference before the record with the bare pointer is written. A null fence adds no
    // list entry, yet the record is still appended and then holds null.
    AddFence(fence);
    Append(kRenderCommandInsertGPUFence, RenderCommand::GPUFenceCommand{fence, stage, 0});
}

void RenderingCommandBuffer::WaitOnGPUFence(GPUFence* fence, uint32_t stage)
{
    AddFence(fence);
    Append(kRenderCommandWaitOnGPUFence, RenderCommand::GPUFenceCommand{fence, stage, 0});
}

void RenderingCommandBuffer::GenerateMips(RenderTexture* texture)
{
    // Stores the instance ID directly, as the compute texture command does; a null texture leaves
    // 0 in the record.
    Append(kRenderCommandGenerateMips, RenderCommand::GenerateMips{CommandBufferObjectID(texture)});
}
