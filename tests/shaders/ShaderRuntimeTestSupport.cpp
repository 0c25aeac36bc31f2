/*
 * Sets up and tears down what the shader run-time tests run in. The fixture resets the graphics
 * caps, installs a creation hook and then makes a recording device; GPU programs asked for after
 * that come from the hook, which notes them in one global list. The fixture's destructor takes
 * this down again and frees the listed programs. The other helpers build keyword sets, serialized
 * passes and shader objects to feed into that setup.
 */
#include "ShaderRuntimeTestSupport.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/serialized/SerializedShader.h"

namespace
{
// Owns the programs the hook has made. An entry stays after the device is told to destroy its
// program, and the memory is released only when the fixture ends. No lock guards the list.
std::vector<TestGpuProgram*> gTestPrograms;

GpuProgram* MakeTestProgram(int32_t type, const uint8_t* code, size_t size, GpuProgramCreationParams& params)
{
    TestGpuProgram* program = TOLVA_NEW(TestGpuProgram, kMemShader)(type);
    // The size test keeps memcmp from reading past shorter code. Only the first three bytes count,
    // so "bad2" is unsupported too. The program is still returned, not null; the flag alone marks
    // it.
    program->m_NotSupported = size >= 3 && std::memcmp(code, "bad", 3) == 0;
    // Code "reflect" stands for a program whose vertex inputs the back end reports.
    if (size == 7 && std::memcmp(code, "reflect", 7) == 0)
        params.reserved = kTestReflectedChannelMask;
    program->m_BackendKind = 6;
    // Keywords and attributes are copied so that a test can still look at them when the creation
    // record is gone.
    program->createdKeywords = params.keywords;
    std::memcpy(program->createdAttributes, params.vertexAttributes, sizeof(program->createdAttributes));
    gTestPrograms.push_back(program);
    return program;
}
}

// The object owns its run-time shader, so a test must not delete it separately.
TestShaderObject::~TestShaderObject()
{
    if (runtime != nullptr)
        DeleteLabelled(runtime, kMemShader);
}

// The pointer leads into this object's own bytes and is good only while the object lives. For an
// index out of range the outputs are left as they were.
bool TestShaderObject::FindBinaryShaderData(uint32_t blobIndex, const uint8_t*& data, size_t& size) const
{
    if (blobIndex >= blobs.size())
        return false;
    data = blobs[blobIndex].data();
    size = blobs[blobIndex].size();
    return true;
}

uint32_t TestShaderObject::AddBlob(const dynamic_array<uint8_t>& record)
{
    blobs.emplace_back(record.begin(), record.end());
    return uint32_t(blobs.size() - 1);
}

ShaderObject* TestShaderServices::FindShaderByName(const core::string& name)
{
    // The first match wins, so of two shaders with the same name the one added later is never
    // found.
    for (TestShaderObject* shader : shaders)
    {
        if (name == shader->name.c_str())
            return shader;
    }
    return nullptr;
}

ShaderObject* TestShaderServices::FindShaderByInstanceID(int32_t id)
{
    for (TestShaderObject* shader : shaders)
    {
        if (shader->id == id)
            return shader;
    }
    return nullptr;
}

// Names not seen before are registered on the way, so building a set also changes the global
// keyword map.
ShaderKeywordSet MakeKeywordSet(std::initializer_list<const char*> keywords)
{
    ShaderKeywordSet set;
    for (const char* keyword : keywords)
        set.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
    return set;
}

SerializedSubProgram MakeTestSubProgram(const char* code, std::initializer_list<const char*> keywords)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = kTestProgramType;
    const size_t length = std::strlen(code);
    program.m_ProgramCode.resize(length);
    std::memcpy(program.m_ProgramCode.data(), code, length);
    program.m_KeywordSet = MakeKeywordSet(keywords);
    return program;
}

ShaderRuntimeTest::ShaderRuntimeTest(GfxDeviceRenderer renderer, GfxThreadingMode mode)
{
    ResetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.glslProgramTypes[0] = kTestProgramType;
    caps.glslProgramTypeCount = 1;
    caps.featureFlags = 0xFF;
    caps.maxRandomWriteTargets = 1;
    GpuProgramCreationHooks hooks;
    hooks.createGlsl = &MakeTestProgram;
    hooks.createMetal = &MakeTestProgram;
    SetGpuProgramCreationHooks(&hooks);
    m_Device = std::make_unique<ScopedMainRecordingDevice>(renderer, mode);
}

ShaderRuntimeTest::~ShaderRuntimeTest()
{
    // The device is reset by hand because members are destroyed only after this body, when the
    // hooks, caps and programs it relied on would already be gone.
    m_Device.reset();
    SetGpuProgramCreationHooks(nullptr);
    ResetGraphicsCaps();
    for (TestGpuProgram* program : gTestPrograms)
        DeleteLabelled(program, kMemShader);
    gTestPrograms.clear();
    // Messages logged only once would otherwise stay silent in later tests.
    ClearLogMessageOnceSet();
}

// Counts creations since the fixture began, including programs the device has since been told to
// destroy.
int ShaderRuntimeTest::CreatedProgramCount()
{
    return int(gTestPrograms.size());
}

// A stage's bit number in the mask equals its index in programs: vertex is 1 and fragment is 2, so
// a pass with both has the mask 2 + 4 = 6.
SerializedPass MakeTestPass(const char* name, const char* vertexCode, const char* fragmentCode, const char* lightMode)
{
    SerializedPass pass;
    pass.m_Name = name;
    if (vertexCode != nullptr)
    {
        pass.m_ProgramMask |= 1u << 1;
        pass.programs[1].m_SubPrograms.push_back(MakeTestSubProgram(vertexCode));
    }
    if (fragmentCode != nullptr)
    {
        pass.m_ProgramMask |= 1u << 2;
        pass.programs[2].m_SubPrograms.push_back(MakeTestSubProgram(fragmentCode));
    }
    if (lightMode != nullptr)
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID(lightMode);
    return pass;
}

// May be called again for the same object, replacing the earlier run-time shader. If creation
// fails, runtime is null and PostLoad is skipped, so callers should check it.
void BuildTestShader(TestShaderObject& shader, const SerializedShader& source)
{
    if (shader.runtime != nullptr)
        DeleteLabelled(shader.runtime, kMemShader);
    ShaderDependencyList dependencies(kMemShader);
    // The result is stored before PostLoad runs, so GetRuntimeShader() already returns the new
    // shader during that call.
    shader.runtime = CreateRuntimeShaderOrReport(source, dependencies, false, &shader);
    if (shader.runtime != nullptr)
        shader.runtime->PostLoad(&shader);
}
