// Physics2DSettings: defaults and the tuning push, CheckConsistency, the serialized form and
// older data, the layer matrix, and the calls into the 2D world.
#include <gtest/gtest.h>

#include <initializer_list>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "box2d/b2_common.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "objects/base/ObjectModel.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferConversions.h"
#include "support/LogCapture.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/contacts/ContactRecorder2D.h"
#include "physics2d/world/TestJoint2D.h"
#include "physics2d/joints/TestJoints2D.h"
#include "player/time/TimeManager.h"
#include "objects/messages/MessageHandler.h"
#include "support/FieldRenameChecks.h"

namespace
{
// Checks how a physics settings object gets its defaults, repairs bad values, stores and loads its
// fields, and passes them on to Box2D's global tuning values and the 2D world. The environment
// registers the classes before the tests run, and SettingsObject produces and destroys the objects
// they work on. Several tests share one path: Written turns an object into bytes, a field is
// patched at a fixed offset, the bytes are read back, and CheckConsistency or AwakeAfterLoad runs
// before the result is compared. Those offsets hold only while the field order stays as the stream
// form test lists it.
class Physics2DEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterPhysics2DClasses();
            RegisterContactRecorder2DClass();
            RegisterTestJoint2DClass();
            RegisterTestJoints2DClasses();
            TimeManager::RegisterClass();
        });
        RegisterContactRecorder2DMessages();
        // Resolving follows the registration of the recorder's messages, so they are already known
        // when the callbacks are looked up.
        GetMessageHandler().ResolveCallbacks();
    }
    void TearDown() override { CleanupObjectModel(); }
};
// Runs during static initialization, before main. GoogleTest takes ownership of the environment,
// so it must not be deleted here.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new Physics2DEnvironment);

// A settings object, Reset as a new one is.
struct SettingsObject
{
    // Reset also pushes the default tuning values into Box2D's globals, so making one of these
    // replaces whatever an earlier object left there.
    SettingsObject()
        : settings(static_cast<Physics2DSettings*>(Object::Produce(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0,
                                                                   kMemTest, kCreateObjectDefault)))
    {
        settings->Reset();
    }
    ~SettingsObject() { DestroySingleObject(settings); }
    // The destructor destroys the object, so a copied wrapper would destroy the same one twice.
    SettingsObject(const SettingsObject&) = delete;
    SettingsObject& operator=(const SettingsObject&) = delete;
    Physics2DSettings* operator->() { return settings; }
    Physics2DSettings* settings;
};

// Records the settings' calls into the 2D world.
class RecordingPhysics2D : public IPhysics2D
{
public:
    MonoObject* CreateCollision2D(const void*) override { return nullptr; }
    void InitializeWorld() override { calls.push_back("InitializeWorld"); }
    void DestroyWorld() override { calls.push_back("DestroyWorld"); }
    void RecreateWorldIfEmpty() override { calls.push_back("RecreateWorldIfEmpty"); }
    // std::to_string prints six decimals, so 1.5 and -2 are recorded as "SetGravity 1.500000
    // -2.000000"; expected strings must use that form.
    void SetGravity(float x, float y) override { calls.push_back("SetGravity " + std::to_string(x) + " " + std::to_string(y)); }
    void DestroyAllContacts() override { calls.push_back("DestroyAllContacts"); }
    // Calls in the order they arrive, so a test can compare sequence as well as content.
    std::vector<std::string> calls;
};

// Serializes the settings and, when a tree is passed, also fills it with the type description of
// the same layout. A failed write marks the test as failed but does not stop it, and the bytes
// gathered so far are still returned.
std::vector<uint8_t> Written(Physics2DSettings& settings, TypeTree* tree = nullptr)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(settings, bytes, 0));
    if (tree != nullptr)
        GenerateObjectTypeTree(settings, *tree, 0);
    return bytes;
}

