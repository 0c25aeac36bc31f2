/*
 * Picks the variant of a stage that fits a requested keyword set and remembers the choice.
 * GetVariant asks the cache first, then FindBestVariant, and creates the winner's GPU program
 * before caching it. A winner whose program proves unusable is not cached; its keyword set goes on
 * the failed list, which FindBestVariant skips from then on. m_Variants and m_VariantKeywords run
 * in parallel, so an index means the same variant in both. RemoveFailedVariants empties the cache
 * before it destroys variants, since the entries are plain pointers.
 */
#include "shaders/programs/ShaderProgram.h"

#include <climits>
#include <cstring>

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "shaders/programs/ProgramVariant.h"

namespace
{
constexpr uint32_t kKeywordSetHashSeed = 0x8f37154bu;
// The built-in shadow keywords SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE.
constexpr int32_t kShadowKeywords[] = {5, 6, 7};

struct CacheKey
{
    // Equality looks at the set alone; the hash is carried along so that the map need not compute
    // it again.
    ShaderKeywordSet set;
    uint32_t hash = 0;
};
struct CacheKeyHash
{
    size_t operator()(const CacheKey& key) const { return key.hash; }
};
struct CacheKeyEqual
{
    bool operator()(const CacheKey& a, const CacheKey& b) const { return a.set == b.set; }
};

ShaderKeywordSet AllKeywords()
{
    ShaderKeywordSet set;
    for (uint64_t& word : set.words)
        word = ~uint64_t(0);
    return set;
}

// For a request {A, B}, the variant {A, B} scores 2, {A} scores 1, the empty set 0 and {A, C}
// scores 1 - 16 = -15. A variant with an unrequested keyword therefore loses to the plain one
// unless it matches more than 16 requested keywords.
int32_t ScoreVariant(const ShaderKeywordSet& request, const ShaderKeywordSet& variant)
{
    int32_t matching = 0, extra = 0;
    for (int i = 0; i < 4; ++i)
    {
        matching += __builtin_popcountll(variant.words[i] & request.words[i]);
        extra += __builtin_popcountll(variant.words[i] & ~request.words[i]);
    }
    return matching - 16 * extra;
}

bool ProgramListHasSet(const ShaderKeywordSetList& list, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& entry : list)
    {
        if (entry == set)
            return true;
    }
    return false;
}

GfxDevice* ProgramDevice()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}
}

struct ShaderProgram::VariantCache
{
    google::dense_hash_map<CacheKey, ProgramVariant*, CacheKeyHash, CacheKeyEqual> map;

    // dense_hash_map needs its empty key before the first insertion and can never store that key,
    // so it has to be a set GetVariant keeps out of the map.
    VariantCache() : map(32) { map.set_empty_key(CacheKey{AllKeywords(), HashShaderKeywordSet(AllKeywords())}); }
    void Reset()
    {
        // Clearing keeps the empty key. The map has no deleted key, which single erasures would
        // need, so entries are only dropped all together.
        map.clear();
        map.resize(32);
    }
};

uint32_t HashShaderKeywordSet(const ShaderKeywordSet& set)
{
    return XXH32(set.words, sizeof(set.words), kKeywordSetHashSeed);
}

ShaderProgram* ShaderProgram::Create(MemLabelId label, size_t expectedVariants, int32_t stage)
{
    return TOLVA_NEW(ShaderProgram, label)(label, expectedVariants, stage);
}

ShaderProgram::ShaderProgram(MemLabelId label, size_t expectedVariants, int32_t stage)
    : m_Label(label), m_Variants(label), m_VariantKeywords(label), m_FailedSets(label), m_Stage(stage)
{
    m_Variants.reserve(expectedVariants);
    m_VariantKeywords.reserve(expectedVariants);
    m_Cache = TOLVA_NEW(VariantCache, label)();
}

ShaderProgram::~ShaderProgram()
{
    DeleteLabelled(m_Cache, m_Label);
}

void ShaderProgram::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes the other owners' writes visible before destruction starts.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    GfxDevice* device = ProgramDevice();
    for (ProgramVariant* variant : m_Variants)
    {
        if (device != nullptr)
            ProgramVariant::Destroy(variant, *device);
        else
            DeleteLabelled(variant, kMemShader);
    }
    m_Variants.clear();
    DeleteLabelled(this, m_Label);
}

void ShaderProgram::AddVariant(ProgramVariant* variant)
{
    // Set before the check below, so it stays true even when the variant is turned down.
    m_HasVariants = true;
    GfxDevice* device = ProgramDevice();
    const bool keep = variant->GetGpuProgram() == nullptr || device == nullptr || variant->IsUsable(*device);
    if (!keep)
    {
        // The keywords are read before Destroy, after which the variant belongs to the device. A
        // variant is only rejected when a device exists, so the dereference below holds.
        AddFailedKeywordSet(variant->GetKeywords());
        ProgramVariant::Destroy(variant, *device);
        return;
    }
    m_Variants.push_back(variant);
    m_VariantKeywords.push_back(variant->GetKeywords());
    for (int32_t keyword : kShadowKeywords)
    {
        if (variant->GetKeywords().IsEnabled(keyword))
            m_HasShadowVariants = true;
    }
}

