#pragma once
// The OpenGL ES back end's GPU program: one GLSL text holding every stage of a shader variant,
// compiled and linked into a GL program, its parameters learnt by reflection. A program whose
// text declares the instancing array size keeps one linked GL program per size it is asked for.
#include <array>
#include <cstdint>
#include <string>

#include "core/containers/dynamic_array.h"
#include "gfx/programs/GpuProgram.h"
#include "gles/GlslReflectionGLES.h"
#include "gles/UniformValueCacheGLES.h"

class GfxDeviceGLES;
class GLWrapperGLES;
struct DeviceStateGLES;

struct ProgramVariantGLES
{
    // The value of TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE; 0 for the first variant (not defined).
    int32_t instancingArraySize = 0;
    uint32_t program = 0;
    uint32_t lastAppliedStamp = 0;
    // GL location of each entry of the parameter set's plain-value list.
    dynamic_array<int32_t> uniformLocations;
    // "tolva_ObjectToWorld", "tolva_WorldToObject", "tolva_MatrixV", "tolva_MatrixInvV",
    // "glstate_matrix_projection", "tolva_MatrixVP"; -1 when unused.
    std::array<int32_t, 6> builtinMatrixLocations{-1, -1, -1, -1, -1, -1};
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // The stage number the device recognises a program holding all stages by.
    static constexpr int32_t kAllStages = 6;
    enum Stage
    {
        kVertex = 1,
        kFragment = 2,
        kGeometry = 3,
        kHull = 4,
        kDomain = 5,
    };

    // Never fails: the outcome is whether the program is usable. An empty text gives a usable
    // program without variants on which every operation does nothing. shaderName may be null.
    GlslGpuProgramGLES(const std::string& source, const char* shaderName, GpuProgramCreationParams& params);
    ~GlslGpuProgramGLES() override;

    // Makes the variant of this instancing array size current, linking it on first use; true
    // when the current variant changed.
    bool SelectInstancingVariant(int32_t arraySize);

    // Takes the prepared values of params (a parameter value stream): plain values into the
    // uniform cache, stamped when they change; constant-buffer values into the device's
    // buffers (bound at their bind points when bindConstantBuffers); textures and compute
    // buffers bound through the device. Nothing without variants.
    void SetParameterValues(uint32_t stamp, const GpuProgramParamSet& params, const uint8_t* values, bool bindConstantBuffers,
                            GfxDeviceGLES& device);
    // Before a draw: the variant of the instancing array size becomes GL's program and gets
    // the plain uniforms stamped since its own last upload; then its stamp becomes stamp.
    void ApplyBeforeDraw(uint32_t stamp, int32_t instancingArraySize, GLWrapperGLES& wrapper, DeviceStateGLES& state);
    // Labels every variant's GL program; variants linked later take the name when the program
    // keeps its stage texts.
    void SetDebugName(const char* name);
    // The vertex channels the program reads (bit per channel), -1 when it did not link.
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    bool HasTessellation() const { return m_StagePresent[kHull] || m_StagePresent[kDomain]; }

    const dynamic_array<ProgramVariantGLES>& GetVariants() const { return m_Variants; }
    const ProgramVariantGLES* GetCurrentVariant() const
    {
        return m_Variants.empty() ? nullptr : &m_Variants[size_t(m_CurrentVariant)];
    }
    const std::string& GetStageText(int32_t stage) const { return m_StageTexts[size_t(stage)]; }
    bool IsStagePresent(int32_t stage) const { return m_StagePresent[size_t(stage)]; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    UniformValueCacheGLES& GetUniformCache() { return m_UniformCache; }
    const UniformValueCacheGLES& GetUniformCache() const { return m_UniformCache; }
    const std::string& GetDebugName() const { return m_DebugName; }
    const UniformIndexRecordGLES& GetUniformIndexes() const { return m_UniformIndexes; }

private:
    bool Create(const std::string& source, uint32_t& outChannelMask);
    bool LinkStages(const std::array<std::string, 6>& texts, uint32_t& outProgram, uint32_t& outChannelMask);
    void RemapUniforms(ProgramVariantGLES& variant);
    void MakeProgramCurrent(GLWrapperGLES& wrapper, uint32_t program, uint32_t clipDistanceMask);
    void DeleteVariants();

    dynamic_array<ProgramVariantGLES> m_Variants;
    int32_t m_CurrentVariant = 0;
    // The split stage texts, indexed by stage number (entry 0 unused).
    std::array<std::string, 6> m_StageTexts;
    // Kept for re-linking only when a stage text holds the instancing marker.
    std::array<std::string, 6> m_StageSources;
    std::array<int64_t, 6> m_InstancingMarkerPos{-1, -1, -1, -1, -1, -1};
    std::array<bool, 6> m_StagePresent{};
    int32_t m_GeometryInputTopology = 0;
    int32_t m_TessControlOutputVertices = 0;
    int32_t m_ClipDistanceMask = 0;
    uint32_t m_ChannelMask = uint32_t(-1);
    // Kept when variants may be linked later, to find the same uniforms in them.
    UniformIndexRecordGLES m_UniformIndexes;
    std::string m_DebugName;
    // Plain uniforms of the parameter set, for the value cache.
    dynamic_array<PlainUniformGLES> m_PlainUniforms;
    dynamic_array<core::string> m_PlainUniformNames;
    UniformValueCacheGLES m_UniformCache;
};

// The stage texts of one program text, indexed by stage number (entry 0 empty): each stage's
// "#ifdef" block, prefixed with the text outside every block when the block holds at least 3
// characters, then trimmed of spaces, tabs and line ends.
std::array<std::string, 6> SplitGlslStageTexts(const std::string& source);

// The creation hook's factory for GLSL program types.
GpuProgram* CreateGlslGpuProgramGLES(int32_t type, const uint8_t* source, size_t sourceSize, GpuProgramCreationParams& params);
