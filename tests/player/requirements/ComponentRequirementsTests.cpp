// The requirement, conflict and multiple tables over stand-in classes under the engine's
// names; classes this program lacks are skipped.
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/transform/Transform.h"
#include "player/PlayerTestSupport.h"
#include "player/requirements/ComponentRequirements.h"

namespace
{
typedef ComponentRequirements::ClassSet ClassSet;

ClassSet Sorted(ClassSet set)
{
    std::sort(set.begin(), set.end());
    return set;
}

class ComponentRequirementsTest : public testing::Test
{
protected:
    void SetUp() override { InitializeComponentRequirements(); }
    void TearDown() override { CleanupComponentRequirements(); }
    ComponentRequirements& Tables() { return *GetComponentRequirements(); }
};
} // namespace

TEST_F(ComponentRequirementsTest, RequiredAndConflictingSetsFollowTheClassHierarchy)
{
    const struct
    {
        const char* name;
        const RuntimeTypeInfo* type;
        ClassSet required;
        ClassSet conflicting;
    } cases[] = {
        // Its own pair and the one of Renderer give the same class once.
        {"MeshRenderer", TypeOf<MeshRenderer>(), {TypeOf<Transform>()}, {}},
        // Its own pairs and those of AnchoredJoint2D and Joint2D.
        {"DistanceJoint2D", TypeOf<DistanceJoint2D>(), {TypeOf<Transform>(), TypeOf<Rigidbody2D>()}, {TypeOf<Rigidbody>(), TypeOf<Collider>()}},
        // The one-way effector rules reach the derived effector.
        {"AreaEffector2D", TypeOf<AreaEffector2D>(), {}, {TypeOf<Rigidbody>(), TypeOf<Collider>(), TypeOf<Effector2D>()}},
        // Through the Collider rules.
        {"BoxCollider", TypeOf<BoxCollider>(), {TypeOf<Transform>()}, {TypeOf<Rigidbody2D>(), TypeOf<Collider2D>(), TypeOf<Joint2D>()}},
        {"Rigidbody", TypeOf<Rigidbody>(), {TypeOf<Transform>()}, {TypeOf<Rigidbody2D>(), TypeOf<Collider2D>(), TypeOf<Joint2D>()}},
        // No rules: empty sets.
        {"TimeManager", TypeOf<TimeManager>(), {}, {}},
    };
    EXPECT_FALSE(Tables().IsBuilt());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tables().GetRequired(c.type), Sorted(c.required));
        EXPECT_EQ(Tables().GetConflicting(c.type), Sorted(c.conflicting));
    }
    EXPECT_TRUE(Tables().IsBuilt());
}

TEST_F(ComponentRequirementsTest, OnlyListedClassesAllowSeveralAndTheObjectModelAsksTheseTables)
{
    EXPECT_TRUE(Tables().AllowsMultiple(TypeOf<BoxCollider>()));
    EXPECT_TRUE(Tables().AllowsMultiple(TypeOf<DistanceJoint2D>()));
    EXPECT_FALSE(Tables().AllowsMultiple(TypeOf<Collider>()));
    EXPECT_FALSE(Tables().AllowsMultiple(TypeOf<Joint2D>()));
    EXPECT_FALSE(Tables().AllowsMultiple(TypeOf<Transform>()));

    ASSERT_EQ(GetComponentRequirementTables(), GetComponentRequirements());
    std::vector<const RuntimeTypeInfo*> out;
    GetRequiredComponentClasses(TypeOf<MeshRenderer>(), out);
    EXPECT_EQ(out, ClassSet{TypeOf<Transform>()});
    EXPECT_FALSE(AllowsMultipleComponents(TypeOf<Collider>()));

    CleanupComponentRequirements();
    EXPECT_EQ(GetComponentRequirementTables(), nullptr);
    GetRequiredComponentClasses(TypeOf<MeshRenderer>(), out);
    EXPECT_TRUE(out.empty());
}
