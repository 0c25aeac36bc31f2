/*
 * Turns the fixed or property-bound values of a pass into device state objects, and keeps its
 * stage programs together with the keyword sets that failed in them. CollectStateProperties
 * records which properties the values depend on, GetOrCreateStates resolves the values and caches
 * the result under the caller's key, and FindStates reads that cache. Live passes are enrolled in
 * one process-wide set, through which ReleaseShaderDeviceCaches empties their caches. Failed sets
 * flow from the programs into the pass, which then removes the matching variants from all its
 * programs.
 */
#include "shaders/runtime/ShaderPassState.h"

#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// Truncation toward zero, clamped to [low, high]; NaN gives low.
int32_t TruncateClamped(float value, int32_t low, int32_t high)
{
    // The negated test also catches NaN, which fails every comparison; a plain "value < low" would
    // let it reach the cast, where the result is undefined.
    if (!(value >= float(low)))
        return low;
    // Must come before the cast: float(INT32_MAX) rounds up to 2147483648, which an int32 cannot
    // hold. With the range [0, 10], 12.6 gives 10, 2.9 gives 2 and -3 gives 0.
    if (value >= float(high))
        return high;
    return int32_t(value);
}


// True only for fixed values, so a set bound to a property counts as non-default even when the
// property resolves to these same numbers.
bool IsDefaultStencilSet(const ShaderStencilOpValues& ops)
{
    return ops.comp.IsFixed() && ops.pass.IsFixed() && ops.fail.IsFixed() && ops.zFail.IsFixed() &&
           ops.comp.value == 8.0f && ops.pass.value == 0.0f && ops.fail.value == 0.0f && ops.zFail.value == 0.0f;
}

bool StateListHasSet(const ShaderKeywordSetList& list, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& entry : list)
    {
        if (entry == set)
            return true;
    }
    return false;
}

void InsertOnce(dynamic_array<int32_t>& list, int32_t id)
{
    for (int32_t entry : list)
    {
        if (entry == id)
            return;
    }
    list.push_back(id);
}
}

int32_t TruncateStateValue(float value)
{
    return TruncateClamped(value, INT32_MIN, INT32_MAX);
}

float ResolveStateValue(const ShaderStateValue& value, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global)
{
    if (value.IsFixed())
        return value.value;
    // Without a device there are no built-in values to offer, but the lookup still runs against
    // the two sheets.
    const BuiltinShaderParamValues* builtins = IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
    const ResolvedShaderValue resolved = LookupFloatProperty(material, global, value.property, builtins);
    // A property found nowhere reads as 0, not as the value member: an unresolved zClip therefore
    // turns depth clipping off, although its fixed default is 1.
    return resolved.data != nullptr ? *static_cast<const float*>(resolved.data) : 0.0f;
}

namespace
{
// The live pass states, for the release of their device states. The set is never freed, so a
// pass destroyed during the process's exit still finds it.
std::mutex gLiveStatesMutex;
std::unordered_set<ShaderPassState*>& LiveStates()
{
    static std::unordered_set<ShaderPassState*>* states = new std::unordered_set<ShaderPassState*>();
    return *states;
}
} // namespace

void ReleaseShaderDeviceCaches()
{
    // Held for the whole walk, so no pass can enter or leave the set while its cache is being
    // cleared.
    std::lock_guard<std::mutex> lock(gLiveStatesMutex);
    for (ShaderPassState* state : LiveStates())
        state->ForgetDeviceStates();
}

ShaderPassState::ShaderPassState() : m_StateCache(kMemShader), m_StateProperties(kMemShader), m_FailedSets(kMemShader)
{
    std::lock_guard<std::mutex> lock(gLiveStatesMutex);
    LiveStates().insert(this);
}

