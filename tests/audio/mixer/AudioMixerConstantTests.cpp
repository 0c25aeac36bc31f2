// The mixer constant: its serialized form through both readers (also big-endian data), the
// shared counts of paired arrays, empty buffers and snapshot lists, plug-in names, and the
// data check that rejects a constant the runtime could not index safely.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "support/LogCapture.h"

using namespace audiomixer;

namespace
{
// Holds one object for the length of a test and destroys it when the scope ends. Copying is
// deleted because two holders would destroy the same object twice.
template<class T>
struct Owned
{
    Owned() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault)))
    {
        object->Reset();
    }
    ~Owned() { DestroySingleObject(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() { return object; }
    T* object;
};

// Master, "Music" under it and "Voice" under "Music"; a fader, a send to a receive, a plug-in
// of type 1002; two snapshots over seven parameters; two exposed names.
AudioMixerConstantDescription SampleDescription()
{
    // The group rows hold the parent, the volume and pitch indices, then the mute, solo and bypass
    // flags. Other tests damage single entries of this sample, so its limits matter: 3 groups, 4
    // effects and 7 parameters. A change here also has to be carried into ExpectSample and into
    // the damage cases.
    AudioMixerConstantDescription d;
    d.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 2, 3, 4)},
                {"Music", 0, 2, 1, true, false, false, GUID(5, 6, 7, 8)},
                {"Voice", 1, 3, 1, false, true, true, GUID(9, 10, 11, 12)}};
    // The rows hold the type, group, send target, wet level index and previous effect. The send
    // names effect 2, the receive. Type 1002 is the plug-in with name index 1002 - 1000 = 2, which
    // is "Third", and it owns parameters 6 and 4.
    d.effects = {{kEffectEmbeddedFader, 0, kNoIndex, kNoIndex, kNoIndex, false, {}, GUID(21, 0, 0, 0)},
                 {kEffectSend, 1, 2, 4, kNoIndex, false, {}, GUID(22, 0, 0, 0)},
                 {kEffectReceive, 2, kNoIndex, kNoIndex, kNoIndex, false, {}, GUID(23, 0, 0, 0)},
                 {1002, 2, kNoIndex, 5, 0, true, {6, 4}, GUID(24, 0, 0, 0)}};
    // Both snapshots carry seven values, so the valid parameter indices are 0 to 6. The two short
    // lists of "Quiet" are pairs: curve 1 for parameter 0 and curve 4 for parameter 2.
    d.snapshots = {{"Snapshot", {0.0f, 1.0f, -6.0f, -3.0f, -80.0f, 0.0f, 0.5f}, {}, {}, GUID(31, 0, 0, 0)},
                   {"Quiet", {-20.0f, 1.0f, -40.0f, -10.0f, 0.0f, -80.0f, 0.25f}, {1, 4}, {0, 2}, GUID(32, 0, 0, 0)}};
    d.pluginEffectNames = {"First", "Second", "Third"};
    d.exposed = {{"MusicVolume", 2}, {"VoiceVolume", 3}};
    d.numSideChainBuffers = 1;
    return d;
}

