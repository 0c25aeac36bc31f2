// Running a command buffer: its references are resolved, its draw sources become render nodes,
// the device state it may change is saved, the records run in order and the state comes back.
// Temporaries it gets stay until CleanupAfterExecute.
#include <cstdarg>
#include <cstring>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "camera/imagefilters/Blit.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "core/logging/Log.h"
#include "core/math/ComputeTransformType.h"
#include "core/text/StringUtilities.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderNodeData.h"
#include "graphics/renderer/MeshRenderNodes.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/ImmediateDraws.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureCopy.h"
#include "graphics/renderer/Renderer.h"
#include "shaders/compute/ComputeShaderKernels.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr char kUnknownCommandMessage[] = "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s";
constexpr char kBuiltinNotFoundMessage[] = "CommandBuffer: built-in render texture type %i not found while executing %s (%s)";
constexpr char kTemporaryNotFoundMessage[] = "CommandBuffer: temporary render texture %s not found while executing %s (%s)";
constexpr char kNotSetUpMessage[] =
    "CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for execution (m_ActiveTempRTs is NULL)";
constexpr char kInstancingMessage[] =
    "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.";
constexpr char kRandomWriteMessage[] =
    "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled";
constexpr char kAsyncComputeMessage[] =
    "Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed in async "
    "compute: (previous command: %d)";
// Records the executor cannot run safely: skipped, once per text.
constexpr char kNoMaterialMessage[] = "CommandBuffer %s: %s names no material; the command is skipped";
constexpr char kNoPropertySheetMessage[] = "CommandBuffer %s: DrawMeshInstanced names no property sheet; the command is skipped";
constexpr char kBadKeywordMessage[] = "CommandBuffer %s: SetShaderKeyword with keyword index %d is skipped";
constexpr char kBadBuiltinMessage[] = "CommandBuffer %s: %s with built-in index %d past the device's table is skipped";

// Indexed by the kind of the draw record, as is the name table below, so both must keep the order
// of the draw kinds.
const char* const kInvalidPassMessages[6] = {
    "RenderingCommandBuffer: invalid pass index %i in DrawRenderer",
    "RenderingCommandBuffer: invalid pass index %i in DrawMesh",
    "RenderingCommandBuffer: invalid pass index %i in DrawProcedural",
    "RenderingCommandBuffer: invalid pass index %i in DrawProceduralIndirect",
    "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstanced",
    "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstancedIndirect",
};
const char* const kDrawKindNames[6] = {"DrawRenderer", "DrawMesh", "DrawProcedural", "DrawProceduralIndirect",
                                       "DrawMeshInstanced", "DrawMeshInstancedIndirect"};

// Sizes the surface and texture arrays of the saved state and of SetRenderTargets; each count is
// cut to it before it bounds a loop.
constexpr int32_t kMaxCommandBufferTargets = 8;
constexpr int32_t kShadowMapColorFormat = 3;
constexpr int32_t kBuiltinKeywordInstancing = 26;
constexpr int32_t kBuiltinKeywordProceduralInstancing = 27;

// The attribute lets the compiler check the arguments against the format string. The text is
// expanded before it is logged, so messages with different arguments are different texts.
__attribute__((format(printf, 3, 4))) void CommandBufferLogOnce(int mode, int32_t instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const core::string text = FormatToStringVA(format, args);
    va_end(args);
    LogMessageOnce(text, mode, instanceID);
}

// Two of the tests are ranges of kinds, so a kind inserted between their ends is accepted here
// without an edit. The answer only decides whether Execute logs an error; it does not stop a
// record.
bool MayRunOnAsyncCompute(int32_t kind)
{
    return (kind >= kRenderCommandSetComputeParam && kind <= kRenderCommandCopyCounterValue) ||
           kind == kRenderCommandCopyTexture ||
           (kind >= kRenderCommandIssuePluginEvent && kind <= kRenderCommandWaitOnGPUFence);
}

// The device state a buffer may change.
struct CommandBufferSavedState
{
    float depthBias = 0.0f;
    float slopeBias = 0.0f;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f world;
    int32_t colorCount = 0;
    RenderSurfaceBase* colors[kMaxCommandBufferTargets] = {};
    // Parallel to colors: entry i is the render texture found for surface i, because rebinding
    // takes both arrays.
    RenderTexture* textures[kMaxCommandBufferTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t cubeFace = -1;
    // Holds context.applyFlag, which Execute forces to true for the run and Restore puts back.
    bool stencil = true;

    // Must run before the first record and before Execute changes applyFlag, or the changed values
    // would be the ones restored.
    void Save(GfxDevice& device, ShaderPassContext& context)
    {
        device.GetGlobalDepthBias(depthBias, slopeBias);
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
        world = device.GetWorldMatrix();
        colorCount = device.GetActiveRenderTargets(colors, &depth);
        // The count bounds the loop below and is handed back on restore, so it may not exceed the
        // arrays.
        if (colorCount > kMaxCommandBufferTargets)
            colorCount = kMaxCommandBufferTargets;
        for (int32_t i = 0; i < colorCount; ++i)
            textures[i] = FindRenderTextureBySurface(colors[i]);
        cubeFace = device.GetRenderState().cubemapFace;
        stencil = context.applyFlag;
    }
};
} // namespace

// The executor of one Execute call.
struct CommandBufferExecutor
{
    // The executor owns nothing: it is a local of Execute and borrows the buffer, context, queue
    // and device for that one call.
    RenderingCommandBuffer& buffer;
    ShaderPassContext& context;
    RenderNodeQueue& queue;
    GfxDevice& device;
    // Raised by the records that bind other targets (SetRenderTarget, SetRenderTargets and Blit),
    // so that Restore rebinds the saved targets only when it has to.
    bool targetsChanged = false;
    // The shadow map whose sampling was changed. Its instance ID is kept beside the pointer so
    // that Restore can tell whether the object still exists before using it.
    RenderTexture* shadowSamplingTexture = nullptr;
    int32_t shadowSamplingTextureID = 0;
    int32_t shadowSamplingFilter = 0;

    const char* Name() const { return buffer.m_Name.c_str(); }

    template<class T>
    static const T& Read(const uint8_t* payload)
    {
        // The record is read in place, not copied, so the payload must have the alignment of T;
        // Execute rounds the payload offset for that. The reference points into the buffer's
        // command bytes and is good only while they stay put.
        return *reinterpret_cast<const T*>(payload);
    }

