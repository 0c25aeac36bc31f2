/*
 * Creates a stage variant's GPU program on demand and hands both to the device when they go.
 * CreateGpuProgram passes copies of the code, name, keywords and attributes to the device, then
 * takes back the parameter set and channel mask it reports. Destroy gives up the GPU program first
 * and the variant second, and the device later ends the variant through Release.
 */
#include "shaders/programs/ProgramVariant.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/programs/GpuProgram.h"

ProgramVariant::ProgramVariant(const core::string& shaderName, int32_t programType, const dynamic_array<uint8_t>& code,
                               ReferencedPropertyList* referenced, const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_ProgramType(programType), m_ReferencedProperties(referenced)
{
    // The class gives this array no initial value, and CreateGpuProgram copies all of it to the
    // device.
    for (int32_t& attribute : m_VertexAttributes)
        attribute = -1;
    m_Code = code;
    m_Name = shaderName;
}

ProgramVariant::~ProgramVariant() = default;

void ProgramVariant::CreateGpuProgram(GfxDevice& device)
{
    // A null result leaves the code and name in place, so a later call tries again; any other
    // result, usable or not, is final.
    if (m_GpuProgram != nullptr)
        return;
    // The device may keep the bytes while it works on another thread: it gets copies.
    dynamic_array<uint8_t> code(m_Code);
    const core::string name(m_Name);
    GpuProgramCreationParams params;
    params.inlineParamSet = m_Params;
    params.referencedNames = m_ReferencedProperties;
    params.shaderName = name.c_str();
    params.keywords = m_Keywords;
    std::memcpy(params.vertexAttributes, m_VertexAttributes, sizeof(m_VertexAttributes));
    GpuProgram* program = device.CreateGpuProgram(m_ProgramType, code.data(), code.size(), params);
    if (program != nullptr && program->IsUsable())
        device.SetGpuProgramName(program, name.c_str());
    if (program != nullptr)
        std::memcpy(program->m_VertexAttributes, m_VertexAttributes, sizeof(m_VertexAttributes));
    m_GpuProgram = program;
    if (params.paramSet != nullptr)
        m_Params = *params.paramSet;
    // A back end that reflects the program's vertex inputs reports the channels it reads.
    if (params.reserved != -1)
        m_ChannelMask = params.reserved;
    if (m_GpuProgram != nullptr)
    {
        // From here on GetCode returns an empty array.
        m_Code.clear_dealloc();
        m_Name = core::string(kMemShader);
    }
}

bool ProgramVariant::IsUsable(const GfxDevice& device) const
{
    if (device.GetRenderer() == kGfxRendererNull)
        return true;
    return m_GpuProgram != nullptr && m_GpuProgram->IsUsable();
}

void ProgramVariant::Destroy(ProgramVariant* variant, GfxDevice& device)
{
    if (variant == nullptr)
        return;
    if (variant->m_GpuProgram != nullptr)
        device.DestroyGpuProgram(variant->m_GpuProgram);
    // Cleared so that the waiting variant no longer points at a program already given up.
    variant->m_GpuProgram = nullptr;
    device.DestroySubProgram(variant);
}

void ProgramVariant::Release()
{
    DeleteLabelled(this, kMemShader);
}
