// GraphicsSettings: defaults, the reset slot, the built-in setting lookup, the serialized
// form and the light flags of older data.
#include <gtest/gtest.h>

#include "camera/camera/CameraTestSupport.h"
#include "camera/rendermanager/CameraFrameTestSupport.h"
#include "camera/init/RegisterCameraClasses.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraLibraryServices.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "objects/managers/GameManager.h"
#include "player/services/RenderManagerServices.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/services/RenderManagerServices.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "shaders/material/Material.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/variants/ShaderVariantCollection.h"
// The shader tests' support needs the object model declared first.
#include "ShaderObjectTestSupport.h"

namespace
{
// Checks GraphicsSettings mostly through its serialized form: a test writes a default instance to
// bytes, patches them at offsets taken from the field order, and loads the result into a second
// instance. GraphicsView owns each instance and lets the transfer helpers treat it as a plain
// transferable type. The environment below sets up the object model and class registrations once,
// before the first test creates an object. Tests that put something into a global slot, such as
// the loaded graphics settings or the lighting services, give the slot up again before they end.
// The later tests use shader objects to follow the settings into built-in materials and the
// warm-up of preloaded collections.
class CameraEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterCameraClasses();
            PlayerSettings::RegisterClass();
            BuildSettings::RegisterClass();
            cameratest::RegisterCameraTestClasses();
        });
        // The cameras' messages reach the test recorders.
        InitializeObjectModelGraphics();
    }
    void TearDown() override { CleanupObjectModel(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// to make the registration run during static initialisation, ahead of RUN_ALL_TESTS.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new CameraEnvironment);

// Owns one GraphicsSettings and offers GetTypeString and Transfer, the shape the byte and type
// tree helpers are called with.
struct GraphicsView
{
    // Reset is not called here, so a test sees the values as Produce leaves them; one that wants
    // Reset calls it itself.
    GraphicsView() : manager(static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0,
                                                                             kMemTest, kCreateObjectDefault))) {}
    ~GraphicsView() { DestroySingleObject(manager); }
    // The destructor destroys the manager, so a copy would destroy the same object twice.
    GraphicsView(const GraphicsView&) = delete;
    GraphicsView& operator=(const GraphicsView&) = delete;
    static const char* GetTypeString() { return "GraphicsSettings"; }
    // Forwards without adding a level, so the manager's fields become direct children of the root
    // node and the manager's version lands on the root.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
    GraphicsSettings* manager;
};

// Writes the view, edits the written data through the tree listing's offsets.
std::vector<uint8_t> Written(GraphicsView& view, TypeTree& tree)
{
    // Tree and bytes are taken from the same state of the view, which lets callers use the one to
    // interpret the other.
    GenerateTypeTree(view, tree);
    std::vector<uint8_t> bytes;
    // The fatal ASSERT macros need a void function; this one returns a value, so a failed write is
    // reported and the caller continues.
    EXPECT_TRUE(WriteToBytes(view, bytes));
    return bytes;
}
} // namespace