    Texture* TextureAt(uint32_t index) const
    {
        // An index past the table gives null instead of a read outside it, so a record without a
        // texture can carry such an index and callers need just the null test.
        return index < buffer.m_Textures.size() ? buffer.m_Textures[index] : nullptr;
    }
    RenderTexture* RenderTextureAt(uint32_t index) const
    {
        return index < buffer.m_RenderTextures.size() ? buffer.m_RenderTextures[index] : nullptr;
    }
    SharedMaterialData* MaterialDataAt(uint32_t index) const
    {
        return index < buffer.m_MaterialData.size() ? buffer.m_MaterialData[index] : nullptr;
    }
    Shader* ShaderAt(uint32_t index) const { return index < buffer.m_Shaders.size() ? buffer.m_Shaders[index] : nullptr; }
    Material* MaterialAt(uint32_t index) const
    {
        return index < buffer.m_Materials.size() ? buffer.m_Materials[index] : nullptr;
    }
    ShaderPropertySheet* SheetAt(int32_t index) const
    {
        // Sheet indices are signed and a negative one means that the draw has no property sheet.
        // The sign is tested before the cast, since -1 would otherwise turn into a huge unsigned
        // index.
        return index >= 0 && size_t(index) < buffer.m_PropertySheets.size() ? buffer.m_PropertySheets[size_t(index)] : nullptr;
    }
    int32_t NodeOf(uint32_t drawSource) const
    {
        // Gives -1 both for an index outside the table and for a source that yielded no node; Draw
        // skips either.
        return drawSource < buffer.m_DrawNodeIndices.size() ? buffer.m_DrawNodeIndices[drawSource] : -1;
    }
    // Resolves a render-texture record field: the referenced object, else the identifier.
    bool ResolveRenderTexture(RenderTexture* referenced, int32_t builtinType, int32_t nameID, const char* command,
                              RenderTexture*& out)
    {
        // The referenced object goes in as the starting value: a lookup with no built-in type and
        // name ID -1 leaves it untouched and succeeds, while any other identifier replaces it.
        Texture* texture = referenced;
        const bool ok = buffer.GetRenderTextureFromIdentifier(builtinType, nameID, command, texture);
        // A null result can come with success, which the target records take as the back buffer. A
        // texture of another class also becomes null, so the cast below the test never sees one.
        out = texture != nullptr && texture->Is<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
        return ok;
    }

    // A built-in vector or matrix of the device by the low 30 bits of the ID; an index past the
    // table skips the command with one error.
    template<class T>
    void WriteBuiltin(T* table, int32_t count, int32_t nameID, const T& value, const char* command)
    {
        const int32_t index = GetBuiltinPropertyIndex(nameID);
        if (index >= count)
        {
            CommandBufferLogOnce(kLogError, 0, kBadBuiltinMessage, Name(), command, index);
            return;
        }
        table[index] = value;
        // The table is written directly, past the device's setters, so the dirty mark has to be
        // raised by hand.
        device.GetBuiltinParamValues().stateDirty = true;
    }
    void PrepareDrawSources();
    void Run(int32_t kind, const uint8_t* payload);
    void Draw(int32_t kind, const uint8_t* payload);
    void Blit(const RenderCommand::Blit& record);
    void RunCompute(int32_t kind, const uint8_t* payload);
    void Restore(const CommandBufferSavedState& saved);
};

// ---- Temporaries and identifiers ---------------------------------------------------------------

TempRTPair* RenderingCommandBuffer::FindTempRTPair(int32_t nameID)
{
    // The active list is set by Execute and dropped by CleanupAfterExecute, so a lookup outside
    // that span logs an error and finds nothing.
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorStringMsg(kNotSetUpMessage, m_Name.c_str(), FastPropertyName::GetName(nameID));
        return nullptr;
    }
    // The first match wins when a name was obtained twice. The returned pointer aims into the
    // list, so it must not be kept across an addition or a removal.
    for (TempRTPair& pair : *m_ActiveTempRTs)
        if (pair.nameID == nameID)
            return &pair;
    return nullptr;
}

bool RenderingCommandBuffer::GetRenderTextureFromIdentifier(int32_t builtinType, int32_t nameID, const char* commandName,
                                                            Texture*& texture)
{
    // Asked of the render texture class at the moment of the lookup, not read from the table,
    // because earlier records of the same buffer may have changed the active target.
    if (builtinType == kBuiltinRTCurrentActive)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (builtinType >= kBuiltinRTCameraTarget && builtinType < kBuiltinRTTypeCount)
    {
        texture = m_BuiltinRTs[builtinType];
        // A null camera target is a valid answer and means that no texture stands behind it. For
        // the other built-in types null means not available, which is logged and fails the lookup.
        if (texture != nullptr || builtinType == kBuiltinRTCameraTarget)
            return true;
        CommandBufferLogOnce(kLogWarning, 0, kBuiltinNotFoundMessage, builtinType, m_Name.c_str(), commandName);
        return false;
    }
    // No name either: the caller's texture stays as it was, which is how a directly referenced
    // object passes through this function.
    if (nameID == -1)
        return true;
    // A pair without a texture counts as not found, so success on this path always comes with a
    // texture.
    if (TempRTPair* pair = FindTempRTPair(nameID))
        if (pair->texture != nullptr)
        {
            texture = pair->texture;
            return true;
        }
    texture = nullptr;
    CommandBufferLogOnce(kLogWarning, 0, kTemporaryNotFoundMessage, FastPropertyName::GetName(nameID), m_Name.c_str(), commandName);
    return false;
}

RenderTexture* RenderingCommandBuffer::GetRenderTexture(const RenderTargetIdentifier& identifier, const char* commandName)
{
    // An instance ID takes precedence over the built-in type and the name. If its object is gone
    // the result is null, with no fallback to the other two fields.
    if (identifier.instanceID != 0)
        return dynamic_instanceID_cast<RenderTexture>(identifier.instanceID);
    Texture* texture = nullptr;
    if (!GetRenderTextureFromIdentifier(identifier.builtinType, identifier.nameID, commandName, texture))
        return nullptr;
    return texture != nullptr && texture->Is<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
}

// ---- Execute ----------------------------------------------------------------------------------

