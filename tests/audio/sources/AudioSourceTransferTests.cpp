// AudioSource's serialized form: the version-4 layout both readers take back, older versions
// (the version-1 roll-off curve, version-2 distances in world units, the version-3 upgrade to
// 2D), the consistency rules, and construction against Reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sources/AudioComponentTestSupport.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferConformance.h"

using namespace audiotest;

namespace
{
// Owns one object made through the type system and destroys it at the end of the scope, also when
// an ASSERT leaves the test early. Copying is disabled because two owners would destroy the same
// object twice.
template<class T>
struct Owned
{
    Owned() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~Owned() { DestroySingleObject(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() { return object; }
    T* object;
};

// Returns the object's bytes and fills in the type tree that describes them. The converting reader
// needs the two to match, so both come from the same object in the same state. EXPECT is used
// because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Written(Object& object, TypeTree* tree)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(object, bytes, 0));
    GenerateObjectTypeTree(object, *tree, 0);
    return bytes;
}

// Changes only the version on the root node and leaves the fields as they are. The converting
// reader then applies its upgrade steps for that version to data in the current layout.
void SetVersion(TypeTree& tree, int version)
{
    tree.m_Nodes[0].m_Version = version;
}

// For the tests that need a real clip. GoogleTest does not let TEST and TEST_F share a suite name,
// so these run under the fixture's name.
struct TransferWorld : AudioWorld
{
};
} // namespace

// The same bytes go through a reader that follows the fixed layout and one that matches fields
// against the type tree; both must give the same source.
TEST(AudioSourceTransfer, Version4RoundTripsThroughBothReaders)
{
    Owned<AudioSource> source;
    source->Reset();
    source->SetVolume(0.5f);
    source->SetPitch(-2.0f);
    source->SetPriority(17);
    source->SetMinDistance(2.0f);
    source->SetMaxDistance(40.0f);
    source->SetPan2D(-0.25f);
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    source->SetBypassListenerEffects(true);
    source->SetSpatializePostEffects(true);
    source->SetPlayOnAwake(false);
    source->SetOutputAudioMixerGroup(77);
    // Reset leaves one spread key, so the copies must come back with two.
    source->GetSpreadCurve().AddKey(Keyframe(0.5f, 0.25f));
    TypeTree tree;
    const std::vector<uint8_t> bytes = Written(*source.object, &tree);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 4);
    const std::vector<std::string> names = TreeFieldNames(tree);
    std::vector<std::string> top;
    // Node 0 is the object itself, and level 1 holds its direct fields. Deeper nodes, such as the
    // contents of curves, are skipped.
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
        if (tree.m_Nodes[i].m_Level == 1)
            top.push_back(tree.GetString(tree.m_Nodes[i].m_NameStrOffset));
    // The order matters as much as the names: the streamed form carries no names, so moving a
    // field would make existing bytes read into the wrong members.
    EXPECT_EQ(top, (std::vector<std::string>{"m_GameObject", "m_Enabled", "OutputAudioMixerGroup", "m_audioClip",
                                             "m_PlayOnAwake", "m_Volume", "m_Pitch", "Loop", "Mute", "Spatialize",
                                             "SpatializePostEffects", "Priority", "DopplerLevel", "MinDistance",
                                             "MaxDistance", "Pan2D", "rolloffMode", "BypassEffects",
                                             "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve",
                                             "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"}));

    Owned<AudioSource> streamed, converted;
    ASSERT_TRUE(ReadObjectBytesExactly(*streamed.object, bytes));
    ASSERT_TRUE(ReadObjectConverting(*converted.object, tree, bytes));
    for (AudioSource* copy : {streamed.object, converted.object})
    {
        EXPECT_FALSE(copy->NeedsLegacyUpgrade());
        EXPECT_EQ(copy->GetVolume(), 0.5f);
        EXPECT_EQ(copy->GetPitch(), -2.0f);
        EXPECT_EQ(copy->GetPriority(), 17);
        EXPECT_EQ(copy->GetMaxDistance(), 40.0f);
        EXPECT_EQ(copy->GetPan2D(), -0.25f);
        EXPECT_EQ(copy->GetRolloffMode(), AudioSource::kRolloffLinear);
        EXPECT_TRUE(copy->GetBypassListenerEffects());
        EXPECT_TRUE(copy->GetSpatializePostEffects());
        EXPECT_FALSE(copy->GetPlayOnAwake());
        EXPECT_EQ(copy->GetOutputAudioMixerGroup(), 77);
        EXPECT_EQ(copy->GetSpreadCurve().GetKeyCount(), 2);
        EXPECT_EQ(copy->GetRolloffCurve().GetKeyCount(), 2);
    }
}

