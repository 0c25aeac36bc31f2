#pragma once
// The fixed-function render state and the stage programs of one shader pass. Each state value
// is fixed or taken from a material property; the values are resolved against property sheets
// into the device's blend, depth, raster and stencil state objects, which are cached per state
// key (one entry per distinct set of state-relevant material values). A state bound to a
// property the shader does not declare as a float is dynamic: it is resolved at every apply.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "gfx/device/GfxStates.h"
#include "shaders/programs/ShaderProgram.h"

class GfxDevice;
class ShaderPropertySheet;

// Stage slots 0 to 5: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; slot 0 stays empty.
inline constexpr int32_t kShaderProgramSlots = 6;

// A fixed value when property is -1, else the value of that float property.
struct ShaderStateValue
{
    float value = 0.0f;
    int32_t property = -1;

    bool IsFixed() const { return property == -1; }
};

struct ShaderBlendTargetValues
{
    ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
};

// In the order comparison, pass, fail, depth fail.
struct ShaderStencilOpValues
{
    ShaderStateValue comp{8.0f, -1}, pass, fail, zFail;
};

enum ShaderStencilSet : int
{
    kStencilCommon = 0,
    kStencilFront = 1,
    kStencilBack = 2,
};

struct ShaderPassDeviceStates
{
    int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The float a state value has against two sheets (the material's first); built-in names read
// the device's built-in values.
float ResolveStateValue(const ShaderStateValue& value, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global);

// Truncation toward zero saturated to the int32 range (NaN gives INT32_MIN).
int32_t TruncateStateValue(float value);

// Every pass's device states point into the device that made them: when the device goes, every
// live pass forgets them and builds them again on the next device.
void ReleaseShaderDeviceCaches();

class ShaderPassState
{
public:
    ShaderPassState();
    // Releases the stage programs.
    ~ShaderPassState();
    ShaderPassState(const ShaderPassState&) = delete;
    ShaderPassState& operator=(const ShaderPassState&) = delete;

    // ---- Stage programs
    // Keeps a program that has variants (one more reference) and merges its failed sets;
    // a program without any marks the programs as missing.
    void AddProgram(int32_t stage, ShaderProgram* program);
    ShaderProgram* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    bool AreProgramsMissing() const { return m_ProgramsMissing; }
    void MergeFailedSets(ShaderProgram& program);
    bool HasFailedVariants();
    void RemoveFailedVariants();
    // A copy of the failed sets (under the read lock).
    ShaderKeywordSetList GetFailedSets();

    // ---- Device states
    // Builds the four states for key unless an entry has it; true when one was added.
    bool GetOrCreateStates(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    void BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           ShaderPassDeviceStates& out) const;
    // The entry of key, the first entry when none has it, null before any.
    const ShaderPassDeviceStates* FindStates(int32_t key) const;
    void ForgetDeviceStates() { m_StateCache.clear(); }
    size_t GetStateEntryCount() const { return m_StateCache.size(); }
    // Gathers the user properties state values refer to into this state's list and into
    // shaderProperties (once each); a property the defaults sheet lacks as a float makes the
    // state dynamic.
    void CollectStateProperties(const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderProperties);
    bool IsDynamic() const { return m_Dynamic; }
    const dynamic_array<int32_t>& GetStateProperties() const { return m_StateProperties; }
    // The blend targets a state uses: all eight with separate blend, else target 0.
    int32_t GetUsedBlendTargetCount() const { return separateBlend ? GfxBlendState::kMaxRenderTargets : 1; }

    // The values, as the construction copies them from the serialized state.
    ShaderStateValue stencilRef;
    ShaderBlendTargetValues blend[GfxBlendState::kMaxRenderTargets];
    ShaderStateValue alphaToMask;
    bool separateBlend = false;
    ShaderStateValue zWrite, zTest;
    ShaderStateValue cull, offsetUnits, offsetFactor, zClip{1.0f, -1};
    ShaderStateValue stencilReadMask{255.0f, -1}, stencilWriteMask{255.0f, -1};
    ShaderStencilOpValues stencilOps[3];
    int32_t passType = 0;
    int32_t gpuProgramID = -1;

private:
    template<class Visitor>
    void VisitStateValues(Visitor&& visit) const;

    dynamic_array<ShaderPassDeviceStates> m_StateCache;
    ShaderProgram* m_Programs[kShaderProgramSlots] = {};
    bool m_ProgramsMissing = false;
    dynamic_array<int32_t> m_StateProperties;
    bool m_Dynamic = false;
    ShaderKeywordSetList m_FailedSets;
    ReadWriteSpinLock m_FailedLock;
};
