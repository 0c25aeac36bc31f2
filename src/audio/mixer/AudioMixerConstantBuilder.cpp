/*
 * Turns a plain description into a mixer constant laid out in one allocator. The record comes
 * first, then groups, effects, snapshots, name buffers and exposed parameters, each step running
 * only while the shared success flag holds. Arrays are made through the same blob array type that
 * loading uses, and then filled element by element or copied whole. Indices are taken over as
 * given, so a bad description yields a constant that ValidateAudioMixerConstant has to reject.
 */
#include "audio/mixer/AudioMixerConstantBuilder.h"

#include <cstring>

using namespace audiomixer;

namespace
{
// A fresh array of n default elements, its count set; false when storage could not be taken.
template<typename T>
bool MakeArray(kinetor::memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, size_t n)
{
    // The wrapper writes through to data and count. A failed allocation shows only in the size
    // after resize, hence the comparison.
    OffsetPtrArrayTransfer<T> array(data, count, &allocator, "", false);
    array.resize(n);
    return array.size() == n;
}

template<typename T>
bool CopyArray(kinetor::memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, const std::vector<T>& from)
{
    if (!MakeArray(allocator, data, count, from.size()))
        return false;
    // An empty source may leave the offset pointer null, so memcpy is not called for it. The bytes
    // are copied raw, which limits T to plain values such as indices, floats and characters.
    if (!from.empty())
        std::memcpy(data.Get(), from.data(), from.size() * sizeof(T));
    return true;
}

bool MakeNameBuffer(kinetor::memory::Allocator& allocator, OffsetPtr<char>& data, uint32_t& length,
                    const std::vector<std::string>& names)
{
    // Every name gets its own NUL, the last included: "Master" and "SFX" make 7 + 4 = 11 bytes.
    // CountStrings and GetNameFromBuffer rely on that.
    std::vector<char> bytes;
    for (const std::string& name : names)
    {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
    }
    return CopyArray(allocator, data, length, bytes);
}
} // namespace

AudioMixerConstant* BuildAudioMixerConstant(const AudioMixerConstantDescription& d, kinetor::memory::Allocator& allocator)
{
    AudioMixerConstant* c = NewBlobRecord<AudioMixerConstant>(&allocator);
    if (c == nullptr)
        return nullptr;
    // Takes the count of the other array in a pair where the constant has just one count field. It
    // is overwritten by each use and not read.
    uint32_t pairedCount = 0;
    bool ok = MakeArray(allocator, c->groups, c->groupCount, d.groups.size()) &&
              MakeArray(allocator, c->groupGUIDs, pairedCount, d.groups.size());
    std::vector<std::string> groupNames;
    // The flag in the condition keeps the loop away from arrays that could not be made.
    for (size_t i = 0; ok && i < d.groups.size(); ++i)
    {
        const AudioMixerConstantDescription::Group& from = d.groups[i];
        GroupConstant& group = c->groups.Get()[i];
        group.parentConstantIndex = from.parent;
        group.volumeIndex = from.volumeIndex;
        group.pitchIndex = from.pitchIndex;
        group.mute = from.mute;
        group.solo = from.solo;
        group.bypassEffects = from.bypassEffects;
        c->groupGUIDs.Get()[i] = from.guid;
        groupNames.push_back(from.name);
    }
    ok = ok && MakeArray(allocator, c->effects, c->effectCount, d.effects.size()) &&
         MakeArray(allocator, c->effectGUIDs, pairedCount, d.effects.size());
    for (size_t i = 0; ok && i < d.effects.size(); ++i)
    {
        const AudioMixerConstantDescription::Effect& from = d.effects[i];
        EffectConstant& effect = c->effects.Get()[i];
        effect.type = from.type;
        effect.groupConstantIndex = from.group;
        effect.sendTargetEffectIndex = from.sendTarget;
        effect.wetMixLevelIndex = from.wetMixLevel;
        effect.prevEffectIndex = from.prevEffect;
        effect.bypass = from.bypass;
        // Each effect owns a separate index array. A failure here ends the loop at its next test.
        ok = CopyArray(allocator, effect.parameterIndices, effect.parameterCount, from.parameterIndices);
        c->effectGUIDs.Get()[i] = from.guid;
    }
    c->numSideChainBuffers = d.numSideChainBuffers;
    ok = ok && MakeArray(allocator, c->snapshots, c->snapshotCount, d.snapshots.size()) &&
         MakeArray(allocator, c->snapshotGUIDs, pairedCount, d.snapshots.size());
    std::vector<std::string> snapshotNames;
    for (size_t i = 0; ok && i < d.snapshots.size(); ++i)
    {
        const AudioMixerConstantDescription::Snapshot& from = d.snapshots[i];
        SnapshotConstant& snapshot = c->snapshots.Get()[i];
        snapshot.nameHash = AudioMixerNameHash(from.name.c_str());
        uint32_t transitionTypeCount = 0;
        ok = CopyArray(allocator, snapshot.values, snapshot.valueCount, from.values) &&
             CopyArray(allocator, snapshot.transitionTypes, transitionTypeCount, from.transitionTypes) &&
             CopyArray(allocator, snapshot.transitionIndices, snapshot.transitionCount, from.transitionIndices);
        // Unequal transition arrays do not fail the build. With 3 types and 2 indices the count is
        // 2 and this mark is set, and validation rejects the constant because of it.
        snapshot.transitionCountsDiffer = transitionTypeCount != snapshot.transitionCount;
        c->snapshotGUIDs.Get()[i] = from.guid;
        snapshotNames.push_back(from.name);
    }
    // groupNames and snapshotNames were gathered in index order, so string i of a buffer names
    // group or snapshot i.
    ok = ok && MakeNameBuffer(allocator, c->groupNameBuffer, c->groupNameBufferLength, groupNames) &&
         MakeNameBuffer(allocator, c->snapshotNameBuffer, c->snapshotNameBufferLength, snapshotNames) &&
         MakeNameBuffer(allocator, c->pluginEffectNameBuffer, c->pluginEffectNameBufferLength, d.pluginEffectNames);
    // Both lists grow together, so entry i of the names and entry i of the indices describe the
    // same exposed parameter.
    std::vector<uint32_t> names;
    std::vector<uint32_t> indices;
    for (const AudioMixerConstantDescription::Exposed& exposed : d.exposed)
    {
        names.push_back(AudioMixerNameHash(exposed.name.c_str()));
        indices.push_back(exposed.parameterIndex);
    }
    ok = ok && CopyArray(allocator, c->exposedParameterNames, pairedCount, names) &&
         CopyArray(allocator, c->exposedParameterIndices, c->exposedCount, indices);
    // On failure the blocks already taken stay with the allocator. AudioMixerBlobAllocator
    // remembers them, and its ReleaseAll gives them back.
    return ok ? c : nullptr;
}