void RenderingCommandBuffer::ReleaseMaterialData()
{
    // Gives back the references Execute acquired. Emptying the table afterwards makes a second
    // call harmless, which matters because both Execute and CleanupAfterExecute call this.
    for (SharedMaterialData* data : m_MaterialData)
        if (data != nullptr)
            data->Release();
    m_MaterialData.clear_dealloc();
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& queue, uint32_t restoreFlags,
                                     TempRTPairList* outsideTempRTs, int32_t queueType, RenderTexture* cameraTarget)
{
    // An empty buffer returns before anything is resolved or saved, so the tables and the
    // temporaries of an earlier execution stay as they were.
    if (m_Commands.empty())
        return;
    // With a list from the caller, temporaries outlive this buffer's clean-up and can be shared
    // between buffers: CleanupAfterExecute releases the buffer's own list, never the caller's.
    m_ActiveTempRTs = outsideTempRTs != nullptr ? outsideTempRTs : &m_OwnTempRTs;

    // Built-in targets of the current camera.
    RenderManager* manager = GetRenderManager();
    // Without a current camera all the built-in entries are null, and records naming one other
    // than the camera target fail with a warning.
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    for (int32_t type = 0; type < kBuiltinRTTypeCount; ++type)
        m_BuiltinRTs[type] = camera != nullptr ? camera->GetBuiltinRenderTexture(type) : nullptr;
    // Comes after the loop so that the caller's target replaces the one the camera reported.
    if (cameraTarget != nullptr)
        m_BuiltinRTs[kBuiltinRTCameraTarget] = cameraTarget;

    // References. An execution before the last clean-up held material data too: those go
    // first, so that every execution holds exactly one reference per material.
    ReleaseMaterialData();
    // The resolved tables run parallel to the ID lists, so an index stored in a record fits both.
    // The IDs are looked up again in each execution because an object may have been destroyed
    // since the last; it then resolves to null.
    m_Textures.resize_uninitialized(m_TextureIDs.size());
    for (size_t i = 0; i < m_TextureIDs.size(); ++i)
        m_Textures[i] = m_TextureIDs[i] != 0 ? dynamic_instanceID_cast<Texture>(m_TextureIDs[i]) : nullptr;
    // Material, shader and material data share one index, the one a record stores as its material.
    m_Materials.resize_uninitialized(m_MaterialIDs.size());
    m_Shaders.resize_uninitialized(m_MaterialIDs.size());
    m_MaterialData.resize_uninitialized(m_MaterialIDs.size());
    for (size_t i = 0; i < m_MaterialIDs.size(); ++i)
    {
        Material* material = m_MaterialIDs[i] != 0 ? dynamic_instanceID_cast<Material>(m_MaterialIDs[i]) : nullptr;
        m_Materials[i] = material;
        // Takes a reference that holds the data for the whole execution; ReleaseMaterialData
        // returns it.
        m_MaterialData[i] = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        m_Shaders[i] = material != nullptr ? material->GetShader() : nullptr;
    }
    m_RenderTextures.resize_uninitialized(m_RenderTextureIDs.size());
    for (size_t i = 0; i < m_RenderTextureIDs.size(); ++i)
        m_RenderTextures[i] =
            m_RenderTextureIDs[i] != 0 ? dynamic_instanceID_cast<RenderTexture>(m_RenderTextureIDs[i]) : nullptr;

    GfxDevice& device = GetGfxDevice();
    CommandBufferExecutor executor{*this, context, queue, device};
    // Needs the material table filled above. It also runs before the state is saved, so whatever
    // the renderers' pre-render callbacks leave on the device is part of what is restored.
    executor.PrepareDrawSources();

    CommandBufferSavedState saved;
    saved.Save(device, context);
    context.applyFlag = true;

    // Stands for "no record yet" in the messages that name the previous command.
    int32_t previous = kRenderCommandKindCount;
    uint32_t offset = 0;
    const uint32_t size = uint32_t(m_Commands.size());
    // Each record is a 4-byte kind at a multiple of 4, then its payload at the payload's own
    // alignment, then optional trailing values. For example, with alignment 8 and size 16, a
    // record at offset 24 has its kind in bytes 24 to 27 and its payload at 32, and the next
    // record is looked for at 48.
    while (true)
    {
        offset = AlignRenderCommandOffset(offset, 4);
        // Fewer than 4 bytes cannot hold a kind, so this is the normal end of the stream.
        if (offset + 4 > size)
            break;
        int32_t kind;
        std::memcpy(&kind, m_Commands.data() + offset, 4);
        const RenderCommandLayout layout = GetRenderCommandLayout(kind);
        // Without a layout the record's length is unknown and the next one cannot be found, so the
        // run stops here. It breaks rather than returns so that the saved state still comes back.
        if (layout.align == 0)
        {
            CommandBufferLogOnce(kLogError, 0, kUnknownCommandMessage, kind, previous, m_Name.c_str());
            break;
        }
        const uint32_t payloadOffset = AlignRenderCommandOffset(offset + 4, layout.align);
        // A payload that would reach past the stored bytes ends the run before anything reads it.
        if (payloadOffset + layout.size > size)
            break;
        const uint8_t* payload = m_Commands.data() + payloadOffset;
        // The trailing values of the variable kinds; a count that does not fit what is left
        // ends the stream.
        int64_t trailing = 0;
        if (kind == kRenderCommandSetComputeParam)
            trailing = CommandBufferExecutor::Read<RenderCommand::SetComputeParam>(payload).byteCount;
        else if (kind >= kRenderCommandSetGlobalFloatArray && kind <= kRenderCommandSetGlobalMatrixArray)
        {
            // Bytes per float, vector and matrix, in the order of the three array kinds. A vector
            // array with a count of 3 is followed by 3 x 16 = 48 bytes.
            static const int64_t kElement[3] = {4, 16, 64};
            trailing = int64_t(CommandBufferExecutor::Read<RenderCommand::SetGlobalArray>(payload).count) *
                       kElement[kind - kRenderCommandSetGlobalFloatArray];
        }
        // Summed in 64 bits so that a huge count cannot wrap around and appear to fit; a negative
        // count is refused as well.
        if (trailing < 0 || int64_t(payloadOffset) + layout.size + trailing > int64_t(size))
            break;
        executor.Run(kind, payload);
        // This only reports: the record has run by now, whatever the queue type.
        if (queueType != kCommandBufferGraphicsQueue && !MayRunOnAsyncCompute(kind))
            CommandBufferLogOnce(kLogError, 0, kAsyncComputeMessage, m_Name.c_str(), kind, previous);
        previous = kind;
        // Steps over the trailing values too; otherwise their bytes would be read as the kind of
        // the next record.
        offset = payloadOffset + layout.size + uint32_t(trailing);
    }

    // With the flag set, the targets, matrices, depth bias, applyFlag and shadow sampling stay as
    // the last record left them, for the caller to carry on with.
    if ((restoreFlags & kCommandBufferKeepState) == 0)
        executor.Restore(saved);
}