// Checks a constant against SampleDescription, whether it was just built or read back. A failed
// ASSERT in here leaves only this helper; the calling test goes on.
void ExpectSample(const AudioMixerConstant& c)
{
    ASSERT_EQ(c.groupCount, 3u);
    EXPECT_EQ(c.groups->parentConstantIndex, -1);
    EXPECT_EQ(c.groups.Get()[2].parentConstantIndex, 1);
    EXPECT_TRUE(c.groups.Get()[1].mute);
    EXPECT_TRUE(c.groups.Get()[2].solo && c.groups.Get()[2].bypassEffects);
    EXPECT_EQ(c.groupGUIDs.Get()[2], GUID(9, 10, 11, 12));
    ASSERT_EQ(c.effectCount, 4u);
    EXPECT_EQ(c.effects.Get()[1].sendTargetEffectIndex, 2u);
    ASSERT_EQ(c.effects.Get()[3].parameterCount, 2u);
    EXPECT_EQ(c.effects.Get()[3].parameterIndices.Get()[0], 6u);
    EXPECT_TRUE(c.effects.Get()[3].bypass);
    EXPECT_EQ(c.effectGUIDs.Get()[3], GUID(24, 0, 0, 0));
    EXPECT_EQ(c.numSideChainBuffers, 1u);
    ASSERT_EQ(c.snapshotCount, 2u);
    EXPECT_EQ(c.snapshots.Get()[1].nameHash, AudioMixerNameHash("Quiet"));
    EXPECT_EQ(c.snapshots.Get()[1].values.Get()[6], 0.25f);
    ASSERT_EQ(c.snapshots.Get()[1].transitionCount, 2u);
    EXPECT_EQ(c.snapshots.Get()[1].transitionTypes.Get()[1], 4u);
    EXPECT_EQ(c.snapshots.Get()[1].transitionIndices.Get()[1], 2u);
    // The description names no default curve for the snapshot, and the constant comes out with the
    // linear one.
    EXPECT_EQ(c.snapshots.Get()[1].defaultTransitionType, int32_t(kTransitionLinear));
    EXPECT_STREQ(GetNameFromBuffer(c.groupNameBuffer.Get(), c.groupNameBufferLength, 2), "Voice");
    EXPECT_STREQ(GetPluginEffectName(c, c.effects.Get()[3].type), "Third");
    ASSERT_EQ(c.exposedCount, 2u);
    EXPECT_EQ(c.exposedParameterNames.Get()[1], AudioMixerNameHash("VoiceVolume"));
    EXPECT_EQ(c.exposedParameterIndices.Get()[1], 3u);
    // The parameter count is the number of values in a snapshot, not a field of the description.
    EXPECT_EQ(GetParameterCount(c), 7u);
}

// The mixer's bytes and tree with a constant built from the description, unchecked.
struct MixerBytes
{
    std::vector<uint8_t> bytes;
    TypeTree tree;
};

// Splices bytes that the mixer itself would not produce: a valid mixer is written, its constant is
// cut off the end and a damaged one is put in its place. This works only while the constant is the
// last thing the mixer writes. The damage is made after BuildAudioMixerConstant, so the data check
// first meets it when the bytes are read.
MixerBytes WriteMixer(const AudioMixerConstantDescription& description,
                      const std::function<void(AudioMixerConstant&)>& damage = nullptr)
{
    // The mixer's own fields are written around a valid constant; the constant's bytes are
    // the tail, replaced by those of the (possibly damaged) constant.
    Owned<AudioMixer> mixer;
    mixer->SetName("Broken");
    AudioMixerConstantDescription valid = SampleDescription();
    // Failures are recorded with EXPECT here because ASSERT returns without a value, which a
    // function returning MixerBytes does not allow.
    EXPECT_TRUE(mixer->BuildConstant(valid));
    MixerBytes out;
    EXPECT_TRUE(WriteObjectToMemory(*mixer.object, out.bytes, 0));
    GenerateObjectTypeTree(*mixer.object, out.tree, 0);
    AudioMixerBlobAllocator allocator(kMemTest);
    std::vector<uint8_t> validConstant;
    // GetConstant gives a pointer to const while WriteToBytes takes a mutable object, hence the
    // cast. Only the size of this result is used, to find where the constant's bytes begin in the
    // mixer's.
    EXPECT_TRUE(WriteToBytes(*const_cast<AudioMixerConstant*>(mixer->GetConstant()), validConstant, 0, &allocator));
    AudioMixerConstant* constant = BuildAudioMixerConstant(description, allocator);
    EXPECT_NE(constant, nullptr);
    if (damage)
        damage(*constant);
    std::vector<uint8_t> damaged;
    EXPECT_TRUE(WriteToBytes(*constant, damaged, 0, &allocator));
    EXPECT_GE(out.bytes.size(), validConstant.size());
    out.bytes.resize(out.bytes.size() - validConstant.size());
    out.bytes.insert(out.bytes.end(), damaged.begin(), damaged.end());
    return out;
}
} // namespace