// Offsets in the stream form: 72 bytes of gravity, reference and numbers, six bools, two
// bytes of alignment, the matrix.
constexpr size_t kFirstBool = 72;
// The six bools end at 78 and are padded to 80, the next multiple of 4. The element count sits
// here as an int32, so entry i of the matrix starts at 84 + 4 * i.
constexpr size_t kMatrixCount = 80;
} // namespace

TEST(Physics2DSettings, ResetGivesTheDefaultsAndPushesTheTuningValues)
{
    SettingsObject s;
    EXPECT_EQ(TypeOf<Physics2DSettings>()->persistentTypeID, 19);
    EXPECT_EQ(s->GetGravity(), Vector2f(0.0f, -9.81f));
    EXPECT_EQ(s->GetDefaultMaterial(), 0);
    EXPECT_EQ(s->GetVelocityIterations(), 8);
    EXPECT_EQ(s->GetPositionIterations(), 3);
    const float floats[] = {s->GetVelocityThreshold(), s->GetMaxLinearCorrection(), s->GetMaxAngularCorrection(),
                            s->GetMaxTranslationSpeed(), s->GetMaxRotationSpeed(), s->GetBaumgarteScale(),
                            s->GetBaumgarteTimeOfImpactScale(), s->GetTimeToSleep(), s->GetLinearSleepTolerance(),
                            s->GetAngularSleepTolerance(), s->GetDefaultContactOffset()};
    const float expected[] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f, 0.01f};
    // Rows count the serialized fields from 1, so the first float, the velocity threshold, is row
    // 5 and the contact offset, at i = 10, is row 15.
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_FLOAT_EQ(floats[i], expected[i]) << "row " << i + 5;
    EXPECT_TRUE(s->GetAutoSimulation());
    EXPECT_TRUE(s->GetQueriesHitTriggers());
    EXPECT_TRUE(s->GetQueriesStartInColliders());
    EXPECT_FALSE(s->GetChangeStopsCallbacks());
    EXPECT_TRUE(s->GetCallbacksOnDisable());
    EXPECT_TRUE(s->GetAutoSyncTransforms());
    EXPECT_EQ(s->GetLayerCollisionMatrix(), std::vector<uint32_t>(32, 0xFFFFFFFFu));

    // The default contact offset ends up as Box2D's polygon radius.
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.01f);
    EXPECT_FLOAT_EQ(b2_velocityThreshold, 1.0f);
    // Angles are stored in degrees and pushed in radians: 8 * pi / 180 = 0.1396263. The same
    // conversion turns 360 into 6.2831855 and the angular sleep tolerance of 2 into 0.0349066.
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 0.13962634f);
    EXPECT_FLOAT_EQ(b2_maxTranslation, 100.0f);
    // The squared limits are separate globals, so a push has to update them together with the
    // plain ones: 100 * 100 = 10000.
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 10000.0f);
    EXPECT_FLOAT_EQ(b2_maxRotation, 6.2831855f);
    EXPECT_FLOAT_EQ(b2_maxRotationSquared, 6.2831855f * 6.2831855f);
    EXPECT_FLOAT_EQ(b2_angularSleepTolerance, 0.034906585f);
    EXPECT_FLOAT_EQ(b2_toiBaumgarte, 0.75f);
}

