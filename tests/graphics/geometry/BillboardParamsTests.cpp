// The billboard camera values: vectors from a view, the straight-down fallback, the written
// built-in block and keyword, and the scope that puts the camera's values back.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "graphics/geometry/BillboardParams.h"

namespace
{
// A view matrix whose first and third rows are the given vectors.
Matrix4x4f ViewWithRows(const Vector3f& x, const Vector3f& z)
{
    // Only the upper 3x3 part is filled in, which is all that the expected directions are derived
    // from.
    Matrix4x4f view;
    for (int column = 0; column < 3; ++column)
    {
        view.Get(0, column) = (&x.x)[column];
        // The middle row stays zero, so the expected results rest on the first and third rows
        // alone.
        view.Get(1, column) = 0.0f;
        view.Get(2, column) = (&z.x)[column];
    }
    return view;
}

void ExpectVector(const Vector3f& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}
}

TEST(BillboardParamsTest, VectorsAndAngleFollowTheViewDirection)
{
    // n is z flattened to the ground plane and normalised, t is (-n.z, 0, n.x), and the angle is
    // atan2(n.z, n.x) brought into [0, 2pi). For z = (0, 0.8, 0.6) dropping y leaves (0, 0, 0.6),
    // so n = (0, 0, 1), t = (-1, 0, 0) and the angle is pi/2.
    struct Case
    {
        Vector3f z;
        Vector3f t;
        Vector3f n;
        float angle;
    };
    // With this value (h, 0, h) has length one and points at 45 degrees, which gives pi/4.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        // Looking along world z.
        {{0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, 1.5707964f},
        // Along world x: t = (0, 0, 1), angle 0.
        {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f},
        // Along -z: t = (1, 0, 0), atan2 gives -pi/2, wrapped into [0, 2pi).
        {{0, 0, -1}, {1, 0, 0}, {0, 0, -1}, 4.712389f},
        // Tilted views are normalised in the ground plane.
        {{0, 0.8f, 0.6f}, {-1, 0, 0}, {0, 0, 1}, 1.5707964f},
        {{h, 0, h}, {-h, 0, h}, {h, 0, h}, 0.7853982f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "z = (" << c.z.x << ", " << c.z.y << ", " << c.z.z << ")");
        Vector3f t;
        Vector3f n;
        // A start value outside [0, 2pi), so an output that was never written fails the checks
        // below.
        float angle = -1.0f;
        const float answered = ComputeBillboardVectors(ViewWithRows({1, 0, 0}, c.z), t, n, angle);
        ExpectVector(t, c.t.x, c.t.y, c.t.z);
        ExpectVector(n, c.n.x, c.n.y, c.n.z);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
        // Exact equality is intended: the return value and the output parameter carry the same
        // number.
        EXPECT_EQ(answered, angle);
        EXPECT_GE(angle, 0.0f);
    }
}

TEST(BillboardParamsTest, LookingStraightDownFallsBackToTheUnnormalisedFirstRow)
{
    // Both signs of y leave nothing in the ground plane to normalise, and both must end in the
    // same fallback.
    for (float y : {1.0f, -1.0f})
    {
        Vector3f t;
        Vector3f n;
        float angle = 0.0f;
        // The first row has length 2 on purpose: a normalised tangent would come back as 1, not 2.
        // The angle follows from n = (0, 0, -1): -pi/2 wrapped to 3pi/2.
        ComputeBillboardVectors(ViewWithRows({2, 0, 0}, {0, y, 0}), t, n, angle);
        ExpectVector(t, 2, 0, 0);
        ExpectVector(n, 0, 0, -1);
        EXPECT_NEAR(angle, 4.712389f, 1e-6f);
    }
}

