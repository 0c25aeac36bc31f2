/*
 * Checks the player settings record from three sides: its repair and after-load steps, its binary
 * stream, and its conversion from older layouts. A typical case fills a ManagerSample, then calls
 * a manager method or writes the sample to bytes and reads them into a second one. Older layouts
 * are small structs that supply both a type tree and matching bytes for the converting read. Cases
 * that change the game manager slot, the graphics device, the cursor record or the logger's stack
 * trace modes put them back at the end, because that state lives outside the sample.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/logging/Log.h"
#include "objects/managers/GameManager.h"
#include "player/ManagerTransfer.h"
#include "player/input/Cursor.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/settings/PlayerSettings.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferFlags.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
// Old layouts of the player settings record, for converting reads.
struct OldNamedPlayerSettings
{
    int32_t defaultWebScreenWidth = 0;
    // The type string is that of the current record, so the generated tree presents these bytes as
    // a stored PlayerSettings and not as some other type.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
    }
};

// The current record no longer writes mobileMTRenderingBaked, so a stream that holds it has to
// come from a separate layout. Both flags start true, which lets a reader that drops one of them
// be noticed.
struct BakedPlayerSettings
{
    bool m_MTRendering = true;
    bool mobileMTRenderingBaked = true;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MTRendering, "m_MTRendering");
        transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked");
        // Two bools take two bytes; the alignment pads the stream to the next multiple of four,
        // here from 2 to 4 bytes.
        transfer.Align();
    }
};

// Turns an old layout into a tree and bytes and reads them into the view by conversion. The tree
// must come from the same object type as the bytes, since it is the reader's description of them.
// A failed ASSERT here returns from this helper alone; the calling test goes on and its own checks
// then run against an unfilled view.
template<class Old>
void ReadOld(Old& old, ManagerView<PlayerSettings>& view)
{
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
}

// The type of the first node of that name, or null.
const char* TypeOfNode(const TypeTree& tree, const char* name)
{
    // The search runs in node order over nested nodes too, so a name used at several depths gives
    // the type of its earliest node. Null means that no node has the name, which callers use to
    // prove a field is absent.
    for (const TypeTreeNode& node : tree.m_Nodes)
        if (std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return tree.GetString(node.m_TypeStrOffset);
    return nullptr;
}

// Lets the splash block be written and read by itself, without the rest of the player settings
// around it. It borrows the pointer, so the manager that holds the settings must outlive the view.
struct SplashView
{
    SplashScreenSettings* splash;
    static const char* GetTypeString() { return "SplashScreenSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Passes the call straight on without opening a field of its own, so the stream starts
        // with the splash block's first field at offset 0.
        splash->Transfer(transfer);
    }
};
} // namespace

TEST(PlayerSettings, ConsistencyRepairsOutOfRangeValues)
{
    ManagerSample<PlayerSettings> sample;
    PlayerSettings& s = *sample.manager;
    s.Reset();
    s.m_StackTraceTypes.clear();
    // Seven entries, one more than the list may hold. The repair cuts the tail and keeps the
    // order, so index 5 still holds its 2 and the last 0 is gone.
    for (int32_t v : {0, 2, 0, 2, 0, 2, 0})
        s.m_StackTraceTypes.push_back(v);
    // Each value lies outside its range on a known side: a density of 0 becomes 30, a colour space
    // of -3 becomes 0, and a threshold of 500 becomes 100.
    s.targetPixelDensity = 0;
    s.m_ActiveColorSpace = -3;
    s.xboxOnePresentImmediateThreshold = 500;
    s.CheckConsistency();
    ASSERT_EQ(6u, s.m_StackTraceTypes.size());
    EXPECT_EQ(2, s.m_StackTraceTypes[5]);
    EXPECT_EQ(30, s.targetPixelDensity);
    EXPECT_EQ(0, s.m_ActiveColorSpace);
    EXPECT_EQ(100u, s.xboxOnePresentImmediateThreshold);

    // The second round covers the other ends: an empty list is filled up to six entries of 1, a
    // density of 5000 drops to 1000, and a colour space of 7 drops to 1.
    s.m_StackTraceTypes.clear();
    s.targetPixelDensity = 5000;
    s.m_ActiveColorSpace = 7;
    // Capturing starts just before the second repair, so the empty log at the end shows that
    // values are corrected silently.
    LogCapture log;
    s.CheckConsistency();
    ASSERT_EQ(6u, s.m_StackTraceTypes.size());
    for (int32_t v : s.m_StackTraceTypes)
        EXPECT_EQ(1, v);
    EXPECT_EQ(1000, s.targetPixelDensity);
    EXPECT_EQ(1, s.m_ActiveColorSpace);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PlayerSettings, AutorotationByOrientationIndex)
{
    ManagerSample<PlayerSettings> sample;
    // One flag is switched off to tie it to its index: 2 is now refused while 0 stays allowed.
    // Index 4 lies past the known orientations, so it is refused as well and leaves one message in
    // the log.
    sample.manager->allowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(sample.manager->IsAutorotationAllowed(0));
    EXPECT_FALSE(sample.manager->IsAutorotationAllowed(2));
    LogCapture log;
    EXPECT_FALSE(sample.manager->IsAutorotationAllowed(4));
    EXPECT_EQ(1u, log.Count("orientation out of range"));
}

TEST(PlayerSettings, RunInBackgroundIsTheLoadedSettingsFlagAndFalseWithoutThem)
{
    // The case depends on an empty settings slot at the start. A manager left registered by an
    // earlier test would fail here, before the fallback value of false is checked.
    ASSERT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_FALSE(PlayerSettings::GetRunInBackground());
    ManagerSample<PlayerSettings> sample;
    SetGameManagerByIndex(kPlayerSettingsIndex, sample.manager);
    // Going through both values shows that the static getter follows the registered object; a
    // getter that returned a constant would fail one of the two rounds.
    for (bool runInBackground : {true, false})
    {
        sample.manager->runInBackground = runInBackground;
        EXPECT_EQ(PlayerSettings::GetRunInBackground(), runInBackground);
    }
    // Empties the slot so that it does not go on naming this test's sample, and so that a later
    // case can again start without settings.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

TEST(PlayerSettings, ResetLeavesTheIdentityAndMakesSixStackTraceModes)
{
    ManagerSample<PlayerSettings> sample;
    // Construction alone leaves the list empty. The six entries checked further down therefore
    // come from Reset.
    EXPECT_TRUE(sample.manager->m_StackTraceTypes.empty());
    // All three fields get values that differ from the defaults. After Reset the company name and
    // the GUID are still the ones set here, while the version is back at "1.0".
    sample.manager->companyName = "Makers";
    sample.manager->productGUID = GUID(1, 2, 3, 4);
    sample.manager->bundleVersion = "9";
    sample.manager->Reset();
    EXPECT_EQ(core::string("Makers"), sample.manager->companyName);
    EXPECT_EQ(GUID(1, 2, 3, 4), sample.manager->productGUID);
    EXPECT_EQ(core::string("1.0"), sample.manager->bundleVersion);
    EXPECT_EQ(core::string("public.app-category.games"), sample.manager->macAppStoreCategory);
    EXPECT_EQ(6u, sample.manager->m_StackTraceTypes.size());
    // A fatal check, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(1u, sample.manager->m_ColorGamuts.size());
    EXPECT_EQ(0, sample.manager->m_ColorGamuts[0]);
}

TEST(PlayerSettings, AwakeAfterLoadSetsTheLoggersStackTraceModesFromSixEntries)
{
    ManagerSample<PlayerSettings> sample;
    sample.manager->m_StackTraceTypes.clear();
    // Just three of the six modes are stored. The after-load step fills the rest with 1 before the
    // logger gets them, so {2, 0, 2} arrives as {2, 0, 2, 1, 1, 1}.
    for (int32_t v : {2, 0, 2})
        sample.manager->m_StackTraceTypes.push_back(v);
    sample.manager->AwakeAfterLoad(kDidLoadFromDisk);
    const int expected[6] = {2, 0, 2, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], GetStackTraceLogType(i)) << i;
    // The modes belong to the logger and outlast the sample, so without this call later tests
    // would log with the values loaded here.
    ResetStackTraceLogTypes();
}

// The default cursor is applied by loads from disk, and only once a device can show it.
TEST(PlayerSettings, AwakeAfterLoadSetsTheDefaultCursorForLoadsWithADevice)
{
    // Rows pair a load mode with the presence of a device. With a device, modes 1, 2 and
    // kDidLoadFromDisk apply the cursor, while 0, 4 and 8 leave it alone; the last row shows that
    // a disk load without a device changes nothing.
    const struct
    {
        int32_t mode;
        bool device;
        bool applied;
    } cases[] = {{1, true, true},  {2, true, true},  {kDidLoadFromDisk, true, true}, {0, true, false},
                 {4, true, false}, {8, true, false}, {kDidLoadFromDisk, false, false}};
    ManagerSample<PlayerSettings> sample;
    ManagerSample<PlayerSettings> texture; // any live object names a cursor texture here
    sample.manager->defaultCursor.SetInstanceID(texture.manager->GetInstanceID());
    sample.manager->cursorHotspot = Vector2f(5, 6);
    // The device lives on this stack frame while a global pointer names it, so the pointer has to
    // be cleared before the test returns.
    NullGfxDevice device;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << (c.device ? " with a device" : " without a device"));
        // The record is global and keeps its changed flag. Clearing it per row stops an earlier
        // applied cursor from making a later row look applied.
        GetCursorRecord() = CursorRecord();
        SetPlayerGfxDevice(c.device ? &device : nullptr);
        sample.manager->AwakeAfterLoad(AwakeFromLoadMode(c.mode));
        const CursorRecord& record = GetCursorRecord();
        EXPECT_EQ(c.applied, record.changed);
        // A row that applies nothing must leave the cleared record as it was, which means instance
        // 0 and a zero hotspot.
        EXPECT_EQ(c.applied ? texture.manager->GetInstanceID() : 0, record.current.textureInstanceID);
        EXPECT_EQ(c.applied ? Vector2f(5, 6) : Vector2f(), record.current.hotspot);
    }
    SetPlayerGfxDevice(nullptr);
    GetCursorRecord() = CursorRecord();
    ResetStackTraceLogTypes();
}

TEST(PlayerSettings, AnOldFieldNameFillsItsCurrentField)
{
    OldNamedPlayerSettings old;
    old.defaultWebScreenWidth = 1234;
    ManagerSample<PlayerSettings> sample;
    // Reset supplies the one colour gamut entry that the read must leave in place, as the old
    // layout says nothing about that list.
    sample.manager->Reset();
    ReadOld(old, sample);
    // The value was stored as defaultWebScreenWidth, so 1234 can get here only if the converting
    // read maps the old name to the new field.
    EXPECT_EQ(1234, sample.manager->defaultScreenWidthWeb);
    // A file without "m_ColorGamuts" keeps the single default entry.
    ASSERT_EQ(1u, sample.manager->m_ColorGamuts.size());
    EXPECT_EQ(0, sample.manager->m_ColorGamuts[0]);
}

TEST(PlayerSettings, TheBakedThreadingFlagIsOnlyReadNeverWritten)
{
    ManagerSample<PlayerSettings> written;
    written.manager->Reset();
    // Set to true before writing, so a stream that did carry the flag would bring true back. The
    // fresh manager reads false instead.
    written.manager->mobileMTRenderingBaked = true;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(written, bytes));
    ManagerSample<PlayerSettings> read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_FALSE(read.manager->mobileMTRenderingBaked);

    TypeTree tree;
    GenerateTypeTree(written, tree);
    // Looking up a neighbouring field first proves that the search works on this tree, which gives
    // the null result for the baked flag its meaning.
    EXPECT_STREQ("bool", TypeOfNode(tree, "m_MTRendering"));
    EXPECT_EQ(nullptr, TypeOfNode(tree, "mobileMTRenderingBaked"));

    BakedPlayerSettings baked;
    ManagerSample<PlayerSettings> fromBakedFile;
    // The same field is still accepted from a layout that contains it, so older data keeps its
    // setting although new data never stores it.
    ReadOld(baked, fromBakedFile);
    EXPECT_TRUE(fromBakedFile.manager->mobileMTRenderingBaked);
}

TEST(PlayerSettings, TheCursorHotspotNodeAloneCarriesTheVectorValueFlag)
{
    ManagerSample<PlayerSettings> settings;
    settings.manager->Reset();
    TypeTree tree;
    GenerateTypeTree(settings, tree);
    const struct
    {
        const char* name;
        bool vectorValue;
    } nodes[] = {{"cursorHotspot", true}, {"defaultCursor", false}, {"defaultScreenWidth", false}, {"m_MTRendering", false}};
    for (const auto& expected : nodes)
    {
        const TypeTreeNode* node = nullptr;
        // The loop has no break; the null test on node is what keeps the first match when a name
        // occurs again deeper in the tree.
        for (const TypeTreeNode& n : tree.m_Nodes)
            if (node == nullptr && std::strcmp(tree.GetString(n.m_NameStrOffset), expected.name) == 0)
                node = &n;
        ASSERT_NE(node, nullptr) << expected.name;
        // Masks a single bit, because the node's flag word may hold other flags that this case
        // makes no claim about.
        EXPECT_EQ((node->m_MetaFlag & kMetaVectorValue) != 0, expected.vectorValue) << expected.name;
    }
}

TEST(PlayerSettings, FullscreenModeZeroLoadsAsOneAndIsWrittenAsHeld)
{
    ManagerSample<PlayerSettings> sample;
    sample.manager->Reset();
    sample.manager->macFullscreenMode = 0;
    std::vector<uint8_t> first, second;
    // Writing has a side effect here: the stream gets the held 0, and afterwards the field in
    // memory is 1. That is why a second write of the same object gives different bytes.
    ASSERT_TRUE(WriteToBytes(sample, first));
    EXPECT_EQ(1, sample.manager->macFullscreenMode);
    ASSERT_TRUE(WriteToBytes(sample, second));
    // The two writes differ in exactly the one field, written as 0 then 1.
    ASSERT_EQ(first.size(), second.size());
    // Collects the offsets at which the streams disagree. A stored int going from 0 to 1 changes a
    // single byte, so one entry proves that no other field moved.
    std::vector<size_t> differ;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != second[i])
            differ.push_back(i);
    ASSERT_EQ(1u, differ.size());
    EXPECT_EQ(0, first[differ[0]]);
    EXPECT_EQ(1, second[differ[0]]);

    // The first stream still holds the 0, so this read shows that loading turns it into 1 as well.
    ManagerSample<PlayerSettings> read;
    ASSERT_TRUE(ReadFromBytes(read, first));
    EXPECT_EQ(1, read.manager->macFullscreenMode);
}

TEST(PlayerSettings, AspectRatioAndVRRecordsByteByByte)
{
    AspectRatios ratios;
    // With these two flags off, the stream has ones at offsets 0, 2 and 3. Its length is 8, a
    // multiple of four.
    ratios.supported[kAspectOthers] = false;
    ratios.supported[kAspect5by4] = false;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(ratios, bytes));
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 0}), bytes);

    VRSettings vr;
    // Distinct numbers make each field recognisable in the stream. Fields left alone show their
    // defaults, such as the closing 1 of the daydream record and the leading 1 of the hololens
    // record.
    vr.cardboard.depthFormat = 2;
    vr.cardboard.enableTransitionView = true;
    vr.daydream.depthFormat = 3;
    vr.daydream.enableVideoLayer = true;
    vr.daydream.minimumSupportedHeadTracking = 4;
    vr.hololens.depthBufferSharingEnabled = true;
    vr.oculus.dashSupport = true;
    // The vector still holds the aspect ratio bytes, so the comparison also relies on the write
    // replacing its contents. The whole record is 8 + 16 + 8 + 4 = 36 bytes.
    ASSERT_TRUE(WriteToBytes(vr, bytes));
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, 1, 0, 0, 0,                          // cardboard
        3, 0, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,  // daydream
        1, 0, 0, 0, 1, 0, 0, 0,                          // hololens
        0, 1, 0, 0,                                      // oculus
    };
    EXPECT_EQ(expected, bytes);
    TypeTree tree;
    GenerateTypeTree(vr, tree);
    // This member has a node in the tree but adds no bytes: the expected stream begins directly
    // with the cardboard record.
    EXPECT_STREQ("DeviceNone", TypeOfNode(tree, "none"));
    // Cardboard and daydream share a type name although their records are 8 and 16 bytes long, so
    // the name alone does not identify the layout.
    EXPECT_STREQ("Google", TypeOfNode(tree, "cardboard"));
    EXPECT_STREQ("Google", TypeOfNode(tree, "daydream"));
    EXPECT_STREQ("HoloLens", TypeOfNode(tree, "hololens"));
}

TEST(SplashScreenSettings, TheOldDefaultColourOfVersionTwelveBecomesTheNewDefault)
{
    // The first row is the one that converts. The second shows that the same colour stored at
    // version 13 is taken as a deliberate value, and the third that version 12 leaves any other
    // colour unchanged.
    const struct
    {
        int version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    } cases[] = {
        {12, GetOldDefaultSplashScreenBackgroundColor(), GetDefaultSplashScreenBackgroundColor()},
        {13, GetOldDefaultSplashScreenBackgroundColor(), GetOldDefaultSplashScreenBackgroundColor()},
        {12, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ManagerSample<PlayerSettings> written;
        written.manager->Reset();
        written.manager->GetSplashScreenSettings().m_BackgroundColor = c.stored;
        TypeTree tree;
        GenerateTypeTree(written, tree);
        // Node 0 is the root. Changing its version relabels current bytes as older data without
        // altering the layout, so a difference in the result comes from the version rule alone.
        tree.m_Nodes[0].m_Version = c.version;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(written, bytes));
        ManagerSample<PlayerSettings> read;
        ASSERT_TRUE(ReadFromBytesConverting(read, tree, bytes));
        const ColorRGBAf& color = read.manager->GetSplashScreenSettings().m_BackgroundColor;
        EXPECT_EQ(c.expected.r, color.r);
        EXPECT_EQ(c.expected.g, color.g);
        EXPECT_EQ(c.expected.b, color.b);
        EXPECT_EQ(c.expected.a, color.a);
    }
}

TEST(SplashScreenSettings, TwoLogosWriteTheirCountAndTwoSixteenByteRecords)
{
    ManagerSample<PlayerSettings> settings;
    SplashScreenSettings& splash = settings.manager->GetSplashScreenSettings();
    EXPECT_EQ(settings.manager, splash.GetOwner());
    splash.m_Logos.resize_initialized(2);
    splash.m_Logos[0].logo.SetInstanceID(7);
    splash.m_Logos[0].duration = 2.0f;
    splash.m_Logos[1].logo.SetInstanceID(9);
    splash.m_Logos[1].duration = 0.5f;
    SplashView view{&splash};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes));
    // Colour 16, two flags padded to 4, four numbers 16, four floats 16, two rectangles 32.
    const size_t at = 16 + 4 + 16 + 16 + 32;
    // The offset at is 84. After it come the 4-byte count, two records of 16 bytes, and three
    // object references of 12 bytes each (a 4-byte file ID and an 8-byte path ID), which makes 156
    // in total.
    ASSERT_EQ(at + 4 + 32 + 36, bytes.size());
    int32_t count = 0;
    memcpy(&count, bytes.data() + at, 4);
    EXPECT_EQ(2, count);
    for (int i = 0; i < 2; ++i)
    {
        int32_t fileID = 0;
        // Starts at -1 so that the expected 0 must have come from the stream.
        int64_t pathID = -1;
        float duration = 0.0f;
        // A record holds the file ID at +0, the path ID at +4 and the duration at +12. For the
        // second logo that gives offsets 104, 108 and 116. Copying with memcpy matters because the
        // 8-byte path ID is not on an 8-byte boundary.
        memcpy(&fileID, bytes.data() + at + 4 + 16 * i, 4);
        memcpy(&pathID, bytes.data() + at + 8 + 16 * i, 8);
        memcpy(&duration, bytes.data() + at + 16 + 16 * i, 4);
        EXPECT_EQ(i == 0 ? 7 : 9, fileID);
        EXPECT_EQ(0, pathID);
        EXPECT_EQ(i == 0 ? 2.0f : 0.5f, duration);
    }
}

// A file of an older layout that has only the colour: everything else stays as it was.
struct ColourOnlySplash
{
    ColorRGBAf color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    static const char* GetTypeString() { return "SplashScreenSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color, "m_SplashScreenBackgroundColor");
    }
};

TEST(SplashScreenSettings, ReadingLogosYieldsTheStoredRecordsAndAMissingArrayKeepsTheOldOne)
{
    ManagerSample<PlayerSettings> written;
    SplashScreenSettings& source = written.manager->GetSplashScreenSettings();
    source.m_Logos.resize_initialized(3);
    for (int i = 0; i < 3; ++i)
    {
        // IDs 20, 21, 22 and durations 1.5, 2.5, 3.5 differ per record, so swapped or repeated
        // records would be seen after the read.
        source.m_Logos[i].logo.SetInstanceID(20 + i);
        source.m_Logos[i].duration = 1.5f + i;
    }
    SplashView sourceView{&source};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sourceView, bytes));

    ManagerSample<PlayerSettings> read;
    SplashScreenSettings& target = read.manager->GetSplashScreenSettings();
    SplashView targetView{&target};
    ASSERT_TRUE(ReadFromBytes(targetView, bytes));
    ASSERT_EQ(3u, target.m_Logos.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(20 + i, target.m_Logos[i].logo.GetInstanceID());
        EXPECT_EQ(1.5f + i, target.m_Logos[i].duration);
    }

    ColourOnlySplash old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    ASSERT_TRUE(WriteToBytes(old, bytes));
    // Reads into the target that already holds three logos. The old layout has no logo array, so
    // the colour changes while the third logo keeps its ID 22 and duration 3.5.
    ASSERT_TRUE(ReadFromBytesConverting(targetView, tree, bytes));
    EXPECT_EQ(0.5f, target.m_BackgroundColor.g);
    ASSERT_EQ(3u, target.m_Logos.size());
    EXPECT_EQ(22, target.m_Logos[2].logo.GetInstanceID());
    EXPECT_EQ(3.5f, target.m_Logos[2].duration);
}

// The record's own fields in transfer order, with their type-tree types and where the stream
// aligns after them (" A"); the splash block sits inline after the cursor hotspot.
TEST(PlayerSettings, TheFieldsInTransferOrderWithTheirTypesAndAlignment)
{
    // Each entry has the form depth, type, name, and the comparison covers the full list in order.
    // Moving, renaming or retyping a field, or changing its alignment, fails here; such a change
    // alters what existing data means.
    const std::vector<std::string> expected = {
        "1 GUID productGUID", "1 bool AndroidProfiler", "1 bool AndroidFilterTouchesWhenObscured A",
        "1 int defaultScreenOrientation", "1 int targetDevice", "1 bool useOnDemandResources A",
        "1 int accelerometerFrequency A", "1 string companyName", "1 string productName",
        "1 PPtr<Texture2D> defaultCursor", "1 Vector2f cursorHotspot",
        // The splash block.
        "1 ColorRGBA m_SplashScreenBackgroundColor", "1 bool m_ShowTolvaSplashScreen", "1 bool m_ShowTolvaSplashLogo A",
        "1 float m_SplashScreenOverlayOpacity", "1 int m_SplashScreenAnimation", "1 int m_SplashScreenLogoStyle",
        "1 int m_SplashScreenDrawMode A", "1 float m_SplashScreenBackgroundAnimationZoom",
        "1 float m_SplashScreenLogoAnimationZoom", "1 float m_SplashScreenBackgroundLandscapeAspect",
        "1 float m_SplashScreenBackgroundPortraitAspect", "1 Rectf m_SplashScreenBackgroundLandscapeUvs",
        "1 Rectf m_SplashScreenBackgroundPortraitUvs", "1 vector m_SplashScreenLogos A",
        "1 PPtr<Texture2D> m_SplashScreenBackgroundLandscape", "1 PPtr<Texture2D> m_SplashScreenBackgroundPortrait",
        "1 PPtr<Texture2D> m_VirtualRealitySplashScreen",
        // Back in the record.
        "1 PPtr<Texture2D> m_HolographicTrackingLossScreen", "1 int defaultScreenWidth", "1 int defaultScreenHeight",
        "1 int defaultScreenWidthWeb", "1 int defaultScreenHeightWeb", "1 int m_StereoRenderingPath",
        "1 int m_ActiveColorSpace", "1 bool m_MTRendering A", "1 vector m_StackTraceTypes A",
        "1 int iosShowActivityIndicatorOnLoading", "1 int androidShowActivityIndicatorOnLoading",
        "1 int tizenShowActivityIndicatorOnLoading", "1 int iosAppInBackgroundBehavior", "1 int displayResolutionDialog",
        "1 bool iosAllowHTTPDownload", "1 bool allowedAutorotateToPortrait", "1 bool allowedAutorotateToPortraitUpsideDown",
        "1 bool allowedAutorotateToLandscapeRight", "1 bool allowedAutorotateToLandscapeLeft", "1 bool useOSAutorotation",
        "1 bool use32BitDisplayBuffer", "1 bool preserveFramebufferAlpha", "1 bool disableDepthAndStencilBuffers A",
        "1 int androidBlitType A", "1 bool defaultIsFullScreen", "1 bool defaultIsNativeResolution",
        "1 bool macRetinaSupport", "1 bool runInBackground", "1 bool captureSingleScreen", "1 bool muteOtherAudioSources",
        "1 bool Prepare IOS For Recording", "1 bool Force IOS Speakers When Recording A", "1 int deferSystemGesturesMode",
        "1 bool hideHomeButton", "1 bool submitAnalytics", "1 bool usePlayerLog", "1 bool bakeCollisionMeshes",
        "1 bool forceSingleInstance", "1 bool resizableWindow", "1 bool useMacAppStoreValidation A",
        "1 string macAppStoreCategory", "1 bool gpuSkinning", "1 bool graphicsJobs", "1 bool xboxPIXTextureCapture",
        "1 bool xboxEnableAvatar", "1 bool xboxEnableKinect", "1 bool xboxEnableKinectAutoTracking",
        "1 bool xboxEnableFitness", "1 bool visibleInBackground", "1 bool allowFullscreenSwitch A",
        "1 int graphicsJobMode", "1 int macFullscreenMode", "1 int d3d11FullscreenMode A",
        "1 unsigned int xboxSpeechDB", "1 bool xboxEnableHeadOrientation A", "1 bool xboxEnableGuest A",
        "1 bool xboxEnablePIXSampling A", "1 bool metalFramebufferOnly", "1 bool n3dsDisableStereoscopicView",
        "1 bool n3dsEnableSharedListOpt", "1 bool n3dsEnableVSync", "1 int xboxOneResolution", "1 int xboxOneSResolution",
        "1 int xboxOneXResolution", "1 int xboxOneMonoLoggingLevel", "1 int xboxOneLoggingLevel",
        "1 bool xboxOneDisableEsram A", "1 unsigned int xboxOnePresentImmediateThreshold",
        "1 int videoMemoryForVertexBuffers", "1 int psp2PowerMode", "1 bool psp2AcquireBGM A", "1 int wiiUTVResolution",
        "1 int wiiUGamePadMSAA", "1 bool wiiUSupportsNunchuk", "1 bool wiiUSupportsClassicController",
        "1 bool wiiUSupportsBalanceBoard", "1 bool wiiUSupportsMotionPlus", "1 bool wiiUSupportsProController",
        "1 bool wiiUAllowScreenCapture A", "1 int wiiUControllerCount", "1 AspectRatios m_SupportedAspectRatios",
        "1 string bundleVersion", "1 vector preloadedAssets A", "1 int metroInputSource",
        "1 bool wsaTransparentSwapchain A", "1 bool m_HolographicPauseOnTrackingLoss",
        "1 bool xboxOneDisableKinectGpuReservation", "1 bool xboxOneEnable7thCore A", "1 VRSettings vrSettings A",
        "1 bool protectGraphicsMemory A", "1 bool useHDRDisplay A", "1 vector m_ColorGamuts A",
        "1 int targetPixelDensity", "1 int resolutionScalingMode", "1 int androidSupportedAspectRatio",
        "1 float androidMaxAspectRatio A", "1 string cloudProjectId", "1 string projectName", "1 string organizationId",
        "1 bool cloudEnabled", "1 bool enableNativePlatformBackendsForNewInputSystem",
        "1 bool disableOldInputManagerSupport"};
    ManagerSample<PlayerSettings> sample;
    TypeTree tree;
    GenerateTypeTree(sample, tree);
    std::vector<std::string> fields;
    // Keeps the direct children of the root. The prefix test includes the blank, so a deeper node
    // such as an array element, printed with a higher depth, is left out.
    for (const std::string& line : FlattenTree(tree))
        if (line.rfind("1 ", 0) == 0)
            fields.push_back(line);
    EXPECT_EQ(expected, fields);
}

TEST(PlayerSettings, TransfersConform)
{
    ManagerSample<PlayerSettings> sample;
    PlayerSettings& s = *sample.manager;
    s.Reset();
    s.companyName = "Makers";
    s.productName = "Side View";
    s.defaultCursor.SetInstanceID(11);
    s.cursorHotspot = Vector2f(2.0f, 3.0f);
    s.m_HolographicTrackingLossScreen.SetInstanceID(12);
    s.GetSplashScreenSettings().m_Logos.resize_initialized(1);
    s.GetSplashScreenSettings().m_Logos[0].logo.SetInstanceID(13);
    s.GetSplashScreenSettings().m_BackgroundPortrait.SetInstanceID(14);
    // One of the two references stays unset, so the list carries an empty reference next to a
    // filled one.
    s.preloadedAssets.resize(2);
    s.preloadedAssets[0].SetInstanceID(15);
    // Reset already left one entry of 0, so the list is now {0, 3} and differs from the default in
    // both length and content.
    s.m_ColorGamuts.push_back(3);
    s.vrSettings.daydream.maximumSupportedHeadTracking = 2;
    s.cloudProjectId = "cloud";
    ExpectTransferConformance(sample);
    // Repeats the checks with file references enabled, since object references such as the cursor
    // and the logos may take another path under that flag.
    ExpectTransferConformance(sample, kTransferFileReferences);
}
