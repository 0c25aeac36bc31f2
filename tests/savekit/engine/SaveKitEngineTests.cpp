// The save kit on real engine objects: a component read by value onto a game object of its
// own, records read into objects and into game objects' components, and the type registry
// started by cloning its initialisation resource, whose behaviour removes its clone.
#include "EngineTestWorld.h"
#include "SaveKitEngineFolder.h"

#include "api/transforms/Transform.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "objects/managers/GameManager.h"
#include "player/resources/ResourceManager.h"
#include "savekit/SaveKitImage.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/serializers/SaveKitCreateComponent.h"
#include "savekit/settings/SaveKitPlatformSettings.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitEngineTests
{
using cilnat::Ref;
using EngineTests::Record;
using EngineTests::Str;
using EngineTests::Text;
using System::TypeOps;
using namespace savekit;

// A script component with one saved number, and its serializer.
class SaveKitEngineProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitEngineProbe, TolvaEngine::MonoBehaviour)
public:
    SaveKitEngineProbe() {}
    CIL_FIELD(public, int32_t, level);
};

class SaveKitEngineProbeSerializer : public SaveKitTypeSerializer
{
    CIL_CLASS(SaveKitEngineProbeSerializer, SaveKitTypeSerializer)
public:
    SaveKitEngineProbeSerializer() : SaveKitTypeSerializer(TypeOps::Of<SaveKitEngineProbe>()) {}
    CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer))
    {
        writer->binaryWriter->Write(int32_t(cilnat::Cast<SaveKitEngineProbe>(value)->level));
    }
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader))
    {
        Ref<SaveKitEngineProbe> probe = CreateComponent<SaveKitEngineProbe>();
        ReadIntoComponent(reader, probe);
        return probe;
    }
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target))
    {
        cilnat::Cast<SaveKitEngineProbe>(target)->level = reader->binaryReader->ReadInt32();
    }
};

const EngineTests::TestImage gSaveKitImage(kSaveKitImageName, &RegisterSaveKitImage);
const EngineTests::TestScripts gProbeScripts([](cilnat::ImageBuilder& image) {
    image.Class<SaveKitEngineProbe>("", "SaveKitEngineProbe");
    image.Class<SaveKitEngineProbeSerializer>("", "SaveKitEngineProbeSerializer");
});

namespace
{
Ref<SaveKitSettings> EngineMemory(bool encrypt = false)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    settings->encrypt = encrypt;
    settings->encryptionPassword = Str("pw");
    return settings;
}

int32_t CountOf(Ref<TolvaEngine::GameObject> go, Ref<System::Type> type) { return go->GetComponents(type)->Length(); }

// The engine world with the kit's image, real component adds, deferred destruction on a test
// clock and a resource manager holding the kit's initialisation prefab.
class SaveKitEngineTest : public EngineTests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Record().addsComponents = true;
        m_Frames.Open();
        m_Resources = static_cast<ResourceManager*>(
            ::Object::Produce(TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Resources->Reset();
        SetGameManagerByIndex(kResourceManagerIndex, m_Resources);
        // The prefab's own behaviour wakes as it is made here; the registry is then put back
        // to a fresh process's state, so the tests see only what the clone does.
        m_Prefab = NewGameObject("SaveKitInit");
        m_Prefab->AddComponent<SaveKitInit>();
        m_Prefab->AddComponent<SaveKitPlatformSettings>();
        m_Resources->AddResource(core::string("savekitinit", kMemString), m_Prefab->GetInstanceID());
        SaveKitTypeRegistry::Add(cilnat::NewObject<SaveKitEngineProbeSerializer>());
    }
    void TearDown() override
    {
        m_Frames.Clear();
        EngineTest::TearDown();
        m_Frames.Close();
        SetGameManagerByIndex(kResourceManagerIndex, nullptr);
        DestroySingleObject(m_Resources);
    }
    static void ForgetRegistry()
    {
        SaveKitTypeRegistry::types = nullptr;
        SaveKitTypeRegistry::cachedType = nullptr;
        SaveKitTypeRegistry::initialised = false;
    }
    void EndFrame() { m_Frames.EndFrame(); }
    // Every live game object the kit made from the prefab.
    static std::vector<Ref<TolvaEngine::GameObject>> Clones()
    {
        std::vector<Ref<TolvaEngine::GameObject>> clones;
        Ref<System::Array> found = TolvaEngine::Object::FindObjectsOfType(TypeOps::Of<SaveKitInit>());
        for (int32_t i = 0; i < found->Length(); ++i)
        {
            Ref<SaveKitInit> init = cilnat::Cast<SaveKitInit>(Ref<System::Object>::FromObject(found->At<System::Object*>(i)));
            if (Text(init->get_gameObject()->get_name()) == "SaveKitInit(Clone)")
                clones.push_back(init->get_gameObject());
        }
        return clones;
    }
    // A memory stream of the records the writer is given.
    template<class F>
    static Ref<cilnat::Array<uint8_t>> Records(F write, bool encrypt = false)
    {
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(EngineMemory(encrypt));
        write(writer);
        return writer->storage->GetBytes();
    }
    Ref<TolvaEngine::GameObject> Kept(Ref<TolvaEngine::GameObject> go)
    {
        m_Made.push_back(go->GetInstanceID());
        return go;
    }

    EngineTests::SaveKitEngineFrames m_Frames;
    ResourceManager* m_Resources = nullptr;
    Ref<TolvaEngine::GameObject> m_Prefab;
};