TEST(GraphicsSettings, DefaultsAndTheBuiltinSettingLookup)
{
    GraphicsView view;
    GraphicsSettings& g = *view.manager;
    for (int type = 0; type < 8; ++type)
    {
        EXPECT_EQ(g.GetBuiltinShaderSettings(type).m_Mode, 1);
        EXPECT_EQ(g.GetBuiltinShaderSettings(type).m_Shader.m_InstanceID, 0);
    }
    // Three distinct modes, all different from the default 1, let the checks below tell which slot
    // a lookup or a byte offset really reached.
    g.GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 5;
    g.GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 4;
    g.GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Mode = 7;
    // Types outside 0 to 7 fall back to the deferred shading slot, on both sides of the range: 7
    // is the mode that was given to that slot alone.
    EXPECT_EQ(g.GetBuiltinShaderSettings(9).m_Mode, 7);
    EXPECT_EQ(g.GetBuiltinShaderSettings(-1).m_Mode, 7);
    EXPECT_EQ(g.GetTransparencySortMode(), 0);
    EXPECT_EQ(g.GetTransparencySortAxis(), Vector3f(0, 0, 1));
    EXPECT_FALSE(g.GetLightsUseLinearIntensity());
    EXPECT_EQ(g.GetTierSettings(2).hdrMode, 0);
    EXPECT_EQ(g.GetCustomRenderPipeline(), 0);
    EXPECT_EQ(TypeOf<GraphicsSettings>()->persistentTypeID, 30);

    // The serialized order puts depth-normals (4) before motion vectors (5).
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 12);
    std::vector<std::string> top;
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        top.push_back(std::string(c.GetType()) + " " + c.GetName());
    // The patched offsets in the other tests rest on this order: eight settings of 16 bytes, then
    // the two lists, with the two light flags at the very end. A field added or moved here shifts
    // those offsets too.
    const std::vector<std::string> expected = {
        "BuiltinShaderSettings m_Deferred", "BuiltinShaderSettings m_DeferredReflections",
        "BuiltinShaderSettings m_ScreenSpaceShadows", "BuiltinShaderSettings m_LegacyDeferred",
        "BuiltinShaderSettings m_DepthNormals", "BuiltinShaderSettings m_MotionVectors",
        "BuiltinShaderSettings m_LightHalo", "BuiltinShaderSettings m_LensFlare", "vector m_AlwaysIncludedShaders",
        "vector m_PreloadedShaders", "PPtr<Material> m_SpritesDefaultMaterial", "PPtr<MonoBehaviour> m_CustomRenderPipeline",
        "int m_TransparencySortMode", "Vector3f m_TransparencySortAxis", "TierGraphicsSettings m_TierSettings_Tier1",
        "TierGraphicsSettings m_TierSettings_Tier2", "TierGraphicsSettings m_TierSettings_Tier3",
        "vector m_ShaderDefinesPerShaderCompiler", "bool m_LightsUseLinearIntensity", "bool m_LightsUseColorTemperature"};
    EXPECT_EQ(top, expected);
    int32_t mode = 0;
    // Offset 64 holds 4, the depth-normals mode. If the fields were written in the order of the
    // lookup types, the 5 of the motion vectors could turn up here instead.
    memcpy(&mode, bytes.data() + 4 * 16, 4);  // "m_DepthNormals" is the fifth 16-byte record
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(RootOf(tree).FindChildByPath("m_TierSettings_Tier1").GetNode().m_ByteSize, 16);
    const TypeTreeIterator bits = RootOf(tree).FindChildByPath("m_ShaderDefinesPerShaderCompiler.Array.data.defines_Tier2");
    ASSERT_FALSE(bits.IsNull());
    EXPECT_STREQ(bits.GetType(), "fixed_bitset");
    EXPECT_STREQ(bits.Children().GetName(), "Array");
    // An Array node has its size as first child and the element as second, so Next() steps from
    // the size to the element type.
    EXPECT_STREQ(bits.Children().Children().Next().GetType(), "unsigned int");
}

// Shows what ResetWithDefaults touches: the mode returns from 0 to 1 and the preloaded list is
// emptied, while shader reference 77 and the three always-included entries survive.
TEST(GraphicsSettings, ResetToDefaultsKeepsTheReferencesAndTheAlwaysIncludedList)
{
    GraphicsView view;
    view.manager->Reset();
    // Three always-included shaders, two preloaded collections, a define entry and changed
    // values, set through the stream form.
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    // The first 128 bytes are the eight built-in settings, kept as written; the two lists that
    // follow are built by hand.
    std::vector<uint8_t> edited(bytes.begin(), bytes.begin() + 8 * 16);
    // Appends the raw bytes of a value, so the argument's type decides the width. The explicit
    // int32_t and int64_t casts at the calls are therefore part of the layout.
    auto put = [&edited](auto v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        edited.insert(edited.end(), p, p + sizeof(v));
    };
    // A list is its 4-byte count followed by its elements. Each reference takes 12 bytes: a 4-byte
    // ID and an 8-byte part left at 0.
    put(int32_t(3));
    for (int i = 0; i < 3; ++i)
    {
        put(int32_t(100 + i));
        put(int64_t(0));
    }
    put(int32_t(2));
    for (int i = 0; i < 2; ++i)
    {
        put(int32_t(200 + i));
        put(int64_t(0));
    }
    // 128 + 4 + 36 + 4 + 24 = 196 bytes up to the end of the second list.
    EXPECT_EQ(edited.size(), 8u * 16 + 4 + 3 * 12 + 4 + 2 * 12);
    // Skips the two 4-byte counts of the source before copying the rest. This relies on both lists
    // being empty in the written view; any element there would shift everything behind it.
    edited.insert(edited.end(), bytes.begin() + 8 * 16 + 8, bytes.end());
    GraphicsView loaded;
    ASSERT_TRUE(ReadFromBytes(loaded, edited));
    // These two are changed after loading, to values that differ from the defaults, so the reset
    // has to show which of them it restores.
    loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.m_InstanceID = 77;
    ASSERT_EQ(loaded.manager->GetAlwaysIncludedShaders().size(), 3u);
    ASSERT_EQ(loaded.manager->GetPreloadedShaders().size(), 2u);
    loaded.manager->ResetWithDefaults();
    EXPECT_EQ(loaded.manager->GetAlwaysIncludedShaders().size(), 3u);
    EXPECT_TRUE(loaded.manager->GetPreloadedShaders().empty());
    EXPECT_EQ(loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode, 1);
    EXPECT_EQ(loaded.manager->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.m_InstanceID, 77);
    ExpectTransferConformance(loaded);
}

