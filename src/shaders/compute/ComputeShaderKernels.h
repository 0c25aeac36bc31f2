#pragma once
// A compute shader at run time: per graphics API a list of kernels with their parameter
// layouts, one binding record per kernel and one block of constant-buffer memory. It picks the
// variant for the running device, puts parameter values where the kernels read them, checks
// and binds a kernel and dispatches it through the device interface.
//
// The records are what reading a compute shader asset fills; the class is what the skinning
// of the device base and the command-buffer executor drive (it implements their
// ComputeShader interface).
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/batching/GPUSkinning.h"
#include "gfx/device/ComputeKernelRecords.h"
#include "gfx/device/GfxDevice.h"

struct ComputeShaderVariant
{
    int32_t renderer = 0;
    // 1 to 4 OpenGL ES levels, 5 to 12 desktop OpenGL levels.
    int32_t apiLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
};

// The slots of one kernel: bind points come from kernel creation, values from the setters.
struct ComputeKernelBindings
{
    static constexpr int32_t kMaxSlots = 16;
    static constexpr uint32_t kTextureFlag = 0x80000000u;

    GfxComputeProgram* program = nullptr;
    int32_t constantBufferBindPoints[kMaxSlots] = {};
    int32_t textureBindPoints[kMaxSlots] = {};
    int32_t textureIDs[kMaxSlots] = {};
    int32_t textureMips[kMaxSlots] = {};
    int32_t samplerSlots[kMaxSlots] = {};
    int32_t bufferSlots[3][kMaxSlots] = {};
    int32_t bufferValues[kMaxSlots] = {};
    uint32_t randomWriteFlags[kMaxSlots] = {};
    int32_t randomWriteSlots[kMaxSlots] = {};
    int32_t randomWriteExtra[kMaxSlots] = {};
    int32_t randomWriteBufferValues[kMaxSlots] = {};
    int32_t randomWriteTextureIDs[kMaxSlots] = {};
    int32_t randomWriteMips[kMaxSlots] = {};
    std::vector<ComputeShaderParam> uniforms;
};

class ComputeShaderKernels final : public ComputeShader
{
public:
    static constexpr int32_t kMaxConstantBuffers = 16;
    // The renderer ID that asks for the running device's variant.
    static constexpr int32_t kRunningRenderer = 24;

    // Drives the given device, or the main device when null.
    // A shader with an instance ID can be found by it while it lives (command buffers name
    // compute shaders by instance ID).
    explicit ComputeShaderKernels(int32_t instanceID = 0, GfxDevice* device = nullptr);
    // Gives the constant buffers back to the device.
    ~ComputeShaderKernels() override;
    // The live shader of the instance ID; null for 0 or none.
    static ComputeShaderKernels* Find(int32_t instanceID);
    ComputeShaderKernels(const ComputeShaderKernels&) = delete;
    ComputeShaderKernels& operator=(const ComputeShaderKernels&) = delete;

    // Never null: an empty variant is added when none fits.
    ComputeShaderVariant* GetCompatibleVariant(int32_t renderer, int32_t apiLevel);
    // Makes the binding records, the constant-buffer block and the device's constant buffers
    // of the running device's variant. Binding lists of more than 16 entries are refused with
    // a logged error (false).
    bool PrepareBindings();
    ComputeKernelBindings* GetKernelBindings(int32_t kernel);
    int32_t GetKernelCount() const { return int32_t(m_Bindings.size()); }

    // A constant-buffer value (cut to the parameter's size) or, for a name no constant buffer
    // has, every kernel's loose uniform of the name. A value past the end of the block is
    // refused with a logged error.
    void SetValueParam(int32_t nameID, uint32_t byteCount, const void* source) override;
    // A texture the skip query answers true for is accepted with nothing changed.
    bool SetTextureParam(int32_t kernel, int32_t nameID, TextureID texture, int32_t mip);
    bool SetBufferParam(int32_t kernel, int32_t nameID, int32_t value);
    bool CheckKernel(int32_t kernel);
    bool DispatchComputeShader(int32_t kernel, uint32_t x, uint32_t y, uint32_t z);
    bool DispatchComputeShaderIndirect(int32_t kernel, ComputeBufferID arguments, uint32_t offset);

    // The skinning interface.
    void SetBufferParam(uint32_t kernel, int32_t nameID, GfxBuffer* buffer) override;
    void Dispatch(uint32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;

    std::vector<ComputeShaderVariant>& Variants() { return m_Variants; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const dynamic_array<uint8_t>& GetBlock() const { return m_Block; }
    GfxComputeConstantBuffer* GetConstantBuffer(int32_t index) const { return m_ConstantBuffers[index]; }

private:
    ComputeShaderVariant& RunningVariant() { return *GetCompatibleVariant(kRunningRenderer, 0); }
    // An error about a kernel index, carrying the shader's instance ID.
    void LogKernelError(const char* format, int32_t kernel) const;

    GfxDevice& Device() const;
    bool HasDevice() const;
    void DestroyConstantBuffers();

    int32_t m_InstanceID;
    GfxDevice* m_Device;
    std::vector<ComputeShaderVariant> m_Variants;
    std::vector<ComputeKernelBindings> m_Bindings;
    dynamic_array<uint8_t> m_Block{kMemDynamicArray};
    uint32_t m_DirtyMask = 0;
    uint32_t m_Offsets[kMaxConstantBuffers] = {};
    uint32_t m_Sizes[kMaxConstantBuffers] = {};
    GfxComputeConstantBuffer* m_ConstantBuffers[kMaxConstantBuffers] = {};
};

// Whether a texture given to a kernel is left out of its bindings. Textures live above the
// shader library, so the texture library installs the query; without one nothing is left out.
typedef bool (*ComputeTextureSkipQuery)(TextureID texture);
void SetComputeTextureSkipQuery(ComputeTextureSkipQuery query);
ComputeTextureSkipQuery GetComputeTextureSkipQuery();

// Counter operations of compute buffers: only buffers with storage (a buffer ID) and of the
// append (bit 1) or counter (bit 2) type take part.
namespace ComputeBuffer
{
inline constexpr uint32_t kAppend = 0x2;
inline constexpr uint32_t kCounter = 0x4;
void SetCounterValue(GfxDevice& device, GfxBuffer* buffer, uint32_t typeBits, uint32_t value);
// Offsets not a multiple of 4 are warned of; the copy still happens.
void CopyCount(GfxDevice& device, GfxBuffer* source, uint32_t sourceTypeBits, GfxBuffer* destination, uint32_t offset);
}
