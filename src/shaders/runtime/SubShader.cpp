/*
 * Manages the pass list of one subshader: it derives render paths, lighting, shadow and queue
 * information from pass and subshader tags, shares passes with other subshaders, and removes the
 * passes that cannot run. The list holds one reference for each entry, taken when a pass is shared
 * and given back on removal or destruction. The shadow-caster pass is stored as an index into that
 * list, so it must be found again after removals.
 */
#include "shaders/runtime/SubShader.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"

void SubShader::CollectTagInfo(const char* shaderName, int32_t instanceID)
{
    m_RenderPathMask = 0;
    m_ForwardAddShadows = false;
    m_Lit = false;
    bool sawAlways = false;
    for (const ShaderPass* passPointer : m_Passes)
    {
        const ShaderPass& pass = *passPointer;
        const ShaderPassType type = pass.GetPassType();
        const int32_t path = GetShaderPassTypeRenderPath(type);
        // Each path is one bit, so path 2 adds 4; a negative path means the type belongs to none
        // and adds nothing.
        if (path >= 0)
            m_RenderPathMask |= 1 << path;
        // Lit follows the mask as the passes are walked (a mask defaulted below stays unlit).
        if (m_RenderPathMask & ((1 << 0) | (1 << 2) | (1 << 3)))
            m_Lit = true;
        if (type == kPassAlways)
            sawAlways = true;
        if (type == kPassForwardBase && (pass.GetPassFlags() & kPassFlagOnlyDirectional))
            m_ForwardBaseOnlyDirectional = true;
        if (type == kPassForwardAdd)
        {
            m_HasForwardAdd = true;
            // The tag's presence is enough, whatever its value; without it, the stages are
            // searched until one has shadow variants.
            bool shadows = pass.GetTags().count(kShaderTagShadowSupport) != 0;
            for (int32_t stage = 0; stage < kShaderStageCount && !shadows; ++stage)
                shadows = pass.HasShadowVariants(stage);
            if (shadows)
                m_ForwardAddShadows = true;
        }
    }
    // Passes for no particular path serve vertex lit and forward rendering.
    if (m_RenderPathMask == 0 && sawAlways)
        m_RenderPathMask = (1 << 0) | (1 << 2);
    m_ShadowCasterPass = FindShadowCasterPass();
    // Only ever switches casting off; any other tag value leaves the flag as it was.
    if (GetTag(kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        m_CastsShadows = false;
    // Stays -1 both without a Queue tag and with one that cannot be parsed; only the latter is
    // logged.
    m_Queue = -1;
    ShaderTagMap::const_iterator queueTag = m_Tags.find(kShaderTagQueue);
    if (queueTag != m_Tags.end())
    {
        const core::string text = GetShaderTagName(queueTag->second);
        int32_t queue = -1;
        if (ParseRenderQueue(text, queue))
        {
            m_Queue = queue;
        }
        else
        {
            const TextString message = FormatToString("Shader %s uses undefined Queue: '%s'",
                                                      shaderName != nullptr ? shaderName : "Unknown", text.c_str());
            LogMessage(message.c_str(), 0, "", __LINE__, kLogError, instanceID);
        }
    }
}

// Goes by the LightMode tag, not the pass type, and the first match wins; -1 means there is none.
int32_t SubShader::FindShadowCasterPass() const
{
    const ShaderTagID caster = GetShaderPassTypeTagID(kPassShadowCaster);
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        if (m_Passes[i]->GetTag(kShaderTagLightMode) == caster)
            return int32_t(i);
    }
    return -1;
}

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

SubShader* SubShader::Create(size_t expectedPasses)
{
    SubShader* subShader = TOLVA_NEW(SubShader, kMemShader)();
    subShader->m_Passes.reserve(expectedPasses);
    return subShader;
}

void SubShader::Release(SubShader* subShader)
{
    if (subShader != nullptr)
        DeleteLabelled(subShader, kMemShader);
}

// The passes are shared, not duplicated, so a change to one shows in both subshaders. The queue is
// reset, and the render path mask and lit flag are not copied; CollectTagInfo derives them.
SubShader* SubShader::CopyForFallback(const SubShader& source)
{
    SubShader* copy = Create(source.m_Passes.size());
    for (ShaderPass* pass : source.m_Passes)
    {
        pass->AddRef();
        copy->m_Passes.push_back(pass);
    }
    copy->m_Tags = source.m_Tags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    copy->m_Queue = -1;
    return copy;
}

// Takes every pass of that name, appended in source order; 0 tells the caller that none matched.
int32_t SubShader::AddPassesNamed(const SubShader& source, const core::string& passName, SubShader& target)
{
    int32_t added = 0;
    for (ShaderPass* pass : source.m_Passes)
    {
        if (pass->GetName() == passName)
        {
            pass->AddRef();
            target.m_Passes.push_back(pass);
            ++added;
        }
    }
    return added;
}

// Later passes move down by one, so a loop must stay at the same index after calling this, and a
// stored pass index may no longer fit.
void SubShader::RemovePassAt(size_t index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

bool SubShader::CheckSupport(const char* shaderName)
{
    bool removed = false;
    uint32_t removedPaths = 0;
    uint32_t removedTypes = 0;
    for (size_t i = 0; i < m_Passes.size();)
    {
        ShaderPass& pass = *m_Passes[i];
        pass.ReadPassTags();
        if (pass.CheckSupport(shaderName))
        {
            ++i;
            continue;
        }
        // A pass outside the per-light render paths cannot be left out: the subshader goes.
        const ShaderTagID lightMode = pass.GetTag(kShaderTagLightMode);
        // Passes already removed by this loop stay removed when it gives up here.
        if (lightMode == kShaderTagNone || lightMode == kShaderTagVertex || lightMode == kShaderTagVertexLM ||
            lightMode == kShaderTagVertexLMRGBM)
            return false;
        const int32_t path = GetShaderPassTypeRenderPath(pass.GetPassType());
        if (path >= 0)
            removedPaths |= 1u << path;
        // Types are recorded besides paths so that passes whose type has no render path are still
        // removed together with their kind.
        removedTypes |= 1u << pass.GetPassType();
        RemovePassAt(i);
        removed = true;
    }
    if (removed)
    {
        // A render path loses all its passes when one of them cannot run.
        for (size_t i = 0; i < m_Passes.size();)
        {
            const ShaderPassType type = m_Passes[i]->GetPassType();
            const int32_t path = GetShaderPassTypeRenderPath(type);
            // If a pass on path 2 failed, bit 4 is set in removedPaths and the remaining passes on
            // path 2 go as well, even those that passed their own check.
            if ((path >= 0 && (removedPaths & (1u << path))) || (removedTypes & (1u << type)))
                RemovePassAt(i);
            else
                ++i;
        }
        // Removals may have shifted or dropped the caster. An index of -1 is left alone, as
        // removing passes cannot add one.
        if (m_ShadowCasterPass != -1)
            m_ShadowCasterPass = FindShadowCasterPass();
    }
    // A grab pass on its own counts as nothing left to draw. Its reference is released before the
    // list is cleared, so the destructor does not release it again.
    if (m_Passes.empty() || (m_Passes.size() == 1 && m_Passes[0]->GetKind() == kShaderPassGrab))
    {
        for (ShaderPass* pass : m_Passes)
            pass->Release();
        m_Passes.clear();
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    return true;
}
