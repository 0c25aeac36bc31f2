#pragma once
// The shader run-time tests' world: a recording device made the engine's main device, GPU
// programs made by a test creation hook whose support answer the program code decides
// (code starting with "bad" makes an unsupported program), test shader objects with their
// binary program data, and shader services that find them by name and instance ID.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/programs/GpuProgram.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/SerializedProgram.h"

// A program of the test hook.
class TestGpuProgram : public GpuProgram
{
public:
    explicit TestGpuProgram(int32_t type_) : type(type_) {}
    int32_t type;
    // What the creation record handed the factory.
    ShaderKeywordSet createdKeywords;
    int32_t createdAttributes[kGpuProgramVertexAttributeCount] = {};
};

// The GLSL program type the test device makes.
inline constexpr int32_t kTestProgramType = 5;
// The vertex channels the test back end reports for a program of code "reflect".
inline constexpr int32_t kTestReflectedChannelMask = 0x85;

class TestShaderObject : public ShaderObject
{
public:
    TestShaderObject(const char* name_, int32_t id_) : name(name_), id(id_) {}
    ~TestShaderObject();
    const char* GetShaderName() const override { return name.c_str(); }
    int32_t GetShaderInstanceID() const override { return id; }
    RuntimeShader* GetRuntimeShader() const override { return runtime; }
    bool FindBinaryShaderData(uint32_t blobIndex, const uint8_t*& data, size_t& size) const override;

    // Appends a sub-program record to the program data; returns its blob index.
    uint32_t AddBlob(const dynamic_array<uint8_t>& record);

    std::string name;
    int32_t id;
    RuntimeShader* runtime = nullptr;
    std::vector<std::vector<uint8_t>> blobs;
};

class TestShaderServices : public ShaderRuntimeServices
{
public:
    TestShaderServices() { m_Previous = SetShaderRuntimeServices(this); }
    ~TestShaderServices() override { SetShaderRuntimeServices(m_Previous); }

    ShaderObject* FindShaderByName(const core::string& name) override;
    ShaderObject* FindShaderByInstanceID(int32_t id) override;
    ShaderObject* GetErrorShader() override { return errorShader; }
    void QueueShaderRevalidation(int32_t id) override { revalidated.push_back(id); }
    void QueueShaderReplacement(int32_t id) override { replaced.push_back(id); }

    std::vector<TestShaderObject*> shaders;
    TestShaderObject* errorShader = nullptr;
    std::vector<int32_t> revalidated;
    std::vector<int32_t> replaced;

private:
    ShaderRuntimeServices* m_Previous = nullptr;
};

// Counts the grab operations pass application asks for.
class TestGrabOperations : public ShaderGrabOperations
{
public:
    TestGrabOperations() { m_Previous = SetShaderGrabOperations(this); }
    ~TestGrabOperations() override { SetShaderGrabOperations(m_Previous); }
    void BindPreparedGrab(ShaderPass&, ShaderPassContext&, const PreparedGrabTable&) override { ++preparedGrabs; }
    void GrabNow(ShaderPass&, ShaderPassContext&) override { ++grabsNow; }

    int preparedGrabs = 0;
    int grabsNow = 0;

private:
    ShaderGrabOperations* m_Previous = nullptr;
};

struct SerializedPass;
struct SerializedShader;

// A normal pass with a vertex and a fragment program of one variant each (a null code leaves
// the stage out), and optionally a LIGHTMODE tag.
SerializedPass MakeTestPass(const char* name, const char* vertexCode, const char* fragmentCode,
                            const char* lightMode = nullptr);
// Builds the shader's run-time form (kept by the object) and runs PostLoad.
void BuildTestShader(TestShaderObject& shader, const SerializedShader& source);

// A sub-program of the test type with code and keywords (names registered).
SerializedSubProgram MakeTestSubProgram(const char* code, std::initializer_list<const char*> keywords = {});
ShaderKeywordSet MakeKeywordSet(std::initializer_list<const char*> keywords);

// A recording OpenGL ES device as the main device, the test creation hook for type 5, and
// the caps defaults; everything undone (and every test program freed) at the end.
class ShaderRuntimeTest : public testing::Test
{
protected:
    explicit ShaderRuntimeTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x,
                               GfxThreadingMode mode = kGfxThreadingModeDirect);
    ~ShaderRuntimeTest() override;

    GfxDeviceRecording& Device() { return m_Device->Get(); }
    static int CreatedProgramCount();

    std::unique_ptr<ScopedMainRecordingDevice> m_Device;
};
