#pragma once
// A command buffer: a recorded stream of rendering commands (RenderCommandRecords.h) and the
// objects they refer to. Buffers are attached to camera and light events and run there, in
// the order they were attached. A buffer is counted: made with one reference, every event list
// that holds it holds one more, the release that reaches 0 destroys it.
//
// The recording operations are the engine's own C++ interface (no script binding records into
// a buffer); each appends one record and adds the references it names.
//
// Main thread only, except the reference counts (buffers, property sheets, fences), which are
// atomic.
#include <atomic>
#include <cstdint>

#include "camera/commandbuffers/RenderCommandRecords.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"
#include "core/strings/String.h"

class Material;
class Mesh;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShaderPropertySheet;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

// A temporary render texture a buffer got under a property name.
struct TempRTPair
{
    int32_t nameID = -1;
    RenderTexture* texture = nullptr;
};
typedef dynamic_array<TempRTPair> TempRTPairList;

// Gives every pair's texture back to the render buffer manager and empties the list.
void ReleaseTempRTPairs(TempRTPairList& list);

struct DrawSourceEntry
{
    int32_t rendererID = 0;
    int32_t meshID = 0;
    uint32_t material = 0;
    // Bit 0: drawn by DrawMeshInstanced (the material must enable instancing).
    uint32_t flags = 0;
};

// Restore flag bit 0: the device state the buffer changed is kept when it ends.
inline constexpr uint32_t kCommandBufferKeepState = 0x1;
// The device queue event execution uses.
inline constexpr int32_t kCommandBufferGraphicsQueue = 3;

class RenderingCommandBuffer
{
public:
    // An empty buffer with one reference.
    static RenderingCommandBuffer* Create(MemLabelId label, const char* name = "");
    // A copy of the stream and the references (sheets and fences gain a reference each); the
    // built-in table starts empty; one reference.
    static RenderingCommandBuffer* CreateCopy(MemLabelId label, const RenderingCommandBuffer& source);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    MemLabelId GetMemLabel() const { return m_Label; }
    // Empties the stream and every reference list.
    void Clear();
    bool IsEmpty() const { return m_Commands.empty(); }
    const dynamic_array<uint8_t, 64>& GetCommands() const { return m_Commands; }
    const dynamic_array<ShaderPropertySheet*>& GetPropertySheets() const { return m_PropertySheets; }
    const dynamic_array<DrawSourceEntry>& GetDrawSources() const { return m_DrawSources; }
    const dynamic_array<int32_t>& GetTextureIDs() const { return m_TextureIDs; }
    const dynamic_array<int32_t>& GetMaterialIDs() const { return m_MaterialIDs; }
    const dynamic_array<int32_t>& GetRenderTextureIDs() const { return m_RenderTextureIDs; }
    const dynamic_array<GPUFence*>& GetFences() const { return m_GPUFences; }
    const TempRTPairList& GetOwnTempRTs() const { return m_OwnTempRTs; }
    // The material data references the last executions hold (empty after clean-up).
    const dynamic_array<SharedMaterialData*>& GetHeldMaterialData() const { return m_MaterialData; }