TEST(GraphicsSettings, DataOfVersionTenLoadsWithBothLightFlagsOff)
{
    GraphicsView view;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(view, tree);
    // The two light flags are the last two bytes.
    bytes[bytes.size() - 2] = 1;
    bytes[bytes.size() - 1] = 1;
    // The same bytes, with both flags stored as 1, are read under three versions, so any
    // difference in the result comes from the version alone.
    for (int16_t version : {int16_t(12), int16_t(11), int16_t(10)})
    {
        // The converting read is given this tree as the description of the data, so changing the
        // root's version is enough to make the bytes count as older. The field layout stays that
        // of version 12.
        tree.m_Nodes[0].m_Version = version;
        GraphicsView loaded;
        ASSERT_TRUE(ReadFromBytesConverting(loaded, tree, bytes));
        // Versions 12 and 11 keep the stored flags; at 10 both must come out false although their
        // bytes are 1.
        EXPECT_EQ(loaded.manager->GetLightsUseLinearIntensity(), version > 10) << version;
        EXPECT_EQ(loaded.manager->GetLightsUseColorTemperature(), version > 10) << version;
    }
}

TEST(GraphicsSettings, TransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    // Guards against the sweep passing without having covered this class at all.
    EXPECT_NE(std::find(checked.begin(), checked.end(), "GraphicsSettings"), checked.end());
}

namespace
{
// Installs itself as the lighting services for its own lifetime and counts the refresh requests.
// The destructor sets the services to null instead of bringing back an earlier object, so two of
// these must not overlap.
class CountingLighting : public NullLightingServices
{
public:
    CountingLighting() { SetLightingServices(this); }
    ~CountingLighting() override { SetLightingServices(nullptr); }
    void RefreshAllLights() override { ++refreshes; }
    int refreshes = 0;
};
} // namespace

TEST(GraphicsSettings, ChangedLightFlagsRefreshTheLightsOncePerFlag)
{
    struct Case
    {
        bool linear, temperature;
        int refreshes;
    };
    // A fresh instance starts with both flags off, so each flag that is loaded as true is one
    // change: {true, true} expects 2 refreshes, not one shared by both.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
    GraphicsView view;
    TypeTree tree;
    const std::vector<uint8_t> bytes = Written(view, tree);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.linear << " " << c.temperature);
        std::vector<uint8_t> edited = bytes;
        // The linear intensity flag comes before the colour temperature flag, as in the field
        // order checked in the first test.
        edited[edited.size() - 2] = c.linear ? 1 : 0;
        edited[edited.size() - 1] = c.temperature ? 1 : 0;
        for (bool converting : {false, true})
        {
            // Declared before the counter, so the counter is not yet installed while the settings
            // are created and is gone again before they are destroyed; the load is what gets
            // counted.
            GraphicsView loaded;
            CountingLighting lighting;
            ASSERT_TRUE(converting ? ReadFromBytesConverting(loaded, tree, edited) : ReadFromBytes(loaded, edited));
            EXPECT_EQ(lighting.refreshes, c.refreshes) << "converting " << converting;
            EXPECT_EQ(loaded.manager->GetLightsUseLinearIntensity(), c.linear);
            EXPECT_EQ(loaded.manager->GetLightsUseColorTemperature(), c.temperature);
            // Loading the same values again changes nothing and refreshes nothing.
            lighting.refreshes = 0;
            ASSERT_TRUE(ReadFromBytes(loaded, edited));
            EXPECT_EQ(lighting.refreshes, 0);
        }
    }
}