void CommandBufferExecutor::PrepareDrawSources()
{
    const int32_t count = int32_t(buffer.m_DrawSources.size());
    // One entry per draw source, so the drawSource index of a record finds its node. Each entry is
    // written in every path of the loop, since the resize leaves the values undefined.
    buffer.m_DrawNodeIndices.resize_uninitialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const DrawSourceEntry& entry = buffer.m_DrawSources[size_t(i)];
        // Every reserved node is committed before the next one is reserved, even when the source
        // turns out to be unusable.
        const int32_t node = queue.ReserveNextNode();
        RenderNode& target = queue.GetNode(node);
        // Cleared up front because a node is committed even if nothing fills it; Draw tests
        // drawCallback for null before calling it.
        target.customData = nullptr;
        target.cleanupCallback = nullptr;
        target.drawCallback = nullptr;
        // Stays -1 when the renderer, mesh or material is gone or instancing is refused, and Draw
        // then skips the records of this source.
        int32_t result = -1;
        Material* material = MaterialAt(entry.material);
        Renderer* renderer = entry.rendererID != 0 ? dynamic_instanceID_cast<Renderer>(entry.rendererID) : nullptr;
        Mesh* mesh = entry.meshID != 0 ? dynamic_instanceID_cast<Mesh>(entry.meshID) : nullptr;
        // The renderer wins if an entry resolves both a renderer and a mesh. Either way the
        // material must exist.
        if (renderer != nullptr && material != nullptr)
        {
            // The order matters: the renderer's pending changes are handled and its pre-render
            // callbacks run before its node is built, so the node is made from the result of both.
            if (RendererUpdateManager* updates = GetRendererUpdateManagerIfCreated())
                updates->UpdateRenderer(*renderer, GetRendererScene());
            renderer->InvokePreRenderCallbacks();
            RenderNodeQueueEntry request;
            request.renderer = renderer;
            request.nodeIndex = node;
            request.scratch = &queue.GetMainThreadScratch();
            // The renderer reports the outcome itself, so its return value is stored instead of
            // the reserved index.
            result = renderer->AddAsRenderNode(queue.GetNodes(), request);
        }
        else if (mesh != nullptr && material != nullptr)
        {
            // Bit 0 of the flags marks a source for instanced drawing. A material without
            // instancing variants is reported once and leaves the result at -1, so the draw itself
            // is dropped.
            if ((entry.flags & 1u) != 0 && !material->GetEnableInstancingVariants())
                CommandBufferLogOnce(kLogError, material->GetInstanceID(), kInstancingMessage, material->GetName());
            else
            {
                // Changed vertex or index data is uploaded before Fill, so that the node record is
                // taken from a mesh whose buffers are current.
                if ((mesh->GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer)) != 0)
                    mesh->UploadGPUBuffers();
                // The record lives in the queue's scratch memory and is never deleted here, so the
                // node and its record must not be used beyond the life of that memory.
                void* memory = queue.GetMainThreadScratch().Allocate(sizeof(MeshRenderNodeData));
                if (memory == nullptr)
                {
                    // Failing to get memory costs this one draw source; the reserved node is still
                    // committed and the loop goes on.
                    queue.CommitNextNode();
                    buffer.m_DrawNodeIndices[size_t(i)] = -1;
                    continue;
                }
                MeshRenderNodeData* record = new (memory) MeshRenderNodeData();
                MeshRenderNodeData::Fill(*record, *mesh, nullptr, 0);
                // The node carries no materials of its own: Draw applies the passes of the
                // record's material before it calls the node.
                target.materialCount = 0;
                target.materials = nullptr;
                target.customProperties = nullptr;
                SetMeshRenderNodeCallbacks(target, record, *mesh);
                result = node;
            }
        }
        queue.CommitNextNode();
        buffer.m_DrawNodeIndices[size_t(i)] = result;
    }
}

// ---- Records ----------------------------------------------------------------------------------

