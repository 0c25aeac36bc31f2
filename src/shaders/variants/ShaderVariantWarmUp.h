#pragma once
// Warming shader variants up: every listed variant (a shader, a pass type and a keyword set)
// is applied once with a degenerate triangle drawn, so its GPU programs are created before a
// frame needs them. A set is warmed up at most once. Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "gfx/shaderprops/ShaderKeywordMap.h"

class ShaderVariantSet
{
public:
    struct Variant
    {
        ShaderKeywordSet keywords;
        // A shader pass type; 15 and above are not warmed up.
        int32_t passType = 0;
    };
    // The warm-up vertex: position, normal, colour, two texture coordinates and tangent.
    static constexpr uint32_t kWarmUpChannelMask = 159;
    static constexpr uint32_t kWarmUpVertexSize = 60;
    // Instanced variants draw batches of 32 more instances until the batch size is reached.
    static constexpr uint32_t kWarmUpInstanceStep = 32;

    void AddVariant(int32_t shaderInstanceID, const ShaderKeywordSet& keywords, int32_t passType);
    const std::map<int32_t, std::vector<Variant>>& GetVariants() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    void WarmUp();

private:
    std::map<int32_t, std::vector<Variant>> m_Shaders;
    bool m_WarmedUp = false;
};

// The instance counts an instanced warm-up draws for a batch size: 32, 64, ... while below the
// batch size plus 32, each at most the batch size (100 gives 32, 64, 96, 100).
std::vector<uint32_t> GetWarmUpInstanceCounts(uint32_t batchSize);
