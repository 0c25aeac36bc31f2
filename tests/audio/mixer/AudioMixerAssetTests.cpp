// The mixer assets around the AudioManager: the mixer list, unloading down the chain of
// outputs, snapshot lookup by name, and the identity of groups and snapshots made from code.
#include <gtest/gtest.h>

#include <vector>

#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sounds/SoundTestSupport.h"
#include "support/LogCapture.h"

namespace
{
struct MixerAssets : soundtest::RunningSounds
{
    // This runs before the base fixture is torn down, so the audio manager still exists while the
    // mixers leave its list. The reverse order destroys a group before the mixer it refers to.
    ~MixerAssets() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
    }
    template<class T>
    T* Make(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        object->Reset();
        object->SetName(name);
        // From here on the fixture owns the object. A test that destroys one itself has to take it
        // out of this list first.
        made.push_back(object);
        return object;
    }
    // A loaded mixer with a master and two snapshots, and its master group asset.
    AudioMixer* LoadedMixer(const char* name, AudioMixerGroup** master = nullptr)
    {
        AudioMixer* mixer = Make<AudioMixer>(name);
        AudioMixerConstantDescription d;
        d.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 0, 0, 0)}};
        d.snapshots = {{"Snapshot", {0.0f, 1.0f}, {}, {}, GUID(2, 0, 0, 0)}, {"Quiet", {-20.0f, 1.0f}, {}, {}, GUID(3, 0, 0, 0)}};
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(mixer->BuildConstant(d));
        mixer->AwakeAfterLoad(kDidLoadFromDisk);
        AudioMixerGroup* group = Make<AudioMixerGroup>("Master");
        group->SetAudioMixer(mixer);
        // The same GUID as the master in the constant above; it ties this asset to that group.
        group->SetGroupID(GUID(1, 0, 0, 0));
        if (master != nullptr)
            *master = group;
        return mixer;
    }
    std::vector<Object*> made;
};
} // namespace

TEST_F(MixerAssets, MixersJoinTheListOnceAndUnloadDownTheChainOfOutputs)
{
    AudioMixerGroup* aMaster = nullptr;
    AudioMixerGroup* bMaster = nullptr;
    AudioMixer* a = LoadedMixer("A", &aMaster);
    AudioMixer* b = LoadedMixer("B", &bMaster);
    AudioMixer* c = LoadedMixer("C");
    AudioMixer* d = LoadedMixer("D");
    // Builds the chain C into B into A by pointing each mixer's output at the master group of the
    // next. D stays on its own.
    b->GetOutputGroupReference().m_InstanceID = aMaster->GetInstanceID();
    c->GetOutputGroupReference().m_InstanceID = bMaster->GetInstanceID();
    a->AwakeAfterLoad(kDidLoadFromDisk); // already linked: stays where it is
    std::vector<AudioMixer*> order;
    IntrusiveList<AudioMixer>& mixers = audio->GetMixers();
    for (IntrusiveListNode<AudioMixer>* node = mixers.begin(); node != mixers.end(); node = node->next)
        order.push_back(node->owner);
    // A new mixer goes to the front, so the list runs from newest to oldest. Waking A a second
    // time neither adds it again nor moves it to the front.
    EXPECT_EQ(order, (std::vector<AudioMixer*>{d, c, b, a}));
    EXPECT_EQ(c->GetOutputMixer(), b);

    // Unloading goes to the mixers that feed this one: A takes B with it, and B takes C. D feeds
    // none of them and keeps its constant.
    a->Unload();
    EXPECT_EQ(a->GetConstant(), nullptr);
    EXPECT_EQ(b->GetConstant(), nullptr);
    EXPECT_EQ(c->GetConstant(), nullptr);
    EXPECT_NE(d->GetConstant(), nullptr);

    // Outputs in a cycle still end.
    AudioMixerGroup* eMaster = nullptr;
    AudioMixerGroup* fMaster = nullptr;
    AudioMixer* e = LoadedMixer("E", &eMaster);
    AudioMixer* f = LoadedMixer("F", &fMaster);
    e->GetOutputGroupReference().m_InstanceID = fMaster->GetInstanceID();
    f->GetOutputGroupReference().m_InstanceID = eMaster->GetInstanceID();
    // E feeds F and F feeds E, so the walk comes back to its starting point and must stop there
    // instead of recursing without end.
    e->Unload();
    EXPECT_EQ(f->GetConstant(), nullptr);

    // A destroyed mixer leaves the list.
    const int32_t dID = d->GetInstanceID();
    // Without this the fixture's destructor would destroy the mixer a second time.
    made.erase(std::find(made.begin(), made.end(), d));
    DestroySingleObject(d);
    for (IntrusiveListNode<AudioMixer>* node = mixers.begin(); node != mixers.end(); node = node->next)
        EXPECT_NE(node->owner->GetInstanceID(), dID);
}

