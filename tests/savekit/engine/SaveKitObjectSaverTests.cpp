// The object saver on real game objects: its tags from the key, which handlers save and load,
// a quit that saves once, the disabled flag and the periodic save on a test clock.
#include "EngineTestWorld.h"
#include "SaveKitEngineFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/physics/Colliders.h"
#include "api/transforms/Transform.h"
#include "objects/managers/GameManager.h"
#include "physics/settings/PhysicsManager.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/autosave/SaveKitObjectSaver.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKit;
using savekit::SaveKitObjectSaver;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

// Each test runs in its own engine world with a frame clock, a physics manager and an open save
// folder. The usual path is NewSaver, set the flags, Wake, then drive the saver through SaveAll,
// LoadAll, Send or AdvanceTo and read the result back from objects.sav.
class ObjectSaverTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Record().addsComponents = true;
        m_Frames.Open();
        m_Physics = static_cast<PhysicsManager*>(::Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemTest, kCreateObjectDefault));
        m_Physics->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, m_Physics);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_Folder.Open());
    }
    void TearDown() override
    {
        // The order matters: the frames are cleared while the world still exists and closed after
        // it is gone, and the manager's slot is emptied before the manager is destroyed, so the
        // index never holds a dead pointer.
        m_Frames.Clear();
        EngineTest::TearDown();
        m_Frames.Close();
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(m_Physics);
        m_Folder.Close();
    }
    // A saver on an inactive object, so the test sets its fields before it wakes.
    Ref<SaveKitObjectSaver> NewSaver(const char* name)
    {
        Ref<GameObject> go = NewGameObject(name);
        // The object must be inactive before the component is added, or the saver would wake with
        // its default fields.
        go->SetActive(false);
        Ref<SaveKitObjectSaver> saver = go->AddComponent<SaveKitObjectSaver>();
        // The periodic save and the load on start are turned off so that a test opts in to them.
        // Other fields keep their defaults, so a test that must not save on destroy has to clear
        // saveOnDestroy itself.
        saver->savePeriodically = false;
        saver->loadOnStart = false;
        return saver;
    }
    static void Wake(Ref<SaveKitObjectSaver> saver) { saver->get_gameObject()->SetActive(true); }
    // A message as the engine sends it.
    static void Send(Ref<SaveKitObjectSaver> saver, const char* message)
    {
        auto* native = static_cast<::MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(saver.Get())));
        // A failed assertion here returns from Send only; the calling test carries on.
        ASSERT_NE(native, nullptr);
        native->CallMethodByName(message);
    }
    // Takes an absolute clock time, not a span: AdvanceTo(2.04) after AdvanceTo(1.04) runs one
    // second of frames.
    void AdvanceTo(double time)
    {
        // The small slack absorbs rounding in the summed frame times. A clock at 0.9599999999
        // counts as having reached 0.96 and runs no extra frame.
        while (m_Frames.clock.time + 1e-9 < time)
            m_Frames.EndFrame();
    }
    std::string FilePath() const { return m_Folder.path + "/objects.sav"; }
    bool FileExists() const { return std::filesystem::exists(FilePath()); }
    std::vector<std::string> Tags() const
    {
        std::vector<std::string> tags;
        // No file reads as no tags, without asking the kit to open it.
        if (!FileExists())
            return tags;
        Ref<cilnat::Array<Ref<System::String>>> stored = SaveKit::GetTags(Str("objects.sav"));
        for (int32_t i = 0; i < stored->Length(); ++i)
            tags.push_back(Text((*stored)[i]));
        // Sorted so that expectations don't depend on the order in which the tags are stored.
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    Vector3 StoredPosition(const char* key) const
    {
        // The key "Crate" gives the path "objects.sav?tag=Crate_position".
        return SaveKit::Load<Vector3>(Str((std::string("objects.sav?tag=") + key + "_position").c_str()));
    }

    SaveKitEngineFrames m_Frames;
    PhysicsManager* m_Physics = nullptr;
    SaveKitEngineFolder m_Folder;
};