TEST(BillboardParamsTest, SetWritesTheBuiltinVectorsAndTheKeyword)
{
    // The keyword's index comes from this call, so it precedes every query on the keyword set.
    const int32_t keyword = InitializeBillboardKeyword();
    EXPECT_STREQ(GetKeywordName(keyword), "BILLBOARD_FACE_CAMERA_POS");
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    // Cleared first, so that the flag found set below can only come from SetBillboardParams.
    values.stateDirty = false;
    const float angle = SetBillboardParams(keywords, values, true, ViewWithRows({1, 0, 0}, {0, 0, 1}), {3, 4, 5});
    EXPECT_NEAR(angle, 1.5707964f, 1e-6f);
    EXPECT_TRUE(values.stateDirty);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(keywords.Count(), 1);
    const Vector4f& n = values.vectors[kShaderVecBillboardNormal];
    const Vector4f& t = values.vectors[kShaderVecBillboardTangent];
    // This vector packs two things: the camera position in x, y, z and the billboard angle in w.
    const Vector4f& p = values.vectors[kShaderVecBillboardCameraParams];
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(n.w, 0.0f);
    EXPECT_EQ(t.x, -1.0f);
    EXPECT_EQ(t.w, 0.0f);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 5.0f);
    EXPECT_NEAR(p.w, 1.5707964f, 1e-6f);
    // Without face-camera-position the keyword is cleared again.
    SetBillboardParams(keywords, values, false, ViewWithRows({1, 0, 0}, {0, 0, 1}), {3, 4, 5});
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST(BillboardParamsTest, ScopeRestoresOnlyWhenSetRan)
{
    const int32_t keyword = InitializeBillboardKeyword();
    // The three vectors hold values that a float represents exactly, and they differ from what Set
    // writes, so exact comparison can tell restored values from new ones.
    const Vector4f cameraTangent(0.25f, 0, 0.5f, 0);
    const Vector4f cameraNormal(0, 0, 0.75f, 0);
    const Vector4f cameraParams(7, 8, 9, 1);
    for (bool setRan : {false, true})
    {
        SCOPED_TRACE(setRan ? "Set ran" : "Set never ran");
        ShaderKeywordSet keywords;
        keywords.Enable(keyword);
        BuiltinShaderParamValues values;
        values.vectors[kShaderVecBillboardTangent] = cameraTangent;
        values.vectors[kShaderVecBillboardNormal] = cameraNormal;
        values.vectors[kShaderVecBillboardCameraParams] = cameraParams;
        BillboardParamsScope scope;
        // Begin receives the keyword set and value block that Set and End then work on without
        // being passed them again; both are declared before the scope and so outlive it.
        scope.Begin(keywords, values);
        if (setRan)
        {
            // Passing false clears the keyword that was on at Begin, so End has a real change to
            // undo.
            scope.Set(false, ViewWithRows({1, 0, 0}, {1, 0, 0}), {1, 1, 1});
            EXPECT_FALSE(keywords.IsEnabled(keyword));
            EXPECT_EQ(values.vectors[kShaderVecBillboardCameraParams].x, 1.0f);
        }
        else
        {
            // Stand-in values written behind the scope's back show that End leaves them alone.
            values.vectors[kShaderVecBillboardTangent] = Vector4f(9, 9, 9, 9);
            keywords.Disable(keyword);
        }
        // Reset after Set, so that a dirty flag seen below was raised by End.
        values.stateDirty = false;
        scope.End();
        const Vector4f& t = values.vectors[kShaderVecBillboardTangent];
        if (setRan)
        {
            EXPECT_TRUE(values.stateDirty);
            EXPECT_TRUE(keywords.IsEnabled(keyword));
            EXPECT_EQ(t.x, cameraTangent.x);
            EXPECT_EQ(t.z, cameraTangent.z);
            EXPECT_EQ(values.vectors[kShaderVecBillboardNormal].z, cameraNormal.z);
            EXPECT_EQ(values.vectors[kShaderVecBillboardCameraParams].x, cameraParams.x);
            EXPECT_EQ(values.vectors[kShaderVecBillboardCameraParams].w, cameraParams.w);
        }
        else
        {
            // Without Set, End writes nothing: the flag stays clear, the keyword stays off and the
            // nines survive.
            EXPECT_FALSE(values.stateDirty);
            EXPECT_FALSE(keywords.IsEnabled(keyword));
            EXPECT_EQ(t.x, 9.0f);
        }
    }
}
