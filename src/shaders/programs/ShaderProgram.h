#pragma once
// One stage of a shader pass: its compiled variants, the choice of the variant that fits a
// keyword set best, a cache of those choices, and the keyword sets whose GPU programs could
// not be made, which later choices skip.
//
// A variant's score for a requested set R is the number of R's keywords it has minus 16 for
// each keyword it has that R lacks; the first variant with the highest score wins. The cache
// maps each requested set (hashed with XXH32) to its choice, a missing variant included.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"

class GfxDevice;
class ProgramVariant;

typedef dynamic_array<ShaderKeywordSet> ShaderKeywordSetList;

// GetVariant's status: the chosen variant's GPU program could not be made.
enum ShaderVariantStatus : int32_t
{
    kShaderVariantOk = 0,
    kShaderVariantCreationFailed = 2,
};

// XXH32 of a keyword set's 32 bytes with the graphics caches' seed.
uint32_t HashShaderKeywordSet(const ShaderKeywordSet& set);

class ShaderProgram
{
public:
    // Made with one reference; the last Release destroys the variants and the program.
    static ShaderProgram* Create(MemLabelId label, size_t expectedVariants, int32_t stage);
    // Only Release destroys a program.
    ~ShaderProgram();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Keeps the variant when it has no GPU program yet, a supported one, or the device is
    // the null device; otherwise records its keyword set as failed and destroys it.
    void AddVariant(ProgramVariant* variant);
    // The variant for a requested set (cached); status kShaderVariantCreationFailed with the
    // variant's own set in outFailedSet when its GPU program could not be made.
    ProgramVariant* GetVariant(const ShaderKeywordSet& request, ShaderKeywordSet& outFailedSet, int32_t& status);
    // The index of the best variant for a set, -1 when none is left.
    int32_t FindBestVariant(const ShaderKeywordSet& request);
    void AddFailedKeywordSet(const ShaderKeywordSet& set);
    // Destroys the variants whose keyword set is in the list and empties the cache.
    void RemoveFailedVariants(const ShaderKeywordSetList& sets);
    // Appends the failed sets to list (under this program's read lock).
    void CopyFailedKeywordSets(ShaderKeywordSetList& list);

    int32_t GetVariantCount() const { return int32_t(m_Variants.size()); }
    ProgramVariant* GetVariantAt(int32_t index) const { return m_Variants[size_t(index)]; }
    const ShaderKeywordSet& GetVariantKeywords(int32_t index) const { return m_VariantKeywords[size_t(index)]; }
    bool HasVariantWithKeywordsIn(const ShaderKeywordSetList& sets) const;

    int32_t GetStage() const { return m_Stage; }
    int32_t GetProgramID() const { return m_ProgramID; }
    void SetProgramID(int32_t id) { m_ProgramID = id; }
    bool HasVariants() const { return m_HasVariants; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    size_t GetCachedRequestCount() const;

private:
    struct VariantCache;

    ShaderProgram(MemLabelId label, size_t expectedVariants, int32_t stage);
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void RemoveVariantAt(size_t index, GfxDevice* device);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<ProgramVariant*> m_Variants;
    ShaderKeywordSetList m_VariantKeywords;
    VariantCache* m_Cache = nullptr;
    ShaderKeywordSetList m_FailedSets;
    ReadWriteSpinLock m_FailedLock;
    int32_t m_ProgramID = -1;
    int32_t m_Stage = 0;
    bool m_HasVariants = false;
    bool m_HasShadowVariants = false;
};