TEST(Physics2DSettings, CheckConsistencyClampsCountsAndTuningValues)
{
    struct IterationCase
    {
        int32_t stored, expected;
    };
    // Zero and negative counts rise to 1, while 1 and 12 pass unchanged. Both iteration counts get
    // the same stored value in one pass.
    for (const IterationCase& c : {IterationCase{0, 1}, IterationCase{-3, 1}, IterationCase{1, 1}, IterationCase{12, 12}})
    {
        SettingsObject s;
        std::vector<uint8_t> bytes = Written(*s.settings);
        // Gravity takes bytes 0 to 7 and the material reference 8 to 19, which puts the velocity
        // iterations at 20 and the position iterations at 24.
        memcpy(bytes.data() + 20, &c.stored, 4);
        memcpy(bytes.data() + 24, &c.stored, 4);
        ASSERT_TRUE(ReadObjectBytesExactly(*s.settings, bytes));
        s->CheckConsistency();
        EXPECT_EQ(s->GetVelocityIterations(), c.expected) << c.stored;
        EXPECT_EQ(s->GetPositionIterations(), c.expected) << c.stored;
    }
    // Each float of rows 5 to 14 at both bounds, and the contact offset with its own.
    struct FloatCase
    {
        size_t row;
        float stored, expected;
    };
    std::vector<FloatCase> cases;
    // Ten fields share the range 0.0001 to 1000000. Zero is raised as well as negative numbers, so
    // none of them can end up as 0.
    for (size_t row = 5; row <= 14; ++row)
    {
        cases.push_back({row, 0.0f, 0.0001f});
        cases.push_back({row, -5.0f, 0.0001f});
        cases.push_back({row, 2000000.0f, 1000000.0f});
        cases.push_back({row, 3.5f, 3.5f});
        // NaN compares false with everything, so a clamp that only tests for "below minimum" or
        // "above maximum" would let it through. It has to come out as the lower bound.
        cases.push_back({row, std::numeric_limits<float>::quiet_NaN(), 0.0001f});
    }
    // The contact offset has the same lower bound but a much smaller upper one, 1, so 5 is cut to
    // 1 and 0.5 is kept.
    cases.push_back({15, 5.0f, 1.0f});
    cases.push_back({15, 0.0f, 0.0001f});
    cases.push_back({15, 0.5f, 0.5f});
    for (const FloatCase& c : cases)
    {
        SettingsObject s;
        std::vector<uint8_t> bytes = Written(*s.settings);
        // Row 5 starts at byte 28 and each row takes 4 bytes: row 9 is at 28 + 4 * 4 = 44 and row
        // 15 at 28 + 4 * 10 = 68.
        memcpy(bytes.data() + 28 + 4 * (c.row - 5), &c.stored, 4);
        ASSERT_TRUE(ReadObjectBytesExactly(*s.settings, bytes));
        s->CheckConsistency();
        // Writing the object again lets the result be read at the same offset, so the loop needs
        // no getter for each row.
        const std::vector<uint8_t> checked = Written(*s.settings);
        float value = 0.0f;
        memcpy(&value, checked.data() + 28 + 4 * (c.row - 5), 4);
        EXPECT_FLOAT_EQ(value, c.expected) << "row " << c.row << " stored " << c.stored;
    }
}