// One set of bytes goes through the exact reader, the converting reader and the converting reader
// with byte swapping, and each result has to match the same sample.
TEST(AudioMixerConstant, RoundTripsThroughBothReadersAndTheConformanceHarness)
{
    Owned<AudioMixer> mixer;
    ASSERT_TRUE(mixer->BuildConstant(SampleDescription()));
    ExpectSample(*mixer->GetConstant());
    std::vector<uint8_t> bytes;
    TypeTree tree;
    ASSERT_TRUE(WriteObjectToMemory(*mixer.object, bytes, 0));
    GenerateObjectTypeTree(*mixer.object, tree, 0);
    // The walk follows the type tree alone, so it ends at the last byte only if the tree describes
    // each field that was written.
    EXPECT_EQ(bytes.size(), conformance::Walk(RootOf(tree), bytes, 0, nullptr));

    Owned<AudioMixer> streamed;
    ASSERT_TRUE(ReadObjectBytesExactly(*streamed.object, bytes));
    ASSERT_NE(streamed->GetConstant(), nullptr);
    ExpectSample(*streamed->GetConstant());
    Owned<AudioMixer> converted;
    ASSERT_TRUE(ReadObjectConverting(*converted.object, tree, bytes));
    ASSERT_NE(converted->GetConstant(), nullptr);
    ExpectSample(*converted->GetConstant());
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(*converted.object, again, 0));
    // Equal bytes after a read and a second write show more than ExpectSample can, since it looks
    // at selected fields only.
    EXPECT_EQ(bytes, again);

    // Big-endian data through the converting reader.
    std::vector<uint8_t> swapped = bytes;
    // The swap is done on a copy, because the unswapped bytes are read once more at the end of the
    // test. The tree tells the swap how wide each value is.
    SwapByTree(RootOf(tree), swapped, 0);
    Owned<AudioMixer> big;
    ASSERT_TRUE(ReadObjectConverting(*big.object, tree, swapped, kTransferSwapBytes));
    ASSERT_NE(big->GetConstant(), nullptr);
    ExpectSample(*big->GetConstant());

    // A second read replaces the constant without keeping the first one's storage.
    const size_t blocks = streamed->GetBlobAllocator().GetLiveBlockCount();
    ASSERT_TRUE(ReadObjectBytesExactly(*streamed.object, bytes));
    // If the first constant's blocks were kept, the live count would have grown by the second
    // read.
    EXPECT_EQ(streamed->GetBlobAllocator().GetLiveBlockCount(), blocks);
}

namespace
{
// Gives the conformance harness a type with a type string and a Transfer template, both forwarding
// to a real mixer. A constant is built up front because writing a mixer without one logs an error
// and writes an empty constant.
struct MixerView
{
    MixerView()
        : object(static_cast<AudioMixer*>(Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemTest, kCreateObjectDefault)))
    {
        object->Reset();
        object->BuildConstant(SampleDescription());
    }
    ~MixerView() { DestroySingleObject(object); }
    MixerView(const MixerView&) = delete;
    MixerView& operator=(const MixerView&) = delete;
    static const char* GetTypeString() { return "AudioMixer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    AudioMixer* object;
};

// The same adapter for asset types that need no constant. The type string comes from the runtime
// type, so one template serves groups and snapshots.
template<class T>
struct AssetView
{
    AssetView() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~AssetView() { DestroySingleObject(object); }
    AssetView(const AssetView&) = delete;
    AssetView& operator=(const AssetView&) = delete;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    T* object;
};
} // namespace

TEST(AudioMixerConstant, TheAssetFormsJoinTheConformanceHarness)
{
    MixerView mixer;
    // These IDs need not belong to live objects, since the test only transfers references as
    // numbers. The start snapshot repeats ID 79, the one entry in the snapshot list.
    mixer.object->GetOutputGroupReference().m_InstanceID = 77;
    mixer.object->GetMasterGroupReference().m_InstanceID = 78;
    mixer.object->GetSnapshots().push_back(ObjectReferenceField<AudioMixerSnapshot>{79});
    mixer.object->GetStartSnapshotReference().m_InstanceID = 79;
    ExpectTransferConformance(mixer);

    AssetView<AudioMixerGroup> group;
    group.object->SetGroupID(GUID(1, 2, 3, 4));
    group.object->GetAudioMixerReference().m_InstanceID = 5;
    group.object->GetChildren().push_back(ObjectReferenceField<AudioMixerGroup>{6});
    ExpectTransferConformance(group);

    AssetView<AudioMixerSnapshot> snapshot;
    snapshot.object->SetSnapshotID(GUID(4, 3, 2, 1));
    ExpectTransferConformance(snapshot);
}