ShaderPassState::~ShaderPassState()
{
    {
        // Leaving the set comes first, in its own scope: ReleaseShaderDeviceCaches can then no
        // longer reach this pass while its members are torn down, and the lock is not held during
        // the program releases.
        std::lock_guard<std::mutex> lock(gLiveStatesMutex);
        LiveStates().erase(this);
    }
    for (ShaderProgram*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void ShaderPassState::AddProgram(int32_t stage, ShaderProgram* program)
{
    if (program == nullptr || stage < 0 || stage >= kShaderProgramSlots)
        return;
    // The slot keeps what it had when the new program is turned away here; only the missing flag
    // changes.
    if (!program->HasVariants() || program->GetVariantCount() == 0)
    {
        m_ProgramsMissing = true;
        return;
    }
    MergeFailedSets(*program);
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->AddRef();
}

void ShaderPassState::MergeFailedSets(ShaderProgram& program)
{
    // The program's sets are copied into a temporary list before the write lock is taken, so the
    // lock covers only the merge into m_FailedSets.
    ShaderKeywordSetList sets(kMemTempAlloc);
    program.CopyFailedKeywordSets(sets);
    ReadWriteSpinLock::WriteScope lock(m_FailedLock);
    for (const ShaderKeywordSet& set : sets)
    {
        if (!StateListHasSet(m_FailedSets, set))
            m_FailedSets.push_back(set);
    }
}

// A failed set alone is not enough: some program of the pass must still hold a variant that
// matches one, so this turns false again once such variants are gone.
bool ShaderPassState::HasFailedVariants()
{
    ReadWriteSpinLock::ReadScope lock(m_FailedLock);
    if (m_FailedSets.empty())
        return false;
    for (ShaderProgram* program : m_Programs)
    {
        if (program != nullptr && program->HasVariantWithKeywordsIn(m_FailedSets))
            return true;
    }
    return false;
}

ShaderKeywordSetList ShaderPassState::GetFailedSets()
{
    ReadWriteSpinLock::ReadScope lock(m_FailedLock);
    ShaderKeywordSetList copy(m_FailedSets);
    return copy;
}

void ShaderPassState::RemoveFailedVariants()
{
    if (!HasFailedVariants())
        return;
    // Works on a copy, so m_FailedLock is not held while the programs drop variants. The sets stay
    // in m_FailedSets, and a program added later is matched against them on the next call.
    const ShaderKeywordSetList sets = GetFailedSets();
    for (ShaderProgram* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveFailedVariants(sets);
        // An emptied program keeps its slot and its reference; AreProgramsMissing is what tells
        // callers about it.
        if (program->GetVariantCount() == 0)
            m_ProgramsMissing = true;
    }
}

// Has to cover the same values that BuildDeviceStates resolves. One left out here would still
// shape the device states, but its property would be missing from m_StateProperties and could not
// make the pass dynamic. stencilRef is in neither place.
template<class Visitor>
void ShaderPassState::VisitStateValues(Visitor&& visit) const
{
    for (int32_t target = 0; target < GetUsedBlendTargetCount(); ++target)
    {
        const ShaderBlendTargetValues& values = blend[target];
        for (const ShaderStateValue* value : {&values.srcBlend, &values.destBlend, &values.srcBlendAlpha,
                                              &values.destBlendAlpha, &values.blendOp, &values.blendOpAlpha,
                                              &values.colMask})
            visit(*value);
    }
    visit(alphaToMask);
    for (const ShaderStateValue* value :
         {&zWrite, &zTest, &cull, &offsetUnits, &offsetFactor, &zClip, &stencilReadMask, &stencilWriteMask})
        visit(*value);
    for (const ShaderStencilOpValues& ops : stencilOps)
    {
        for (const ShaderStateValue* value : {&ops.comp, &ops.pass, &ops.fail, &ops.zFail})
            visit(*value);
    }
}

void ShaderPassState::CollectStateProperties(const ShaderPropertySheet& defaults,
                                             dynamic_array<int32_t>& shaderProperties)
{
    // Both results start afresh, so a repeated call does not keep properties or the dynamic flag
    // from the one before.
    m_StateProperties.clear();
    m_Dynamic = false;
    VisitStateValues([&](const ShaderStateValue& value) {
        // Built-in properties are left out of both lists and never make the pass dynamic, since
        // they come from the device and not from a sheet.
        if (value.IsFixed() || IsBuiltinPropertyID(value.property))
            return;
        InsertOnce(m_StateProperties, value.property);
        if (defaults.FindProperty(value.property, kShaderPropFloat) < 0)
            m_Dynamic = true;
    });
    for (int32_t id : m_StateProperties)
        InsertOnce(shaderProperties, id);
}

void ShaderPassState::BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* global, ShaderPassDeviceStates& out) const
{
    auto resolve = [&](const ShaderStateValue& value) { return ResolveStateValue(value, material, global); };

    GfxBlendState blendDesc;
    blendDesc.separateMRTBlend = separateBlend;
    blendDesc.alphaToMask = resolve(alphaToMask) != 0.0f;
    for (int32_t target = 0; target < GetUsedBlendTargetCount(); ++target)
    {
        const ShaderBlendTargetValues& values = blend[target];
        GfxRenderTargetBlendState& desc = blendDesc.renderTargets[target];
        // Clamping before the narrowing matters: a cast of 256 to uint8_t alone would wrap to 0,
        // whereas the clamp yields 10.
        desc.srcBlend = uint8_t(TruncateClamped(resolve(values.srcBlend), 0, 10));
        desc.dstBlend = uint8_t(TruncateClamped(resolve(values.destBlend), 0, 10));
        desc.srcBlendAlpha = uint8_t(TruncateClamped(resolve(values.srcBlendAlpha), 0, 10));
        desc.dstBlendAlpha = uint8_t(TruncateClamped(resolve(values.destBlendAlpha), 0, 10));
        desc.blendOp = uint8_t(TruncateClamped(resolve(values.blendOp), 0, 35));
        desc.blendOpAlpha = uint8_t(TruncateClamped(resolve(values.blendOpAlpha), 0, 35));
        desc.writeMask = uint8_t(TruncateClamped(resolve(values.colMask), 0, 15));
    }

    GfxDepthState depthDesc;
    // Compared without truncation, so 0.5 enables depth writes. The zClip value below is truncated
    // first, so 0.5 there becomes 0 and disables depth clipping.
    depthDesc.depthWrite = resolve(zWrite) != 0.0f;
    depthDesc.depthFunc = uint8_t(TruncateClamped(resolve(zTest), 0, 8));

    GfxRasterState rasterDesc;
    rasterDesc.cullMode = TruncateClamped(resolve(cull), 0, 2);
    // The units are cut to a whole number, 1.9 becoming 1, while the slope factor keeps its
    // fraction.
    rasterDesc.depthBias = TruncateStateValue(resolve(offsetUnits));
    rasterDesc.slopeScaledDepthBias = resolve(offsetFactor);
    rasterDesc.depthClip = TruncateClamped(resolve(zClip), 0, 1) != 0;

    GfxStencilState stencilDesc;
    // Masks keep the low eight bits instead of being clamped: 255 stays 255, 256 becomes 0 and -1
    // becomes 255.
    stencilDesc.readMask = uint8_t(TruncateStateValue(resolve(stencilReadMask)));
    stencilDesc.writeMask = uint8_t(TruncateStateValue(resolve(stencilWriteMask)));
    const ShaderStencilOpValues* frontSet = &stencilOps[kStencilFront];
    const ShaderStencilOpValues* backSet = &stencilOps[kStencilBack];
    // A non-default common set replaces the per-face sets, except for one face under culling. Cull
    // mode 1 leaves the front face its own set, mode 2 leaves the back face its own, and mode 0
    // gives both faces the common set. With a default common set, each face uses its own.
    if (!IsDefaultStencilSet(stencilOps[kStencilCommon]))
    {
        const int32_t cullMode = rasterDesc.cullMode;
        frontSet = cullMode == 1 ? &stencilOps[kStencilFront] : &stencilOps[kStencilCommon];
        backSet = cullMode == 2 ? &stencilOps[kStencilBack] : &stencilOps[kStencilCommon];
    }
    auto fill = [&](const ShaderStencilOpValues& ops, GfxStencilFace& face) {
        // A default set leaves the face at its initial values and does not enable the stencil; one
        // non-default face is enough to enable it for the whole state.
        if (IsDefaultStencilSet(ops))
            return;
        face.func = uint8_t(TruncateClamped(resolve(ops.comp), 0, 8));
        face.pass = uint8_t(TruncateClamped(resolve(ops.pass), 0, 7));
        face.fail = uint8_t(TruncateClamped(resolve(ops.fail), 0, 7));
        face.zFail = uint8_t(TruncateClamped(resolve(ops.zFail), 0, 7));
        stencilDesc.stencilEnable = true;
    };
    fill(*frontSet, stencilDesc.front);
    fill(*backSet, stencilDesc.back);

    out.blend = device.CreateBlendState(blendDesc);
    out.depth = device.CreateDepthState(depthDesc);
    out.raster = device.CreateRasterState(rasterDesc);
    out.stencil = device.CreateStencilState(stencilDesc);
}

// The key alone decides: when an entry has it, the sheets are not looked at, so the caller must
// use a different key whenever a state-relevant value differs.
bool ShaderPassState::GetOrCreateStates(int32_t key, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* global)
{
    for (const ShaderPassDeviceStates& entry : m_StateCache)
    {
        if (entry.key == key)
            return false;
    }
    // Nothing is cached without a device, so the same key can still be built later. False thus
    // means either that the entry exists or that it could not be made.
    if (!IsGfxDevice())
        return false;
    ShaderPassDeviceStates entry;
    entry.key = key;
    BuildDeviceStates(GetGfxDevice(), material, global, entry);
    m_StateCache.push_back(entry);
    return true;
}

const ShaderPassDeviceStates* ShaderPassState::FindStates(int32_t key) const
{
    for (const ShaderPassDeviceStates& entry : m_StateCache)
    {
        if (entry.key == key)
            return &entry;
    }
    // With entries built for keys 7 and then 9, asking for 12 gives the states of key 7. The
    // pointer leads into m_StateCache, so use it before the cache grows or is cleared.
    return m_StateCache.empty() ? nullptr : &m_StateCache[0];
}
