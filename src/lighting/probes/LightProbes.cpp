/*
 * Loads baked light probes, validates them and finds probe sets by hash. Transfer fills the arrays
 * and, when reading, runs CheckDataConsistency, which empties the object if sizes or indices do
 * not fit together. Realtime coefficients are attached by reference, and their length must match
 * the loaded positions. ProbeSetLookup keeps its own sorted copy of the sets, so Build has to run
 * before FindOffset and again whenever the sets change.
 */
#include "lighting/probes/LightProbes.h"

#include <algorithm>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/transfer/ObjectTransfer.h"

void LightProbes::RegisterClass()
{
    ObjectClassDescription description{"LightProbes", "", kLightProbesClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<LightProbes>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(LightProbes)

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Data, "m_Data");
        TransferAlignedArray(transfer, m_BakedCoefficients, "m_BakedCoefficients");
        TransferAlignedArray(transfer, m_BakedLightOcclusion, "m_BakedLightOcclusion");
        // Runs once all the arrays are in, since it compares their sizes, and before the callback,
        // so that listeners meet either consistent data or none.
        if constexpr (TransferFunction::kIsReading)
            CheckDataConsistency();
    }
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(LightProbes)

void LightProbes::AttachRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // Null counts as length 0, so it is accepted only when there are no probes. On a mismatch the
    // previous reference stays and no callback fires. Just the address is kept, so the array must
    // stay alive while it is attached.
    const size_t length = coefficients != nullptr ? coefficients->size() : 0;
    if (length != m_Data.m_Positions.size())
        return;
    // The graphics device runs no asynchronous jobs that read the coefficients, so nothing
    // needs to finish before the reference changes.
    m_RealtimeCoefficients = coefficients;
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

namespace
{
bool IsIndexIn(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

// A cell's probes, neighbours and (for outer cells) its hull probes' rays fit the arrays.
bool IsCellConsistent(const Tetrahedron& cell, size_t probeCount, size_t cellCount, size_t rayCount)
{
    for (int i = 0; i < 3; ++i)
        if (!IsIndexIn(cell.indices[i], probeCount))
            return false;
    if (cell.indices[3] >= 0 && !IsIndexIn(cell.indices[3], probeCount))
        return false;
    if (cell.indices[3] < 0)
        for (int i = 0; i < 3; ++i)
            if (!IsIndexIn(cell.indices[i], rayCount))
                return false;
    // -1 marks a face with nothing behind it.
    for (int i = 0; i < 4; ++i)
        if (cell.neighbors[i] != -1 && !IsIndexIn(cell.neighbors[i], cellCount))
            return false;
    return true;
}
} // namespace

bool LightProbes::CheckDataConsistency()
{
    const size_t probes = m_Data.m_Positions.size();
    const dynamic_array<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    const size_t rays = m_Data.m_Tetrahedralization.m_HullRays.size();
    bool consistent = m_BakedCoefficients.size() == probes;
    consistent = consistent && (m_BakedLightOcclusion.empty() || m_BakedLightOcclusion.size() == probes);
    // Rays are looked up by probe index, so there is one per probe, or none at all when there are
    // no cells either.
    consistent = consistent && (rays == probes || (rays == 0 && cells.empty()));
    for (size_t i = 0; consistent && i < cells.size(); ++i)
        consistent = IsCellConsistent(cells[i], probes, cells.size(), rays);
    for (size_t i = 0; consistent && i < m_Data.m_ProbeSets.size(); ++i)
    {
        const ProbeSetIndex& set = m_Data.m_ProbeSets[i];
        // Summed in 64 bits, because offset 2147483647 with size 1 would overflow 32 bits before
        // the comparison.
        consistent = set.m_Offset >= 0 && set.m_Size >= 0 && int64_t(set.m_Offset) + set.m_Size <= int64_t(probes);
    }
    if (consistent)
        return true;
    ErrorStringMsg("LightProbes '%s' has inconsistent data and is ignored.", GetName());
    // Everything is emptied, not just the array that failed: with all lengths 0 the object
    // satisfies the checks above again.
    Clear();
    return false;
}

void LightProbes::Clear()
{
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    m_Data.m_Tetrahedralization.m_HullRays.clear();
    m_Data.m_ProbeSets.clear();
    m_Data.m_Positions.clear();
    m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    m_BakedCoefficients.clear();
    m_BakedLightOcclusion.clear();
    m_RealtimeCoefficients = nullptr;
}

LightProbes* GetSceneLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

void ProbeSetLookup::Build(const LightProbeSetData& data)
{
    m_Sets.clear();
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        m_Sets.push_back(set);
    // A stable sort keeps sets of equal hash in data order, so FindOffset returns the first of
    // them. Hashes 7, 3, 7 with offsets 0, 4, 9 become 3, 7, 7, and looking up 7 gives 0.
    std::stable_sort(m_Sets.begin(), m_Sets.end(), [](const ProbeSetIndex& a, const ProbeSetIndex& b) { return a.m_Hash < b.m_Hash; });
}

int32_t ProbeSetLookup::FindOffset(const Hash128& hash) const
{
    const ProbeSetIndex* found =
        std::lower_bound(m_Sets.begin(), m_Sets.end(), hash, [](const ProbeSetIndex& set, const Hash128& key) { return set.m_Hash < key; });
    // lower_bound stops at the first hash not less than the key, which may be the end or a greater
    // hash; both mean the set is not there.
    return found != m_Sets.end() && found->m_Hash == hash ? found->m_Offset : -1;
}