TEST(AudioMixerConstant, SharedCountsEmptyBuffersAndNoSnapshots)
{
    AudioMixerConstantDescription d;
    // Both groups use index 0 for volume and pitch. That would be valid with a single parameter,
    // but without snapshots there is none.
    d.groups = {{"Master", -1, 0, 0, false, false, false, GUID(1, 0, 0, 0)},
                {"Child", 0, 0, 0, false, false, false, GUID(2, 0, 0, 0)}};
    AudioMixerBlobAllocator allocator(kMemTest);
    AudioMixerConstant* c = BuildAudioMixerConstant(d, allocator);
    ASSERT_NE(c, nullptr);
    // No snapshots: a parameter space of 0 (and so no index is in range).
    EXPECT_EQ(GetParameterCount(*c), 0u);
    // Building does not run the data check, so a constant that fails it can still be written and
    // read directly below. The mixer applies the check when it reads its own data.
    EXPECT_FALSE(ValidateAudioMixerConstant(*c));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(*c, bytes, 0, &allocator));
    // The writer gives "groupGUIDs" the shared count of "groups".
    int32_t groupCount = 0;
    int32_t guidCount = 0;
    std::memcpy(&groupCount, bytes.data(), 4);
    // A group takes 16 bytes in the data, so the second count lies behind the first count and two
    // groups: 4 + 2 * 16 = byte 36.
    std::memcpy(&guidCount, bytes.data() + 4 + 2 * 16, 4);
    EXPECT_EQ(groupCount, 2);
    EXPECT_EQ(guidCount, 2);

    AudioMixerConstant read;
    ASSERT_TRUE(ReadFromBytes(read, bytes, 0, kMemTest, &allocator));
    // Empty plug-in and snapshot name buffers: count 0, offset 0, written back as a count 0.
    EXPECT_EQ(read.pluginEffectNameBufferLength, 0u);
    EXPECT_EQ(read.pluginEffectNameBuffer.GetOffset(), 0);
    EXPECT_EQ(read.snapshotNameBuffer.GetOffset(), 0);
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteToBytes(read, again, 0, &allocator));
    EXPECT_EQ(bytes, again);
    // Type 1000 would be the first plug-in name. With an empty name buffer the lookup gives null
    // rather than an empty string.
    EXPECT_EQ(GetPluginEffectName(read, 1000), nullptr);
}