TEST_F(SaveKitEngineTest, TheRegistryStartsOnceByCloningItsResource)
{
    ForgetRegistry();
    const int32_t before = SaveKitTypeRegistry::InitCount();
    for (int i = 0; i < 2; ++i)
        EngineMemory();
    EXPECT_EQ(SaveKitTypeRegistry::InitCount(), before + 1);
    EXPECT_TRUE(SaveKitTypeRegistry::initialised);
    ASSERT_NE(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()).Get(), nullptr);
    std::vector<Ref<TolvaEngine::GameObject>> clones = Clones();
    ASSERT_EQ(clones.size(), 1u);
    Kept(clones[0]);
    // Its start removes the clone at the end of the frame; the registrations stay.
    cilnat::Cast<SaveKitInit>(Ref<System::Object>(clones[0]->GetComponent(TypeOps::Of<SaveKitInit>())))->Start();
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(clones[0]));
    EndFrame();
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(clones[0]));
    EXPECT_NE(SaveKitTypeRegistry::GetType(TypeOps::Of<int32_t>()).Get(), nullptr);
}

TEST_F(SaveKitEngineTest, WithoutItsResourceTheRegistryRaisesAndTriesAgain)
{
    ForgetRegistry();
    SetGameManagerByIndex(kResourceManagerIndex, nullptr);
    const int32_t before = SaveKitTypeRegistry::InitCount();
    EXPECT_EQ(EngineTests::Catch([] { EngineMemory(); }).className, "System.ArgumentException");
    EXPECT_EQ(SaveKitTypeRegistry::types.Get().Get(), nullptr);
    bool logged = false;
    for (const auto& log : Record().logs)
        logged = logged || (log.type == 0 && log.text.find("SaveKitInit") != std::string::npos);
    EXPECT_TRUE(logged);
    // Once the resource is there, the next use starts it.
    SetGameManagerByIndex(kResourceManagerIndex, m_Resources);
    EngineMemory();
    EXPECT_EQ(SaveKitTypeRegistry::InitCount(), before + 1);
    for (const Ref<TolvaEngine::GameObject>& clone : Clones())
        Kept(clone);
}

