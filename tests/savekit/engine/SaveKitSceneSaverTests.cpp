// The scene saver over a small built scene: which objects and properties a save writes, how a
// load puts them back (hierarchy, prefab copies, members), and damaged blocks that must fail
// at once and leave the save as it was.
#include "EngineTestWorld.h"
#include "SaveKitEngineFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "savekit/autosave/SaveKitSceneSaver.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "objects/application/ApplicationPause.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKitPrefabList;
using savekit::SaveKitSavedComponent;
using savekit::SaveKitSavedMember;
using savekit::SaveKitSavedObject;
using savekit::SaveKitSceneSaver;
using TolvaEngine::GameObject;
using TolvaEngine::Transform;
using TolvaEngine::Vector3;

namespace G = System::Collections::Generic;
using Counts = G::Dictionary<Ref<System::String>, int32_t>;

// A script whose collections of every kind are saved as members of its component block.
class SceneSaverCollections : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SceneSaverCollections, TolvaEngine::MonoBehaviour)
public:
    SceneSaverCollections() {}
    CIL_FIELD(public, Ref<G::HashSet<Ref<System::String>>>, names);
    CIL_FIELD(public, Ref<G::Queue<int32_t>>, queue);
    CIL_FIELD(public, Ref<G::Stack<int32_t>>, stack);
    CIL_FIELD(public, Ref<G::List<int32_t>>, list);
    CIL_FIELD(public, Ref<Counts>, counts);
    CIL_FIELD(public, Ref<cilnat::Array<int32_t>>, marks);
};

// The component's own body is empty: only its members are saved.
class SceneSaverCollectionsSerializer : public savekit::SaveKitTypeSerializer
{
    CIL_CLASS(SceneSaverCollectionsSerializer, savekit::SaveKitTypeSerializer)
public:
    SceneSaverCollectionsSerializer() : SaveKitTypeSerializer(System::TypeOps::Of<SceneSaverCollections>()) {}
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object>, Ref<savekit::SaveKitWriter>)) {}
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<savekit::SaveKitReader>, Ref<System::Object>)) {}
};

// A namespace-scope object, so its constructor gets this lambda as the program starts, before the
// fixture runs. The lambda names both classes to the image; the collection test later adds the
// script with AddComponent and registers the serializer.
const EngineTests::TestScripts gCollectionScripts([](cilnat::ImageBuilder& image) {
    image.Class<SceneSaverCollections>("", "SceneSaverCollections");
    image.Class<SceneSaverCollectionsSerializer>("", "SceneSaverCollectionsSerializer");
});