TEST(AudioMixerConstant, EachBrokenInvariantIsRejectedAfterReading)
{
    typedef std::function<void(AudioMixerConstant&)> Damage;
    struct Case
    {
        const char* what;
        Damage damage;
    };
    // Each case breaks one rule of a sample that is otherwise valid. Many use the first value out
    // of range, such as parent 3 with 3 groups, target 4 with 4 effects or volume index 7 with 7
    // parameters, so a check that is off by one is caught. A name buffer of 12 bytes cannot hold
    // the three group names, which have 16 letters before any terminator.
    const Case cases[] = {
        {"master has a parent", [](AudioMixerConstant& c) { c.groups->parentConstantIndex = 0; }},
        {"a second root", [](AudioMixerConstant& c) { c.groups.Get()[2].parentConstantIndex = -1; }},
        {"parent out of range", [](AudioMixerConstant& c) { c.groups.Get()[2].parentConstantIndex = 3; }},
        {"parent cycle",
         [](AudioMixerConstant& c) {
             // Both parents are in range and there is still one root, so range checks alone would
             // accept this. Following the parents from group 1 gives 2, 1, 2 and never reaches the
             // master.
             c.groups.Get()[1].parentConstantIndex = 2;
             c.groups.Get()[2].parentConstantIndex = 1;
         }},
        {"volume index", [](AudioMixerConstant& c) { c.groups.Get()[1].volumeIndex = 7; }},
        {"pitch index", [](AudioMixerConstant& c) { c.groups.Get()[1].pitchIndex = 99; }},
        {"effect group", [](AudioMixerConstant& c) { c.effects->groupConstantIndex = 3; }},
        {"send target", [](AudioMixerConstant& c) { c.effects.Get()[1].sendTargetEffectIndex = 4; }},
        {"wet level", [](AudioMixerConstant& c) { c.effects.Get()[1].wetMixLevelIndex = 7; }},
        {"previous effect", [](AudioMixerConstant& c) { c.effects.Get()[3].prevEffectIndex = 9; }},
        {"effect parameter", [](AudioMixerConstant& c) { c.effects.Get()[3].parameterIndices.Get()[1] = 7; }},
        {"transition index", [](AudioMixerConstant& c) { c.snapshots.Get()[1].transitionIndices.Get()[0] = 7; }},
        {"exposed index", [](AudioMixerConstant& c) { c.exposedParameterIndices.Get()[0] = 70; }},
        {"value counts differ", [](AudioMixerConstant& c) { c.snapshots.Get()[1].valueCount = 6; }},
        {"fewer group names", [](AudioMixerConstant& c) { c.groupNameBufferLength = 12; }},
        {"side-chain buffers", [](AudioMixerConstant& c) { c.numSideChainBuffers = 0; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        MixerBytes broken = WriteMixer(SampleDescription(), test.damage);
        // Both readers have to end in the same check, so each damaged constant is read into a
        // fresh mixer by one and then by the other.
        for (bool converting : {false, true})
        {
            Owned<AudioMixer> mixer;
            LogCapture capture;
            if (converting)
                ReadObjectConverting(*mixer.object, broken.tree, broken.bytes);
            else
                ReadObjectBytesExactly(*mixer.object, broken.bytes);
            EXPECT_EQ(mixer->GetConstant(), nullptr);
            // The name "Broken" comes from the bytes, so the message can only be right if the
            // check runs after the name has been read.
            EXPECT_EQ(capture.Count("AudioMixer Broken has invalid mixer data and cannot be initialized"), 1u);
            // Rejecting a constant also has to free the arrays that were allocated while reading
            // it.
            EXPECT_EQ(mixer->GetBlobAllocator().GetLiveBlockCount(), 0u);
        }
    }

    // Paired arrays of different lengths: one GUID fewer than groups in the file.
    MixerBytes intact = WriteMixer(SampleDescription());
    {
        Owned<AudioMixer> mixer;
        // The control for the cases around it: bytes spliced without damage are accepted, so a
        // rejection comes from the damage and not from the splicing.
        ASSERT_TRUE(ReadObjectBytesExactly(*mixer.object, intact.bytes));
        ASSERT_NE(mixer->GetConstant(), nullptr);
    }
    std::vector<uint8_t> constantBytes;
    {
        AudioMixerBlobAllocator allocator(kMemTest);
        AudioMixerConstant* c = BuildAudioMixerConstant(SampleDescription(), allocator);
        ASSERT_TRUE(WriteToBytes(*c, constantBytes, 0, &allocator));
    }
    const size_t start = intact.bytes.size() - constantBytes.size();
    // The count of GUIDs follows the group count and three groups of 16 bytes, so it lies 4 + 48 =
    // 52 bytes into the constant.
    const size_t guidCountAt = start + 4 + 3 * 16;
    std::vector<uint8_t> pairs = intact.bytes;
    const int32_t two = 2;
    std::memcpy(pairs.data() + guidCountAt, &two, 4);
    // The first GUID is removed along with lowering the count to 2. With the count changed alone,
    // the leftover 16 bytes would be read as the fields that follow.
    pairs.erase(pairs.begin() + long(guidCountAt + 4), pairs.begin() + long(guidCountAt + 4 + 16));
    for (bool converting : {false, true})
    {
        Owned<AudioMixer> mixer;
        mixer->SetName("Pairs");
        LogCapture capture;
        if (converting)
            ReadObjectConverting(*mixer.object, intact.tree, pairs);
        else
            ReadObjectBytesExactly(*mixer.object, pairs);
        EXPECT_EQ(mixer->GetConstant(), nullptr);
        EXPECT_TRUE(capture.Contains("has invalid mixer data and cannot be initialized"));
    }
}

TEST(AudioMixerConstant, WritingWithoutAConstantLogsAndWritesAnEmptyOne)
{
    Owned<AudioMixer> mixer;
    mixer->SetName("Empty");
    std::vector<uint8_t> bytes;
    {
        LogCapture capture;
        ASSERT_TRUE(WriteObjectToMemory(*mixer.object, bytes, 0));
        EXPECT_EQ(capture.Count("Unable to generate valid runtime data for serialization of AudioMixer: Empty."), 1u);
    }
    // Writing has a side effect on the mixer: it now holds the empty constant that was written.
    ASSERT_NE(mixer->GetConstant(), nullptr);
    EXPECT_EQ(mixer->GetConstant()->groupCount, 0u);
    Owned<AudioMixer> read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.object, bytes));
    // The empty constant passes the data check, unlike groups without snapshots, because there is
    // no group here whose index could be out of range.
    ASSERT_NE(read->GetConstant(), nullptr);
    EXPECT_EQ(GetParameterCount(*read->GetConstant()), 0u);
}
