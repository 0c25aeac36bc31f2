#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/hash/CRC32.h"
#include "objects/ObjectTestClasses.h"
#include "objects/recttransform/RectTransformLayout.h"
#include "objects/recttransform/RectTransformPropertyBinding.h"

namespace
{
class AwakeCounter : public TestObjectA
{
public:
    using TestObjectA::TestObjectA;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { modes.push_back(int(mode)); }
    std::vector<int> modes;
};

std::map<Object*, RectLayoutNode*> gLayouts;
RectLayoutNode* LayoutOf(Object* o)
{
    auto it = gLayouts.find(o);
    return it != gLayouts.end() ? it->second : nullptr;
}

class RectBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ui = TOLVA_NEW(AwakeCounter, kMemTest)(kMemTest, kCreateObjectDefault);
        plain = TOLVA_NEW(AwakeCounter, kMemTest)(kMemTest, kCreateObjectDefault);
        gLayouts[ui] = &layout;
    }
    void TearDown() override
    {
        gLayouts.clear();
        Object::DeleteWithLabel(ui);
        Object::DeleteWithLabel(plain);
        // Leave no pending change behind for other tests.
        layout.GetRect();
    }
    RectLayoutNode layout;
    AwakeCounter* ui = nullptr;
    AwakeCounter* plain = nullptr;
    RectTransformPropertyBinding binding{&LayoutOf};
};
} // namespace

TEST_F(RectBindingTest, BindsOnlyTheLocalZOnFloatCurves)
{
    GenericBinding g;
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.z"), true, g));
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.x"), false, g));
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_LocalPosition.z"), false, g));
    EXPECT_EQ(g.attribute, ComputeCRC32("m_LocalPosition.z", 17));
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(*ui, g, bound), TypeOf<float>());
    GenericBinding other;
    other.attribute = 5;
    EXPECT_EQ(binding.BindValue(*ui, other, bound), nullptr);
    EXPECT_STREQ(binding.CurveAttributeToSerializedPath(g).c_str(), "m_LocalPosition.z");
    EXPECT_TRUE(binding.SerializedPropertyPathToCurveAttribute(*ui, "m_LocalPosition.z").empty());
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(*ui, "m_Other").c_str(), "m_LocalPosition.z");
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
}

TEST_F(RectBindingTest, SettingTheCurrentZDoesNothingAndANewOneMovesAndAwakes)
{
    layout.SetLocalPosition(Vector3f(1, 2, 3));
    layout.GetRect();
    BoundCurve bound;
    bound.targetObject = ui;
    EXPECT_EQ(binding.GetFloatValue(bound), 3.0f);

    binding.SetFloatValue(bound, 3.0f);
    EXPECT_TRUE(ui->modes.empty());
    EXPECT_FALSE(layout.HasPendingPositionChange());

    binding.SetFloatValue(bound, -4.5f);
    EXPECT_EQ(ui->modes, (std::vector<int>{16}));
    EXPECT_EQ(layout.GetLocalPosition().z, -4.5f);
    EXPECT_EQ(layout.GetLocalPosition().x, 1.0f);
    EXPECT_EQ(layout.GetLocalPosition().y, 2.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), -4.5f);

    // Objects that are not UI transforms read 0 and are never touched.
    BoundCurve other;
    other.targetObject = plain;
    EXPECT_EQ(binding.GetFloatValue(other), 0.0f);
    binding.SetFloatValue(other, 9.0f);
    EXPECT_TRUE(plain->modes.empty());
}
