// Device matrix scopes, the standard projections and clip-plane extraction.
#include <gtest/gtest.h>

#include "camera/scopes/DeviceMatrixScopes.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "player/platform/ScreenManager.h"

namespace
{
// Compares without a tolerance, because a restored matrix must be the saved one and not a
// recomputed approximation. A NaN element makes even a matrix compared with itself unequal.
bool SameDeviceMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// MultiplyPoint3 leaves out the perspective divide, so w is computed from the bottom row and
// divided out here. An orthographic matrix has w = 1; a point with w = 0 must not be passed.
Vector3f ClipOf(const Matrix4x4f& projection, const Vector3f& p)
{
    const float w = projection.Get(3, 0) * p.x + projection.Get(3, 1) * p.y + projection.Get(3, 2) * p.z + projection.Get(3, 3);
    return projection.MultiplyPoint3(p) / w;
}

// Each scope saves when it is constructed and restores when its block ends, so the braces are part
// of the test. All three matrices start with distinct values, so a mix-up between them would show.
TEST(DeviceMatrixScopes, NestedScopesRestoreExactly)
{
    GfxDeviceRecording device;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Translation(0, 0, -5));
    device.SetWorldMatrix(Translation(1, 2, 3));
    {
        DeviceMVPMatricesState outer(device);
        device.SetWorldMatrix(Translation(9, 9, 9));
        // Replaces the view as well as the projection: the view becomes the identity, which is
        // what the inner scope has to bring back.
        LoadFullScreenOrthoMatrix(device);
        {
            DeviceViewProjMatricesState inner(device);
            LoadPixelMatrix(Rectf(0, 0, 10, 10), device, true);
            device.SetViewMatrix(Translation(4, 4, 4));
            LoadPixelMatrix(Rectf(0, 0, 20, 20), device, false);
        }
        Matrix4x4f ortho;
        // These are the default bounds of the full-screen projection: 0 to 1 in x and y, with -1
        // and 100 for depth.
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        EXPECT_TRUE(SameDeviceMatrix(device.GetProjectionMatrix(), ortho)) << "the inner scope restored the full-screen projection";
        EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), Matrix4x4f()));
        // Disturbs the projection once more, so that the outer scope has something to undo after
        // the inner one has already restored it.
        device.SetProjectionMatrix(Translation(7, 7, 7));
    }
    EXPECT_TRUE(SameDeviceMatrix(device.GetProjectionMatrix(), projection));
    EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), Translation(0, 0, -5)));
    EXPECT_TRUE(SameDeviceMatrix(device.GetWorldMatrix(), Translation(1, 2, 3)));

    // The scope's end recomputed the world-space clip planes of the restored view-projection:
    // the near plane of a camera at z 5 looking down -z passes through z 4.7.
    int32_t first = -1;
    // The lookup gives the index of the first plane's vector; the other planes follow it in
    // frustum order, so the near plane is found by adding its enum value.
    ASSERT_TRUE(FindBuiltinVectorParam("tolva_CameraWorldClipPlanes0", &first));
    const Vector4f nearPlane = device.GetBuiltinParamValues().vectors[first + kPlaneFrustumNear];
    // A view translation of -5 puts the camera at z 5, and the near distance 0.3 puts the plane at
    // 5 - 0.3 = 4.7. With normal z -1 and w 4.7 the sum is -4.7 + 4.7 = 0.
    EXPECT_NEAR(nearPlane.x * 0 + nearPlane.y * 0 + nearPlane.z * 4.7f + nearPlane.w, 0.0f, 1e-4f);
    EXPECT_NEAR(nearPlane.z, -1.0f, 1e-5f);
}

TEST(DeviceMatrixScopes, PixelMatrixMapsTheRectangleOntoClipSpace)
{
    GfxDeviceRecording device;
    // A view other than the identity, so that the check further down proves LoadPixelMatrix resets
    // it.
    device.SetViewMatrix(Translation(3, 3, 3));
    LoadPixelMatrix(Rectf(0, 0, 640, 480), device, true);
    // The far corner maps to 2 * 640 / 640 - 1 = 1 in x and likewise in y, while the origin maps
    // to -1, so pixel coordinates fill the clip range exactly.
    const Vector3f corner = ClipOf(device.GetProjectionMatrix(), Vector3f(640, 480, 0));
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
    const Vector3f origin = ClipOf(device.GetProjectionMatrix(), Vector3f(0, 0, 0));
    EXPECT_NEAR(origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(origin.y, -1.0f, 1e-6f);
    EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), Matrix4x4f()));

    // The full-screen projection covers 0..1.
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    const Vector3f one = ClipOf(device.GetProjectionMatrix(), Vector3f(1, 1, 0));
    EXPECT_NEAR(one.x, 1.0f, 1e-6f);
    EXPECT_NEAR(one.y, 1.0f, 1e-6f);
}

// A 300 x 200 screen with a second display of 800 x 600.
class ScreenOf : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 300; }
    int32_t GetHeight() override { return 200; }

protected:
    bool GetDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height) override
    {
        // Returning false without touching the outputs is the sign for an unknown display;
        // displays 0 and 5 take this path and end up with 300 x 200.
        if (display != 1)
            return false;
        width = 800;
        height = 600;
        return true;
    }
};

