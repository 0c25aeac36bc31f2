#pragma once
// A subshader as its passes and tags describe it: the render paths its passes serve, whether
// it is lit, casts shadows and has forward-add passes, its shadow caster pass and its render
// queue. The passes are owned here; the rest of the run-time subshader (LOD, choice, state
// keys) joins this record as the run-time shader grows.
#include <cstdint>
#include <vector>

#include "shaders/runtime/ShaderPass.h"

class SubShader
{
public:
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    ShaderTagID GetTag(ShaderTagID name) const { return FindShaderTag(m_Tags, name); }

    ShaderPass& AddPass() { return m_Passes.emplace_back(); }
    int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    ShaderPass& GetPass(int32_t index) { return m_Passes[size_t(index)]; }
    const ShaderPass& GetPass(int32_t index) const { return m_Passes[size_t(index)]; }

    // Computes the fields below from the passes (whose tags ReadPassTags has read) and the
    // subshader's tags. shaderName and instanceID name the shader in messages (null: "Unknown").
    void CollectTagInfo(const char* shaderName, int32_t instanceID);
    // The first pass whose LIGHTMODE is SHADOWCASTER, -1 when none.
    int32_t FindShadowCasterPass() const;

    int32_t GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAdd() const { return m_HasForwardAdd; }
    bool IsForwardBaseOnlyDirectional() const { return m_ForwardBaseOnlyDirectional; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
    bool IsLit() const { return m_Lit; }
    bool CastsShadows() const { return m_CastsShadows; }
    int32_t GetShadowCasterPass() const { return m_ShadowCasterPass; }
    // From the QUEUE tag; -1 when there is none or it names no queue.
    int32_t GetQueue() const { return m_Queue; }

private:
    std::vector<ShaderPass> m_Passes;
    ShaderTagMap m_Tags;
    int32_t m_RenderPathMask = 0;
    bool m_HasForwardAdd = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadows = false;
    bool m_Lit = false;
    // True when the subshader is made; a FORCENOSHADOWCASTING "true" tag clears it.
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_Queue = -1;
};