TEST(AudioSourceTransfer, Version1DataBuildsTheLegacyRolloffCurve)
{
    Owned<TestLegacySource> legacy;
    TypeTree tree;
    const std::vector<uint8_t> bytes = Written(*legacy.object, &tree);
    ASSERT_EQ(tree.m_Nodes[0].m_Version, 1);
    Owned<AudioSource> source;
    ASSERT_TRUE(ReadObjectConverting(*source.object, tree, bytes));
    // Reading only marks the source as needing the upgrade.
    EXPECT_TRUE(source->NeedsLegacyUpgrade());
    EXPECT_EQ(source->GetRolloffMode(), AudioSource::kRolloffCustom);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FALSE(source->GetPlayOnAwake());
    const AnimationCurve& curve = source->GetRolloffCurve();
    // The curve has a key at 0, thirteen keys that double from 0.1 to 409.6, and a last one at
    // 500, because the next doubling, 819.2, would go past the maximum distance. The times are
    // distances in world units, not fractions.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    const float times[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 6.4f, 12.8f, 25.6f, 51.2f, 102.4f, 204.8f, 409.6f, 500.0f};
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(curve.GetKey(i).time, times[i], 1e-3f) << i;
    // Keys 0 to 4 lie within distance 0.8, closer than 1, where the volume stays full. Beyond that
    // it is 1 / distance: 1 / 1.6 = 0.625 for key 5 and 1 / 500 = 0.002 for the last.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(curve.GetKey(i).value, 1.0f) << i;
    EXPECT_NEAR(curve.GetKey(5).value, 0.625f, 1e-6f);
    EXPECT_NEAR(curve.GetKey(14).value, 0.002f, 1e-7f);
    EXPECT_EQ(curve.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(curve.GetKey(14).outSlope, 0.0f);
}

TEST(AudioSourceTransfer, Version2DistancesBecomeFractionsOfMaxDistanceWhenThatIsUsable)
{
    struct Case
    {
        float maxDistance, expectedTime;
    };
    // With a maximum of 100, a key at 50 moves to 50 / 100 = 0.5. Zero, negative, infinite and NaN
    // maximums cannot be divided by in a useful way, so the key keeps its time.
    const Case cases[] = {{100.0f, 0.5f}, {0.0f, 50.0f}, {-4.0f, 50.0f}, {std::numeric_limits<float>::infinity(), 50.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 50.0f}};
    for (const Case& c : cases)
    {
        Owned<AudioSource> written;
        written->Reset();
        written->SetMaxDistance(c.maxDistance);
        written->GetPanLevelCurve().Assign(nullptr, nullptr);
        // The arguments are time, value, in slope and out slope. The slopes differ so that a swap
        // would be noticed.
        written->GetPanLevelCurve().AddKey(Keyframe(50.0f, 1.0f, 2.0f, 4.0f));
        written->GetReverbZoneMixCurve().Assign(nullptr, nullptr);
        written->GetReverbZoneMixCurve().AddKey(Keyframe(50.0f, 1.0f));
        TypeTree tree;
        const std::vector<uint8_t> bytes = Written(*written.object, &tree);
        SetVersion(tree, 2);
        Owned<AudioSource> source;
        ASSERT_TRUE(ReadObjectConverting(*source.object, tree, bytes));
        const Keyframe& key = source->GetPanLevelCurve().GetKey(0);
        EXPECT_EQ(key.time, c.expectedTime) << c.maxDistance;
        EXPECT_TRUE(std::isfinite(key.inSlope) && std::isfinite(key.outSlope));
        if (c.maxDistance == 100.0f)
        {
            // Squeezing the time axis by 100 makes the slopes 100 times steeper, 2 * 100 and 4 *
            // 100, which keeps the shape of the curve.
            EXPECT_FLOAT_EQ(key.inSlope, 200.0f);
            EXPECT_FLOAT_EQ(key.outSlope, 400.0f);
        }
        EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).time, 50.0f) << "the reverb curve keeps its times";
    }
}