TEST(DeviceMatrixScopes, ScreenPixelMatrixAndViewportOnTheMainDevice)
{
    // SetupScreenPixelMatrix and SetViewportFromRect take no device argument and work on the main
    // one, so a recording device has to stand in for it.
    ScopedMainRecordingDevice main;
    ScreenOf screen;
    SetScreenManager(&screen);
    struct Case
    {
        int display;
        int32_t width, height;
    };
    // A display without a known size takes the screen's.
    for (const Case& c : {Case{0, 300, 200}, Case{1, 800, 600}, Case{5, 300, 200}})
    {
        SetupScreenPixelMatrix(c.display);
        EXPECT_EQ(main.Get().GetViewport(), RectInt(0, 0, c.width, c.height)) << c.display;
        const Vector3f corner = ClipOf(main.Get().GetProjectionMatrix(), Vector3f(float(c.width), float(c.height), 0));
        EXPECT_NEAR(corner.x, 1.0f, 1e-6f) << c.display;
        EXPECT_NEAR(corner.y, 1.0f, 1e-6f) << c.display;
    }
    // The values are rounded to the nearest integer, not cut off: 0.5 becomes 1, 1.49 becomes 1,
    // 10.4 becomes 10 and 10.6 becomes 11. Truncation would give 0 for x and 10 for the height.
    SetViewportFromRect(Rectf(0.5f, 1.49f, 10.4f, 10.6f));
    EXPECT_EQ(main.Get().GetViewport(), RectInt(1, 1, 10, 11));
    // The screen manager is a local object, so the global pointer is cleared before it goes out of
    // scope.
    SetScreenManager(nullptr);
}

TEST(DeviceMatrixScopes, StereoParameterSavesOnlyInAStereoMode)
{
    GfxDeviceRecording device;
    {
        ScopedStereoBuiltinParamsSave save(device);
        EXPECT_FALSE(save.IsSaved());
        // Written inside the scope and expected to survive it. The second half of the test relies
        // on this value as the one to be restored.
        device.GetBuiltinParamValues().vectors[5] = Vector4f(1, 2, 3, 4);
    }
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[5].x, 1.0f) << "nothing restored without a stereo mode";
    // The mode is set before the next scope is constructed, because the scope has to find a stereo
    // mode in order to save.
    device.GetStereoImpl().SetSinglePassStereo(kSinglePassStereoInstancing);
    {
        ScopedStereoBuiltinParamsSave save(device);
        EXPECT_TRUE(save.IsSaved());
        // Must be undone at the end of the block, bringing x back from 9 to the 1 left by the
        // first half.
        device.GetBuiltinParamValues().vectors[5] = Vector4f(9, 9, 9, 9);
    }
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[5].x, 1.0f);
}

TEST(ProjectionPlanes, TheIdentityGivesSixUnitPlanes)
{
    Plane planes[kPlaneFrustumCount];
    // Each plane is the bottom row plus or minus one of the other rows. For the identity the first
    // is (0,0,0,1) + (1,0,0,0), a normal of (1,0,0) with distance 1, and together the six bound
    // the cube from -1 to 1.
    ExtractProjectionPlanes(Matrix4x4f(), planes);
    const Vector3f normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        EXPECT_EQ(planes[i].normal, normals[i]) << i;
        EXPECT_EQ(planes[i].distance, 1.0f) << i;
    }
    // A perspective matrix: the planes face into the frustum.
    Matrix4x4f perspective;
    perspective.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ExtractProjectionPlanes(perspective, planes);
    // The point lies between near 1 and far 10 on the view axis, so a positive distance to all six
    // planes means that their normals point inwards.
    for (int i = 0; i < kPlaneFrustumCount; ++i)
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0, 0, -5)), 0.0f) << i;
    EXPECT_NEAR(planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(planes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f, 1e-4f);
}

TEST(ProjectionPlanes, AFarPlaneWithoutNormalBecomesUpRobustly)
{
    Matrix4x4f m;
    // Rows 2 and 3 are both made (0, 0, 2, 3). The far plane is row 3 minus row 2, which is all
    // zero here, and normalizing it would divide by a zero length.
    m.SetZero();
    m.Get(0, 0) = 1.0f;
    m.Get(1, 1) = 1.0f;
    m.Get(2, 2) = 2.0f;
    m.Get(2, 3) = 3.0f;
    m.Get(3, 2) = 2.0f;
    m.Get(3, 3) = 3.0f;
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanesNormalizedFar(m, planes);
    EXPECT_EQ(planes[kPlaneFrustumFar].normal, Vector3f(0, 1, 0));
    EXPECT_EQ(planes[kPlaneFrustumFar].distance, 0.0f);
    // The near plane is the sum of the same rows, (0, 0, 4, 6), so it still has a direction and
    // gets unit length.
    EXPECT_NEAR(Magnitude(planes[kPlaneFrustumNear].normal), 1.0f, 1e-6f);

    // Tiny components count as zero; the rest is normalized with its distance.
    m.SetIdentity();
    // The far plane becomes (-1e-20, 0, 3) with distance 1 - 4 = -3. The tiny x is dropped, the
    // length is 3, and the result is the normal (0, 0, 1) with distance -1.
    m.Get(2, 0) = 1e-20f;
    m.Get(2, 2) = -3.0f;
    m.Get(2, 3) = 4.0f;
    ExtractProjectionPlanesNormalizedFar(m, planes);
    EXPECT_EQ(planes[kPlaneFrustumFar].normal, Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(planes[kPlaneFrustumFar].distance, (1.0f - 4.0f) / 3.0f);
}
} // namespace