TEST(Physics2DSettings, StreamFormIsVersionThreeWithOneBytePerBoolAndAlignedMatrix)
{
    SettingsObject s;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(*s.settings, &tree);
    // The version belongs to the stored layout that the field list below spells out, in order.
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 3);
    const std::vector<std::string> expected = {
        "m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations", "m_VelocityThreshold",
        "m_MaxLinearCorrection", "m_MaxAngularCorrection", "m_MaxTranslationSpeed", "m_MaxRotationSpeed",
        "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep", "m_LinearSleepTolerance",
        "m_AngularSleepTolerance", "m_DefaultContactOffset", "m_AutoSimulation", "m_QueriesHitTriggers",
        "m_QueriesStartInColliders", "m_ChangeStopsCallbacks", "m_CallbacksOnDisable", "m_AutoSyncTransforms",
        "m_LayerCollisionMatrix"};
    std::vector<std::string> top;
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        top.push_back(c.GetName());
    EXPECT_EQ(top, expected);
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_DefaultMaterial").GetType(), "PPtr<PhysicsMaterial2D>");
    const TypeTreeIterator element = RootOf(tree).FindChildByPath("m_LayerCollisionMatrix.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.GetType(), "unsigned int");

    // 80 bytes up to the count, 4 for the count and 32 * 4 for the entries give 212 in total.
    ASSERT_EQ(bytes.size(), kMatrixCount + 4 + 32 * 4);
    const uint8_t bools[6] = {1, 1, 1, 0, 1, 1};
    EXPECT_EQ(memcmp(bytes.data() + kFirstBool, bools, 6), 0);
    EXPECT_EQ(bytes[kFirstBool + 6], 0);
    EXPECT_EQ(bytes[kFirstBool + 7], 0);
    int32_t count = 0;
    memcpy(&count, bytes.data() + kMatrixCount, 4);
    EXPECT_EQ(count, 32);

    // Both bytes are set to the opposite of their default, so a load that skipped or swapped the
    // fields would show. Writing the loaded object must then give back exactly the patched bytes.
    bytes[kFirstBool + 3] = 1;  // "m_ChangeStopsCallbacks"
    bytes[kFirstBool + 5] = 0;  // "m_AutoSyncTransforms"
    SettingsObject loaded;
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded.settings, bytes));
    EXPECT_TRUE(loaded->GetChangeStopsCallbacks());
    EXPECT_FALSE(loaded->GetAutoSyncTransforms());
    EXPECT_EQ(Written(*loaded.settings), bytes);
    ObjectView<Physics2DSettings> view(loaded.settings);
    ExpectTransferConformance(view);
}

TEST(Physics2DSettings, OlderFieldNamesAreReadIntoTheirNewFields)
{
    SettingsObject s;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(*s.settings, &tree);
    // The same data under the older names.
    for (TypeTreeNode& node : tree.m_Nodes)
    {
        const std::string name = tree.GetString(node.m_NameStrOffset);
        if (name == "m_QueriesHitTriggers")
            node.m_NameStrOffset = tree.AddString("m_RaycastsHitTriggers");
        else if (name == "m_DefaultContactOffset")
            node.m_NameStrOffset = tree.AddString("m_MinPenetrationForPenalty");
    }
    // False and 0.05 differ from the Reset values true and 0.01, so the checks below fail if the
    // old names are ignored and the defaults remain.
    bytes[kFirstBool + 1] = 0;
    const float offset = 0.05f;
    memcpy(bytes.data() + 68, &offset, 4);
    SettingsObject loaded;
    ASSERT_TRUE(ReadObjectConverting(*loaded.settings, tree, bytes));
    EXPECT_FALSE(loaded->GetQueriesHitTriggers());
    EXPECT_FLOAT_EQ(loaded->GetDefaultContactOffset(), 0.05f);
}

