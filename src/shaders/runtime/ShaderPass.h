#pragma once
// The run-time form of one pass of a subshader: its render state and stage programs, tags,
// name and kind. Passes are shared by reference count between a shader and the shaders that
// copy its subshaders as a fallback or use its passes; the count changes only while shaders
// are built or destroyed, on one thread at a time.
#include <cstdint>

#include "core/strings/String.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "shaders/runtime/ShaderPassState.h"
#include "shaders/tags/ShaderTags.h"

class ProgramVariant;
class ShaderObject;
class ShaderPropertySheet;
struct PreparedGrabTable;
struct ShaderPassContext;

// Pass flags: the pass's REQUIREOPTIONS value asks for soft vegetation; its PASSFLAGS value
// asks for directional lights only.
enum ShaderPassFlags : uint32_t
{
    kPassFlagSoftVegetation = 1u << 0,
    kPassFlagOnlyDirectional = 1u << 1,
};

// The program stages of a pass (slot 0 unused).
inline constexpr int32_t kShaderStageCount = kShaderProgramSlots;

enum ShaderPassKind : int32_t
{
    kShaderPassNormal = 0,
    // A serialized use-pass; resolved at load, so a pass of this kind is never usable.
    kShaderPassUse = 1,
    kShaderPassGrab = 2,
};

// What a caller may put in place of a pass's states; flag bits: 1 blend, 4 depth, 2 raster,
// 8 stencil state and reference.
struct RenderStateOverride
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
    uint32_t flags = 0;
};

class ShaderPass
{
public:
    // Made with one reference (label Shader).
    static ShaderPass* Create(int32_t kind);
    ShaderPass() = default;
    ~ShaderPass() = default;
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;
    void AddRef() { ++m_RefCount; }
    // The last reference destroys the pass.
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    int32_t GetKind() const { return m_Kind; }
    ShaderPassState& GetState() { return m_State; }
    const ShaderPassState& GetState() const { return m_State; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    // -1: the default grab texture "_GrabTexture".
    int32_t GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(int32_t name) { m_GrabTextureName = name; }
    ReferencedPropertyList& GetReferencedProperties() { return m_ReferencedProperties; }
    bool HasInstancingVariant() const { return m_HasInstancingVariant; }
    void SetHasInstancingVariant(bool has) { m_HasInstancingVariant = has; }

    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The value of a tag, kShaderTagNone when the pass has none.
    ShaderTagID GetTag(ShaderTagID name) const { return FindShaderTag(m_Tags, name); }

    // Sets the pass type and flags from the tag map.
    void ReadPassTags();
    ShaderPassType GetPassType() const { return m_PassType; }
    uint32_t GetPassFlags() const { return m_PassFlags; }

    // Whether the program of a stage has variants for shadows.
    bool HasShadowVariants(int32_t stage) const { return stage >= 0 && stage < kShaderStageCount && m_ShadowVariants[stage]; }
    void SetHasShadowVariants(int32_t stage, bool has)
    {
        if (stage >= 0 && stage < kShaderStageCount)
            m_ShadowVariants[stage] = has;
    }
    // Attaches a stage program to the state and notes its shadow variants.
    void AddProgram(int32_t stage, ShaderProgram* program);

    // Whether the device can run the pass; messages name the shader.
    bool CheckSupport(const char* shaderName);

    // Makes the pass current on the device before a draw (see ShaderPassApply.cpp). Returns
    // the vertex channel mask of the resolved vertex program, -1 without one and for passes
    // that are not normal passes.
    int32_t ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                      const ShaderObject* shader, int32_t subKey, const PreparedGrabTable* grabTextures,
                      ProgramVariant** outResolved, const RenderStateOverride* stateOverride);

    // A hash of what the pass's programs read of a material for a keyword set.
    uint32_t ComputeMaterialHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material);

private:
    explicit ShaderPass(int32_t kind) : m_Kind(kind) {}
    int32_t ApplyNormalPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                            const ShaderObject* shader, ProgramVariant** outResolved,
                            const RenderStateOverride* stateOverride);
    // Fills the six variants for the context's keywords, falling back to the error shader.
    void ResolvePrograms(const ShaderObject* shader, ProgramVariant** variants, const ShaderPassContext& context);

    ShaderPassState m_State;
    core::string m_Name{kMemShader};
    int32_t m_Kind = kShaderPassNormal;
    int32_t m_RefCount = 1;
    ShaderTagMap m_Tags;
    int32_t m_GrabTextureName = -1;
    ReferencedPropertyList m_ReferencedProperties{kMemShader};
    bool m_HasInstancingVariant = false;
    ShaderPassType m_PassType = kPassAlways;
    uint32_t m_PassFlags = 0;
    bool m_ShadowVariants[kShaderStageCount] = {};
};