void CommandBufferExecutor::Draw(int32_t kind, const uint8_t* payload)
{
    using namespace RenderCommand;
    // The six record types differ in layout, so their common fields are first copied into these
    // locals and the rest of the method can treat the draws alike. Fields that one kind alone has
    // are read from the payload again at the draw.
    uint32_t materialIndex = 0;
    int32_t pass = -1;
    int32_t subMesh = 0;
    int32_t sheetIndex = -1;
    // Fits no entry, so a kind that sets no draw source would resolve to no node.
    uint32_t drawSource = 0xFFFFFFFFu;
    const Matrix4x4f* matrix = nullptr;
    switch (kind)
    {
    case kRenderCommandDrawRenderer:
    {
        const auto& r = Read<DrawRenderer>(payload);
        materialIndex = r.material, pass = r.pass, subMesh = r.subMesh, drawSource = r.drawSource;
        break;
    }
    case kRenderCommandDrawMesh:
    {
        const auto& r = Read<DrawMesh>(payload);
        materialIndex = r.material, pass = r.pass, subMesh = r.subMesh, sheetIndex = r.propertySheet;
        drawSource = r.drawSource, matrix = &r.matrix;
        break;
    }
    case kRenderCommandDrawProcedural:
    {
        const auto& r = Read<RenderCommand::DrawProcedural>(payload);
        materialIndex = r.material, pass = r.pass, sheetIndex = r.propertySheet, matrix = &r.matrix;
        break;
    }
    case kRenderCommandDrawProceduralIndirect:
    {
        const auto& r = Read<RenderCommand::DrawProceduralIndirect>(payload);
        materialIndex = r.material, pass = r.pass, sheetIndex = r.propertySheet, matrix = &r.matrix;
        break;
    }
    case kRenderCommandDrawMeshInstanced:
    {
        const auto& r = Read<DrawMeshInstanced>(payload);
        materialIndex = r.material, pass = r.pass, subMesh = r.subMesh, sheetIndex = r.propertySheet;
        drawSource = r.drawSource;
        break;
    }
    default:
    {
        const auto& r = Read<DrawMeshInstancedIndirect>(payload);
        materialIndex = r.material, pass = r.pass, subMesh = r.subMesh, sheetIndex = r.propertySheet;
        drawSource = r.drawSource;
        break;
    }
    }

    // Data and shader come from the tables Execute filled, so all draws of one execution use the
    // shader the material had when it began.
    SharedMaterialData* material = MaterialDataAt(materialIndex);
    Shader* shader = ShaderAt(materialIndex);
    const bool procedural = kind == kRenderCommandDrawProcedural || kind == kRenderCommandDrawProceduralIndirect;
    if (material == nullptr || shader == nullptr)
    {
        // The error is for a draw whose material itself did not resolve. Procedural draws, and
        // materials that exist but have no shader, are skipped without a message.
        if (!procedural && MaterialAt(materialIndex) == nullptr)
            CommandBufferLogOnce(kLogError, 0, kNoMaterialMessage, Name(), kDrawKindNames[kind]);
        return;
    }
    ShaderPropertySheet* sheet = SheetAt(sheetIndex);
    // Instanced drawing dereferences the sheet further down; for the other kinds it is optional
    // and null means no extra properties.
    if (kind == kRenderCommandDrawMeshInstanced && sheet == nullptr)
    {
        CommandBufferLogOnce(kLogError, 0, kNoPropertySheetMessage, Name());
        return;
    }
    int32_t nodeIndex = -1;
    if (!procedural)
    {
        // Procedural draws have no mesh or renderer and therefore no node; all the others need
        // one.
        nodeIndex = NodeOf(drawSource);
        if (nodeIndex < 0)
            return;
    }
    RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    SubShader& subShader = runtime->GetActiveSubShader();
    const int32_t passCount = subShader.GetPassCount();
    // Pass -1 asks for all passes; any other value must lie in 0..passCount - 1, or the whole draw
    // is dropped.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        CommandBufferLogOnce(kLogError, 0, kInvalidPassMessages[kind], pass);
        return;
    }
    // Both cases become a half-open range: with 4 passes, -1 gives 0 to 4 and pass 2 gives 2 to 3.
    const int32_t firstPass = pass == -1 ? 0 : pass;
    const int32_t endPass = pass == -1 ? passCount : pass + 1;

    // The instancing keywords are meant for this draw alone, so the set is copied here and put
    // back after the loop. No return lies between the two points; one added there would leak the
    // keyword into later records.
    const ShaderKeywordSet savedKeywords = context.keywords;
    if (kind == kRenderCommandDrawMeshInstanced)
        context.keywords.Enable(kBuiltinKeywordInstancing);
    else if (kind == kRenderCommandDrawMeshInstancedIndirect)
        context.keywords.Enable(kBuiltinKeywordProceduralInstancing);

    RenderNode* nodes = queue.GetNodes();
    uint32_t drawSubMesh = uint32_t(subMesh);
    if (kind == kRenderCommandDrawRenderer)
    {
        // A renderer's record has no matrix, so the object's transform comes from its node.
        const RenderNode& node = nodes[nodeIndex];
        SetupObjectMatrix(node.objectToWorld, node.transformType);
        // For a statically batched renderer the sub-mesh is relative to its own range of the
        // combined mesh. With 3 sub-meshes starting at 5, sub-mesh 7 is cut to 2 and becomes 5 + 2
        // = 7. A count of 0 skips the cut.
        const int32_t count = node.staticBatchSubMeshCount;
        int32_t clamped = subMesh;
        if (count != 0 && clamped > count - 1)
            clamped = count - 1;
        drawSubMesh = uint32_t(clamped + node.staticBatchFirstSubMesh);
    }
    else if (kind == kRenderCommandDrawMesh)
        SetupObjectMatrix(*matrix, ComputeTransformType(*matrix, 0.00001f));
    else if (procedural)
        SetupObjectMatrix(*matrix, 1);

    for (int32_t p = firstPass; p < endPass; ++p)
    {
        ShaderPass& shaderPass = subShader.GetPass(p);
        InstancingLayout layout;
        const bool instanced = kind == kRenderCommandDrawMeshInstanced;
        // Returns the vertex channels that the pass needs, or a negative value when it cannot be
        // used; that pass is left out and the next one tried. The instancing layout is requested
        // just for DrawMeshInstanced, the one case that reads it.
        const int32_t channels =
            ApplyMaterialShaderPass(*material, context, shader, shaderPass, p, instanced ? &layout : nullptr);
        if (channels < 0)
            continue;
        switch (kind)
        {
        case kRenderCommandDrawRenderer:
            if (nodes[nodeIndex].drawCallback != nullptr)
                nodes[nodeIndex].drawCallback(nodes, uint32_t(nodeIndex), channels, drawSubMesh);
            break;
        case kRenderCommandDrawMesh:
            // The sheet is set after the pass has been applied, and again for each pass, right
            // before the draw that uses it.
            if (sheet != nullptr)
                device.SetShaderPropertiesCopied(*sheet);
            if (nodes[nodeIndex].drawCallback != nullptr)
                nodes[nodeIndex].drawCallback(nodes, uint32_t(nodeIndex), channels, drawSubMesh);
            break;
        case kRenderCommandDrawProcedural:
        {
            const auto& r = Read<RenderCommand::DrawProcedural>(payload);
            if (sheet != nullptr)
                device.SetShaderPropertiesCopied(*sheet);
            // The procedural draw's own checks and statistics, as a script's call gets them.
            ::DrawProcedural(device, GfxPrimitiveType(r.topology), int32_t(r.vertexCount), int32_t(r.instanceCount));
            break;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            const auto& r = Read<RenderCommand::DrawProceduralIndirect>(payload);
            if (sheet != nullptr)
                device.SetShaderPropertiesCopied(*sheet);
            ::DrawProceduralIndirect(device, GfxPrimitiveType(r.topology), ComputeBufferID(uint32_t(r.arguments)), r.argumentsOffset);
            break;
        }
        case kRenderCommandDrawMeshInstanced:
        {
            InstancedDrawSetup setup;
            // A pass without an instancing variant draws nothing here. The unclamped subMesh goes
            // in because the node came from a mesh and not from a static batch.
            if (shaderPass.HasInstancingVariant() && SetupInstancedMeshNode(nodes[nodeIndex], subMesh, uint32_t(channels), setup))
                DrawInstancedWithSheet(layout, *sheet, setup);
            break;
        }
        default:
        {
            const auto& r = Read<RenderCommand::DrawMeshInstancedIndirect>(payload);
            InstancedDrawSetup setup;
            // Leaves this pass undrawn when the node cannot supply the sub-mesh; the break leaves
            // the switch, not the loop over the passes.
            if (!SetupInstancedMeshNode(nodes[nodeIndex], subMesh, uint32_t(channels), setup))
                break;
            if (sheet != nullptr)
                device.SetShaderPropertiesCopied(*sheet);
            // Topology and index buffer come from the mesh, while the draw's counts are read by
            // the device from the argument buffer at the given offset.
            device.DrawIndexedIndirect(setup.range.topology, setup.indexBuffer, ComputeBufferID(uint32_t(r.arguments)),
                                       uint32_t(r.argumentsOffset));
            break;
        }
        }
    }
    context.keywords = savedKeywords;
}

// Shaders are looked up by the identifier in the record each time one runs, so a record whose
// shader is gone does nothing.
void CommandBufferExecutor::RunCompute(int32_t kind, const uint8_t* payload)
{
    using namespace RenderCommand;
    switch (kind)
    {
    case kRenderCommandSetComputeParam:
    {
        const auto& r = Read<SetComputeParam>(payload);
        // The value's bytes directly follow the record structure; Execute has already checked that
        // byteCount of them lie inside the stream.
        if (ComputeShaderKernels* shader = ComputeShaderKernels::Find(r.shader))
            shader->SetValueParam(r.nameID, uint32_t(r.byteCount), payload + sizeof(SetComputeParam));
        break;
    }
    case kRenderCommandSetComputeTextureParam:
    {
        const auto& r = Read<SetComputeTextureParam>(payload);
        ComputeShaderKernels* shader = ComputeShaderKernels::Find(r.shader);
        if (shader == nullptr)
            break;
        // Tried in turn: the referenced texture, the identifier, and at last the black texture, so
        // that a lost texture replaces the old binding instead of leaving it in place.
        Texture* texture = r.texture != 0 ? dynamic_instanceID_cast<Texture>(r.texture) : nullptr;
        if (texture == nullptr)
            buffer.GetRenderTextureFromIdentifier(r.builtinType, r.textureNameID, "SetComputeTextureParam", texture);
        if (texture == nullptr)
            texture = GetBlackTexture();
        if (texture != nullptr)
            shader->SetTextureParam(int32_t(r.kernel), r.nameID, texture->GetTextureID(), 0);
        break;
    }
    case kRenderCommandSetComputeBufferParam:
    {
        const auto& r = Read<SetComputeBufferParam>(payload);
        if (ComputeShaderKernels* shader = ComputeShaderKernels::Find(r.shader))
            shader->SetBufferParam(int32_t(r.kernel), r.nameID, r.buffer);
        break;
    }
    case kRenderCommandDispatchCompute:
    {
        const auto& r = Read<DispatchCompute>(payload);
        ComputeShaderKernels* shader = ComputeShaderKernels::Find(r.shader);
        if (shader == nullptr)
            break;
        // An argument buffer selects the indirect dispatch, and the group counts x, y and z of the
        // record are then ignored.
        if (r.arguments != 0)
            shader->DispatchComputeShaderIndirect(int32_t(r.kernel), ComputeBufferID(uint32_t(r.arguments)), r.argumentsOffset);
        else
            shader->DispatchComputeShader(int32_t(r.kernel), r.x, r.y, r.z);
        break;
    }
    case kRenderCommandCopyCounterValue:
    {
        const auto& r = Read<CopyCounterValue>(payload);
        // Both ends must be present, or the copy is skipped.
        if (r.source != nullptr && r.destination != nullptr)
            ComputeBuffer::CopyCount(device, r.source->buffer, r.source->typeBits, r.destination->buffer,
                                             r.destinationOffset);
        break;
    }
    default:
    {
        // Run sends just one more kind here besides the compute kinds, SetRandomWriteTargetBuffer,
        // so the default case may read the payload as that record.
        const auto& r = Read<SetRandomWriteTargetBuffer>(payload);
        // The counter goes back to 0 before the buffer is bound, unless the record asks to keep
        // it.
        if (r.buffer != nullptr && r.preserveCounter == 0)
            ComputeBuffer::SetCounterValue(device, r.buffer->buffer, r.buffer->typeBits, 0);
        // A null buffer still reaches the device, as an empty ID, so the slot does not keep its
        // previous buffer.
        device.SetRandomWriteTargetBuffer(r.slot, r.buffer != nullptr ? r.buffer->handle : ComputeBufferID());
        break;
    }
    }
}

