#include <gtest/gtest.h>

#include <cstring>

#include "player/ManagerTransfer.h"
#include "player/PersistentPlayerTest.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/resources/ResourceManager.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
class ResourcesTest : public PersistentPlayerTest
{
protected:
    void SetUp() override
    {
        PersistentPlayerTest::SetUp();
        ProducedAssetLog().clear();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().DestroyAllResources();
        ReleaseBuiltinResourceManager();
        for (Object* o : m_Made)
            if (Object* alive = InstanceIDToLoadedObject(o->GetInstanceID()); alive == o)
                DestroySingleObject(o);
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(TypeOf<TestAsset>(), loaded, false);
        for (Object* o : loaded)
            DestroySingleObject(o);
        PersistentPlayerTest::TearDown();
    }
    template<class T>
    T* MakeWithID(int32_t id)
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), id, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(object);
        return object;
    }
    int32_t BuiltinID(int64_t localIdentifier)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndLocalID(kBuiltinResourcesPath, localIdentifier);
    }
    std::vector<Object*> m_Made;
};

ResourceManager::Dependency Record(int32_t object, std::initializer_list<int32_t> dependencies)
{
    ResourceManager::Dependency d;
    d.m_Object.SetInstanceID(object);
    for (int32_t id : dependencies)
    {
        ObjectReference r;
        r.SetInstanceID(id);
        d.m_Dependencies.push_back(r);
    }
    return d;
}
} // namespace

TEST_F(ResourcesTest, BuiltinLookupsBeforeRegistrationAnswerOnlyTheHaloTexture)
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    LogCapture log;
    EXPECT_EQ(nullptr, builtin.GetResource(TypeOf<Texture2D>(), "Soft.psd"));
    EXPECT_EQ(1u, log.Count("The resource Soft.psd could not be loaded from the resource file!"));
    EXPECT_EQ(nullptr, builtin.GetResource(TypeOf<Font>(), "Arial.ttf"));
    EXPECT_EQ(1u, log.Lines().size()) << log.Text();
}

TEST_F(ResourcesTest, BuiltinRowsAreFoundByPathAndClass)
{
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    builtin.RegisterResources();
    EXPECT_EQ(BuiltinID(10102), builtin.GetResourceInstanceID(TypeOf<Font>(), "Arial.ttf"));
    EXPECT_EQ(BuiltinID(10100), builtin.GetResourceInstanceID(TypeOf<Material>(), "Arial.ttf"));
    EXPECT_EQ(BuiltinID(10103), builtin.GetResourceInstanceID(TypeOf<Texture2D>(), "Arial.ttf"));
    EXPECT_EQ(0, builtin.GetResourceInstanceID(TypeOf<MonoScript>(), "Arial.ttf"));
    EXPECT_EQ(BuiltinID(13313), builtin.GetResourceInstanceID(TypeOf<MonoScript>(), "TileBase"));
    // Sorted by path, unsigned bytes, then class ID.
    const auto& entries = builtin.GetEntries();
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(std::strcmp(entries[i - 1].path, entries[i].path), 0);

    Font* font = MakeWithID<Font>(BuiltinID(10102));
    Material* material = MakeWithID<Material>(BuiltinID(10100));
    LogCapture log;
    EXPECT_EQ(font, builtin.GetResource(TypeOf<Font>(), "Arial.ttf"));
    EXPECT_EQ(material, builtin.GetResource(TypeOf<Material>(), "Arial.ttf"));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    // An object of another class under a row's identifier is refused with the error.
    MakeWithID<Material>(BuiltinID(10103));
    EXPECT_EQ(nullptr, builtin.GetResource(TypeOf<Texture2D>(), "Arial.ttf"));
    EXPECT_EQ(1u, log.Count("The resource Arial.ttf could not be loaded from the resource file!")) << log.Text();
    log.Clear();
    // A row of a class this program lacks never gives an object.
    EXPECT_EQ(nullptr, builtin.GetResource(TypeOf<Object>(), "internalskinning.compute"));
    EXPECT_EQ(1u, log.Count("The resource internalskinning.compute could not be loaded from the resource file!"));

    // Graphics shutdown destroys what was loaded; lookups then log for every path.
    const int32_t fontID = font->GetInstanceID();
    builtin.DestroyAllResources();
    EXPECT_EQ(nullptr, InstanceIDToLoadedObject(fontID));
    EXPECT_TRUE(builtin.GetEntries().empty());
    EXPECT_EQ(nullptr, builtin.GetResource(TypeOf<Font>(), "Arial.ttf"));
    EXPECT_EQ(1u, log.Count("The resource Arial.ttf could not be loaded from the resource file!"));
    m_Made.clear();
}