TEST_F(ObjectSaverTest, AnEmptyKeyTakesTheNameAtFirstUseAndKeepsItAfterARename)
{
    Ref<SaveKitObjectSaver> saver = NewSaver("Crate");
    saver->savePosition = true;
    Wake(saver);
    // Waking alone doesn't fill the key; the first save does.
    EXPECT_EQ(Text(saver->key), "");
    saver->get_transform()->set_position(Vector3(1, 2, 3));
    saver->SaveAll();
    EXPECT_EQ(Text(saver->key), "Crate");
    saver->get_gameObject()->set_name(Str("Renamed"));
    saver->get_transform()->set_position(Vector3(4, 5, 6));
    saver->SaveAll();
    // Had the rename changed the key, the second save would have added Renamed_position. A single
    // tag holding the newer position shows that the first record was replaced.
    EXPECT_EQ(Tags(), std::vector<std::string>{"Crate_position"});
    EXPECT_EQ(StoredPosition("Crate"), Vector3(4, 5, 6));
    EXPECT_EQ(Text(saver->GetIdentifier(Str("_x"))), "objects.sav?tag=Crate_x");
}

TEST_F(ObjectSaverTest, WithEveryPropertyFlagOffNothingIsTouched)
{
    Ref<SaveKitObjectSaver> saver = NewSaver("Quiet");
    Wake(saver);
    saver->SaveAll();
    saver->LoadAll();
    Send(saver, "OnApplicationQuit");
    EXPECT_FALSE(FileExists());
    // The key is still empty, so with no property to handle the saver doesn't even take the
    // object's name.
    EXPECT_EQ(Text(saver->key), "");
}