// Gives each test a folder of its own and the scene from BuildScene. Tests change the live objects
// between a Save and a Load and then look at what came back, or edit the save's bytes through
// Stored and Store.
class SceneSaverTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Record().addsComponents = true;
        ASSERT_TRUE(m_Folder.Open());
        // The instance pointer is static and so outlives a test. It is cleared before the scene is
        // built and again in TearDown, so that no saver sees the one of an earlier test.
        SaveKitSceneSaver::instance = nullptr;
        // A managed exception raised while building is turned into a fatal failure that shows its
        // class and message. An empty class name means nothing was raised. A fatal failure in
        // SetUp keeps the test body from running, so no test works on a half-built scene.
        const Raised raised = Catch([&] { BuildScene(); });
        ASSERT_TRUE(raised.className.empty()) << raised.className << ": " << raised.message;
    }
    void TearDown() override
    {
        SaveKitSceneSaver::instance = nullptr;
        EngineTest::TearDown();
        // The folder is closed last, after the engine's own teardown, so it is still there for
        // anything that runs while the world goes down.
        m_Folder.Close();
    }
    // Makes an object with a saved description but does not register it; a caller that wants the
    // saver to know it calls Register itself. The parent is set first, with false, so the local
    // position, rotation and scale are kept as they are.
    Ref<SaveKitSavedObject> Saved(const char* name, const char* id, bool save, Ref<Transform> parent = nullptr)
    {
        Ref<GameObject> made = NewGameObject(name);
        if (parent.Get() != nullptr)
            made->get_transform()->SetParent(parent, false);
        Ref<SaveKitSavedObject> saved = SaveKitSavedObject::Add(made, false, false, Str(id), TolvaEngine::Color(0, 0, 0, 0));
        saved->set_save(save);
        return saved;
    }
    // Saver; root A (not saved) with saved child B; unsaved root C; prefab instance P with a
    // child; the prefab itself (without children: copies here keep no script fields, so a
    // copied child could not be told by its prefab id) and the list that names it.
    void BuildScene()
    {
        m_Saver = NewGameObject("Saver")->AddComponent<SaveKitSceneSaver>();
        m_A = Saved("A", "object-a", false);
        m_B = Saved("B", "object-b", true, m_A->get_transform());
        m_C = NewGameObject("C");
        m_P = Saved("P", "object-p", true);
        m_P->prefabId = Str("P");
        // This child has an empty id and is not registered below. Its prefab id is what ties it to
        // its block when the instance is loaded.
        Ref<SaveKitSavedObject> child = Saved("P child", "", true, m_P->get_transform());
        child->prefabId = Str("P/child");
        // The prefab is a live object in the scene too. Its name differs from the instance's, so
        // counting live objects named "P" finds the instance or its remade copy and not the
        // prefab.
        m_Prefab = Saved("P prefab", "", true);
        // The same prefab id as on the instance m_P; through it a destroyed instance can be made
        // again from the list.
        m_Prefab->prefabId = Str("P");
        Ref<SaveKitPrefabList> list = NewGameObject("Prefabs")->AddComponent<SaveKitPrefabList>();
        list->prefabs = cilnat::Array<Ref<SaveKitSavedObject>>::New(1);
        (*list->prefabs)[0] = m_Prefab;
        m_Saver->prefabList = list;
        // Only these three go into the saver's list by hand. C, the child of P and the prefab stay
        // out of it, and several tests rely on that.
        for (const Ref<SaveKitSavedObject>& saved : {m_A, m_B, m_P})
            m_Saver->Register(saved, saved->id);
    }
    std::string SavePath() const { return m_Folder.path + "/autosave.sav"; }
    // Reads the whole save as raw bytes. A file that cannot be opened gives an empty vector, not
    // an error.
    std::vector<uint8_t> Stored() const
    {
        std::ifstream in(SavePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces the whole file: trunc drops the old content, so no tail of a longer save is left
    // behind. The stream closes on return, and the bytes are in the file before the next Load.
    void Store(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(SavePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Where the length field after the text's 7-bit-counted bytes starts.
    static size_t LengthAfter(const std::vector<uint8_t>& bytes, const std::string& text)
    {
        // The search text is the count byte followed by the characters, for example 8 and then
        // "object-a". One count byte is enough only for texts under 128 bytes. The first match is
        // taken. 0 means not found and cannot be confused with a match, whose result is at least
        // the needle's size.
        std::vector<uint8_t> needle = {uint8_t(text.size())};
        needle.insert(needle.end(), text.begin(), text.end());
        auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
        return at == bytes.end() ? 0 : size_t(at - bytes.begin()) + needle.size();
    }
    static int32_t ReadInt(const std::vector<uint8_t>& bytes, size_t at)
    {
        // Little-endian: the lowest byte comes first. Each byte is widened to unsigned before its
        // shift, since a top byte of 0x80 or more shifted by 24 would not fit a signed int. The
        // caller must make sure that at + 3 is still inside the vector.
        return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
    }
    static void WriteInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
    {
        // The reverse of ReadInt, overwriting four bytes in place without changing the size. Going
        // through unsigned makes negative values well defined: -8 is stored as F8 FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    }

    SaveKitEngineFolder m_Folder;
    Ref<SaveKitSceneSaver> m_Saver;
    Ref<SaveKitSavedObject> m_A, m_B, m_P, m_Prefab;
    // A plain object without a saved description, so the saver has no entry for it.
    Ref<GameObject> m_C;
};

// A member's type is found once for its type name and again when the name changes.
TEST_F(SceneSaverTest, AMemberFindsTheTypeItsCurrentTypeNameNames)
{
    // A new member has no type name yet, and the lookup answers null instead of raising.
    Ref<SaveKitSavedMember> member = cilnat::NewObject<SaveKitSavedMember>();
    EXPECT_EQ(member->GetMemberType().Get(), nullptr);
    const Ref<System::Type> types[] = {System::TypeOps::Of<Transform>(), System::TypeOps::Of<GameObject>(), System::TypeOps::Of<SaveKitSceneSaver>()};
    // Each type is asked for twice, so a repeated lookup must give the same answer as the first.
    // The same member is used for all three types, so an answer kept from the previous type would
    // show up as a mismatch.
    for (const Ref<System::Type>& type : types)
    {
        member->SetType(type);
        EXPECT_EQ(member->GetMemberType().Get(), type.Get()) << Text(type->ToString());
        EXPECT_EQ(member->GetMemberType().Get(), type.Get()) << Text(type->ToString());
    }
    // Sets the name directly, without SetType. The type found before must not survive this: a name
    // that matches no type gives null.
    member->typeName = Str("No.Such.Type");
    EXPECT_EQ(member->GetMemberType().Get(), nullptr);
}

// The save and load triggers pick the messages that act; other values never act.
TEST_F(SceneSaverTest, TheTriggersChooseWhichMessagesSaveAndLoad)
{
    enum Message
    {
        kStart,
        kResume,
        kPause,
        kQuit,
        kDestroy,
    };
    auto* native = static_cast<::MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(m_Saver.Get())));
    ASSERT_NE(native, nullptr);
    // The pause message as the application sends it, handed to the saver's script.
    static ::MonoBehaviour* sReceiver;
    // The sender below is a lambda without captures, and such a lambda can still reach a static
    // local. That is why the receiver is kept in a static and set here on each run of the test.
    sReceiver = native;
    SetApplicationMessageSender([](const MessageIdentifier& message, MessageData& data) {
        sReceiver->HandleNativeMessage(message.messageID, data);
    });
    // Start and quit are called on the script by name, while pause and resume take the
    // application's own path through the sender set above, with true for pause and false for
    // resume. Destroying the saver's object is the remaining message.
    auto deliver = [&](Message message) {
        if (message == kStart)
            native->CallMethodByName("Start");
        else if (message == kResume || message == kPause)
            SendApplicationPauseMessage(message == kPause);
        else if (message == kQuit)
            native->CallMethodByName("OnApplicationQuit");
        else
            TolvaEngine::Object::DestroyImmediate(m_Saver->get_gameObject());
    };
    // Read from the rows: load trigger 0 acts at start, 1 at resume and 2 at neither. Save trigger
    // 0 acts at quit, 1 at pause, 2 when the saver is destroyed and 3 at neither quit nor pause.
    const struct
    {
        bool load;      // the row sets loadTrigger (saveTrigger never acts), else saveTrigger
        int32_t trigger;
        Message message;
        bool acts;
    } rows[] = {
        {true, 0, kStart, true},   {true, 0, kResume, false}, {true, 1, kResume, true}, {true, 1, kStart, false},
        {true, 1, kPause, false},  {true, 2, kStart, false},  {true, 2, kResume, false},
        {false, 0, kQuit, true},   {false, 0, kPause, false}, {false, 0, kResume, false}, {false, 1, kPause, true},
        {false, 1, kQuit, false},  {false, 1, kResume, false}, {false, 2, kQuit, false}, {false, 2, kPause, false},
        {false, 3, kQuit, false},  {false, 3, kPause, false},
        {false, 2, kDestroy, true}, // last: the saver is gone after it
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << (row.load ? "load" : "save") << " trigger " << row.trigger << " message " << int(row.message));
        // The trigger that is not under test is parked on a value that does not act, 2 for loading
        // and 3 for saving. Whatever happens after the message is then due to the row's own
        // trigger.
        m_Saver->loadTrigger = row.load ? row.trigger : 2;
        m_Saver->saveTrigger = row.load ? 3 : row.trigger;
        if (row.load)
        {
            // The save is made by a direct call while the name is "B", and the object is renamed
            // afterwards. If the message loads, the name goes back to "B"; if not, "B moved"
            // stays.
            m_B->get_gameObject()->set_name(Str("B"));
            m_Saver->Save();
            m_B->get_gameObject()->set_name(Str("B moved"));
            deliver(row.message);
            EXPECT_EQ(Text(m_B->get_gameObject()->get_name()), row.acts ? "B" : "B moved");
            continue;
        }
        // Earlier rows leave a file behind. With it removed, a file found after the message can
        // only have been written by this row. Removing a file that does not exist is no error.
        std::filesystem::remove(SavePath());
        deliver(row.message);
        EXPECT_EQ(std::filesystem::exists(SavePath()), row.acts);
    }
    // The last row destroyed the saver, so sReceiver now points at a component that is gone. The
    // sender is taken out before another pause message could reach it.
    SetApplicationMessageSender(nullptr);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

// A saved object's awake registers a prefab instance's root (with a new id when it has none or
// is a copy of a live object); scene objects come only through the saver's list.
TEST_F(SceneSaverTest, SavedObjectsRegisterThemselvesAtAwakeByTheirKind)
{
    // A row with awokenBefore set stands for a copy of a live object, whose flag was copied as
    // already true. The awoken column is the flag expected after the awake, which stays false
    // where the object has no usable id or no saver to register with.
    const struct
    {
        const char* label;
        const char* id;
        const char* prefabId;
        bool awokenBefore;
        bool parented;
        bool withSaver;
        bool registered;
        bool newId;
        bool awoken;
    } rows[] = {
        {"scene object without id", "", "", false, false, true, false, false, false},
        {"prefab root without id", "", "Q", false, false, true, true, true, true},
        {"prefab root with id", "given-id", "Q", false, false, true, true, false, true},
        {"copy of a live prefab root", "given-id", "Q", true, false, true, true, true, true},
        {"prefab child", "given-id", "Q", false, true, true, false, false, true},
        {"scene object with id", "given-id", "", false, false, true, false, false, true},
        {"prefab root without id and no saver", "", "Q", false, false, false, false, false, false}, // last: removes the saver
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        Ref<GameObject> made = NewGameObject("Woken");
        // The object is made inactive before the component is added, so that its awake waits. The
        // id, prefab id and flag can then be filled in, and SetActive(true) below runs the awake
        // with them in place.
        made->SetActive(false);
        if (row.parented)
            made->get_transform()->SetParent(m_C->get_transform(), false);
        Ref<SaveKitSavedObject> saved = made->AddComponent<SaveKitSavedObject>();
        saved->id = Str(row.id);
        saved->prefabId = Str(row.prefabId);
        saved->awoken = row.awokenBefore;
        if (!row.withSaver)
        {
            // Destroying a saver whose trigger is 2 writes a save, so the trigger is set to 3
            // first. The instance pointer is then cleared, and the object wakes with no saver to
            // find.
            m_Saver->saveTrigger = 3;
            TolvaEngine::Object::DestroyImmediate(m_Saver->get_gameObject());
            SaveKitSceneSaver::instance = nullptr;
        }
        made->SetActive(true);
        // Read after the awake, which may have replaced the id set above.
        const std::string id = Text(saved->id);
        EXPECT_EQ(saved->awoken, row.awoken);
        if (row.newId)
        {
            EXPECT_EQ(id.size(), 22u);
            EXPECT_NE(id, row.id);
            EXPECT_EQ(id.find_first_of("/+="), std::string::npos) << id;
        }
        else
        {
            EXPECT_EQ(id, row.id);
        }
        // In the last row m_Saver is already destroyed, so its lists must not be asked.
        if (row.withSaver)
        {
            // Compares with this very object instead of testing for non-null, because several rows
            // share "given-id". The row "prefab root with id" registers its object under it; the
            // later prefab child and scene object with the same id must not take that place. An
            // object with an empty id counts as not registered.
            EXPECT_EQ(m_Saver->FindById(saved->id).Get() == saved.Get() && !id.empty(), row.registered);
            // The saver also keeps a lookup by transform, which must agree with the one by id.
            EXPECT_EQ(m_Saver->objectsByTransform->ContainsKey(made->get_transform()), row.registered);
        }
    }
}

// Everything is changed between save and load, so a value that matches afterwards was read from
// the save. The layer was not set before saving, and its 0 is written and restored like the other
// values.
TEST_F(SceneSaverTest, SavedObjectsComeBackAndAnUnsavedParentIsWrittenForItsSavedChild)
{
    m_B->get_transform()->set_localPosition(Vector3(1, 2, 3));
    m_B->get_gameObject()->set_tag(Str("Player"));
    m_Saver->Save();
    m_A->get_gameObject()->set_name(Str("A moved"));
    m_B->get_gameObject()->set_name(Str("B moved"));
    m_B->get_transform()->set_localPosition(Vector3(-1, -1, -1));
    m_B->get_gameObject()->set_tag(Str("Untagged"));
    m_B->get_gameObject()->set_layer(5);
    m_C->set_name(Str("C moved"));
    m_Saver->Load();
    EXPECT_EQ(Text(m_A->get_gameObject()->get_name()), "A");   // written for B
    EXPECT_EQ(Text(m_B->get_gameObject()->get_name()), "B");
    EXPECT_EQ(m_B->get_transform()->get_localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(Text(m_B->get_gameObject()->get_tag()), "Player");
    EXPECT_EQ(m_B->get_gameObject()->get_layer(), 0);
    EXPECT_EQ(Text(m_C->get_name()), "C moved");   // never registered, never written
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(SceneSaverTest, MarkedBuiltInPropertiesAloneAreWritten)
{
    struct Case
    {
        const char* label;
        // A pointer to one of the three member fields of SaveKitSavedObject, so that a row can
        // name the property it marks.
        Ref<SaveKitSavedMember> SaveKitSavedObject::*marked;   // null: none marked
        bool nameBack, layerBack, activeBack;
    };
    const Case cases[] = {
        {"none marked", nullptr, true, true, true},
        {"name marked", &SaveKitSavedObject::nameMember, true, false, false},
        {"layer marked", &SaveKitSavedObject::layerMember, false, true, false},
        {"active marked", &SaveKitSavedObject::activeMember, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Sets all three marks anew in each case, which also clears the one left by the case
        // before. With a null pointer no comparison matches and nothing is marked; all three
        // properties are then written.
        for (auto member : {&SaveKitSavedObject::activeMember, &SaveKitSavedObject::nameMember, &SaveKitSavedObject::layerMember})
            (m_B.Get()->*member)->set_save(member == c.marked);
        Ref<GameObject> b = m_B->get_gameObject();
        // Each case starts from the same values. In "name marked" the load brings back "B", while
        // the layer stays 7 and the object stays inactive, because those two were not written.
        b->set_name(Str("B"));
        b->set_layer(3);
        b->SetActive(true);
        m_Saver->Save();
        b->set_name(Str("B renamed"));
        b->set_layer(7);
        b->SetActive(false);
        m_Saver->Load();
        EXPECT_EQ(Text(b->get_name()), c.nameBack ? "B" : "B renamed");
        EXPECT_EQ(b->get_layer(), c.layerBack ? 3 : 7);
        EXPECT_EQ(b->get_activeSelf(), c.activeBack);
    }
}

TEST_F(SceneSaverTest, ARootReturnsToTheTopAndAnUnregisteredParentIsLeft)
{
    // D is registered but its parent C is not, so the save holds a child whose parent the saver
    // cannot look up.
    Ref<SaveKitSavedObject> d = Saved("D", "object-d", true, m_C->get_transform());
    m_Saver->Register(d, d->id);
    m_Saver->Save();
    // Both are moved the opposite way: A from the top to under C, and D from under C to the top.
    // The load must undo the first move. For D it finds no parent to go back to, so D stays at the
    // top.
    m_A->get_transform()->SetParent(m_C->get_transform(), false);
    d->get_transform()->SetParent(nullptr, false);
    m_Saver->Load();
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(m_A->get_transform()->get_parent()));
    EXPECT_TRUE(m_B->get_transform()->get_parent().Get() == m_A->get_transform().Get());
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(d->get_transform()->get_parent()));   // C is not registered
}

TEST_F(SceneSaverTest, APrefabInstanceReadsItsChildIntoTheChildOfTheSamePrefabId)
{
    Ref<Transform> child = m_P->get_transform()->GetChild(0);
    child->set_localPosition(Vector3(1, 1, 1));
    m_Saver->Save();
    child->set_localPosition(Vector3(9, 9, 9));
    m_Saver->Load();
    // Still one child: the block was read into the existing object and no second one was made
    // beside it.
    EXPECT_EQ(m_P->get_transform()->get_childCount(), 1);
    EXPECT_EQ(child->get_localPosition(), Vector3(1, 1, 1));
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(SceneSaverTest, AMissingPrefabInstanceIsMadeFromTheListOnceAndClearingRemakesIt)
{
    m_P->get_transform()->set_localPosition(Vector3(4, 5, 6));
    m_Saver->Save();
    // This destroys the instance's child as well, so the load has to bring back both.
    TolvaEngine::Object::DestroyImmediate(m_P->get_gameObject());
    m_Saver->Load();
    ASSERT_EQ(SaveKitLiveObjects("P"), 1);   // the saved name, on a copy of the prefab
    Ref<SaveKitSavedObject> remade = m_Saver->FindById(Str("object-p"));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(remade));
    EXPECT_EQ(remade->get_transform()->get_localPosition(), Vector3(4, 5, 6));
    // The prefab has no children in this scene, so the child counted here was made by the load
    // from the child's own block.
    EXPECT_EQ(remade->get_transform()->get_childCount(), 1);
    // The id is kept as a number, since the object itself is destroyed by the clearing load
    // further down.
    const int32_t remadeId = remade->GetInstanceID();

    // The remade object is now registered under "object-p", so a second load of the same file
    // reads into it and makes no other copy.
    m_Saver->Load();
    EXPECT_EQ(SaveKitLiveObjects("P"), 1);
    EXPECT_EQ(m_Saver->FindById(Str("object-p"))->GetInstanceID(), remadeId);

    // With this flag the load clears the prefab instances first and makes them again, so the same
    // saved id leads to an object with a different instance id.
    m_Saver->clearPrefabInstancesOnLoad = true;
    m_Saver->Load();
    Ref<SaveKitSavedObject> again = m_Saver->FindById(Str("object-p"));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(again));
    EXPECT_NE(again->GetInstanceID(), remadeId);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

TEST_F(SceneSaverTest, WithoutARecordALoadChangesNothing)
{
    m_B->get_gameObject()->set_name(Str("B kept"));
    // No save was made before, so there is no file. The load must return quietly and must not
    // create one.
    m_Saver->Load();
    EXPECT_EQ(Text(m_B->get_gameObject()->get_name()), "B kept");
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

// A component description with two member descriptions; the first is forgotten before the
// load, so its block is skipped whole and the second still reads.
TEST_F(SceneSaverTest, AMemberBlockWithAnUnknownIdIsSkippedAndTheNextReads)
{
    Ref<Transform> t = m_B->get_transform();
    Ref<SaveKitSavedComponent> info = cilnat::NewObject<SaveKitSavedComponent>(t, m_B);
    info->id = Str("component-b");
    info->set_save(true);
    m_B->AddComponentInfo(info);
    // The scale is added before the position. Its block comes first in the save, and a skip of the
    // wrong length would also spoil the position read after it.
    Ref<SaveKitSavedMember> scale = info->AddChild(Str("localScale"), System::TypeOps::Of<Vector3>(), true);
    Ref<SaveKitSavedMember> position = info->AddChild(Str("localPosition"), System::TypeOps::Of<Vector3>(), true);
    scale->set_save(true);
    position->set_save(true);
    // Added without a parent, a member hangs directly under the component.
    EXPECT_EQ(Text(scale->parentId), Text(info->id));
    // A child given its parent hangs under that one, yet is listed here; unsaved, it is not written.
    Ref<SaveKitSavedMember> nested = info->AddChild(Str("x"), System::TypeOps::Of<float>(), false, m_B, scale);
    EXPECT_EQ(Text(nested->parentId), Text(scale->id));
    EXPECT_TRUE(info->children->Contains(nested->id));
    EXPECT_EQ(m_B->FindMember(nested->id).Get(), nested.Get());
    t->set_localScale(Vector3(2, 2, 2));
    t->set_localPosition(Vector3(7, 8, 9));
    m_Saver->Save();
    // Removed only after saving, so the file still holds a block for an id that the object no
    // longer knows.
    m_B->RemoveMember(scale->id);
    t->set_localScale(Vector3(3, 3, 3));
    t->set_localPosition(Vector3(0, 0, 0));
    m_Saver->Load();
    // The scale keeps the 3 set after the save; reading the skipped block would have made it 2.
    EXPECT_EQ(t->get_localScale(), Vector3(3, 3, 3));
    EXPECT_EQ(t->get_localPosition(), Vector3(7, 8, 9));
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

// Members of every collection kind are found by their type names and come back as
// collections of their own kinds, in order.
TEST_F(SceneSaverTest, CollectionMembersComeBackAsTheirOwnKinds)
{
    // The script is a type of this test's own, so its serializer has to be in the registry before
    // the component is saved.
    savekit::SaveKitTypeRegistry::Add(cilnat::NewObject<SceneSaverCollectionsSerializer>());
    Ref<SceneSaverCollections> script = m_B->get_gameObject()->AddComponent<SceneSaverCollections>();
    script->names = G::HashSet<Ref<System::String>>::New();
    script->names->Add(Str("x"));
    script->queue = G::Queue<int32_t>::New();
    script->stack = G::Stack<int32_t>::New();
    // The same values go into both: the queue gives 4 first and the stack gives 6 first. A stack
    // refilled in the order it is walked, top first, would end with 4 on top, and the Peek below
    // would catch it.
    for (int32_t v : {4, 5, 6})
    {
        script->queue->Enqueue(v);
        script->stack->Push(v);
    }
    script->list = G::List<int32_t>::New();
    script->list->Add(7);
    script->counts = Counts::New();
    script->counts->Add(Str("k"), 9);
    script->marks = cilnat::Array<int32_t>::New(2);
    (*script->marks)[1] = 3;
    Ref<SaveKitSavedComponent> info = cilnat::NewObject<SaveKitSavedComponent>(script, m_B);
    info->set_save(true);
    m_B->AddComponentInfo(info);
    // A new member is not saved until set_save is called. The false goes with plain fields like
    // these; the tests pass true for properties such as localPosition.
    info->AddChild(Str("names"), System::TypeOps::Of<G::HashSet<Ref<System::String>>>(), false)->set_save(true);
    info->AddChild(Str("queue"), System::TypeOps::Of<G::Queue<int32_t>>(), false)->set_save(true);
    info->AddChild(Str("stack"), System::TypeOps::Of<G::Stack<int32_t>>(), false)->set_save(true);
    info->AddChild(Str("list"), System::TypeOps::Of<G::List<int32_t>>(), false)->set_save(true);
    info->AddChild(Str("counts"), System::TypeOps::Of<Counts>(), false)->set_save(true);
    info->AddChild(Str("marks"), System::TypeOps::Of<cilnat::Array<int32_t>>(), false)->set_save(true);
    const Raised saving = Catch([&] { m_Saver->Save(); });
    ASSERT_TRUE(saving.className.empty()) << saving.className << ": " << saving.message;
    // All six fields are emptied, so a collection found after the load was made by it and is not
    // the old one left in place.
    script->names = nullptr;
    script->queue = nullptr;
    script->stack = nullptr;
    script->list = nullptr;
    script->counts = nullptr;
    script->marks = nullptr;
    const Raised loading = Catch([&] { m_Saver->Load(); });
    ASSERT_TRUE(loading.className.empty()) << loading.className << ": " << loading.message;
    ASSERT_NE(script->names.Get(), nullptr);
    EXPECT_TRUE(script->names->Contains(Str("x")));
    ASSERT_NE(script->queue.Get(), nullptr);
    EXPECT_EQ(script->queue->Peek(), 4);
    ASSERT_NE(script->stack.Get(), nullptr);
    EXPECT_EQ(script->stack->Count(), 3);
    EXPECT_EQ(script->stack->Peek(), 6);
    ASSERT_NE(script->list.Get(), nullptr);
    EXPECT_EQ((*script->list)[0], 7);
    ASSERT_NE(script->counts.Get(), nullptr);
    int32_t count = 0;
    EXPECT_TRUE(script->counts->TryGetValue(Str("k"), count));
    EXPECT_EQ(count, 9);
    ASSERT_NE(script->marks.Get(), nullptr);
    ASSERT_EQ(script->marks->Length(), 2);
    EXPECT_EQ((*script->marks)[1], 3);
    EXPECT_TRUE(SaveKitLoggedErrors().empty()) << SaveKitLoggedErrors()[0];
}

// Lengths that end a block before its own fields or past the block around it fail the load
// at once; the objects read before stay and the save is not touched.
TEST_F(SceneSaverTest, DamagedBlockLengthsFailAtOnceAndLeaveTheSave)
{
    Ref<SaveKitSavedComponent> info = cilnat::NewObject<SaveKitSavedComponent>(m_B->get_transform(), m_B);
    // A fixed id that can be searched for in the stored bytes. The member's generated id is used
    // the same way below.
    info->id = Str("component-b");
    info->set_save(true);
    m_B->AddComponentInfo(info);
    Ref<SaveKitSavedMember> position = info->AddChild(Str("localPosition"), System::TypeOps::Of<Vector3>(), true);
    position->set_save(true);
    m_Saver->Save();
    const std::vector<uint8_t> good = Stored();
    const size_t objectA = LengthAfter(good, "object-a");
    const size_t objectB = LengthAfter(good, "object-b");
    const size_t component = LengthAfter(good, "component-b");
    const size_t member = LengthAfter(good, Text(position->id));
    // LengthAfter gives 0 for a text it did not find, so this stops the test before a wrong place
    // is overwritten.
    ASSERT_TRUE(objectA && objectB && component && member);
    // A block's length is counted from the start of its own length field. With the field at 100
    // and a length of 60, the block ends at 160.
    const int32_t bEnd = int32_t(objectB) + ReadInt(good, objectB);

    struct Case
    {
        const char* label;
        size_t at;
        int32_t length;
        const char* field;
    };
    // Lengths 0 and -8 end before the four-byte field itself does. The component is made to end
    // one byte past its object: at 130 with the object ending at 160 it gets 31 and ends at 161.
    // The member starts after its component's field, so a length one greater than the component's
    // also ends outside it.
    const Case cases[] = {
        {"object length 0", objectA, 0, "object block length"},
        {"object length -8", objectA, -8, "object block length"},
        {"object past the record", objectA, int32_t(good.size()), "object block length"},
        {"component past its object", component, bEnd - int32_t(component) + 1, "component block length"},
        {"member past its component", member, ReadInt(good, component) + 1, "member block length"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case starts from the good bytes, so one wrong length is tested at a time.
        std::vector<uint8_t> damaged = good;
        WriteInt(damaged, c.at, c.length);
        Store(damaged);
        const Raised raised = Catch([&] { m_Saver->Load(); });
        EXPECT_EQ(raised.className, "SaveKitFormatException");
        // The message must name the kind of block, which shows that the length was refused at its
        // own level and not by some later read.
        EXPECT_NE(raised.message.find(c.field), std::string::npos) << raised.message;
        EXPECT_EQ(Stored(), damaged);
    }
}

// Damaged saves of every kind, made by changing bytes of a good one: each load ends, with the
// objects loaded or with a managed exception, and leaves the save as it was.
TEST_F(SceneSaverTest, ChangedBytesAnywhereEndTheLoadAndLeaveTheSave)
{
    m_Saver->Save();
    const std::vector<uint8_t> good = Stored();
    // LengthAfter points just past the text; 9 bytes back, the 8 characters of "object-a" and
    // their count byte, is where the id starts. Bytes before it are not changed. If the text were
    // missing, 0 - 9 would wrap to a huge value and the next check would fail.
    const size_t bodyStart = LengthAfter(good, "object-a") - 9;   // the first object's id
    ASSERT_LT(bodyStart, good.size());
    // A fixed seed: this generator gives the same sequence everywhere, so a failing run can be
    // repeated by its number.
    std::mt19937 random(193);
    int raised = 0;
    for (int run = 0; run < 300; ++run)
    {
        std::vector<uint8_t> damaged = good;
        // One to four changes in turn: run 0 makes one, run 3 makes four and run 4 makes one
        // again.
        const int changes = 1 + run % 4;
        for (int c = 0; c < changes; ++c)
        {
            const size_t at = bodyStart + random() % (good.size() - bodyStart);
            // The new byte can equal the old one, so a run may leave the save good. That is why no
            // single run is required to raise.
            damaged[at] = uint8_t(random());
        }
        Store(damaged);
        // The scene is not rebuilt between runs, so each load works on the objects as earlier
        // loads left them. Both outcomes are accepted here; only the count of raised ones is kept.
        raised += Catch([&] { m_Saver->Load(); }).className.empty() ? 0 : 1;
        ASSERT_EQ(Stored(), damaged) << "run " << run;
    }
    // At least one run must raise; otherwise the changes would not be reaching anything the reader
    // checks.
    EXPECT_GT(raised, 0);
}
} // namespace
} // namespace EngineTests