TEST_F(ResourcesTest, FindResourcesMatchesWholeLowerCaseKeysInFileOrder)
{
    ManagerSample<ResourceManager> sample;
    ResourceManager& resources = *sample.manager;
    resources.AddResource(core::string("textures/hero"), 1);
    resources.AddResource(core::string("textures/hero2"), 2);
    resources.AddResource(core::string("Textures/Hero"), 3);
    resources.AddResource(core::string("textures/hero"), 4);
    resources.AddResource(core::string("textures"), 5);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    ManagerSample<ResourceManager> read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));

    auto found = read.manager->FindResources("Textures/Hero");
    ASSERT_EQ(2, std::distance(found.first, found.second));
    EXPECT_EQ(1, found.first->second.GetInstanceID());
    EXPECT_EQ(4, std::next(found.first)->second.GetInstanceID());
    found = read.manager->FindResources("textures/her");
    EXPECT_EQ(found.first, found.second);
    // Key order: bytes unsigned, a prefix first ("T" before "t").
    std::vector<int32_t> order;
    for (auto it = read.manager->GetAllResources().first; it != read.manager->GetAllResources().second; ++it)
        order.push_back(it->second.GetInstanceID());
    EXPECT_EQ((std::vector<int32_t>{3, 5, 1, 4, 2}), order);
}

TEST_F(ResourcesTest, StreamLayoutAndConformance)
{
    ManagerSample<ResourceManager> sample;
    sample.manager->AddResource(core::string("ab"), 7);
    sample.manager->SetDependentAssets({Record(7, {8})});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // one entry
        1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // one record
    };
    EXPECT_EQ(expected, bytes);
    sample.manager->SetDependentAssets({Record(9, {1, 2}), Record(7, {8})});
    sample.manager->AddResource(core::string("cd"), 0);
    ExpectTransferConformance(sample);
    ExpectTransferConformance(sample, kTransferFileReferences);
}

TEST_F(ResourcesTest, DependenciesLoadScriptsFirstAndEndOnCycles)
{
    // Written to a file, then known only by the persistent manager's records.
    auto produce = [](const RuntimeTypeInfo* type) { return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault); };
    Object* root = produce(TypeOf<Texture2D>());
    Object* a = produce(TypeOf<Texture2D>());
    Object* b = produce(TypeOf<Texture2D>());
    Object* script = produce(TypeOf<MonoScript>());
    SerializedFileBuilder builder;
    builder.AddObject(root, 1);
    builder.AddObject(a, 2);
    builder.AddObject(b, 3);
    builder.AddObject(script, 4);
    Write("deps.assets", builder);
    for (Object* o : {root, a, b, script})
        DestroySingleObject(o);
    ProducedAssetLog().clear();

    PathNamePersistentManager& persistent = GetPersistentManager();
    const int32_t rootID = persistent.GetInstanceIDFromPathAndLocalID("deps.assets", 1);
    const int32_t aID = persistent.GetInstanceIDFromPathAndLocalID("deps.assets", 2);
    const int32_t bID = persistent.GetInstanceIDFromPathAndLocalID("deps.assets", 3);
    const int32_t scriptID = persistent.GetInstanceIDFromPathAndLocalID("deps.assets", 4);
    ManagerSample<ResourceManager> resources;
    // The script is two levels deep; a and b need each other.
    resources.manager->SetDependentAssets({Record(rootID, {aID, bID}), Record(aID, {scriptID, bID}), Record(bID, {aID})});
    LogCapture log;
    resources.manager->PreloadDependencies(rootID);
    EXPECT_EQ((std::vector<std::string>{"MonoScript", "Texture2D", "Texture2D"}), ProducedAssetLog()) << log.Text();
    EXPECT_NE(nullptr, InstanceIDToLoadedObject(scriptID));
    EXPECT_EQ(nullptr, InstanceIDToLoadedObject(rootID));
    // An ID without a record does nothing.
    ProducedAssetLog().clear();
    resources.manager->PreloadDependencies(scriptID);
    EXPECT_TRUE(ProducedAssetLog().empty());
}
