/*
 * Follows a property through a binding table: registration stores a name with its accessors,
 * GenerateBinding turns the name into a hash, BindValue turns the hash into an entry index in the
 * BoundCurve, and float reads and writes reach the accessors through that index. The accessors
 * work on a global map keyed by object, so its contents also show whether they ran. The last test
 * covers a separate global hook that maps shader property names to identifiers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/hash/CRC32.h"
#include "objects/ObjectTestClasses.h"
#include "objects/properties/GenericPropertyBinding.h"
#include "support/LogCapture.h"

namespace
{
std::map<Object*, bool> gReceiveShadows;
float GetReceiveShadows(Object* o)
{
    // The subscript inserts a false entry for an unknown object, so even a read leaves a trace
    // that count() can see.
    return gReceiveShadows[o] ? 1.0f : 0.0f;
}
void SetReceiveShadows(Object* o, float v)
{
    // Only values further than 0.001 from zero count as true: 0.0005 stores false, -1 stores true.
    gReceiveShadows[o] = v > 0.001f || v < -0.001f;
}

class GenericPropertyBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        renderer = ProduceTestObject<TestObjectA>();
        // The map outlives the fixture, and a new object may reuse an old address, so stale
        // entries could upset the count() checks.
        gReceiveShadows.clear();
        // Takes index 0 in the table, which the tests below rely on.
        binding.Register("m_ReceiveShadows", TypeOf<bool>(), &GetReceiveShadows, &SetReceiveShadows);
    }
    void TearDown() override { DestroySingleObject(renderer); }
    GenericPropertyBinding binding;
    Object* renderer = nullptr;
};
} // namespace

TEST_F(GenericPropertyBindingTest, ReceiveShadowsBindsAndReadsAndWritesThroughTheTable)
{
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_ReceiveShadows"), false, generic));
    // 16 is the length of the name without its terminator.
    EXPECT_EQ(generic.attribute, ComputeCRC32("m_ReceiveShadows", 16));
    EXPECT_EQ(binding.GetNameHash(0), generic.attribute);

    BoundCurve bound;
    bound.targetObject = renderer;
    EXPECT_EQ(binding.BindValue(*renderer, generic, bound), TypeOf<bool>());
    EXPECT_EQ(bound.customBindingIndex, 0);

    gReceiveShadows[renderer] = true;
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    binding.SetFloatValue(bound, 0.0f);
    EXPECT_FALSE(gReceiveShadows[renderer]);
    binding.SetFloatValue(bound, 1.0f);
    EXPECT_TRUE(gReceiveShadows[renderer]);
    EXPECT_EQ(binding.GetObjectReferenceValue(bound), 0);
    EXPECT_TRUE(binding.GetCurveAttributePath("x").empty());
    EXPECT_TRUE(binding.GetBoundPropertyPath().empty());
}

TEST_F(GenericPropertyBindingTest, OtherNamesAndObjectReferenceCurvesDoNotBind)
{
    const struct
    {
        // The rows cover another name, a difference in case only, an empty name, and the right
        // name asked for as an object reference curve.
        const char* name;
        bool pptr;
    } cases[] = {{"m_CastShadows", false}, {"m_receiveShadows", false}, {"", false}, {"m_ReceiveShadows", true}};
    for (const auto& c : cases)
    {
        GenericBinding generic;
        // A marker value, to show that a failed call leaves the output's attribute alone.
        generic.attribute = 77;
        EXPECT_FALSE(binding.GenerateBinding(core::string(c.name), c.pptr, generic)) << c.name;
        EXPECT_EQ(generic.attribute, 77u);
    }
    BoundCurve bound;
    GenericBinding pptr;
    pptr.attribute = ComputeCRC32("m_ReceiveShadows", 16);
    pptr.isPPtrCurve = true;
    // The hash matches the registered entry, so the object reference flag alone has to cause the
    // refusal.
    EXPECT_EQ(binding.BindValue(*renderer, pptr, bound), nullptr);
    EXPECT_EQ(bound.customBindingIndex, -1);
    GenericBinding unknown;
    unknown.attribute = 12345;
    EXPECT_EQ(binding.BindValue(*renderer, unknown, bound), nullptr);
    // An unbound curve reads 0 and writes nothing.
    bound.targetObject = renderer;
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    binding.SetFloatValue(bound, 1.0f);
    // Zero entries prove that neither accessor ran, as the getter would have inserted one too.
    // Reading with the subscript here would create the entry.
    EXPECT_EQ(gReceiveShadows.count(renderer), 0u);
}

TEST_F(GenericPropertyBindingTest, SeveralEntriesAndAFullTable)
{
    // Starts at 1 because the fixture already holds entry 0, so m_PropN lands at index N and the
    // table ends up with 16 entries.
    for (uint32_t i = 1; i < GenericPropertyBinding::kMaxEntries; ++i)
        binding.Register(("m_Prop" + std::to_string(i)).c_str(), TypeOf<float>(), &GetReceiveShadows, nullptr);
    EXPECT_EQ(binding.GetCount(), 16u);
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_Prop9"), false, generic));
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(*renderer, generic, bound), TypeOf<float>());
    EXPECT_EQ(bound.customBindingIndex, 9);
    bound.targetObject = renderer;
    binding.SetFloatValue(bound, 1.0f); // no setter: nothing
    EXPECT_EQ(gReceiveShadows.count(renderer), 0u);

    LogCapture log;
    binding.Register("m_Seventeenth", TypeOf<float>(), &GetReceiveShadows, &SetReceiveShadows);
    EXPECT_TRUE(log.Contains("GenericPropertyBinding: no room for property m_Seventeenth; the table holds 16 entries"));
    EXPECT_EQ(binding.GetCount(), 16u);
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_Seventeenth"), false, generic));
}

TEST(ShaderPropertyID, NullNameGivesMinusOneOtherwiseTheTablesIdentifier)
{
    SetShaderPropertyNameToIDFunction(nullptr);
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_MainTex"), -1);
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer.
    static std::map<std::string, int32_t> table;
    table.clear();
    SetShaderPropertyNameToIDFunction([](const char* name) -> int32_t {
        auto it = table.find(name);
        if (it != table.end())
            return it->second;
        // The size is taken before the insertion, so the first new name gets 100 and the second
        // 101.
        const int32_t id = int32_t(table.size()) + 100;
        table[name] = id;
        return id;
    });
    // The lambda would build a std::string from the null pointer, so the answer has to come
    // without calling it.
    EXPECT_EQ(ShaderPropertyIDFromScriptString(nullptr), -1);
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_MainTex"), 100);
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_Color"), 101);
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_MainTex"), 100);
    SetShaderPropertyNameToIDFunction(nullptr);
}