TEST(GraphicsSettings, TheFirstDefineEntryOfTheRunningPlatformIsSelected)
{
    ScopedMainRecordingDevice device(kGfxRendererOpenGLES3x);
    // Derived from the current device's renderer rather than written as a constant, so the entries
    // below match or miss whatever platform that renderer maps to.
    const int32_t platform = int32_t(GetShaderCompilerPlatform(GetGfxDevice().GetRenderer()));
    GraphicsView view;
    dynamic_array<PlatformShaderDefines> defines(kMemTest);
    // Each entry carries its own bit in the first tier, which makes the selected entry
    // recognisable: 0x1 for another platform, 0x2 and 0x4 for two entries of the running one.
    auto entry = [](int32_t shaderPlatform, uint32_t tier1) {
        PlatformShaderDefines d;
        d.shaderPlatform = shaderPlatform;
        d.defines[0].bits = tier1;
        return d;
    };
    defines.push_back(entry(platform + 1, 0x1));
    view.manager->SetShaderDefinesPerShaderCompiler(defines);
    view.manager->SelectShaderDefinesForPlatform();
    EXPECT_EQ(view.manager->GetActivePlatformDefines().defines[0].bits, 0u) << "no entry: the active defines stay";

    defines.push_back(entry(platform, 0x2));
    // A second entry for the same platform: the search stops at the first match, so 0x2 is
    // expected and the bits are not merged to 0x6.
    defines.push_back(entry(platform, 0x4));
    view.manager->SetShaderDefinesPerShaderCompiler(defines);
    view.manager->SelectShaderDefinesForPlatform();
    EXPECT_EQ(view.manager->GetActivePlatformDefines().shaderPlatform, platform);
    EXPECT_EQ(view.manager->GetActivePlatformDefines().defines[0].bits, 0x2u);

    // Graphics start-up asks the loaded manager through the render manager's services; without
    // a loaded manager the request does nothing.
    GraphicsView loaded;
    // Removes the 0x2 entry, leaving 0x1 for the other platform and 0x4 for this one, so a
    // successful selection now gives 0x4.
    defines.erase(defines.begin() + 1);
    loaded.manager->SetShaderDefinesPerShaderCompiler(defines);
    // The slot is global to the program, so its earlier content is kept and put back once the
    // calls are done.
    GameManager* previous = GetGameManagerByIndex(kGraphicsSettingsIndex);
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    GetRenderManagerServices().SelectShaderDefinesForPlatform();
    // Still 0: setting the list selects nothing by itself, and the request found no manager in the
    // slot.
    EXPECT_EQ(loaded.manager->GetActivePlatformDefines().defines[0].bits, 0u);
    SetGameManagerByIndex(kGraphicsSettingsIndex, loaded.manager);
    GetRenderManagerServices().SelectShaderDefinesForPlatform();
    SetGameManagerByIndex(kGraphicsSettingsIndex, previous);
    EXPECT_EQ(loaded.manager->GetActivePlatformDefines().defines[0].bits, 0x4u);
}

TEST(GraphicsSettings, SpritesDefaultMaterialWithoutAPipeline)
{
    GraphicsView view;
    EXPECT_EQ(view.manager->GetSpritesDefaultMaterial(true), 0);
    EXPECT_EQ(view.manager->GetSpritesDefaultMaterial(false), 0);
}

namespace
{
class BuiltinShaderMaterialTest : public ShaderObjectTest
{
protected:
    // Any count other than 1 gives the two-pass shader, so a caller asking for 3 would still get
    // 2.
    Shader* MakePassShader(const char* name, int passes)
    {
        SerializedShader source = passes == 1 ? MakeOneSubShaderSource(name, {MakeTestPass("A", "va", "fa")})
                                              : MakeOneSubShaderSource(name, {MakeTestPass("A", "va", "fa"), MakeTestPass("B", "vb", "fb")});
        return MakeShader(name, source);
    }
};
} // namespace