// Returns early when the destination cannot be resolved, and targetsChanged then stays as it was
// because nothing has been bound. A source that cannot be resolved does not stop the blit; it goes
// on with null.
void CommandBufferExecutor::Blit(const RenderCommand::Blit& r)
{
    Texture* source = TextureAt(r.source);
    if (source == nullptr)
    {
        if (r.sourceBuiltinType == kBuiltinRTCurrentActive)
            source = RenderTexture::GetActive(0);
        else
            buffer.GetRenderTextureFromIdentifier(r.sourceBuiltinType, r.sourceNameID, "Blit source", source);
    }
    SharedMaterialData* material = MaterialDataAt(r.material);
    Shader* shader = ShaderAt(r.material);
    // The larger value needs all three: a source, a material, and a _MainTex entry among the
    // material's textures.
    const uint32_t flags =
        source != nullptr && material != nullptr && material->properties.FindTextureOffset(GetPropertyID("_MainTex")) >= 0
            ? 3u
            : 1u;
    RenderTexture* destination = nullptr;
    if (!ResolveRenderTexture(RenderTextureAt(r.destination), r.destinationBuiltinType, r.destinationNameID,
                              "Blit destination", destination))
        return;
    int32_t slice = 0;
    // A blit into the active target stays on the slice being rendered. Otherwise the slice is 0,
    // or -1 when source and destination both have dimension 5 and the destination's usage is 2.
    if (r.destinationBuiltinType == kBuiltinRTCurrentActive)
        slice = device.GetRenderState().depthSlice;
    else if (source != nullptr && destination != nullptr && source->GetDimension() == 5 && destination->GetDimension() == 5 &&
             destination->GetDesc().usage == 2)
        slice = -1;
    // The record's scale and offset apply to the plain copy alone; with a material they are
    // replaced by 1 and 0.
    if (material != nullptr)
        DrawBlitQuads(context, source, destination, slice, *material, "(Unknown material)", shader, r.pass, flags, -1,
                      Vector2f(1, 1), Vector2f(0, 0));
    else
        ImageEffects_Blit(context, source, destination, slice, Vector2f(r.scale[0], r.scale[1]),
                          Vector2f(r.offset[0], r.offset[1]), false);
    targetsChanged = true;
}