TEST_F(TransferWorld, Version3SourcesOfClipsNotMadeFor3DBecome2D)
{
    AudioClip* clip = NewClip("legacy.wav");
    // The upgrade depends on the clip, so the test first makes sure that this one is not marked as
    // 3D.
    ASSERT_FALSE(clip->IsLegacy3D());
    // Both rounds write the same source, and only the version in the tree differs. Version 4 is
    // the control: its fully 3D curve must survive.
    for (int version : {3, 4})
    {
        Owned<AudioSource> written;
        written->Reset();
        written->SetAudioClip(clip);
        written->GetPanLevelCurve().Assign(nullptr, nullptr);
        written->GetPanLevelCurve().AddKey(Keyframe(0.0f, 1.0f));
        TypeTree tree;
        const std::vector<uint8_t> bytes = Written(*written.object, &tree);
        SetVersion(tree, version);
        Owned<AudioSource> source;
        ASSERT_TRUE(ReadObjectConverting(*source.object, tree, bytes));
        source->CheckConsistency();
        EXPECT_EQ(source->GetAudioClip(), clip);
        EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, version == 3 ? 0.0f : 1.0f) << version;
        // The written source has the reverb mix of 1 that Reset gives, so the 0 for version 3
        // comes from the upgrade, which silences the reverb send along with the 3D panning.
        EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, version == 3 ? 0.0f : 1.0f) << version;
    }
}

// Construction and Reset give different defaults, 3D against 2D and no roll-off keys against two,
// so code that creates a source cannot treat the two as equal.
TEST(AudioSourceTransfer, ConsistencyRulesAndConstructionAgainstReset)
{
    Owned<AudioSource> constructed;
    ASSERT_EQ(constructed->GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(constructed->GetPanLevelCurve().GetKey(0).value, 1.0f) << "built in code: fully 3D";
    EXPECT_EQ(constructed->GetRolloffCurve().GetKeyCount(), 0);

    Owned<AudioSource> source;
    source->SetIgnoreListenerVolume(true);
    source->Reset();
    EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, 0.0f) << "reset: 2D";
    EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_TRUE(source->GetIgnoreListenerVolume()) << "kept through Reset";
    EXPECT_EQ(source->GetPriority(), 128);
    EXPECT_EQ(source->GetMaxDistance(), 500.0f);

    // Each value breaks one rule. The maximum must be larger than the minimum, so 3 and 3 become 3
    // and 3.000001; priority is capped at 256 and Doppler level at 5, the reverb mix at 1.1, and
    // the spread is raised to 0.
    source->SetMinDistance(3.0f);
    source->SetMaxDistance(3.0f);
    source->SetPriority(300);
    source->SetDopplerLevel(9.0f);
    source->SetVolume(0.5f);
    source->GetReverbZoneMixCurve().Assign(nullptr, nullptr);
    source->GetReverbZoneMixCurve().AddKey(Keyframe(0.0f, 5.0f));
    source->GetSpreadCurve().Assign(nullptr, nullptr);
    source->GetSpreadCurve().AddKey(Keyframe(0.0f, -1.0f));
    source->CheckConsistency();
    EXPECT_EQ(source->GetMaxDistance(), 3.0f + 0.000001f);
    EXPECT_EQ(source->GetPriority(), 256);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0f);
    EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, 1.1f);
    EXPECT_EQ(source->GetSpreadCurve().GetKey(0).value, 0.0f);

    // NaN fails every ordinary comparison, so a simple range check could let it through. The
    // minimum must become 0 first, because the maximum is then derived from it as 0 + 0.000001.
    source->SetMinDistance(std::numeric_limits<float>::quiet_NaN());
    source->SetMaxDistance(std::numeric_limits<float>::quiet_NaN());
    source->CheckConsistency();
    EXPECT_EQ(source->GetMinDistance(), 0.0f);
    EXPECT_EQ(source->GetMaxDistance(), 0.000001f);
}

namespace
{
// The source as a plain value for the conformance harness.
struct SourceView
{
    // The harness works on a value that has a Transfer method, while an AudioSource has to be
    // produced and destroyed through the object system. The view bridges the two, and the Reset
    // makes each new view start from the same known state.
    SourceView()
        : object(static_cast<AudioSource*>(
              Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemTest, kCreateObjectDefault)))
    {
        object->Reset();
    }
    ~SourceView() { DestroySingleObject(object); }
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;
    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    AudioSource* object;
};
} // namespace

TEST_F(TransferWorld, TheSerializedFormJoinsTheConformanceHarness)
{
    SourceView view;
    view.object->SetAudioClip(NewClip("conformance.wav"));
    // Uses the source's own instance ID, so the reference points at an object that exists.
    view.object->SetOutputAudioMixerGroup(view.object->GetInstanceID());
    // The added key has different in and out slopes and the pan is not zero, so a field that is
    // lost or swapped in transfer can show up as a difference.
    view.object->GetSpreadCurve().AddKey(Keyframe(0.25f, 0.5f, 1.0f, -1.0f));
    view.object->SetPan2D(0.5f);
    ExpectTransferConformance(view);
}
