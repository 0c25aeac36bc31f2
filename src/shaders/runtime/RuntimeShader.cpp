/*
 * Assembles a shader's run-time state and answers queries on it. Fallback copies are appended to
 * the subshader list first, so that ResolveDependencies can drop unsupported ones along with the
 * shader's own. PostLoad then picks the active subshader and one per render path, and reads the
 * queue and tag flags. It stores these choices as indexes into the list, so it has to run again
 * after the list changes. For pass states, ComputeStateKey hashes the values of the collected
 * properties, and CreateStatesForKey hands a key to every pass.
 */
#include "shaders/runtime/RuntimeShader.h"

#include <climits>

#include <xxhash.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/SerializedShader.h"

namespace
{
int32_t gGlobalMaximumLOD = INT32_MAX;
// Part of every state key: keys made with different seeds do not match, even for equal values.
constexpr uint32_t kStateKeySeed = 0x8f37154bu;
// The render pipeline whose subshaders may be chosen; nothing in this system sets one.
const char* const kRenderPipelineName = "";
}

int32_t GetGlobalMaximumShaderLOD()
{
    return gGlobalMaximumLOD;
}

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    // Shaders that are already loaded keep their choice of subshader; the new limit counts for a
    // shader at its next PostLoad.
    gGlobalMaximumLOD = lod;
}

RuntimeShader::RuntimeShader() = default;

RuntimeShader::~RuntimeShader()
{
    // The default sheet is reference counted, so only this shader's reference is dropped. The
    // subshaders in both lists belong to this object, including those handed over through
    // AppendSubShader.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    FreeRemovedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        SubShader::Release(subShader);
}

void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    // Takes over the caller's reference, since none is added here. Because the old sheet is
    // released first, the sheet already held may be passed again only if the caller has a further
    // reference to it.
    m_DefaultProperties = sheet;
}

ShaderPropertySheet* RuntimeShader::CreatePropertySheet(MemLabelId label) const
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(label);
    if (m_DefaultProperties != nullptr)
        sheet->CopyFrom(*m_DefaultProperties);
    return sheet;
}

void RuntimeShader::SetNames(const core::string& name, const core::string& customEditor, const core::string& fallback)
{
    m_Name = name;
    m_CustomEditorName = customEditor;
    m_FallbackName = fallback;
}

void RuntimeShader::ResolveFallback(const SerializedShader& source, ShaderDependencyList& dependencies,
                                    bool useDependencies)
{
    if (m_FallbackName.empty())
        return;
    ShaderObject* fallback = FindUsePassShader(m_FallbackName, dependencies, useDependencies);
    RuntimeShader* runtime = fallback != nullptr ? fallback->GetRuntimeShader() : nullptr;
    if (runtime != nullptr)
    {
        // Copies are appended, not the fallback's own pointers, because each shader's destructor
        // releases what its list holds. They go to the end, so PostLoad, which searches from the
        // front, prefers this shader's own subshaders.
        for (const SubShader* subShader : runtime->m_SubShaders)
            m_SubShaders.push_back(SubShader::CopyForFallback(*subShader));
        return;
    }
    if (fallback == nullptr)
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", source.m_Name.c_str(), m_FallbackName.c_str());
    else
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", source.m_Name.c_str(),
                     m_FallbackName.c_str());
}

