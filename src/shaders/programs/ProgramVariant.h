#pragma once
// One compiled variant of a pass stage: the parameters its GPU program reads, the vertex
// channels and attributes it takes, its keyword set, and the GPU program itself, created from
// the code on first use. The code and the shader's name are kept only until then.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"


inline constexpr int32_t kProgramVariantAttributeCount = kGpuProgramVertexAttributeCount;

// A variant is a device sub-object: the device destroys it after every command recorded
// before, since bound programs keep pointing at its parameters until the render thread has
// used them.
class ProgramVariant final : public SubProgramObject
{
public:
    // referenced is the owning pass's property list (may be null).
    ProgramVariant(const core::string& shaderName, int32_t programType, const dynamic_array<uint8_t>& code,
                   ReferencedPropertyList* referenced, const ShaderKeywordSet& keywords);
    ~ProgramVariant();
    ProgramVariant(const ProgramVariant&) = delete;
    ProgramVariant& operator=(const ProgramVariant&) = delete;

    // Creates the GPU program through the device when it does not exist yet.
    void CreateGpuProgram(GfxDevice& device);
    // Usable: a GPU program that reports itself supported, or any variant on the null device.
    bool IsUsable(const GfxDevice& device) const;
    // Hands the GPU program and then the variant itself to the device for destruction.
    static void Destroy(ProgramVariant* variant, GfxDevice& device);
    // SubProgramObject: the device's destruction of the variant (on the render thread when
    // rendering is threaded).
    void Release() override;

    GpuProgramParamSet& GetParams() { return m_Params; }
    const GpuProgramParamSet& GetParams() const { return m_Params; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    int32_t GetChannelMask() const { return m_ChannelMask; }
    void SetChannelMask(int32_t mask) { m_ChannelMask = mask; }
    int32_t* GetVertexAttributes() { return m_VertexAttributes; }
    const int32_t* GetVertexAttributes() const { return m_VertexAttributes; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }

private:
    GpuProgramParamSet m_Params;
    int32_t m_ChannelMask = 0;
    GpuProgram* m_GpuProgram = nullptr;
    int32_t m_VertexAttributes[kProgramVariantAttributeCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType = 0;
    dynamic_array<uint8_t> m_Code{kMemShader};
    core::string m_Name{kMemShader};
    ReferencedPropertyList* m_ReferencedProperties = nullptr;
};
