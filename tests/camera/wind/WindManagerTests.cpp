// The wind zones' forces: a spherical zone reaches bounds within its radius and aims at the
// middle of their upper half; a directional zone blows along its forward axis; the manager
// sums the acting zones of one mode, and the tree winds take that sum as their wind.
#include <gtest/gtest.h>

#include <cmath>

#include "../camera/CameraTestSupport.h"
#include "camera/wind/SpeedTreeWind.h"
#include "camera/wind/SpeedTreeWindManager.h"
#include "camera/wind/WindManager.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryPool.h"
#include "core/init/ModuleUnitStatics.h"
#include "core/math/Quaternionf.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
using cameratest::CameraWorld;
using cameratest::ExpectVectorNear;

// Follows wind from a single zone, through a manager's sum, to the target wind of a tree. MakeZone
// builds a zone by value around the transform of a new world object, and that transform supplies
// the zone's position and direction. The first two tests call a zone and a local WindManager
// directly. The last one runs the registered runtime initialisers, adds a zone to the global
// manager, lets a tree pick up its wind, and then runs the clean-up. Zones are locals of the
// tests, and each one added to a manager is removed from it before it goes out of scope.
class WindManagerTest : public CameraWorld
{
protected:
    WindZone MakeZone(int32_t mode, const Vector3f& position, float radius, float strength, const Quaternionf& rotation = Quaternionf::identity())
    {
        Transform* transform = MakeObject("Wind Zone")->QueryComponent<Transform>();
        transform->SetPositionAndRotation(position, rotation);
        WindZone zone;
        zone.transform = transform;
        zone.mode = mode;
        zone.radius = radius;
        zone.windMain = strength;
        return zone;
    }
};
} // namespace

TEST_F(WindManagerTest, OneZoneForceOnBounds)
{
    // The second vector holds half extents, so the box spans y from -2 to 2. Its upper half runs
    // from 0 to 2, which puts the target at (0, 1, 0).
    const AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 1.0f));
    // A quarter turn about y carries the forward axis +z onto +x, the direction expected of the
    // turned zone.
    const Quaternionf turnedRight = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), float(M_PI) * 0.5f);
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f position;
        float radius;
        Quaternionf rotation;
        bool acts;
        Vector3f direction;
    };
    // Reach is measured to the box, not its centre: from x = 6 to the face at x = 1 is exactly 5,
    // and a distance equal to the radius no longer acts. A zone on the target acts with a zero
    // direction, and a directional zone ignores its radius.
    const Case cases[] = {
        // Aimed at (0, 1, 0), the middle of the box's upper half.
        {"spherical, in reach", kWindZoneModeSpherical, Vector3f(4.0f, 1.0f, 0.0f), 5.0f, Quaternionf::identity(), true, Vector3f(-1.0f, 0.0f, 0.0f)},
        {"spherical, at the edge of its radius", kWindZoneModeSpherical, Vector3f(6.0f, 0.0f, 0.0f), 5.0f, Quaternionf::identity(), false, {}},
        {"spherical, out of reach", kWindZoneModeSpherical, Vector3f(0.0f, 10.0f, 0.0f), 5.0f, Quaternionf::identity(), false, {}},
        {"spherical, on the target", kWindZoneModeSpherical, Vector3f(0.0f, 1.0f, 0.0f), 5.0f, Quaternionf::identity(), true, Vector3f(0.0f, 0.0f, 0.0f)},
        {"directional, anywhere", kWindZoneModeDirectional, Vector3f(100.0f, 0.0f, 0.0f), 1.0f, Quaternionf::identity(), true, Vector3f(0.0f, 0.0f, 1.0f)},
        {"directional, turned", kWindZoneModeDirectional, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, turnedRight, true, Vector3f(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WindZone zone = MakeZone(c.mode, c.position, c.radius, 2.5f, c.rotation);
        // Filled with values no case expects, so a zone that reports acting without writing its
        // outputs fails. In the on-target case the direction must really be set to zero.
        Vector3f direction(9.0f, 9.0f, 9.0f);
        float strength = -1.0f;
        ASSERT_EQ(zone.ComputeWindForce(box, direction, strength), c.acts);
        if (!c.acts)
            continue;
        ExpectVectorNear(direction, c.direction, 1e-5f);
        // The strength does not fall off with distance: the first zone is 4 away from its target
        // with radius 5 and still gives the full 2.5.
        EXPECT_EQ(strength, 2.5f);
    }
    WindZone detached;
    Vector3f direction;
    float strength = 0.0f;
    EXPECT_FALSE(detached.ComputeWindForce(box, direction, strength)) << "a zone without a transform";
}

TEST_F(WindManagerTest, TheManagerSumsTheActingZonesOfOneMode)
{
    WindManager manager;
    WindZone east = MakeZone(kWindZoneModeDirectional, Vector3f(0, 0, 0), 1.0f, 1.0f,
                             AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), float(M_PI) * 0.5f));
    WindZone north = MakeZone(kWindZoneModeDirectional, Vector3f(0, 0, 0), 1.0f, 2.0f);
    // Sits at z = -3 within its radius of 10, so it blows along +z with 0.5. The far zone's
    // strength of 4 would dominate the sum if its distance were ignored.
    WindZone near = MakeZone(kWindZoneModeSpherical, Vector3f(0.0f, 0.0f, -3.0f), 10.0f, 0.5f);
    WindZone far = MakeZone(kWindZoneModeSpherical, Vector3f(0.0f, 0.0f, 300.0f), 10.0f, 4.0f);
    for (WindZone* zone : {&east, &north, &near, &far})
        manager.AddWindZone(*zone);
    EXPECT_EQ(manager.GetWindZoneCount(), 4u);
    // Without extents the target is the origin itself, so the expected sums follow directly from
    // the zones' positions.
    const AABB point(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // East gives 1 x (1, 0, 0) and north 2 x (0, 0, 1). The sum (1, 0, 2) is neither averaged nor
    // normalised, and the spherical zones have no part in it.
    ExpectVectorNear(manager.ComputeWindForce(point, kWindZoneModeDirectional), Vector3f(1.0f, 0.0f, 2.0f), 1e-5f);
    ExpectVectorNear(manager.ComputeWindForce(point, kWindZoneModeSpherical), Vector3f(0.0f, 0.0f, 0.5f), 1e-5f);

    manager.RemoveWindZone(north);
    EXPECT_EQ(manager.GetWindZoneCount(), 3u);
    ExpectVectorNear(manager.ComputeWindForce(point, kWindZoneModeDirectional), Vector3f(1.0f, 0.0f, 0.0f), 1e-5f);
    for (WindZone* zone : {&east, &near, &far})
        manager.RemoveWindZone(*zone);
    ExpectVectorNear(manager.ComputeWindForce(point, kWindZoneModeDirectional), Vector3f(0.0f, 0.0f, 0.0f));
}