void CommandBufferExecutor::Run(int32_t kind, const uint8_t* payload)
{
    using namespace RenderCommand;
    // Relies on the draw kinds having the lowest values, up to DrawMeshInstancedIndirect. The same
    // values index the message tables in Draw.
    if (kind <= kRenderCommandDrawMeshInstancedIndirect)
    {
        Draw(kind, payload);
        return;
    }
    // Must name the same kinds as the cases of RunCompute, whose default case takes whatever else
    // arrives for a random-write buffer.
    if ((kind >= kRenderCommandSetComputeParam && kind <= kRenderCommandCopyCounterValue) ||
        kind == kRenderCommandSetRandomWriteTargetBuffer)
    {
        RunCompute(kind, payload);
        return;
    }
    switch (kind)
    {
    case kRenderCommandSetRenderTarget:
    {
        const auto& r = Read<SetRenderTarget>(payload);
        RenderTexture* texture = nullptr;
        // An unresolved identifier keeps the current target, so later draws land there. A null
        // texture with success is passed on.
        if (!ResolveRenderTexture(RenderTextureAt(r.renderTexture), r.builtinType, r.nameID, "SetRenderTarget", texture))
            break;
        RenderTexture::SetActive(texture, r.mip, r.face, r.slice, 0);
        targetsChanged = true;
        break;
    }
    case kRenderCommandSetRenderTargets:
    {
        const auto& r = Read<SetRenderTargets>(payload);
        // The count comes from the record and is forced into 0..8 before it indexes the arrays; 12
        // becomes 8 and -1 becomes 0.
        const int32_t count = r.colorCount < 0 ? 0 : (r.colorCount > kMaxCommandBufferTargets ? kMaxCommandBufferTargets : r.colorCount);
        RenderSurfaceBase* colors[kMaxCommandBufferTargets] = {};
        RenderTexture* textures[kMaxCommandBufferTargets] = {};
        bool ok = true;
        // Stops at the first buffer that fails. All the buffers are resolved before any is bound,
        // so the record sets the whole group or leaves the targets alone.
        for (int32_t i = 0; i < count && ok; ++i)
        {
            ok = ResolveRenderTexture(RenderTextureAt(r.colorRenderTextures[i]), r.colorBuiltinTypes[i], r.colorNameIDs[i],
                                      "SetRenderTarget color buffer", textures[i]);
            // Create precedes the surface query, so that a texture that has not been created yet
            // has a surface to return.
            if (textures[i] != nullptr)
                textures[i]->Create();
            colors[i] = textures[i] != nullptr ? textures[i]->GetColorSurface() : device.GetBackBufferColorSurface();
        }
        RenderTexture* depthTexture = nullptr;
        ok = ok && ResolveRenderTexture(RenderTextureAt(r.depthRenderTexture), r.depthBuiltinType, r.depthNameID,
                                        "SetRenderTarget depth buffer", depthTexture);
        if (!ok)
            break;
        if (depthTexture != nullptr)
            depthTexture->Create();
        RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
        // With no colour buffers the depth texture takes the first texture slot, so
        // SetActiveSurfaces still learns which render texture is being bound.
        if (count == 0)
            textures[0] = depthTexture;
        RenderTexture::SetActiveSurfaces(count, colors, depth, textures, r.mip, r.face, r.slice, 0);
        targetsChanged = true;
        break;
    }
    case kRenderCommandSetRandomWriteTarget:
    {
        const auto& r = Read<SetRandomWriteTarget>(payload);
        RenderTexture* texture = RenderTextureAt(r.renderTexture);
        // Starts out empty and stays so when the texture is gone or was made without random write.
        // The slot is set in either case, so it does not keep an earlier texture.
        TextureID id;
        if (texture != nullptr)
        {
            if ((texture->GetDesc().flags & kRTCreateEnableRandomWrite) == 0)
                CommandBufferLogOnce(kLogError, 0, kRandomWriteMessage, texture->GetName());
            else
                id = texture->GetTextureID();
        }
        device.SetRandomWriteTargetTexture(r.slot, id);
        break;
    }
    case kRenderCommandClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
    case kRenderCommandSetViewport: device.SetViewport(Read<SetViewport>(payload).rect); break;
    case kRenderCommandCopyTexture:
    {
        const auto& r = Read<RenderCommand::CopyTexture>(payload);
        Texture* source = TextureAt(r.source);
        Texture* destination = TextureAt(r.destination);
        // The identifier is consulted only when the record has no live texture object; a failed
        // lookup on either side drops the copy.
        if (source == nullptr && !buffer.GetRenderTextureFromIdentifier(r.sourceBuiltinType, r.sourceNameID, "Copy source", source))
            break;
        if (destination == nullptr &&
            !buffer.GetRenderTextureFromIdentifier(r.destinationBuiltinType, r.destinationNameID, "Copy destination", destination))
            break;
        // The mode says which overload was recorded, from whole textures (1) through one element
        // (2) and one mip of an element (3) to a rectangle (4). Fields the mode does not use are
        // ignored.
        switch (r.mode)
        {
        case 1: ::CopyTexture(source, destination); break;
        case 2: ::CopyTexture(source, r.sourceElement, destination, r.destinationElement); break;
        case 3: ::CopyTexture(source, r.sourceElement, r.sourceMip, destination, r.destinationElement, r.destinationMip); break;
        case 4:
            ::CopyTexture(source, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth, r.sourceHeight, destination,
                          r.destinationElement, r.destinationMip, r.destinationX, r.destinationY);
            break;
        default: break;
        }
        break;
    }
    case kRenderCommandBlit: Blit(Read<RenderCommand::Blit>(payload)); break;
    case kRenderCommandClearRenderTarget:
    {
        const auto& r = Read<ClearRenderTarget>(payload);
        GraphicsHelper::Clear(r.flags, ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.depth, r.stencil, context);
        break;
    }
    case kRenderCommandGetTemporaryRT:
    {
        const auto& r = Read<RenderCommand::GetTemporaryRT>(payload);
        // Copied because the stereo choice below changes it; the record itself must stay as
        // recorded for the next execution.
        RenderTextureDesc desc = r.desc;
        // Decided when the record runs, since it depends on whether the device is rendering
        // single-pass stereo at that moment.
        if (r.stereoUsage != 0)
            desc.usage = device.GetRenderState().singlePassStereo != 0 ? 2 : 0;
        RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(desc);
        // Without a texture no pair is added, so later records that use the name get the not-found
        // warning.
        if (texture == nullptr)
            break;
        texture->SetFilterMode(r.filterMode);
        // From here on the active list is responsible for the texture, until ReleaseTemporaryRT or
        // the release of the list. The name is not checked for an earlier pair, so one obtained
        // twice has two entries.
        buffer.m_ActiveTempRTs->push_back({r.nameID, texture});
        ShaderTexturePropertyName name(r.nameID);
        // The same ID also serves as a global texture property, so shaders can sample the
        // temporary by its name without a further record.
        context.properties.SetTexture(name, texture);
        break;
    }
    case kRenderCommandReleaseTemporaryRT:
    {
        TempRTPair* pair = buffer.FindTempRTPair(Read<ReleaseTemporaryRT>(payload).nameID);
        if (pair == nullptr)
            break;
        // The texture goes back to the pool first, because the next step overwrites the pair. The
        // last pair then fills the gap: releasing A from A, B, C leaves C, B. List order is
        // therefore not the order in which the textures were obtained.
        if (pair->texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(pair->texture);
        *pair = buffer.m_ActiveTempRTs->back();
        buffer.m_ActiveTempRTs->pop_back();
        break;
    }
    case kRenderCommandSetGlobalFloat:
    {
        const auto& r = Read<SetGlobalFloat>(payload);
        context.properties.SetFloat(r.nameID, r.value);
        break;
    }
    case kRenderCommandSetGlobalVector:
    {
        const auto& r = Read<SetGlobalVector>(payload);
        const Vector4f value(r.value[0], r.value[1], r.value[2], r.value[3]);
        // The tag in the ID separates the device's built-in vectors from ordinary properties,
        // which go into the context's sheet.
        if (GetPropertyIDTag(r.nameID) == kShaderPropertyBuiltinVector)
            WriteBuiltin(device.GetBuiltinParamValues().vectors, kBuiltinVectorParamCount, r.nameID, value, "SetGlobalVector");
        else
            context.properties.SetVector(r.nameID, value);
        break;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        const auto& r = Read<SetGlobalMatrix>(payload);
        if (GetPropertyIDTag(r.nameID) == kShaderPropertyBuiltinMatrix)
            WriteBuiltin(device.GetBuiltinParamValues().matrices, kBuiltinMatrixParamCount, r.nameID, r.value, "SetGlobalMatrix");
        else
            context.properties.SetMatrix(r.nameID, r.value);
        break;
    }
    case kRenderCommandSetGlobalTexture:
    {
        const auto& r = Read<SetGlobalTexture>(payload);
        Texture* texture = TextureAt(r.texture);
        // Built-in type -1 says that the record refers to a texture object, possibly null, which
        // is then set as it is. If an identifier fails to resolve, the property keeps its previous
        // texture.
        if (r.builtinType != -1 && !buffer.GetRenderTextureFromIdentifier(r.builtinType, r.textureNameID, "SetGlobalTexture", texture))
            break;
        ShaderTexturePropertyName name(r.nameID);
        context.properties.SetTexture(name, texture);
        break;
    }
    case kRenderCommandSetGlobalBuffer:
    {
        const auto& r = Read<SetGlobalBuffer>(payload);
        context.properties.SetBuffer(r.nameID, r.buffer);
        break;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const auto& r = Read<SetGlobalArray>(payload);
        // Indexed by distance from the float-array kind, so the three array kinds must stay
        // consecutive and in this order. The elements follow the record structure and were checked
        // against the stream in Execute.
        static const ShaderPropertyKind kKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
        context.properties.SetArrayProperty(r.nameID, kKinds[kind - kRenderCommandSetGlobalFloatArray],
                                            payload + sizeof(SetGlobalArray), r.count);
        break;
    }
    case kRenderCommandSetShaderKeyword:
    {
        const auto& r = Read<SetShaderKeyword>(payload);
        if (r.keyword < 0 || r.keyword >= kMaxShaderKeywords)
        {
            CommandBufferLogOnce(kLogError, 0, kBadKeywordMessage, Name(), r.keyword);
            break;
        }
        // The change stays in the context after the buffer has finished; Restore does not touch
        // keywords.
        if (r.enable != 0)
            context.keywords.Enable(r.keyword);
        else
            context.keywords.Disable(r.keyword);
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        const auto& r = Read<SetViewProjectionMatrices>(payload);
        // The view goes in first. When no projection follows, the combined matrix is updated
        // explicitly, as SetProjectionMatrix is not called to follow the new view.
        if (r.hasView != 0)
        {
            device.SetViewMatrix(r.view);
            if (r.hasProjection != 0)
                device.SetProjectionMatrix(r.projection);
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (r.hasProjection != 0)
            device.SetProjectionMatrix(r.projection);
        // The clip planes depend on the matrices, so they are recomputed after the last one is
        // set.
        SetCameraWorldClipPlanes(device);
        break;
    }
    case kRenderCommandSetGlobalDepthBias:
    {
        const auto& r = Read<SetGlobalDepthBias>(payload);
        device.SetGlobalDepthBias(r.bias, r.slopeBias);
        break;
    }
    case kRenderCommandSetShadowSamplingMode:
    {
        const auto& r = Read<RenderCommand::SetShadowSamplingMode>(payload);
        RenderTexture* texture = nullptr;
        if (!ResolveRenderTexture(RenderTextureAt(r.renderTexture), r.builtinType, r.nameID, "Shadowmap", texture) ||
            texture == nullptr || texture->GetColorFormat() != kShadowMapColorFormat)
            break;
        texture->SetShadowSamplingMode(r.mode);
        // Read before the filter mode is changed below, because this is the value Restore writes
        // back.
        shadowSamplingFilter = texture->GetSettings().m_FilterMode;
        if (r.mode == 1)
            texture->SetFilterMode(0);
        shadowSamplingTexture = texture;
        shadowSamplingTextureID = texture->GetInstanceID();
        break;
    }
    case kRenderCommandIssuePluginEvent:
    {
        const auto& r = Read<RenderCommand::IssuePluginEvent>(payload);
        device.BeginPluginEvent();
        device.InvokePluginCallback(r.callback, int32_t(r.eventID), nullptr);
        device.EndPluginEvent();
        break;
    }
    case kRenderCommandInsertGPUFence:
    case kRenderCommandWaitOnGPUFence:
    case kRenderCommandNoOperationA:
    case kRenderCommandNoOperationB:
        // Neither graphics back end has fences; the records keep their fences referenced.
        break;
    case kRenderCommandGenerateMips:
        if (RenderTexture* texture = dynamic_instanceID_cast<RenderTexture>(Read<RenderCommand::GenerateMips>(payload).renderTexture))
            texture->GenerateMips();
        break;
    case kRenderCommandIssuePluginEventAndData:
    {
        const auto& r = Read<RenderCommand::IssuePluginEventAndData>(payload);
        device.InvokePluginCallback(r.callback, int32_t(r.eventID), r.data);
        break;
    }
    case kRenderCommandIssuePluginCustomBlit:
    {
        const auto& r = Read<RenderCommand::IssuePluginCustomBlit>(payload);
        // Either side may come out null; the plugin is called all the same, with source ID 0 or a
        // null destination surface.
        RenderTexture* source = buffer.GetRenderTexture(r.source, "Plugin Custom Blit Source");
        RenderTexture* destination = buffer.GetRenderTexture(r.destination, "Plugin Custom Blit Destination");
        PluginCustomBlitParams params;
        params.sourceTextureID = source != nullptr ? source->GetTextureID().m_ID : 0;
        params.destination = destination != nullptr ? destination->GetColorSurface() : nullptr;
        params.command = r.command;
        params.argument1 = r.argument1;
        params.argument2 = r.argument2;
        // The parameters are a local of this case, so the pointer handed over is good only until
        // the case ends.
        device.InvokePluginCallbackFixed(r.callback, &params);
        break;
    }
    case kRenderCommandIssuePluginCustomTextureUpdate:
    {
        const auto& r = Read<RenderCommand::IssuePluginCustomTextureUpdate>(payload);
        GfxTextureUpdateParams params;
        params.userData = r.userData;
        params.textureID = r.textureID;
        device.UpdateTextureFromPlugin(r.callback, &params);
        break;
    }
    default: break;
    }
}

// Undoes what Save recorded, plus the shadow sampling change. Global properties, keywords,
// random-write targets and the viewport are not written back here explicitly.
void CommandBufferExecutor::Restore(const CommandBufferSavedState& saved)
{
    // A pre-render callback or a plugin may have destroyed the texture since; the pointer is
    // merely compared until the lookup by ID has confirmed it.
    if (shadowSamplingTexture != nullptr && dynamic_instanceID_cast<RenderTexture>(shadowSamplingTextureID) == shadowSamplingTexture)
    {
        shadowSamplingTexture->SetShadowSamplingMode(0);
        shadowSamplingTexture->SetFilterMode(shadowSamplingFilter);
    }
    // Comes before the matrices, so that they are set with the original targets bound again.
    if (targetsChanged)
        RenderTexture::SetActiveSurfaces(saved.colorCount, saved.colors, saved.depth, saved.textures, 0, saved.cubeFace, 0, 0);
    context.applyFlag = saved.stencil;
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeBias);
    device.SetViewMatrix(saved.view);
    device.SetProjectionMatrix(saved.projection);
    device.SetWorldMatrix(saved.world);
    // Last, because it works from the matrices just restored.
    SetCameraWorldClipPlanes(device);
}

// ---- Clean-up ---------------------------------------------------------------------------------

void RenderingCommandBuffer::CleanupAfterExecute()
{
    // Temporaries in a list supplied by the caller are not touched; they belong to whoever passed
    // that list to Execute.
    ReleaseTempRTPairs(m_OwnTempRTs);
    // From now until the next Execute, a lookup of a temporary reports that the buffer is not set
    // up.
    m_ActiveTempRTs = nullptr;
    ReleaseMaterialData();
    // The fence references stay until Clear: the fence records hold bare pointers that the
    // next execution of the buffer still reads.
    m_DrawNodeIndices.clear_dealloc();
    // The resolved pointers are dropped because their objects may be destroyed before the next
    // execution; the ID lists remain, and Execute rebuilds the tables from them.
    m_Shaders.clear_dealloc();
    m_Materials.clear_dealloc();
    m_Textures.clear_dealloc();
    m_RenderTextures.clear_dealloc();
    // These belong to the camera of the last execution and must not be found through the buffer
    // afterwards.
    for (RenderTexture*& texture : m_BuiltinRTs)
        texture = nullptr;
}
