#pragma once
// A compiled shader stage that a back end can run, and what creating one takes. The OpenGL ES
// and Metal back ends derive their programs from GpuProgram and install their factories as
// creation hooks; the device's CreateGpuProgram chooses the hook by program type and renderer.
#include <cstddef>
#include <cstdint>

#include "core/hash/Hash128.h"
#include "core/strings/String.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"

// Program type codes as the serialized sub-programs carry them.
// Vertex source channels 0-7 that a program's attribute table maps to generic attributes.
inline constexpr int32_t kGpuProgramVertexAttributeCount = 8;

enum GpuProgramType : int32_t
{
    kGpuProgramUnknown = 0,
    kGpuProgramGLSLFirst = 2,
    kGpuProgramGLSLLast = 8,
    kGpuProgramMetalVS = 23,
    kGpuProgramMetalFS = 24,
    kGpuProgramLastKnown = 25,
};

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsUsable() const { return !m_NotSupported; }

    // A back-end value (-1 until the derived constructor sets it).
    int32_t m_BackendValue = -1;
    // Set by a back end when the program cannot run.
    bool m_NotSupported = false;
    bool m_BackendFlag = false;
    int32_t m_BackendKind = 1;
    // Two hashes of the sub-program's source, copied in after creation; all bits set until then.
    Hash128 m_SourceHashes[2];
    // The generic vertex attribute each vertex source channel feeds, -1 for none; copied in
    // from the variant after creation so that the vertex input set-up finds it on the program.
    int32_t m_VertexAttributes[kGpuProgramVertexAttributeCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

struct GpuProgramCreationParams
{
    GpuProgramCreationParams();
    ~GpuProgramCreationParams();
    GpuProgramCreationParams(const GpuProgramCreationParams&) = delete;
    GpuProgramCreationParams& operator=(const GpuProgramCreationParams&) = delete;

    // The parameter record the factory fills, made on first use; owned until the shader
    // code takes it over.
    GpuProgramParamSet& GetOrCreateParamSet();

    GpuProgramParamSet* paramSet = nullptr;
    int32_t reserved = -1;
    // The caller's sorted set of property names the program references.
    ReferencedPropertyList* referencedNames = nullptr;
    // The shader's name for the back ends' messages; may be null.
    const char* shaderName = nullptr;
    core::string* errors = nullptr;
    Hash128 sourceHashes[2];
    GpuProgramParamSet inlineParamSet;
    Hash128 extraHashes[2];
    // Whether a compiler-extension plug-in claims the program's type.
    bool compilerExtensionClaimed = false;
    // The variant's keywords and its vertex attribute table, for the back end's factory.
    ShaderKeywordSet keywords;
    int32_t vertexAttributes[kGpuProgramVertexAttributeCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// A back end's program factory: none when it cannot make the program.
typedef GpuProgram* (*GpuProgramFactory)(int32_t type, const uint8_t* source, size_t sourceSize,
                                          GpuProgramCreationParams& params);

struct GpuProgramCreationHooks
{
    // OpenGL ES programs of types 2 to 8.
    GpuProgramFactory createGlsl = nullptr;
    // Metal programs of types 23 and 24.
    GpuProgramFactory createMetal = nullptr;
};

// Null removes both hooks.
void SetGpuProgramCreationHooks(const GpuProgramCreationHooks* hooks);
const GpuProgramCreationHooks& GetGpuProgramCreationHooks();