// The game asks whether the kit can start before it touches a save: without the resource the
// answer is no, without a raise, and the kit says why once however often it is asked.
TEST_F(SaveKitEngineTest, WithoutItsResourceTheKitDoesNotStartAndSaysSoOnce)
{
    ForgetRegistry();
    SetGameManagerByIndex(kResourceManagerIndex, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(SaveKitTypeRegistry::Started());
    int said = 0;
    for (const auto& log : Record().logs)
        said += log.type == 0 && log.text.find("SaveKitInit") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
    SetGameManagerByIndex(kResourceManagerIndex, m_Resources);
    EXPECT_TRUE(SaveKitTypeRegistry::Started());
    EXPECT_TRUE(SaveKitTypeRegistry::Started());
    for (const Ref<TolvaEngine::GameObject>& clone : Clones())
        Kept(clone);
}

TEST_F(SaveKitEngineTest, CreateComponentUsesTheNewObjectsOwnOrAddsOne)
{
    Ref<TolvaEngine::Transform> transform = SaveKitTypeSerializer::CreateComponent<TolvaEngine::Transform>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(transform));
    Ref<TolvaEngine::GameObject> holder = Kept(transform->get_gameObject());
    EXPECT_EQ(Text(holder->get_name()), "Save kit loaded component");
    EXPECT_EQ(transform.Get(), holder->get_transform().Get());   // the object's own, none added
    EXPECT_EQ(CountOf(holder, TypeOps::Of<TolvaEngine::Component>()), 1);

    Ref<SaveKitEngineProbe> probe = SaveKitTypeSerializer::CreateComponent<SaveKitEngineProbe>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(probe));
    Ref<TolvaEngine::GameObject> probeHolder = Kept(probe->get_gameObject());
    EXPECT_NE(probeHolder.Get(), holder.Get());
    EXPECT_EQ(CountOf(probeHolder, TypeOps::Of<SaveKitEngineProbe>()), 1);
}

TEST_F(SaveKitEngineTest, ComponentRecordsReadIntoGameObjects)
{
    Ref<SaveKitEngineProbe> stored = NewGameObject("Stored")->AddComponent<SaveKitEngineProbe>();
    Ref<cilnat::Array<uint8_t>> plain = Records([&](Ref<SaveKitWriter> w) {
        stored->level = 7;
        w->Write(stored, Str("probe"));
        w->Write<int32_t>(3, Str("number"));
    });
    stored->level = 9;
    Ref<cilnat::Array<uint8_t>> sealed = Records([&](Ref<SaveKitWriter> w) { w->Write(stored, Str("probe")); }, true);

    struct Case
    {
        const char* name;
        Ref<cilnat::Array<uint8_t>> bytes;
        bool hasProbe;
        int32_t level;
    };
    const Case cases[] = {
        {"added when missing", plain, false, 7},
        {"read into the one there", plain, true, 7},
        {"encrypted, read with encrypt off", sealed, true, 9},
    };
    for (const Case& c : cases)
    {
        Ref<TolvaEngine::GameObject> target = NewGameObject(c.name);
        Ref<SaveKitEngineProbe> existing = c.hasProbe ? target->AddComponent<SaveKitEngineProbe>() : nullptr;
        Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(c.bytes, EngineMemory());
        reader->ReadComponentInto(Str("probe"), target);
        ASSERT_EQ(CountOf(target, TypeOps::Of<SaveKitEngineProbe>()), 1) << c.name;
        Ref<SaveKitEngineProbe> probe = target->GetComponent<SaveKitEngineProbe>();
        EXPECT_EQ(probe->level, c.level) << c.name;
        if (c.hasProbe)
        {
            EXPECT_EQ(probe.Get(), existing.Get()) << c.name;
        }
        // The same record read into an object, by its stored type.
        Ref<SaveKitEngineProbe> other = NewGameObject("Other")->AddComponent<SaveKitEngineProbe>();
        reader->ReadRecordInto(Str("probe"), other);
        EXPECT_EQ(other->level, c.level) << c.name;
    }

    // A missing tag changes nothing; a record of no component type is logged and skipped.
    Ref<TolvaEngine::GameObject> untouched = NewGameObject("Untouched");
    Ref<SaveKitReader> reader = cilnat::NewObject<SaveKitReader>(plain, EngineMemory());
    reader->ReadComponentInto(Str("absent"), untouched);
    Record().logs.clear();
    reader->ReadComponentInto(Str("number"), untouched);
    EXPECT_EQ(CountOf(untouched, TypeOps::Of<TolvaEngine::Component>()), 1);
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_NE(Record().logs[0].text.find("number"), std::string::npos) << Record().logs[0].text;

    // Read by value, the component comes on a new object of its own.
    Ref<SaveKitEngineProbe> byValue = cilnat::NewObject<SaveKitReader>(plain, EngineMemory())->Read<Ref<SaveKitEngineProbe>>(Str("probe"));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(byValue));
    Kept(byValue->get_gameObject());
    EXPECT_EQ(byValue->level, 7);
    EXPECT_EQ(Text(byValue->get_gameObject()->get_name()), "Save kit loaded component");
}
} // namespace
} // namespace SaveKitEngineTests
