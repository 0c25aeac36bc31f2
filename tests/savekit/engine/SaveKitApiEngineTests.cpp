// The static entry points over real engine objects: transforms loaded into in place, textures
// stored as PNG and the audio load that has no loader to end in.
#include "EngineTestWorld.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "api/audio/AudioClip.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/rendering/Texture.h"
#include "api/transforms/Transform.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "objects/managers/GameManager.h"
#include "online/web/TolvaWebRequest.h"
#include "objects/managers/TagManager.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKit;
using TolvaEngine::Quaternion;
using TolvaEngine::Transform;
using TolvaEngine::Vector3;

// The engine tests' world with a persistent data folder of each test's own.
class SaveKitApiEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The built-in tags ("Player" among them).
        m_Tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->Reset();
        SetGameManagerByIndex(kTagManagerIndex, m_Tags);
        // No initialisation resource in this world: the registry starts by its static path.
        savekit::SaveKitInit::Init();
        char pattern[] = "/tmp/tolva-savekit-engine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(m_Folder);
    }
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        EngineTest::TearDown();
        SetGameManagerByIndex(kTagManagerIndex, nullptr);
        DestroySingleObject(m_Tags);
    }
    std::vector<uint8_t> Stored(const std::string& file) const
    {
        std::ifstream in(m_Folder + "/" + file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const Recorded::LogCall& call : Record().logs)
            if (call.type == 0)
                errors.push_back(call.text);
        return errors;
    }
    Ref<Transform> Placed(const char* name, float x)
    {
        Ref<Transform> t = NewGameObject(name)->get_transform();
        t->set_localPosition(Vector3(x, 2, 3));
        t->set_localRotation(Quaternion::Euler(0, 0, 90));
        t->set_localScale(Vector3(2, 2, 1));
        t->get_gameObject()->set_tag(Str("Player"));
        return t;
    }
    static void Scramble(Ref<Transform> t)
    {
        t->set_localPosition(Vector3(-5, -5, -5));
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3(1, 1, 1));
        t->get_gameObject()->set_tag(Str("Untagged"));
    }
    static void ExpectPlaced(Ref<Transform> t, float x)
    {
        EXPECT_EQ(t->get_localPosition(), Vector3(x, 2, 3));
        const Quaternion q = t->get_localRotation(), expected = Quaternion::Euler(0, 0, 90);
        EXPECT_NEAR(std::abs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f, 1e-5f);
        EXPECT_EQ(t->get_localScale(), Vector3(2, 2, 1));
        EXPECT_EQ(Text(t->get_gameObject()->get_tag()), "Player");
    }
    std::string m_Folder;
    TagManager* m_Tags = nullptr;
};

TEST_F(SaveKitApiEngineTest, TransformLoadsIntoItselfInPlace)
{
    Ref<Transform> t = Placed("Saved", 1);
    SaveKit::Save(t, Str("t.sav?tag=one"));
    Scramble(t);
    static_assert(std::is_void_v<decltype(SaveKit::LoadInto(Str("t.sav?tag=one"), t))>);
    SaveKit::LoadInto(Str("t.sav?tag=one"), t);
    ExpectPlaced(t, 1);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(SaveKitApiEngineTest, ArraysAndListsOfTransformsLoadIntoExistingTargets)
{
    auto array = cilnat::Array<Ref<Transform>>::New(2);
    auto list = System::Collections::Generic::List<Ref<Transform>>::New();
    (*array)[0] = Placed("A", 1);
    (*array)[1] = Placed("B", 4);
    list->Add((*array)[0]);
    list->Add((*array)[1]);
    SaveKit::Save(array, Str("t.sav?tag=array"));
    SaveKit::Save(list, Str("t.sav?tag=list"));

    Scramble((*array)[0]);
    Scramble((*array)[1]);
    SaveKit::LoadArrayInto(Str("t.sav?tag=array"), array);
    ExpectPlaced((*array)[0], 1);
    ExpectPlaced((*array)[1], 4);

    Scramble((*array)[0]);
    Scramble((*array)[1]);
    SaveKit::LoadListInto(Str("t.sav?tag=list"), list);
    ExpectPlaced((*list)[0], 1);
    ExpectPlaced((*list)[1], 4);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(SaveKitApiEngineTest, ImagesAreStoredAsPngWhateverTheExtension)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(2), int32_t(2));
    m_Made.push_back(texture->GetInstanceID());
    SaveKit::SaveImage(texture, Str("picture.jpg"));
    EXPECT_EQ(Errors().size(), 1u);
    const std::vector<uint8_t> stored = Stored("picture.jpg");
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));

    Record().logs.clear();
    SaveKit::SaveImage(texture, Str("picture.png"));
    EXPECT_TRUE(Errors().empty());
    Ref<TolvaEngine::Texture2D> loaded = SaveKit::LoadImage(Str("picture.png"));
    m_Made.push_back(loaded->GetInstanceID());
    EXPECT_EQ(loaded->get_width(), 2);
    EXPECT_EQ(loaded->get_height(), 2);
}

TEST_F(SaveKitApiEngineTest, AudioLoadEndsInNullWithOneError)
{
    // Local downloads run on the engine's request system and its worker threads.
    const bool startedJobs = GetBackgroundWorker() == nullptr;
    if (startedJobs)
        InitializeJobSystem();
    GetTolvaWebRequestManager().Initialize();
    std::ofstream(m_Folder + "/sound.wav", std::ios::binary) << "RIFF";
    const auto start = std::chrono::steady_clock::now();
    Ref<TolvaEngine::AudioClip> clip = SaveKit::LoadAudio(Str("sound.wav"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(clip.Get(), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], savekit::text::kNoAudioLoaderMessage);
    EXPECT_LT(seconds, 1.0);
    GetBackgroundWorker()->RunMainThreadCallbacks();
    GetTolvaWebRequestManager().Shutdown();
    if (startedJobs)
        CleanupJobSystem();
}
} // namespace
} // namespace EngineTests