int32_t ShaderProgram::FindBestVariant(const ShaderKeywordSet& request)
{
    // The lock covers m_FailedSets, which AddFailedKeywordSet extends under the write lock.
    ReadWriteSpinLock::ReadScope lock(m_FailedLock);
    int32_t best = -1;
    int32_t bestScore = INT_MIN;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const ShaderKeywordSet& keywords = m_VariantKeywords[i];
        if (ProgramListHasSet(m_FailedSets, keywords))
            continue;
        const int32_t score = ScoreVariant(request, keywords);
        // The strict comparison leaves the earlier variant in place on a tie.
        if (best == -1 || score > bestScore)
        {
            best = int32_t(i);
            bestScore = score;
        }
    }
    return best;
}

ProgramVariant* ShaderProgram::GetVariant(const ShaderKeywordSet& request, ShaderKeywordSet& outFailedSet,
                                          int32_t& status)
{
    status = kShaderVariantOk;
    // With a program ID set, an empty stage goes on instead and caches a null choice.
    if (m_Variants.empty() && m_ProgramID == -1)
        return nullptr;

    // A request with keywords a compiler-extension plug-in reserves for this stage takes a
    // cached variant only when that variant has such keywords too.
    const bool pluginRequest = UsesReservedKeywords(request) && AnyClaimsSecondMask(m_Stage);
    // The all-keywords set is the cache's empty key: such a request is answered uncached.
    const bool cacheable = !(request == AllKeywords());
    const CacheKey key{request, HashShaderKeywordSet(request)};
    if (cacheable)
    {
        // A stored null is a valid answer: it saves searching again for a request that no variant
        // can serve. An entry refused because of the plug-in condition is searched anew and
        // overwritten below.
        auto found = m_Cache->map.find(key);
        if (found != m_Cache->map.end() &&
            (!pluginRequest || found->second == nullptr || UsesReservedKeywords(found->second->GetKeywords())))
            return found->second;
    }

    const int32_t index = FindBestVariant(request);
    ProgramVariant* variant = index >= 0 ? m_Variants[size_t(index)] : nullptr;
    if (variant != nullptr)
    {
        GfxDevice* device = ProgramDevice();
        if (device != nullptr)
        {
            variant->CreateGpuProgram(*device);
            if (!variant->IsUsable(*device))
            {
                // FindBestVariant has released its read lock by now, so the write lock can be
                // taken. The next call for this request passes over the variant and falls back to
                // the next best one.
                AddFailedKeywordSet(request);
                AddFailedKeywordSet(variant->GetKeywords());
                outFailedSet = variant->GetKeywords();
                status = kShaderVariantCreationFailed;
                // The unusable variant is still returned, so callers must look at status and not
                // only for null.
                return variant;
            }
        }
    }
    if (cacheable)
        m_Cache->map[key] = variant;
    return variant;
}

void ShaderProgram::AddFailedKeywordSet(const ShaderKeywordSet& set)
{
    ReadWriteSpinLock::WriteScope lock(m_FailedLock);
    if (!ProgramListHasSet(m_FailedSets, set))
        m_FailedSets.push_back(set);
}

void ShaderProgram::CopyFailedKeywordSets(ShaderKeywordSetList& list)
{
    ReadWriteSpinLock::ReadScope lock(m_FailedLock);
    for (const ShaderKeywordSet& set : m_FailedSets)
        list.push_back(set);
}

void ShaderProgram::RemoveVariantAt(size_t index, GfxDevice* device)
{
    ProgramVariant* variant = m_Variants[index];
    if (device != nullptr)
        ProgramVariant::Destroy(variant, *device);
    else
        DeleteLabelled(variant, kMemShader);
    // The last variant fills the gap, which keeps both arrays dense but changes their order, and
    // with it which variant wins a tie.
    const size_t last = m_Variants.size() - 1;
    m_Variants[index] = m_Variants[last];
    m_VariantKeywords[index] = m_VariantKeywords[last];
    m_Variants.resize(last);
    m_VariantKeywords.resize(last);
}

void ShaderProgram::RemoveFailedVariants(const ShaderKeywordSetList& sets)
{
    // The cached pointers may name variants destroyed below. The list of failed sets itself is
    // left as it is.
    m_Cache->Reset();
    GfxDevice* device = ProgramDevice();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_Variants.size();)
        {
            // After a removal the index stays put, because the former last variant now sits there
            // and has not been compared yet.
            if (m_VariantKeywords[i] == set)
                RemoveVariantAt(i, device);
            else
                ++i;
        }
    }
}

bool ShaderProgram::HasVariantWithKeywordsIn(const ShaderKeywordSetList& sets) const
{
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
    {
        if (ProgramListHasSet(sets, keywords))
            return true;
    }
    return false;
}

size_t ShaderProgram::GetCachedRequestCount() const
{
    // Requests cached with a null choice count too.
    return m_Cache->map.size();
}