void RuntimeShader::ResolveDependencies(const SerializedShader& source, ShaderDependencyList& dependencies,
                                        bool useDependencies)
{
    for (const auto& dependency : m_Dependencies)
    {
        // The shader found is not used here. A miss only prints a message, and assembly goes on.
        if (FindUsePassShader(dependency.second, dependencies, useDependencies) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", source.m_Name.c_str(),
                         dependency.first.c_str(), dependency.second.c_str());
    }
    // Runs before the properties are collected, so subshaders that are dropped add nothing to
    // m_StateProperties and do not influence the state keys.
    RemoveUnsupportedSubShaders();
    FreeRemovedSubShaders();
    for (SubShader* subShader : m_SubShaders)
    {
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
        {
            if (m_DefaultProperties != nullptr)
                subShader->GetPass(i).GetState().CollectStateProperties(*m_DefaultProperties, m_StateProperties);
        }
    }
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    const char* name = m_Name.c_str();
    // Goes backwards so that erase can only move elements that were already checked. With three
    // subshaders i takes 2, 1 and 0; an empty list never enters the loop, and the unsigned index
    // is not used after it wraps.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->CheckSupport(name))
            continue;
        // Has to come before the erase, which drops the list's pointer to the subshader.
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void RuntimeShader::FreeRemovedSubShaders()
{
    for (SubShader* subShader : m_RemovedSubShaders)
        SubShader::Release(subShader);
    // Without this the destructor, which calls this function too, would release the same
    // subshaders twice.
    m_RemovedSubShaders.clear();
}

void RuntimeShader::PostLoad(const ShaderObject* shader)
{
    const char* shaderName = shader != nullptr ? shader->GetShaderName() : nullptr;
    const int32_t instanceID = GetShaderObjectInstanceID(shader);
    m_Lit = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->CollectTagInfo(shaderName, instanceID);
        // Covers all subshaders, not just the active one: a single lit subshader makes the whole
        // shader count as lit.
        m_Lit = m_Lit || subShader->IsLit();
    }

    // A limit of its own replaces the global one even when it is higher: 600 here with a global
    // 300 allows LOD 600. The value -1 means the shader has none.
    const int32_t limit = m_MaximumLOD != -1 ? m_MaximumLOD : gGlobalMaximumLOD;
    auto eligible = [&](const SubShader& subShader) {
        // A LOD equal to the limit still passes: with limit 300, LOD 300 is eligible and 400 is
        // not. A subshader without passes never is.
        if (subShader.GetPassCount() == 0 || subShader.GetLOD() > limit)
            return false;
        const ShaderTagID pipeline = subShader.GetTag(kShaderTagRenderPipeline);
        return pipeline == kShaderTagNone || GetShaderTagName(pipeline) == kRenderPipelineName;
    };
    m_ActiveSubShader = -1;
    for (int32_t path = 0; path < kShaderRenderPathCount; ++path)
    {
        m_SubShaderPerPath[path] = -1;
        for (size_t k = 0; k < m_SubShaders.size(); ++k)
        {
            if (!eligible(*m_SubShaders[k]))
                continue;
            // The active subshader is the first eligible one, whatever its render paths. It is set
            // before the mask test, and later rounds leave it alone.
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = int32_t(k);
            if (m_SubShaders[k]->GetRenderPathMask() & (1 << path))
            {
                m_SubShaderPerPath[path] = int32_t(k);
                break;
            }
        }
        // A render path keeps its own subshader only when no earlier path found one earlier.
        if (path == 1 || m_SubShaderPerPath[path] == -1)
            continue;
        // If path 0 found subshader 1 and path 2 found subshader 3, path 2 is set back to -1,
        // since 1 comes before 3. Had both found 1, both would keep it. Path 1 is never set back
        // itself, but it can still rule out later paths.
        for (int32_t earlier = 0; earlier < path; ++earlier)
        {
            if (m_SubShaderPerPath[earlier] != -1 && m_SubShaderPerPath[earlier] < m_SubShaderPerPath[path])
            {
                m_SubShaderPerPath[path] = -1;
                break;
            }
        }
    }
    // When nothing is eligible the first subshader is used anyway, even above the LOD limit, so
    // that the index is valid for any list that is not empty.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    // Set anew on each call, so nothing is left from an earlier choice; a shader without
    // subshaders keeps these defaults.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = *m_SubShaders[size_t(m_ActiveSubShader)];
    const ShaderTagID queueTag = active.GetTag(kShaderTagQueue);
    if (queueTag != kShaderTagNone)
    {
        const core::string text = GetShaderTagName(queueTag);
        int32_t queue = 2000;
        // A queue text that does not parse is logged as an error, and the queue stays at 2000.
        if (ParseRenderQueue(text, queue))
            m_RenderQueue = queue;
        else
            LogMessage(FormatToString("Shader %s uses undefined Queue: '%s'", shaderName != nullptr ? shaderName : "Unknown",
                                      text.c_str())
                           .c_str(),
                       0, "", __LINE__, kLogError, instanceID);
    }
    m_IgnoreProjector = GetShaderTagName(active.GetTag(kShaderTagIgnoreProjector)) == "true";
    const core::string batching = GetShaderTagName(active.GetTag(kShaderTagDisableBatching));
    m_DisableBatching = batching == "true" ? 1 : batching == "LodFading" ? 2 : 0;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    // An index past the subshaders has no queue of its own.
    if (index < 0 || size_t(index) >= m_SubShaders.size())
        return m_RenderQueue;
    const int32_t queue = m_SubShaders[size_t(index)]->GetQueue();
    return queue != -1 ? queue : m_RenderQueue;
}

ShaderTagID RuntimeShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return kShaderTagNone;
    if (activeOnly)
        return m_SubShaders[size_t(m_ActiveSubShader)]->GetTag(tag);
    // Searches in order of preference and ignores the LOD limit, so the value may come from a
    // subshader that PostLoad would not choose.
    for (const SubShader* subShader : m_SubShaders)
    {
        const ShaderTagID value = subShader->GetTag(tag);
        if (value != kShaderTagNone)
            return value;
    }
    return kShaderTagNone;
}

int32_t RuntimeShader::ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    if (m_StateProperties.empty())
        return 0;
    dynamic_array<float> values(kMemTempAlloc);
    values.reserve(m_StateProperties.size());
    for (int32_t id : m_StateProperties)
        values.push_back(ResolveStateValue(ShaderStateValue{0.0f, id}, material, global));
    // Hashes the raw bytes of the floats in the order of m_StateProperties, so keys are comparable
    // only while that list stays the same. Values that compare equal but differ in bytes, such as
    // 0.0 and -0.0, give different keys.
    return int32_t(XXH32(values.data(), values.size() * sizeof(float), kStateKeySeed));
}

void RuntimeShader::CreateStatesForKey(int32_t key, const ShaderPropertySheet* material,
                                       const ShaderPropertySheet* global)
{
    // The key should be the one ComputeStateKey returned for these same two sheets, since key and
    // sheets are passed on together to each pass.
    for (SubShader* subShader : m_SubShaders)
    {
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i).GetState().GetOrCreateStates(key, material, global);
    }
}