TEST_F(ObjectSaverTest, PropertiesRoundTripAndMissingCollidersAreAdded)
{
    Ref<SaveKitObjectSaver> saver = NewSaver("Block");
    // The list holds pointers to the saver's own fields, so the loop sets the fields and not
    // copies of them.
    for (bool* flag : {&saver->savePosition, &saver->saveRotation, &saver->saveScale, &saver->saveBoxCollider, &saver->saveSphereCollider})
        *flag = true;
    Wake(saver);
    Ref<TolvaEngine::Transform> t = saver->get_transform();
    t->set_position(Vector3(7, 8, 9));
    t->set_rotation(TolvaEngine::Quaternion::Euler(0, 0, 90));
    t->set_localScale(Vector3(2, 3, 4));
    Ref<TolvaEngine::BoxCollider> box = saver->get_gameObject()->AddComponent<TolvaEngine::BoxCollider>();
    box->set_size(Vector3(5, 6, 7));
    saver->SaveAll();
    // No sphere collider: nothing stored for it.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"Block_boxCollider", "Block_position", "Block_rotation", "Block_scale"}));

    Ref<SaveKitObjectSaver> other = NewSaver("Other");
    // Sharing the key, not the object's name, is what makes this saver read the first one's
    // records.
    other->key = Str("Block");
    for (bool* flag : {&other->savePosition, &other->saveRotation, &other->saveScale, &other->saveBoxCollider, &other->saveSphereCollider})
        *flag = true;
    other->loadOnStart = true;
    Wake(other);
    Send(other, "Start");
    EXPECT_EQ(other->get_transform()->get_position(), Vector3(7, 8, 9));
    EXPECT_TRUE(TolvaEngine::Quaternion::op_Equality(other->get_transform()->get_rotation(), t->get_rotation()));
    EXPECT_EQ(other->get_transform()->get_localScale(), Vector3(2, 3, 4));
    Ref<TolvaEngine::BoxCollider> added = other->get_gameObject()->GetComponent<TolvaEngine::BoxCollider>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(added));
    EXPECT_EQ(added->get_size(), Vector3(5, 6, 7));
    // A property never stored is left as it was: no sphere collider is added.
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(other->get_gameObject()->GetComponent<TolvaEngine::SphereCollider>()));
    // The streamed message is evaluated only when the check fails, so indexing the first error
    // never touches an empty list.
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(ObjectSaverTest, AQuitSavesOnceAndTheDestroyAfterItDoesNot)
{
    struct Case
    {
        const char* name;
        bool quit;
        Vector3 stored;
    };
    const Case cases[] = {
        {"quit, then destroy", true, Vector3(1, 0, 0)},
        {"destroy alone", false, Vector3(2, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the file left by the first case would satisfy the second case's existence
        // check.
        std::filesystem::remove(FilePath());
        Ref<SaveKitObjectSaver> saver = NewSaver("Mover");
        saver->savePosition = true;
        Wake(saver);
        saver->get_transform()->set_position(Vector3(1, 0, 0));
        if (c.quit)
            Send(saver, "OnApplicationQuit");
        EXPECT_EQ(bool(saver->quitting), c.quit);
        // The move after the quit tells the two saves apart: x is 1 if the quit saved last, 2 if
        // the destroy did.
        saver->get_transform()->set_position(Vector3(2, 0, 0));
        TolvaEngine::Object::DestroyImmediate(saver->get_gameObject());
        ASSERT_TRUE(FileExists());
        EXPECT_EQ(StoredPosition("Mover"), c.stored);
    }
}

TEST_F(ObjectSaverTest, DisabledBuildsTheSettingsOnly)
{
    // A stored value that differs from every position used below: a load would move the object to
    // (5, 5, 5), and a save would replace the record with (3, 3, 3) or the origin.
    SaveKit::Save(Vector3(5, 5, 5), Str("objects.sav?tag=Off_position"));
    Ref<SaveKitObjectSaver> saver = NewSaver("Off");
    saver->disabled = true;
    saver->savePosition = true;
    saver->savePeriodically = true;
    saver->savePeriod = 0.1f;
    saver->loadOnAwake = true;
    saver->loadOnEnable = true;
    saver->loadOnStart = true;
    Wake(saver);
    ASSERT_NE(saver->settings.Get(), nullptr);
    Send(saver, "Start");
    EXPECT_EQ(saver->get_transform()->get_position(), Vector3(0, 0, 0));
    saver->get_transform()->set_position(Vector3(3, 3, 3));
    // Half a second spans several 0.1 second periods, so a running periodic save would have shown
    // up.
    AdvanceTo(0.5);
    Send(saver, "OnApplicationQuit");
    TolvaEngine::Object::DestroyImmediate(saver->get_gameObject());
    EXPECT_EQ(StoredPosition("Off"), Vector3(5, 5, 5));
}

TEST_F(ObjectSaverTest, ThePeriodicSaveComesOnePeriodAfterAwakeAndOnceMoreAfterAQuit)
{
    Ref<SaveKitObjectSaver> saver = NewSaver("Ticker");
    saver->savePosition = true;
    saver->savePeriodically = true;
    saver->savePeriod = 1.0f;
    // Leaves the routine and the quit message as the sources of a save.
    saver->saveOnDestroy = false;
    Wake(saver);
    saver->get_transform()->set_position(Vector3(1, 0, 0));
    // The checks stand 0.04 seconds either side of the one second period, which leaves room for
    // the save to land on a frame.
    AdvanceTo(0.96);
    EXPECT_FALSE(FileExists());
    AdvanceTo(1.04);
    ASSERT_TRUE(FileExists());
    EXPECT_EQ(StoredPosition("Ticker"), Vector3(1, 0, 0));
    saver->get_transform()->set_position(Vector3(2, 0, 0));
    AdvanceTo(2.04);
    EXPECT_EQ(StoredPosition("Ticker"), Vector3(2, 0, 0));

    // The quit saves; the waiting routine saves once more when it resumes, then ends.
    saver->get_transform()->set_position(Vector3(3, 0, 0));
    Send(saver, "OnApplicationQuit");
    EXPECT_EQ(StoredPosition("Ticker"), Vector3(3, 0, 0));
    saver->get_transform()->set_position(Vector3(4, 0, 0));
    // The wait begun near 2.0 ends near 3.0, after the quit, and that resume stores x = 4.
    AdvanceTo(3.04);
    EXPECT_EQ(StoredPosition("Ticker"), Vector3(4, 0, 0));
    saver->get_transform()->set_position(Vector3(5, 0, 0));
    // Two more periods pass and x = 5 is never stored, so the routine has ended.
    AdvanceTo(5.04);
    EXPECT_EQ(StoredPosition("Ticker"), Vector3(4, 0, 0));
}

TEST_F(ObjectSaverTest, ThePeriodicEnumeratorEndsWhenDisposedAndCannotStartOver)
{
    Ref<SaveKitObjectSaver> saver = NewSaver("Enumerated");
    // savePeriodically is off, so the enumerator below is stepped by hand, with no frames run.
    Wake(saver);
    Ref<System::Collections::IEnumerator> routine = saver->PeriodicSave();
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_NE(routine->get_Current().Get(), nullptr);
    EXPECT_EQ(Catch([&] { routine->Reset(); }).className, "System.NotSupportedException");
    // The cast is unchecked and relies on PeriodicSave returning this concrete type, which gives
    // access to Dispose and state.
    auto* periodic = static_cast<savekit::SaveKitPeriodicSave*>(routine.Object());
    periodic->Dispose();
    EXPECT_EQ(int32_t(periodic->state), savekit::SaveKitPeriodicSave::kEnded);
    // Disposed while waiting at its first step, the enumerator must not resume.
    EXPECT_FALSE(routine->MoveNext());
}
} // namespace
} // namespace EngineTests
