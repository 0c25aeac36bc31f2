#pragma once
// A shader pass as its tags describe it: the tag map filled at load, the pass type its
// LIGHTMODE tag selects and its flags. Render state, stage programs and their application
// join this record as the run-time shader grows.
#include <cstdint>

#include "shaders/tags/ShaderTags.h"

// Pass flags: the pass's REQUIREOPTIONS value asks for soft vegetation; its PASSFLAGS value
// asks for directional lights only.
enum ShaderPassFlags : uint32_t
{
    kPassFlagSoftVegetation = 1u << 0,
    kPassFlagOnlyDirectional = 1u << 1,
};

// The six program stages of a pass.
inline constexpr int32_t kShaderStageCount = 6;

class ShaderPass
{
public:
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The value of a tag, kShaderTagNone when the pass has none.
    ShaderTagID GetTag(ShaderTagID name) const { return FindShaderTag(m_Tags, name); }

    // Sets the pass type and flags from the tag map.
    void ReadPassTags();
    ShaderPassType GetPassType() const { return m_PassType; }
    uint32_t GetPassFlags() const { return m_PassFlags; }

    // Whether the program of a stage has variants for shadows (set by program loading).
    bool HasShadowVariants(int32_t stage) const { return stage >= 0 && stage < kShaderStageCount && m_ShadowVariants[stage]; }
    void SetHasShadowVariants(int32_t stage, bool has)
    {
        if (stage >= 0 && stage < kShaderStageCount)
            m_ShadowVariants[stage] = has;
    }

private:
    ShaderTagMap m_Tags;
    ShaderPassType m_PassType = kPassAlways;
    uint32_t m_PassFlags = 0;
    bool m_ShadowVariants[kShaderStageCount] = {};
};