    // ---- Recording
    void DrawRenderer(int32_t rendererID, Material* material, int32_t subMesh, int32_t pass);
    void DrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material, int32_t subMesh, int32_t pass,
                  ShaderPropertySheet* properties);
    void DrawProcedural(const Matrix4x4f& matrix, Material* material, int32_t pass, uint32_t topology,
                        uint32_t vertexCount, uint32_t instanceCount, ShaderPropertySheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int32_t pass, uint32_t topology,
                                int32_t arguments, uint32_t argumentsOffset, ShaderPropertySheet* properties);
    void DrawMeshInstanced(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass, ShaderPropertySheet* properties);
    void DrawMeshInstancedIndirect(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass, int32_t arguments,
                                   int32_t argumentsOffset, ShaderPropertySheet* properties);
    void SetComputeParam(int32_t shaderID, int32_t nameID, const void* bytes, int32_t byteCount);
    void SetComputeTextureParam(int32_t shaderID, uint32_t kernel, int32_t nameID, const RenderTargetIdentifier& texture);
    void SetComputeBufferParam(int32_t shaderID, uint32_t kernel, int32_t nameID, int32_t bufferHandle);
    void DispatchCompute(int32_t shaderID, uint32_t kernel, uint32_t x, uint32_t y, uint32_t z);
    void DispatchComputeIndirect(int32_t shaderID, uint32_t kernel, int32_t arguments, uint32_t argumentsOffset);
    void CopyCounterValue(CommandBufferComputeBuffer* source, CommandBufferComputeBuffer* destination, uint32_t offset);
    void SetRenderTarget(const RenderTargetIdentifier& target, int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    void SetRenderTargets(int32_t colorCount, const RenderTargetIdentifier* colors, const RenderTargetIdentifier& depth,
                          int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    void SetRandomWriteTarget(int32_t slot, RenderTexture* texture);
    void SetRandomWriteTargetBuffer(int32_t slot, CommandBufferComputeBuffer* buffer, bool preserveCounter);
    void ClearRandomWriteTargets();
    void SetViewport(const RectInt& rect);
    // Modes: 1 whole texture, 2 element, 3 element and mip, 4 region.
    void CopyTexture(const RenderTargetIdentifier& source, int32_t sourceElement, int32_t sourceMip, const RectInt& region,
                     const RenderTargetIdentifier& destination, int32_t destinationElement, int32_t destinationMip,
                     int32_t destinationX, int32_t destinationY, int32_t mode);
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, Material* material,
              int32_t pass, const Vector2f& scale = Vector2f(1, 1), const Vector2f& offset = Vector2f(0, 0));
    void ClearRenderTarget(uint32_t flags, const ColorRGBAf& color, float depth, uint32_t stencil);
    void GetTemporaryRT(int32_t nameID, const RenderTextureDesc& desc, int32_t filterMode, bool stereoUsage = false);
    void ReleaseTemporaryRT(int32_t nameID);
    void SetGlobalFloat(int32_t nameID, float value);
    void SetGlobalVector(int32_t nameID, const Vector4f& value);
    void SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value);
    // A built-in type -1 uses the texture of the identifier's instance ID.
    void SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture);
    void SetGlobalBuffer(int32_t nameID, int32_t bufferHandle);
    void SetGlobalFloatArray(int32_t nameID, const float* values, int32_t count);
    void SetGlobalVectorArray(int32_t nameID, const Vector4f* values, int32_t count);
    void SetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int32_t count);
    void SetShaderKeyword(int32_t keyword, bool enable);
    void SetViewProjectionMatrices(const Matrix4x4f* view, const Matrix4x4f* projection);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int32_t mode);
    void IssuePluginEvent(GfxPluginCallback callback, uint32_t eventID);
    void IssuePluginEventAndData(GfxPluginCallback callback, uint32_t eventID, void* data);
    void IssuePluginCustomBlit(PluginCustomBlitCallback callback, uint32_t command, const RenderTargetIdentifier& source,
                               const RenderTargetIdentifier& destination, uint32_t argument1, uint32_t argument2);
    void IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, uint32_t textureID, uint32_t userData);
    void InsertGPUFence(GPUFence* fence, uint32_t stage);
    void WaitOnGPUFence(GPUFence* fence, uint32_t stage);
    void GenerateMips(RenderTexture* texture);
    // Appends a record of any kind with the payload as given (the executor's own tests and
    // readers of recorded streams).
    void AppendRecord(int32_t kind, const void* payload, uint32_t size, uint32_t align);

    // ---- Execution (CommandBufferExecution.cpp)
    // Runs the records in order against the pass context and the node queue. outsideTempRTs
    // replaces the buffer's own temporary list; cameraTarget replaces built-in type 2.
    void Execute(ShaderPassContext& context, RenderNodeQueue& queue, uint32_t restoreFlags, TempRTPairList* outsideTempRTs,
                 int32_t queueType, RenderTexture* cameraTarget);
    // Returns the temporaries and the per-execution references.
    void CleanupAfterExecute();
    // The first pair of the active list with the name; null (and an error) outside execution.
    TempRTPair* FindTempRTPair(int32_t nameID);
    // Resolves a built-in type or temporary; the texture comes in holding the referenced
    // object, if any.
    bool GetRenderTextureFromIdentifier(int32_t builtinType, int32_t nameID, const char* commandName, Texture*& texture);
    RenderTexture* GetRenderTexture(const RenderTargetIdentifier& identifier, const char* commandName);

    // Made through Create; only Release destroys a buffer.
    RenderingCommandBuffer(MemLabelId label, const char* name);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

private:
    friend struct CommandBufferExecutor;

    template<class T>
    void Append(int32_t kind, const T& payload)
    {
        AppendRecord(kind, &payload, sizeof(T), alignof(T) >= 8 ? 8 : 4);
    }
    // Appends bytes right after the last record's payload.
    void AppendTrailing(const void* bytes, uint32_t size);
    void AppendGlobalArray(int32_t kind, int32_t nameID, const void* values, int32_t count, uint32_t elementSize);
    uint32_t AddTexture(int32_t instanceID);
    uint32_t AddMaterial(Material* material);
    uint32_t AddRenderTexture(int32_t instanceID);
    int32_t AddPropertySheet(ShaderPropertySheet* sheet);
    uint32_t AddDrawSource(int32_t rendererID, int32_t meshID, uint32_t material, uint32_t flags);
    void AddFence(GPUFence* fence);
    void ReleaseMaterialData();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t, 64> m_Commands;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<SharedMaterialData*> m_MaterialData;
    RenderTexture* m_BuiltinRTs[20] = {};
    TempRTPairList m_OwnTempRTs;
    TempRTPairList* m_ActiveTempRTs = nullptr;
    dynamic_array<DrawSourceEntry> m_DrawSources;
    dynamic_array<int32_t> m_DrawNodeIndices;
    dynamic_array<int32_t> m_TextureIDs;
    dynamic_array<Texture*> m_Textures;
    dynamic_array<int32_t> m_MaterialIDs;
    dynamic_array<Material*> m_Materials;
    dynamic_array<Shader*> m_Shaders;
    dynamic_array<int32_t> m_RenderTextureIDs;
    dynamic_array<RenderTexture*> m_RenderTextures;
    core::string m_Name;
    dynamic_array<GPUFence*> m_GPUFences;
};
