/*
 * Checks the counts and indices of a mixer constant before the runtime indexes it, looks names up
 * in its NUL-separated buffers, hashes names, and tracks the blocks a constant is made of.
 * Validation goes in layers: first counts against their arrays, then groups, effects and snapshots
 * against the parameter count of snapshot 0, because each layer reads arrays that the one before
 * it has established. Name lookups scan from the start of the buffer and return pointers into it,
 * so a result lives no longer than the constant. The allocator lists its live blocks until
 * Deallocate or ReleaseAll returns them.
 */
#include "audio/mixer/AudioMixerConstant.h"

#include <algorithm>
#include <cstring>

#include "core/hash/CRC32.h"

namespace audiomixer
{
namespace
{
// An array's count without its storage (a read that could not take it) is unusable.
template<typename T>
bool HasStorage(const OffsetPtr<T>& data, uint32_t count)
{
    return count == 0 || !data.IsNull();
}

bool IndexInRange(uint32_t index, uint32_t count)
{
    return index < count;
}

bool OptionalIndexInRange(uint32_t index, uint32_t count)
{
    // With a count of 4, the values 0 to 3 and 0xFFFFFFFF pass, while 4 fails.
    return index == kNoIndex || index < count;
}

bool GroupsValid(const AudioMixerConstant& c, uint32_t parameters)
{
    // Must come before the read of groups[0], since an empty constant may have no array at all.
    // Zero groups are valid here, but AllocateGraph later refuses to build a graph from them.
    if (c.groupCount == 0)
        return true;
    const GroupConstant* groups = c.groups.Get();
    // The walk below stops at index 0, so the root has to sit there and nowhere else.
    if (groups[0].parentConstantIndex != -1)
        return false;
    for (uint32_t i = 0; i < c.groupCount; ++i)
    {
        const GroupConstant& group = groups[i];
        if (!IndexInRange(group.volumeIndex, parameters) || !IndexInRange(group.pitchIndex, parameters))
            return false;
        if (i == 0)
            continue;
        // Every other group has a parent and reaches the master without a cycle.
        int32_t parent = group.parentConstantIndex;
        uint32_t steps = 0;
        while (parent != 0)
        {
            // The step bound catches cycles. With 3 groups, the chain 2, 1, 0 takes one step and
            // ends, while 1 and 2 as each other's parents reach step 3 and are rejected. The range
            // test comes first so that a bad parent is not followed.
            if (parent < 0 || uint32_t(parent) >= c.groupCount || ++steps >= c.groupCount)
                return false;
            parent = groups[parent].parentConstantIndex;
        }
    }
    return true;
}

bool EffectsValid(const AudioMixerConstant& c, uint32_t parameters)
{
    // Counts Duck Volume and Receive only. Plug-ins that want a side-chain buffer depend on the
    // definitions registered at run time, so they cannot be demanded of the constant.
    uint32_t sideChainUsers = 0;
    for (uint32_t i = 0; i < c.effectCount; ++i)
    {
        const EffectConstant& effect = c.effects.Get()[i];
        if (!IndexInRange(effect.groupConstantIndex, c.groupCount) ||
            !OptionalIndexInRange(effect.sendTargetEffectIndex, c.effectCount) ||
            !OptionalIndexInRange(effect.wetMixLevelIndex, parameters) ||
            !OptionalIndexInRange(effect.prevEffectIndex, c.effectCount) ||
            !HasStorage(effect.parameterIndices, effect.parameterCount))
            return false;
        for (uint32_t j = 0; j < effect.parameterCount; ++j)
            if (!IndexInRange(effect.parameterIndices.Get()[j], parameters))
                return false;
        if (TakesSideChainBuffer(effect.type))
            ++sideChainUsers;
    }
    return c.numSideChainBuffers >= sideChainUsers;
}

bool SnapshotsValid(const AudioMixerConstant& c, uint32_t parameters)
{
    for (uint32_t i = 0; i < c.snapshotCount; ++i)
    {
        const SnapshotConstant& snapshot = c.snapshots.Get()[i];
        // All snapshots must cover the same parameter space: with 12 values in snapshot 0, one of
        // 11 is rejected, as a blend would read past its end.
        if (snapshot.valueCount != parameters || !HasStorage(snapshot.values, snapshot.valueCount) ||
            snapshot.transitionCountsDiffer || !HasStorage(snapshot.transitionTypes, snapshot.transitionCount) ||
            !HasStorage(snapshot.transitionIndices, snapshot.transitionCount))
            return false;
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            if (!IndexInRange(snapshot.transitionIndices.Get()[k], parameters))
                return false;
    }
    return true;
}

uint32_t CountStrings(const char* buffer, uint32_t length)
{
    // Only terminated strings count: the bytes of "Bass", NUL, "Mid" hold one string, and a NUL
    // after "Mid" makes it two.
    return buffer == nullptr ? 0 : uint32_t(std::count(buffer, buffer + length, '\0'));
}
} // namespace

uint32_t GetParameterCount(const AudioMixerConstant& constant)
{
    if (constant.snapshotCount == 0 || constant.snapshots.IsNull())
        return 0;
    return constant.snapshots.Get()[0].valueCount;
}

const char* GetNameFromBuffer(const char* buffer, uint32_t length, uint32_t index)
{
    if (buffer == nullptr)
        return nullptr;
    const char* const end = buffer + length;
    const char* name = buffer;
    // Each pass skips one string. In "A", NUL, "BC", NUL, index 1 leads to offset 2 and index 2 to
    // offset 5, the end of the buffer, which the test below turns into null.
    for (uint32_t i = 0; i < index; ++i)
    {
        const char* nul = static_cast<const char*>(std::memchr(name, '\0', size_t(end - name)));
        if (nul == nullptr)
            return nullptr;
        name = nul + 1;
    }
    // The name itself must end inside the buffer.
    if (name >= end || std::memchr(name, '\0', size_t(end - name)) == nullptr)
        return nullptr;
    return name;
}

const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t type)
{
    if (type < kEffectPluginBase)
        return nullptr;
    // Plug-in types are buffer positions shifted by 1000, so type 1002 is string 2.
    return GetNameFromBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferLength,
                             uint32_t(type - kEffectPluginBase));
}