// Between the runtime initialisation and clean-up the manager exists, and a tree's wind
// takes its directional zones' wind; the tree-wind unit's start keeps its pool and the hashes
// of its windless property sets.
TEST_F(WindManagerTest, TreeWindsBlowWithTheManagersZones)
{
    ASSERT_EQ(GetWindManager(), nullptr) << "no runtime initialisation has run in this program";
    // Has to precede the initialisers, since the tree-wind unit's start computes hashes over
    // property IDs.
    InitializePropertyNameRegistry(); // the module units' property names get their IDs
    RuntimeInitializationRegistry registry;
    RegisterWindRuntimeInitializers(&registry);
    registry.ExecuteInitializations();
    WindManager* manager = GetWindManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(GetSpeedTreeWindManager(), nullptr) << "the tree-wind unit's start makes its manager";
    MemoryPool* pool = GetSpeedTreeLocalWindPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 1904);
    // 38080 is 20 blocks of 1904 bytes; it fills a little over 9 pages and is rounded up to 10,
    // which gives 40960.
    EXPECT_EQ(pool->GetBubbleSize(), 40960) << "38080 bytes in whole 4 KB pages";
    WindZone zone = MakeZone(kWindZoneModeDirectional, Vector3f(0, 0, 0), 1.0f, 3.0f);
    manager->AddWindZone(zone);

    // A local manager, separate from the one the unit's start made. It is not told about any
    // zones, so the wind it finds comes from what the initialisation connected.
    SpeedTreeWindManager trees;
    SpeedTreeWind tree;
    trees.AddWind(&tree, nullptr);
    // Without this request the update would just note the time and leave the tree's targets alone.
    trees.RequestUpdate(&tree);
    trees.Update(1.0);
    ExpectVectorNear(tree.directionTarget, Vector3f(0.0f, 0.0f, 1.0f), 1e-5f);
    // The zone's strength arrives as the target unclamped, even above 1.
    EXPECT_FLOAT_EQ(tree.strengthTarget, 3.0f);

    // The zone is a local and the manager is taken down by the clean-up below, so it is removed
    // while both still exist.
    manager->RemoveWindZone(zone);

    // The unit's windless property sets, hashed as a sheet with the same values hashes.
    int32_t count = 0;
    const ModuleUnitPropertyID* ids = GetModuleUnitProperties(kUnitTreeWind, count);
    ASSERT_EQ(count, 17);
    // Builds a sheet with the float at index 16 and the given vectors, all zero. Index 15 belongs
    // to neither set.
    auto windless = [&](std::initializer_list<int32_t> vectors) {
        ShaderPropertySheet sheet;
        sheet.SetFloat(ids[16].id, 0.0f);
        for (int32_t v : vectors)
            sheet.SetVector(ids[v].id, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return sheet.ComputeHash();
    };
    const TreeWindPropertyHashes& hashes = GetTreeWindPropertyHashes();
    EXPECT_EQ(hashes.full, windless({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(hashes.reduced, windless({0, 1, 6}));
    EXPECT_NE(hashes.full, hashes.reduced);
    // As many vectors as the reduced set and the same zero values, but another property: the hash
    // must depend on which properties are present.
    EXPECT_NE(hashes.reduced, windless({0, 1, 2}));
    registry.ExecuteCleanup();
    EXPECT_EQ(GetWindManager(), nullptr);
    EXPECT_EQ(GetSpeedTreeLocalWindPool(), nullptr);
    EXPECT_EQ(GetSpeedTreeWindManager(), nullptr);
}
