#include "shaders/runtime/SubShader.h"

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"

void SubShader::CollectTagInfo(const char* shaderName, int32_t instanceID)
{
    m_RenderPathMask = 0;
    m_ForwardAddShadows = false;
    m_Lit = false;
    bool sawAlways = false;
    for (const ShaderPass& pass : m_Passes)
    {
        const ShaderPassType type = pass.GetPassType();
        const int32_t path = GetShaderPassTypeRenderPath(type);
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
    if (GetTag(kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        m_CastsShadows = false;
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

int32_t SubShader::FindShadowCasterPass() const
{
    const ShaderTagID caster = GetShaderPassTypeTagID(kPassShadowCaster);
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        if (m_Passes[i].GetTag(kShaderTagLightMode) == caster)
            return int32_t(i);
    }
    return -1;
}