bool ValidateAudioMixerConstant(const AudioMixerConstant& c)
{
    if (c.pairedCountsDiffer)
        return false;
    // Has to precede the calls below, which dereference these arrays by their counts.
    if (!HasStorage(c.groups, c.groupCount) || !HasStorage(c.groupGUIDs, c.groupCount) ||
        !HasStorage(c.effects, c.effectCount) || !HasStorage(c.effectGUIDs, c.effectCount) ||
        !HasStorage(c.snapshots, c.snapshotCount) || !HasStorage(c.snapshotGUIDs, c.snapshotCount) ||
        !HasStorage(c.groupNameBuffer, c.groupNameBufferLength) ||
        !HasStorage(c.snapshotNameBuffer, c.snapshotNameBufferLength) ||
        !HasStorage(c.pluginEffectNameBuffer, c.pluginEffectNameBufferLength) ||
        !HasStorage(c.exposedParameterNames, c.exposedCount) || !HasStorage(c.exposedParameterIndices, c.exposedCount))
        return false;
    const uint32_t parameters = GetParameterCount(c);
    if (!GroupsValid(c, parameters) || !EffectsValid(c, parameters) || !SnapshotsValid(c, parameters))
        return false;
    // Extra names are allowed, missing ones are not: the graph takes one name per group in order.
    if (CountStrings(c.groupNameBuffer.Get(), c.groupNameBufferLength) < c.groupCount)
        return false;
    for (uint32_t k = 0; k < c.exposedCount; ++k)
        if (!IndexInRange(c.exposedParameterIndices.Get()[k], parameters))
            return false;
    return true;
}

uint32_t AudioMixerNameHash(const char* name)
{
    return name == nullptr ? ComputeCRC32("", 0) : ComputeCRC32(name, std::strlen(name));
}
} // namespace audiomixer

void* AudioMixerBlobAllocator::Allocate(size_t size, size_t align)
{
    // An empty request still takes one byte, so null keeps meaning that no storage could be had.
    void* block = m_Allocator.Allocate(size == 0 ? 1 : size, align);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    m_Blocks.push_back(block);
    return block;
}

void AudioMixerBlobAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    // A pointer that is not in the list is ignored, which also covers a block already given back.
    // The order of the list carries no meaning, so the last entry fills the gap.
    auto it = std::find(m_Blocks.begin(), m_Blocks.end(), pointer);
    if (it == m_Blocks.end())
        return;
    *it = m_Blocks.back();
    m_Blocks.pop_back();
    m_Allocator.Deallocate(pointer);
}

void AudioMixerBlobAllocator::ReleaseAll()
{
    for (void* block : m_Blocks)
        m_Allocator.Deallocate(block);
    // Clearing the list makes a second call, such as the one from the destructor, do nothing.
    m_Blocks.clear();
}
