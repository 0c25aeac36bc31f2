#pragma once
// A subshader of a run-time shader: its passes (each holding one reference), tags and LOD,
// and what its passes' tags say: the render paths they serve, whether it is lit, casts
// shadows and has forward-add passes, its shadow caster pass and its render queue.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "shaders/runtime/ShaderPass.h"

class SubShader
{
public:
    SubShader() = default;
    // Releases the passes.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Made with the shader label; Release destroys it.
    static SubShader* Create(size_t expectedPasses);
    static void Release(SubShader* subShader);
    // A subshader sharing the source's passes with its tags, LOD, casts-shadows and shadow
    // caster pass; the derived tag data is cleared and the queue is -1.
    static SubShader* CopyForFallback(const SubShader& source);
    // Appends every pass of source whose name equals passName byte for byte (shared);
    // returns how many.
    static int32_t AddPassesNamed(const SubShader& source, const core::string& passName, SubShader& target);

    // Appends a pass, taking over the caller's reference.
    void AppendPass(ShaderPass* pass) { m_Passes.push_back(pass); }
    // Removes unsupported passes (see the .cpp); false when the subshader cannot be used.
    bool CheckSupport(const char* shaderName);

    int32_t GetLOD() const { return m_LOD; }
    void SetLOD(int32_t lod) { m_LOD = lod; }

    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    ShaderTagID GetTag(ShaderTagID name) const { return FindShaderTag(m_Tags, name); }

    // A new normal pass appended to the subshader.
    ShaderPass& AddPass()
    {
        m_Passes.push_back(ShaderPass::Create(kShaderPassNormal));
        return *m_Passes.back();
    }
    int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    ShaderPass& GetPass(int32_t index) { return *m_Passes[size_t(index)]; }
    const ShaderPass& GetPass(int32_t index) const { return *m_Passes[size_t(index)]; }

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
    void RemovePassAt(size_t index);

    dynamic_array<ShaderPass*> m_Passes{kMemShader};
    int32_t m_LOD = 0;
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