// The 2D classes name their own older fields at class set-up; the joint change reaches every
// concrete joint.
TEST(Physics2DSettings, OlderFieldNamesAreRegisteredByTheirClasses)
{
    ExpectFieldRenamesRegistered({{"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
                                  {"Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers"},
                                  {"Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders"},
                                  {"Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset"},
                                  {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
                                  {"PolygonCollider2D", "m_Poly", "m_Points"},
                                  {"DistanceJoint2D", "m_CollideConnected", "m_EnableCollision"}});
    const TransferConversionRegistry* registry = GetTransferConversionRegistry();
    // The rename is registered under concrete joint names such as DistanceJoint2D, and a lookup by
    // the abstract base's name finds nothing.
    EXPECT_EQ(nullptr, TransferConversionRegistry::FindConversion(registry, "Joint2D", "m_EnableCollision")) << "abstract";
}

TEST(Physics2DSettings, LayerMatrixLookupsAndAShortStoredMatrix)
{
    SettingsObject s;
    LogCapture log;
    // A layer out of range in either argument logs an error and reports "not ignored". 32 is the
    // first number too high and -1 the first too low.
    EXPECT_FALSE(s->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(s->GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 2u);
    // Cleared so that the empty-log check at the end covers only the valid lookups and the short
    // matrix.
    log.Clear();
    EXPECT_FALSE(s->GetIgnoreLayerCollision(31, 31));

    // A stored matrix of 10 entries; entry 3 lets layer 3 collide only with layer 0.
    std::vector<uint8_t> bytes = Written(*s.settings);
    // Cuts the data from 212 to 124 bytes. The stored count must be lowered to 10 as well, so that
    // it agrees with the entries left.
    bytes.resize(kMatrixCount + 4 + 10 * 4);
    const int32_t count = 10;
    memcpy(bytes.data() + kMatrixCount, &count, 4);
    const uint32_t onlyLayer0 = 1u;
    memcpy(bytes.data() + kMatrixCount + 4 + 3 * 4, &onlyLayer0, 4);
    SettingsObject loaded;
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded.settings, bytes));
    // Read as stored; lookups beyond it collide.
    EXPECT_EQ(loaded->GetLayerCollisionMatrix().size(), 10u);
    // Entry 3 is the mask 1, with only bit 0 set. Bit 5 is clear, so the pair (3, 5) is ignored.
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(20, 5));
    // After loading the missing entries are those of Reset.
    loaded->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(loaded->GetLayerCollisionMatrix().size(), 32u);
    // Filling up to 32 entries keeps the stored ones: entry 3 is still 1, while entry 10, the
    // first one added, has all bits set.
    EXPECT_EQ(loaded->GetLayerCollisionMatrix()[3], 1u);
    EXPECT_EQ(loaded->GetLayerCollisionMatrix()[10], 0xFFFFFFFFu);
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(3, 0));
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 5));
    for (int layer = 10; layer < 32; ++layer)
        EXPECT_FALSE(loaded->GetIgnoreLayerCollision(layer, 7)) << layer;
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Physics2DSettings, LoadingCallsTheWorldAndTheClassKeepsItsUnloadCallback)
{
    // Without the 2D world nothing is called, and the push still runs.
    {
        SettingsObject s;
        std::vector<uint8_t> bytes = Written(*s.settings);
        const float rotation = 90.0f;
        // Byte 44 is row 9, the maximum rotation speed. 90 degrees must reach Box2D as pi / 2.
        memcpy(bytes.data() + 44, &rotation, 4);
        ASSERT_TRUE(ReadObjectBytesExactly(*s.settings, bytes));
        s->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_FLOAT_EQ(b2_maxRotation, 1.5707964f);
    }
    RecordingPhysics2D world;
    SetIPhysics2D(&world);
    {
        SettingsObject s;
        s->SetGravity(Vector2f(1.5f, -2.0f));
        // With auto simulation on, waking passes on the gravity and then drops all contacts. The
        // second wake below, with it off, passes on only the gravity.
        s->AwakeAfterLoad(kDidLoadFromDisk);
        std::vector<uint8_t> bytes = Written(*s.settings);
        bytes[kFirstBool] = 0;  // "m_AutoSimulation" off: contacts stay
        ASSERT_TRUE(ReadObjectBytesExactly(*s.settings, bytes));
        s->AwakeAfterLoad(kDidLoadFromDisk);
    }
    // The settings object is already destroyed here, so the resulting RecreateWorldIfEmpty comes
    // from a callback held by the class and not by an instance.
    GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed.Invoke();
    // The recorder is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    SetIPhysics2D(nullptr);
    const std::vector<std::string> expected = {"SetGravity 1.500000 -2.000000", "DestroyAllContacts",
                                               "SetGravity 1.500000 -2.000000", "RecreateWorldIfEmpty"};
    EXPECT_EQ(world.calls, expected);
}

TEST(Physics2DSettings, TransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    // The sweep returns the names of the classes it checked. Looking for these two catches a class
    // that was left out and so could never have failed.
    EXPECT_NE(std::find(checked.begin(), checked.end(), "Physics2DSettings"), checked.end());
    EXPECT_NE(std::find(checked.begin(), checked.end(), "PhysicsMaterial2D"), checked.end());
}
