/*
 * Checks the shader name mapper: translation of old shader names, lookup by name, the choice
 * between equal names, the stored form and the remapping of shader IDs. The tests register shaders
 * under explicit names, or feed the mapper hand-built bytes, and then ask FindShader what each
 * name yields. The mapper holds one name per shader ID, and a name counts as found only if its ID
 * still resolves to a shader. One test also places the mapper in the game manager table, from
 * which the shader run time reaches it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "../objects/transfer/ObjectTransferTestSupport.h"
#include "../objects/transfer/RegisteredClassSweep.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferFlags.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
// Each test gets its own mapper, which is kept out of the manager table. A test that needs the
// global lookup installs it itself, and the destructor undoes that.
class ScriptMapperTest : public ShaderObjectTest
{
protected:
    ScriptMapperTest()
    {
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
        m_Mapper->Reset();
    }
    ~ScriptMapperTest() override
    {
        // The table entry has to go before the mapper is destroyed, or later tests would find a
        // dangling pointer. The comparison leaves an entry set to some other object alone.
        if (GetGameManagerByIndex(kScriptMapperIndex) == m_Mapper)
            SetGameManagerByIndex(kScriptMapperIndex, nullptr);
        DestroySingleObject(m_Mapper);
    }
    // Creates a shader with one sub-shader and registers it under the same name. The registration
    // is a separate step because lookups use the name given to AddShader, not the one inside the
    // shader.
    Shader* Named(const char* name)
    {
        Shader* shader = MakeShader(name, MakeOneSubShaderSource(name, {MakeTestPass("P", "vs", "fs")}), false);
        m_Mapper->AddShader(shader->GetInstanceID(), name);
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
};

void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    // Appends the four bytes in the host's byte order.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}
// One stored entry: the reference (instance ID as file ID, path ID 0) and the padded name.
void PutEntry(std::vector<uint8_t>& out, int32_t id, const char* name)
{
    PutInt(out, id);
    out.insert(out.end(), 8, 0);
    PutInt(out, int32_t(std::strlen(name)));
    out.insert(out.end(), name, name + std::strlen(name));
    // Padding is counted from the start of the whole buffer, so entries must follow a buffer built
    // in four-byte steps. After the count, "First" fills bytes 4 to 24 (4 + 8 + 4 + 5), and three
    // zeros bring the size to 28.
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

TEST(LegacyShaderNames, TranslateExactlyAndOnlyOnce)
{
    struct Case
    {
        const char* name;
        const char* current;
    };
    // Names must match to the letter: a leading space is part of some old names, while a trailing
    // space or a different case matches nothing. A null expectation means that the name has no
    // translation.
    const Case cases[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {"diffuse", nullptr},
        {"VertexLit", "Legacy Shaders/VertexLit"},
        {" VertexLit", "Legacy Shaders/VertexLit"},
        {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
        {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
        {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"Legacy Shaders/Diffuse", nullptr},
        {"Diffuse ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* current = TranslateLegacyShaderName(c.name);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr);
        else
        {
            ASSERT_NE(current, nullptr);
            EXPECT_STREQ(current, c.current);
            // No current name is an old name again.
            EXPECT_EQ(TranslateLegacyShaderName(current), nullptr);
        }
    }
    EXPECT_EQ(TranslateLegacyShaderName(nullptr), nullptr);
}

TEST_F(ScriptMapperTest, FindsByNameAndByOneLegacyTranslation)
{
    Shader* diffuse = Named("Legacy Shaders/Diffuse");
    Shader* sprite = Named("Sprites/Default");
    EXPECT_EQ(m_Mapper->FindShader("Sprites/Default"), sprite);
    EXPECT_EQ(m_Mapper->FindShader("Legacy Shaders/Diffuse"), diffuse);
    EXPECT_EQ(m_Mapper->FindShader("Diffuse"), diffuse);
    EXPECT_EQ(m_Mapper->FindShader(" Diffuse"), diffuse);
    // Case matters in the direct lookup and in the translation alike.
    EXPECT_EQ(m_Mapper->FindShader("diffuse"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("Sprites/default"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader(nullptr), nullptr);

    // A shader registered under an old name is not found under the current one.
    ScriptMapper* other = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
    // This mapper is not the fixture's, so the test destroys it itself. Translation runs from old
    // to current only: "Legacy Shaders/Diffuse" is no old name, so nothing leads from it to the
    // entry "Diffuse".
    other->AddShader(diffuse->GetInstanceID(), "Diffuse");
    EXPECT_EQ(other->FindShader("Diffuse"), diffuse);
    EXPECT_EQ(other->FindShader("Legacy Shaders/Diffuse"), nullptr);
    DestroySingleObject(other);
}

TEST_F(ScriptMapperTest, EqualNamesPreferTheHigherIDUnlessItIsHidden)
{
    Shader* a = Named("Dup");
    Shader* b = Named("Dup");
    // Sorted by ID here, so the test does not depend on the order in which IDs are handed out.
    Shader* low = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    Shader* high = low == a ? b : a;
    // Registration order does not matter: the name map follows the IDs after a read.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*m_Mapper, bytes, 0));
    ASSERT_TRUE(ReadObjectBytesExactly(*m_Mapper, bytes));

    struct Case
    {
        uint32_t highFlags;
        bool highWins;
    };
    // The higher ID loses only where all bits of 0x3D are set: 0x3C lacks bit 0 and 0x39 lacks bit
    // 2, so both still win, while 0x7F contains the whole mask and loses.
    const Case cases[] = {{0, true}, {0x3C, true}, {0x39, true}, {0x3D, false}, {0x7F, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.highFlags);
        high->SetHideFlags(c.highFlags);
        EXPECT_EQ(m_Mapper->FindShader("Dup"), c.highWins ? high : low);
    }
    // A reference that no longer resolves is passed over.
    high->SetHideFlags(0);
    Destroy(low);
    EXPECT_EQ(m_Mapper->FindShader("Dup"), high);
    // No object has this ID; the name is listed, yet the lookup gives null.
    m_Mapper->AddShader(987654, "Gone");
    EXPECT_EQ(m_Mapper->FindShader("Gone"), nullptr);
}

TEST_F(ScriptMapperTest, IsTableEntryFourAndAnswersTheShaderRunTimeByName)
{
    Shader* sprite = Named("Sprites/Default");
    EXPECT_EQ(GetScriptMapper(), nullptr);
    SetGameManagerByIndex(kScriptMapperIndex, m_Mapper);
    EXPECT_EQ(GetScriptMapper(), m_Mapper);
    // The fixture installed the shader objects' services.
    EXPECT_EQ(GetShaderRuntimeServices().FindShaderByName(core::string("Sprites/Default")), sprite);
    EXPECT_EQ(GetShaderRuntimeServices().FindShaderByName(core::string("Sprites/Nothing")), nullptr);
}

TEST_F(ScriptMapperTest, StreamFormKeepsTheFirstNameOfAReferenceListedTwice)
{
    Shader* a = Named("A");
    std::vector<uint8_t> bytes;
    // The stream is the entry count, the entries and one byte for the preload flag. ID 4242 needs
    // no object behind it to be kept as an entry.
    PutInt(bytes, 3);
    PutEntry(bytes, a->GetInstanceID(), "First");
    PutEntry(bytes, 4242, "Other");
    PutEntry(bytes, a->GetInstanceID(), "Second");
    bytes.push_back(1);
    ASSERT_TRUE(ReadObjectBytesExactly(*m_Mapper, bytes));
    ASSERT_EQ(m_Mapper->GetShaderNames().size(), 2u);
    EXPECT_EQ(m_Mapper->GetShaderNames().at(a->GetInstanceID()), "First");
    EXPECT_TRUE(m_Mapper->GetPreloadShaders());
    EXPECT_EQ(m_Mapper->FindShader("First"), a);
    // Reading replaced the entry made by Named, so "A" is gone although the shader itself still
    // bears that name.
    EXPECT_EQ(m_Mapper->FindShader("A"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("Second"), nullptr);

    // Written back: entries in ID order, each once, then the flag byte.
    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*m_Mapper, written, 0));
    std::vector<uint8_t> expected;
    PutInt(expected, 2);
    // The ID of the shader is not fixed, so the expected order is worked out against 4242.
    const bool aFirst = a->GetInstanceID() < 4242;
    PutEntry(expected, aFirst ? a->GetInstanceID() : 4242, aFirst ? "First" : "Other");
    PutEntry(expected, aFirst ? 4242 : a->GetInstanceID(), aFirst ? "Other" : "First");
    expected.push_back(1);
    EXPECT_EQ(written, expected);
}

TEST_F(ScriptMapperTest, SkipOptionLeavesTheMapOutUnlessShadersArePreloaded)
{
    Shader* a = Named("A");
    m_Mapper->SetPreloadShaders(true);
    TypeTree tree;
    GenerateObjectTypeTree(*m_Mapper, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*m_Mapper, bytes, 0));
    const std::vector<std::string> fields = TreeFieldNames(tree);
    EXPECT_NE(std::find(fields.begin(), fields.end(), "m_Shaders"), fields.end());

    // The file holds preload true, but the in-memory flag (false) decides before it is read.
    ScriptMapper* fresh = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
    // The map is skipped while the flag after it is still read, which works because the tree tells
    // the reader how many bytes to pass over.
    ASSERT_TRUE(ReadObjectConverting(*fresh, tree, bytes, kTransferUnusedAssetCollection));
    EXPECT_TRUE(fresh->GetShaderNames().empty());
    EXPECT_TRUE(fresh->GetPreloadShaders());
    // With the flag already true in memory the map is read.
    fresh->AddShader(55, "Stale");
    ASSERT_TRUE(ReadObjectConverting(*fresh, tree, bytes, kTransferUnusedAssetCollection));
    // One entry is left: the map that was read replaces "Stale" instead of being merged with it.
    ASSERT_EQ(fresh->GetShaderNames().size(), 1u);
    EXPECT_EQ(fresh->FindShader("A"), a);
    EXPECT_EQ(fresh->FindShader("Stale"), nullptr);

    // Written with the option and preload false: the tree and the bytes hold the flag alone.
    fresh->SetPreloadShaders(false);
    TypeTree skipped;
    GenerateObjectTypeTree(*fresh, skipped, kTransferUnusedAssetCollection);
    const std::vector<std::string> skippedFields = TreeFieldNames(skipped);
    EXPECT_EQ(std::find(skippedFields.begin(), skippedFields.end(), "m_Shaders"), skippedFields.end());
    std::vector<uint8_t> flagOnly;
    ASSERT_TRUE(WriteObjectToMemory(*fresh, flagOnly, kTransferUnusedAssetCollection));
    EXPECT_EQ(flagOnly, std::vector<uint8_t>{0});
    DestroySingleObject(fresh);
}

TEST_F(ScriptMapperTest, RemapReplacesTheShaderIDsAndLookupsFollow)
{
    Shader* a = Named("A");
    m_Mapper->AddShader(31337, "Old");
    // Changes a single ID and returns every other one as it came, so the entry "A" must survive
    // the remap untouched.
    struct Functor : GenerateIDFunctor
    {
        int32_t from = 0, to = 0;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id == from ? to : id; }
    } functor;
    functor.from = 31337;
    // The offset keeps the new ID apart from the key of "A"; with equal keys the two entries would
    // collide.
    functor.to = a->GetInstanceID() + 1000000;
    TransferPPtrRemapper remapper(0, functor, true);
    m_Mapper->VirtualRedirectTransfer(remapper);
    EXPECT_EQ(m_Mapper->GetShaderNames().count(31337), 0u);
    EXPECT_EQ(m_Mapper->GetShaderNames().at(functor.to), "Old");
    EXPECT_EQ(m_Mapper->FindShader("A"), a);
}

TEST_F(ScriptMapperTest, SerializedFormConformsWithEntries)
{
    Named("Sprites/Default");
    Named("UI/Default");
    m_Mapper->SetPreloadShaders(true);
    ObjectView<ScriptMapper> view(m_Mapper);
    ExpectTransferConformance(view);
    // The sweep returns the names of the classes it checked. Looking for the mapper among them
    // proves that it was covered and not passed over.
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    EXPECT_NE(std::find(checked.begin(), checked.end(), "ScriptMapper"), checked.end());
}