TEST_F(MixerAssets, SnapshotsAreFoundByNameAndAnUnknownOneIsSnapshotZero)
{
    AudioMixer* mixer = LoadedMixer("Main");
    AudioMixerSnapshot* quiet = Make<AudioMixerSnapshot>("Quiet");
    AudioMixerSnapshot* missing = Make<AudioMixerSnapshot>("Missing");
    // The asset is matched by its name alone, since no snapshot ID was set on it. "Quiet" is the
    // second snapshot in the constant, hence index 1.
    EXPECT_EQ(mixer->GetSnapshotIndex(*quiet), 1);
    {
        LogCapture capture;
        // Index 0 is also a valid result, so the log line is the only sign that the name was not
        // found.
        EXPECT_EQ(mixer->GetSnapshotIndex(*missing), 0);
        EXPECT_EQ(capture.Count("Snapshot name does not exist: Missing"), 1u);
    }
    // With no start snapshot chosen yet, the first one in the constant is used.
    EXPECT_EQ(mixer->GetStartSnapshotIndex(), 0);
    mixer->GetSnapshots().push_back(ObjectReferenceField<AudioMixerSnapshot>{quiet->GetInstanceID()});
    // The start reference is still empty, so this call fills it from the snapshot list, and the
    // start index then follows the name "Quiet" to 1.
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->GetStartSnapshotReference().m_InstanceID, quiet->GetInstanceID());
    EXPECT_EQ(mixer->GetStartSnapshotIndex(), 1);
    // Without a constant there is nothing to look up, and nothing is logged.
    mixer->Unload();
    LogCapture capture;
    // The same lookup logged an error while the constant was loaded.
    EXPECT_EQ(mixer->GetSnapshotIndex(*missing), 0);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(MixerAssets, GroupsAndSnapshotsMadeFromCodeGetANewIdentity)
{
    AudioMixerGroup* group = Make<AudioMixerGroup>("Group");
    AudioMixerSnapshot* snapshot = Make<AudioMixerSnapshot>("Snapshot");
    group->SetGroupID(GUID(1, 2, 3, 4));
    snapshot->SetSnapshotID(GUID(1, 2, 3, 4));
    group->AwakeAfterLoad(kDidLoadFromDisk);
    snapshot->AwakeAfterLoad(kDidLoadFromDisk);
    // Loading from disk must keep the stored ID, since the mixer's constant refers to groups and
    // snapshots by it.
    EXPECT_EQ(group->GetGroupID(), GUID(1, 2, 3, 4));
    EXPECT_EQ(snapshot->GetSnapshotID(), GUID(1, 2, 3, 4));
    // An object made from code may be a copy that carries the ID of its source, so this mode
    // replaces even a valid ID.
    group->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    snapshot->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_TRUE(group->GetGroupID().IsValid());
    EXPECT_NE(group->GetGroupID(), GUID(1, 2, 3, 4));
    EXPECT_NE(snapshot->GetSnapshotID(), GUID(1, 2, 3, 4));
    // Both started from the same GUID, so this shows that each draws its own new one.
    EXPECT_NE(snapshot->GetSnapshotID(), group->GetGroupID());
}
