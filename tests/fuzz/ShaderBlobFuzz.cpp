// Fuzz target: one sub-program record of a shader's program data. The cheap type reader, the
// parser (a parsed record written and parsed again must write the same bytes), and the
// loading of a variant from the record as the shader's binary data on the null device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/programs/GpuProgramLoading.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/SerializedProgram.h"

namespace
{
int SilentShaderBlobHook(int, const char*, va_list)
{
    return 0;
}

// A shader whose only binary record is the input.
class FuzzBlobShader : public ShaderObject
{
public:
    const char* GetShaderName() const override { return "Fuzz"; }
    int32_t GetShaderInstanceID() const override { return 1; }
    RuntimeShader* GetRuntimeShader() const override { return nullptr; }
    bool FindBinaryShaderData(uint32_t blobIndex, const uint8_t*& data, size_t& size) const override
    {
        if (blobIndex != 0)
            return false;
        data = bytes;
        size = length;
        return true;
    }

    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

GfxDeviceNull* gNullDevice = nullptr;

void WriteParsed(const uint8_t* begin, const uint8_t* end, dynamic_array<uint8_t>& output, bool& parsed)
{
    int32_t offset = -1;
    SerializedSubProgram* program = ParseShaderSubProgramBlob(begin, end, offset);
    parsed = program != nullptr;
    if (program == nullptr)
        return;
    if (offset < 0 || size_t(offset) + program->m_ProgramCode.size() > size_t(end - begin))
        std::abort();
    WriteShaderSubProgramBlob(*program, output);
    DeleteLabelled(program, kMemShader);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    ShaderKeywordMap::Create();
    InitializePropertyNameRegistry();
    gNullDevice = TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentShaderBlobHook);
    const uint8_t* end = data + size;
    const int32_t type = GetSubProgramBlobType(data, end);

    dynamic_array<uint8_t> first(kMemShader);
    bool parsed = false;
    WriteParsed(data, end, first, parsed);
    if (parsed)
    {
        // The written form is stable: parsing and writing it again gives the same bytes.
        dynamic_array<uint8_t> second(kMemShader);
        bool again = false;
        WriteParsed(first.data(), first.data() + first.size(), second, again);
        dynamic_array<uint8_t> third(kMemShader);
        bool stable = false;
        WriteParsed(second.data(), second.data() + second.size(), third, stable);
        if (!again || !stable || second.size() != third.size() ||
            std::memcmp(second.data(), third.data(), second.size()) != 0)
            std::abort();
        if (GetSubProgramBlobType(first.data(), first.data() + first.size()) != type)
            std::abort();
    }

    FuzzBlobShader shader;
    shader.bytes = data;
    shader.length = size;
    SerializedSubProgram record;
    record.m_BlobIndex = 0;
    ReferencedPropertyList referenced(kMemShader);
    ProgramVariant* variant = LoadGpuProgramFromShaderData(*gNullDevice, record, &referenced, &shader);
    if (variant != nullptr)
        ProgramVariant::Destroy(variant, *gNullDevice);
    SetConsoleOutputHook(nullptr);
    return 0;
}