TEST_F(BuiltinShaderMaterialTest, TooFewPassesLeaveTheSlotAsItWas)
{
    cameratest::ReportLog log;
    GraphicsView view;
    // A reference into the view's settings, so each change of the shader ID below is what the next
    // lookup reads.
    BuiltinShaderSettings& deferred = view.manager->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading);
    BuiltinShaderMaterialSlot slot;
    EXPECT_EQ(GetBuiltinShaderMaterial(deferred, slot, 2), nullptr) << "no shader";
    EXPECT_EQ(slot.instanceID, 0);

    Shader* one = MakePassShader("One", 1);
    deferred.m_Shader.m_InstanceID = one->GetInstanceID();
    EXPECT_EQ(GetBuiltinShaderMaterial(deferred, slot, 2), nullptr);
    EXPECT_EQ(slot.Get(), nullptr);
    // Fatal on purpose: the next line calls back() on the log, which needs at least one entry.
    ASSERT_EQ(log.Count("This custom render path shader needs to have at least 2 passes."), 1u);
    EXPECT_EQ(log.Get().back().instanceID, one->GetInstanceID());

    Shader* two = MakePassShader("Two", 2);
    deferred.m_Shader.m_InstanceID = two->GetInstanceID();
    EXPECT_EQ(GetBuiltinShaderMaterial(deferred, slot, 2), two);
    Material* material = slot.Get();
    ASSERT_NE(material, nullptr);
    // The lookup made this material, not a helper of the fixture, so its ID is added to the
    // fixture's object list by hand.
    m_Objects.push_back(material->GetInstanceID());
    EXPECT_EQ(material->GetShaderReference(), two);
    EXPECT_EQ(material->GetHideFlags(), 61u);

    // Back to the one-pass shader: the error again, and the feature keeps the earlier material.
    deferred.m_Shader.m_InstanceID = one->GetInstanceID();
    EXPECT_EQ(GetBuiltinShaderMaterial(deferred, slot, 2), nullptr);
    EXPECT_EQ(log.Count("This custom render path shader needs to have at least 2 passes."), 2u);
    EXPECT_EQ(slot.Get(), material);
    EXPECT_EQ(material->GetShaderReference(), two);

    // Another valid shader re-points the same material.
    Shader* other = MakePassShader("Other", 2);
    deferred.m_Shader.m_InstanceID = other->GetInstanceID();
    // The pass count is a minimum: a two-pass shader meets a request for 1. The slot keeps its
    // material object and just the shader reference changes.
    EXPECT_EQ(GetBuiltinShaderMaterial(deferred, slot, 1), other);
    EXPECT_EQ(slot.Get(), material);
    EXPECT_EQ(material->GetShaderReference(), other);
}

namespace
{
// The settings with the given preloaded collections (instance IDs), set through the stream form.
void LoadPreloaded(GraphicsView& loaded, const std::vector<int32_t>& ids)
{
    // Serves as the source of default bytes; the patched result goes into the caller's instance.
    GraphicsView view;
    TypeTree tree;
    const std::vector<uint8_t> bytes = Written(view, tree);
    std::vector<uint8_t> edited(bytes.begin(), bytes.begin() + 8 * 16);
    auto put = [&edited](auto v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        edited.insert(edited.end(), p, p + sizeof(v));
    };
    // No always-included shaders, so the preloaded count follows directly after this one.
    put(int32_t(0));
    put(int32_t(ids.size()));
    for (int32_t id : ids)
    {
        put(id);
        put(int64_t(0));
    }
    edited.insert(edited.end(), bytes.begin() + 8 * 16 + 8, bytes.end());
    // A fatal failure leaves just this helper and the calling test runs on, which is why the
    // caller checks the list size itself.
    ASSERT_TRUE(ReadFromBytes(loaded, edited));
}

void RecordCollection(Object& collection, void* userData)
{
    // userData must be the vector handed to WarmUpPreloadedShaders; the cast has no way to check
    // it.
    static_cast<std::vector<int32_t>*>(userData)->push_back(collection.GetInstanceID());
}
} // namespace

TEST_F(BuiltinShaderMaterialTest, PreloadedCollectionsWarmUpInOrderAndMissingOnesAreSkipped)
{
    Shader* shader = MakePassShader("Preloaded", 1);
    auto makeCollection = [this, shader] {
        ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(Object::Produce(
            TypeOf<ShaderVariantCollection>(), TypeOf<ShaderVariantCollection>(), 0, kMemTest, kCreateObjectDefault));
        collection->Reset();
        collection->AddVariant(shader, "", kPassAlways);
        m_Objects.push_back(collection->GetInstanceID());
        return collection;
    };
    ShaderVariantCollection* first = makeCollection();
    ShaderVariantCollection* second = makeCollection();
    GraphicsView loaded;
    // The second collection is listed first, so the visits show list order rather than creation
    // order. The middle ID belongs to no object made here and must be passed over without ending
    // the walk.
    LoadPreloaded(loaded, {second->GetInstanceID(), 424242, first->GetInstanceID()});
    ASSERT_EQ(loaded.manager->GetPreloadedShaders().size(), 3u);

    std::vector<int32_t> visited;
    loaded.manager->WarmUpPreloadedShaders(&RecordCollection, &visited);
    EXPECT_EQ(visited, (std::vector<int32_t>{second->GetInstanceID(), first->GetInstanceID()}));

    // The class start-up hands the loaded manager's list to the shader library's warm-up, which
    // the player runs before the first scene loads.
    GameManager* previous = GetGameManagerByIndex(kGraphicsSettingsIndex);
    SetGameManagerByIndex(kGraphicsSettingsIndex, loaded.manager);
    WarmUpPreloadedShaderCollections();
    SetGameManagerByIndex(kGraphicsSettingsIndex, previous);
    // RecordCollection just notes IDs and warms nothing, so the warmed-up state comes from the
    // start-up call above.
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
}
