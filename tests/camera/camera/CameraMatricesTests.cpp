// The camera's matrices, projection, aspect, pixel viewport, culling parameters and the
// conversions between world, screen, viewport and camera space.
#include "CameraTestSupport.h"

#include <cmath>

#include "camera/camera/CameraProjection.h"
#include "camera/camera/ViewportRects.h"
#include "camera/culling/CullingParameters.h"
#include "gfx/device/GfxDeviceSetup.h"

using namespace cameratest;

namespace
{
// Fixes the screen at 1136 x 640, whose aspect of 1.775 recurs as a literal in the expectations.
// Being a member, the screen size is set before SetUp and lasts until after TearDown; a test that
// needs another size resizes it.
class CameraMatrixTest : public CameraWorld
{
protected:
    ScopedScreenSize m_Screen{1136, 640};
};

// Builds the expected matrix with the engine's own SetPerspective. Comparisons with it therefore
// check which angle, aspect and planes the camera chose, and not the matrix arithmetic itself.
Matrix4x4f Perspective(float fov, float aspect, float n, float f)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, n, f);
    return m;
}

// Follows the aspect through its two states: worked out from the viewport, or fixed by a script
// until ResetAspect. The projection has to follow the aspect.
TEST_F(CameraMatrixTest, ProjectionAspectAndViewport)
{
    Camera* camera = MakeCamera();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.775f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), Perspective(60.0f, 1.775f, 0.3f, 1000.0f));
    EXPECT_TRUE(camera->IsImplicitAspect());

    // Half the width is 568 pixels, and 568 / 640 = 0.8875.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 0.8875f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), Perspective(60.0f, 0.8875f, 0.3f, 1000.0f));
    // Set before the viewport changes back, since that change is what would pull a computed aspect
    // to 1.775 again.
    camera->SetAspect(2.0f);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f) << "a script-set aspect stays";
    EXPECT_FALSE(camera->IsImplicitAspect());
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.775f);

    // The orthographic projection from size and aspect.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    Matrix4x4f ortho;
    // Size is half the visible height, so the view reaches 2 up and down and 2 * 1.775 = 3.55 to
    // either side.
    ortho.SetOrtho(-2.0f * 1.775f, 2.0f * 1.775f, -2.0f, 2.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), ortho);

    // A zero height gives aspect 1.
    m_Screen.Resize(100, 0);
    camera->ResetAspect();
    EXPECT_EQ(camera->GetAspect(), 1.0f);
}

TEST_F(CameraMatrixTest, PixelRectsClipAndRound)
{
    m_Screen.Resize(100, 100);
    Camera* camera = MakeCamera();
    // On a 100 pixel screen this spans -50 to 50 across; the part left of the screen is cut away,
    // which leaves 0 to 50.
    camera->SetNormalizedViewportRect(Rectf(-0.5f, 0, 1, 1));
    EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(0, 0, 50, 100));
    EXPECT_EQ(camera->GetScreenViewportRectInt(), RectInt(0, 0, 50, 100));
    EXPECT_EQ(GetScreenRectOrCamera(camera), Rectf(0, 0, 50, 100));
    // Without a camera the whole screen is the answer.
    EXPECT_EQ(GetScreenRectOrCamera(nullptr), Rectf(0, 0, 100, 100));

    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Edges are rounded, and the size is the distance between them. In the first row x goes from
    // 0.5 to 1 and the right edge from 10.9 to 11, giving width 10. In the third the right edge of
    // -15 becomes 0 while x stays -20, giving width 20. A value that is not a number yields 0, and
    // one too large for an int stops at INT32_MAX.
    const Case cases[] = {
        {Rectf(0.5f, 1.49f, 10.4f, 10.6f), RectInt(1, 1, 10, 11)},
        {Rectf(0, 0, 640, 480), RectInt(0, 0, 640, 480)},
        // Edges left of or below 0 become 0.
        {Rectf(-20.0f, -20.0f, 5.0f, 5.0f), RectInt(-20, -20, 20, 20)},
        {Rectf(nan, 0, 10, 10), RectInt(0, 0, 0, 10)},
        {Rectf(0, 0, 1e20f, 10), RectInt(0, 0, INT32_MAX, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRectfToRectInt(c.rect), c.expected) << c.rect.x << " " << c.rect.width;
    // 90 + 20 reaches 110, so 10 are cut off at the border in both directions.
    EXPECT_EQ(ClipRect(Rectf(90, 90, 20, 20), 100, 100), Rectf(90, 90, 10, 10));
}

// Covers what the camera remembers of a projection set by script, and where it then takes its near
// and far distances from.
TEST_F(CameraMatrixTest, ScriptSetProjectionsAndTheirPlanes)
{
    Camera* camera = MakeCamera();
    // Taken before any matrix is set, to show later that an oblique projection leaves it alone.
    const Matrix4x4f original = camera->GetNonObliqueProjectionMatrix();

    // An oblique near plane (row 2, columns 0 and 1) keeps the old non-oblique projection
    // and answers the clip planes.
    Matrix4x4f oblique = Perspective(60.0f, 1.775f, 1.0f, 100.0f);
    oblique.Get(2, 0) = 0.25f;
    oblique.Get(2, 1) = -0.5f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_FALSE(camera->IsImplicitProjection());
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), oblique));
    EXPECT_TRUE(SameMatrix(camera->GetNonObliqueProjectionMatrix(), original));
    // The matrix was built with planes 1 and 100. An oblique near plane no longer gives usable
    // distances, so the camera's own 0.3 and 1000 are expected.
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetProjectionFar(), 1000.0f);

    struct Case
    {
        const char* what;
        Matrix4x4f matrix;
        float expectedNear, expectedFar;
    };
    Matrix4x4f ortho;
    ortho.SetOrtho(-4, 4, -3, 3, 2.0f, 20.0f);
    Matrix4x4f zero;
    zero.SetZero();
    // Row 3 plus row 2 is (0, 0, 2, 0), a plane through the origin, hence near 0. Row 3 minus row
    // 2 is all zero and describes no plane, so the far distance falls back to the camera's 1000.
    Matrix4x4f equalRows;
    equalRows.SetZero();
    equalRows.Get(2, 2) = 1.0f;
    equalRows.Get(3, 2) = 1.0f;
    const Case cases[] = {
        {"centred perspective", Perspective(60.0f, 1.5f, 0.5f, 50.0f), 0.5f, 50.0f},
        {"orthographic", ortho, 2.0f, 20.0f},
        {"all zero", zero, 0.3f, 1000.0f},
        {"rows 2 and 3 equal", equalRows, 0.0f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        camera->SetProjectionMatrix(c.matrix);
        EXPECT_NEAR(camera->GetProjectionNear(), c.expectedNear, 1e-3f) << c.what;
        EXPECT_NEAR(camera->GetProjectionFar(), c.expectedFar, 1e-2f) << c.what;
        EXPECT_TRUE(std::isfinite(camera->GetProjectionNear()) && std::isfinite(camera->GetProjectionFar())) << c.what;
        // None of these matrices is oblique, so each replaces the remembered non-oblique
        // projection, even the one that is all zero.
        EXPECT_TRUE(SameMatrix(camera->GetNonObliqueProjectionMatrix(), c.matrix)) << c.what;
    }

    // A saved state brings back the implicit matrices.
    CameraWorld::TearDown();
    Camera* fresh = MakeCamera();
    // Saved while both matrices still come from the camera's settings. Restoring has to bring back
    // that implicit state and not just matrix values, or later changes to the settings would have
    // no effect.
    const CameraMatrixState state = fresh->GetMatrixState();
    fresh->SetProjectionMatrix(oblique);
    fresh->SetWorldToCameraMatrix(Matrix4x4f());
    fresh->SetMatrixState(state);
    EXPECT_TRUE(fresh->IsImplicitProjection());
    EXPECT_TRUE(fresh->IsImplicitWorldToCamera());
    ExpectMatrixNear(fresh->GetProjectionMatrix(), Perspective(60.0f, 1.775f, 0.3f, 1000.0f));
    // Just the near plane is exchanged; angle, aspect and far plane stay the camera's.
    ExpectMatrixNear(fresh->GetNonObliqueProjectionMatrixWithNear(1.0f), Perspective(60.0f, 1.775f, 1.0f, 1000.0f));
}

// Rendering needs planes in order, a usable angle or size, and a viewport that covers some of the
// target. Partial overlap is enough.
TEST_F(CameraMatrixTest, ValidToRender)
{
    Camera* camera = MakeCamera();
    EXPECT_TRUE(camera->IsValidToRender());
    struct Case
    {
        const char* what;
        bool orthographic;
        float nearPlane, farPlane, fov, size;
        Rectf viewport;
        bool valid;
    };
    // A viewport starting at x 1 or ending at y 0 touches the target's edge without overlapping
    // it. The flat one is 0.000001 * 640 = 0.00064 pixels high. Near 0 is refused for perspective,
    // which divides by depth, yet accepted for orthographic.
    const Case cases[] = {
        {"perspective near 0", false, 0.0f, 10.0f, 60.0f, 5.0f, Rectf(0, 0, 1, 1), false},
        {"viewport right of the target", false, 0.3f, 10.0f, 60.0f, 5.0f, Rectf(1, 0, 1, 1), false},
        {"viewport below the target", false, 0.3f, 10.0f, 60.0f, 5.0f, Rectf(0, -1, 1, 1), false},
        {"flat viewport", false, 0.3f, 10.0f, 60.0f, 5.0f, Rectf(0, 0, 1, 0.000001f), false},
        {"far before near", false, 10.0f, 1.0f, 60.0f, 5.0f, Rectf(0, 0, 1, 1), false},
        {"no field of view", false, 0.3f, 10.0f, 0.0f, 5.0f, Rectf(0, 0, 1, 1), false},
        {"orthographic near 0", true, 0.0f, 10.0f, 60.0f, 5.0f, Rectf(0, 0, 1, 1), true},
        {"orthographic size 0", true, 0.0f, 10.0f, 60.0f, 0.0f, Rectf(0, 0, 1, 1), false},
        {"partly outside", false, 0.3f, 10.0f, 60.0f, 5.0f, Rectf(-0.5f, 0.5f, 1, 1), true},
    };
    // The six inputs are written in each round, so a case does not depend on those before it.
    for (const Case& c : cases)
    {
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.what;
    }
}

TEST_F(CameraMatrixTest, WorldToCameraFollowsTheTransformWithoutScale)
{
    Camera* camera = MakeCamera();
    Transform* transform = camera->QueryTransform();
    transform->SetPosition(Vector3f(1, 2, 3));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    // The point lies 10 units in front of the camera and comes out at z -10, because camera space
    // looks along negative z. If the transform's scale of 2 were applied, the result would be -5.
    ExpectVectorNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 13)), Vector3f(0, 0, -10));
    ExpectVectorNear(camera->GetCameraToWorldMatrix().GetPosition(), Vector3f(1, 2, 3));
    ExpectVectorNear(camera->GetMatrices().position, Vector3f(1, 2, 3));
    Matrix4x4f expectedClip;
    // Projection on the left, view on the right: a world point meets the view matrix first.
    // Swapping the arguments gives a different matrix.
    MultiplyMatrices4x4(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), expectedClip);
    ExpectMatrixNear(camera->GetWorldToClipMatrix(), expectedClip);
    // With no culling matrix set, culling uses the same world-to-clip matrix as rendering.
    ExpectMatrixNear(camera->GetCullingMatrix(), expectedClip);

    Matrix4x4f view, inverseView;
    // This view has z turned round: the same point now lies at +10, and the inverse has to undo
    // that turn as well.
    CalculateViewAndInverseMatrices(camera->GetWorldToCameraMatrix(), view, inverseView);
    ExpectVectorNear(view.MultiplyPoint3(Vector3f(1, 2, 13)), Vector3f(0, 0, 10));
    ExpectVectorNear(inverseView.MultiplyPoint3(Vector3f(0, 0, 10)), Vector3f(1, 2, 13));

    // The previous view-projection starts as the current one.
    EXPECT_TRUE(SameMatrix(camera->GetPreviousViewProjectionMatrix(), camera->GetCurrentNonJitteredViewProjectionMatrix()));
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    camera->SetPreviousViewProjectionMatrix(moved);
    // A previous matrix set from outside has to survive this update and not be replaced by the
    // current one.
    camera->UpdatePreviousViewProjection();
    EXPECT_TRUE(SameMatrix(camera->GetPreviousViewProjectionMatrix(), moved));
    EXPECT_TRUE(SameMatrix(camera->GetNonJitteredProjectionMatrix(), camera->GetProjectionMatrix()));
    camera->SetNonJitteredProjectionMatrix(moved);
    EXPECT_TRUE(SameMatrix(camera->GetNonJitteredProjectionMatrix(), moved));
}

// Resetting the history starts both view-projections from the camera's own matrices (without a
// device, the projection as it is) and drops the saved non-jittered projections.
TEST_F(CameraMatrixTest, ResettingTheHistoryStartsFromTheCurrentMatricesAndDropsSavedProjections)
{
    ASSERT_FALSE(IsGfxDevice()) << "the projection is taken without a device's adjustment";
    Camera* camera = MakeCamera();
    camera->QueryTransform()->SetPosition(Vector3f(4, -2, 7));
    Matrix4x4f jittered = camera->GetProjectionMatrix();
    // This entry shifts the image sideways with depth. Any difference from the camera's own
    // projection would do; without one, the checks at the end could not tell a dropped matrix from
    // a kept one.
    jittered.Get(0, 2) = 0.125f;
    camera->SetNonJitteredProjectionMatrix(jittered);
    camera->SetStereoNonJitteredProjectionMatrix(kCameraEyeLeft, jittered);
    Matrix4x4f stale;
    stale.SetTranslate(Vector3f(9, 9, 9));
    // Leaves a history that fits neither the position nor the projection, so the reset has
    // something visible to replace.
    camera->SetPreviousViewProjectionMatrix(stale);
    camera->UpdatePreviousViewProjection();

    camera->ResetPreviousMatrices();
    Matrix4x4f expected;
    MultiplyMatrices4x4(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), expected);
    ExpectMatrixNear(camera->GetPreviousViewProjectionMatrix(), expected);
    ExpectMatrixNear(camera->GetCurrentNonJitteredViewProjectionMatrix(), expected);
    EXPECT_TRUE(SameMatrix(camera->GetNonJitteredProjectionMatrix(), camera->GetProjectionMatrix()));
    // The saved matrix for the left eye must go too, after which the answer is that eye's ordinary
    // projection.
    EXPECT_TRUE(SameMatrix(camera->GetStereoNonJitteredProjectionMatrix(kCameraEyeLeft),
                           camera->GetStereoProjectionMatrix(kCameraEyeLeft)));
}

// A layer's distance is used in two ways: added to an offset along the view direction for planar
// culling, or left as a plain radius for spherical culling.
TEST_F(CameraMatrixTest, LayerCullDistancesArePlanarOrSpherical)
{
    Camera* camera = MakeCamera();
    camera->QueryTransform()->SetPosition(Vector3f(0, 0, 5));
    // One entry per layer. A 0 means the layer has no distance of its own, and in planar mode it
    // takes the camera's far plane, as layer 0 shows with 5 + 1000.
    float distances[32] = {};
    distances[3] = 50.0f;
    distances[31] = 7.0f;
    camera->SetLayerCullDistances(distances);
    CullingParameters planar;
    camera->CalculateCullingParameters(planar);
    EXPECT_EQ(planar.layerCullMode, kLayerCullPlanar);
    EXPECT_EQ(planar.cullingPlaneCount, 6);
    EXPECT_EQ(planar.cullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(planar.sceneMask, 0x8000000000000000ull);
    // The far offset is -(position . -forward) = 5 for a camera at z 5 looking along +z.
    EXPECT_FLOAT_EQ(planar.layerCullDistances[0], 5.0f + 1000.0f);
    EXPECT_FLOAT_EQ(planar.layerCullDistances[3], 5.0f + 50.0f);
    EXPECT_FLOAT_EQ(planar.layerCullDistances[31], 5.0f + 7.0f);
    EXPECT_EQ(planar.lodParameters.cameraPixelHeight, 640);
    EXPECT_FLOAT_EQ(planar.lodParameters.fieldOfView, 60.0f);
    ExpectVectorNear(planar.lodParameters.cameraPosition, Vector3f(0, 0, 5));
    // Near plane 0.3 in front of the camera, far plane 1000 in front, both facing inward.
    EXPECT_NEAR(planar.cullingPlanes[4].GetDistanceToPoint(Vector3f(0, 0, 5.3f)), 0.0f, 1e-4f);
    EXPECT_NEAR(planar.cullingPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 1005.0f)), 0.0f, 1e-2f);
    EXPECT_GT(planar.cullingPlanes[4].GetDistanceToPoint(Vector3f(0, 0, 10)), 0.0f);
    EXPECT_GT(planar.cullingPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 10)), 0.0f);

    camera->SetLayerCullSpherical(true);
    CullingParameters spherical;
    camera->CalculateCullingParameters(spherical);
    EXPECT_EQ(spherical.layerCullMode, kLayerCullSpherical);
    // In spherical mode neither the offset nor the far plane is put in, so 0 stays 0 and code
    // reading these values has to treat 0 as unset.
    EXPECT_EQ(spherical.layerCullDistances[0], 0.0f);
    EXPECT_EQ(spherical.layerCullDistances[3], 50.0f);

    // A script-set view keeps the matrix's far plane; the offset is its distance minus far.
    Matrix4x4f view;
    // Mirroring z gives a view from the origin along +z that owes nothing to the transform, which
    // still stands at z 5.
    view.SetScale(Vector3f(1, 1, -1));
    camera->SetWorldToCameraMatrix(view);
    Plane planes[6];
    float farOffset = 0.0f;
    camera->CalculateFarPlaneWS(planes, camera->GetWorldToClipMatrix(), farOffset, false, 1000.0f);
    // The planes are filled in by the call above, so plane 5 can be read only after it.
    EXPECT_NEAR(farOffset, planes[5].distance - 1000.0f, 1e-3f);
}

TEST_F(CameraMatrixTest, ProjectAndUnprojectScreenPoints)
{
    Camera* camera = MakeCamera();
    bool ok = false;
    // The centre of the screen is 1136 / 2 = 568 and 640 / 2 = 320. The third component is the
    // distance in front of the camera, positive even though camera space has z negative there.
    ExpectVectorNear(camera->WorldToScreenPoint(Vector3f(0, 0, 10), &ok), Vector3f(568, 320, 10));
    EXPECT_TRUE(ok);
    ExpectVectorNear(camera->ScreenToWorldPoint(Vector3f(568, 320, 10)), Vector3f(0, 0, 10));
    ExpectVectorNear(camera->WorldToViewportPoint(Vector3f(0, 0, 25)), Vector3f(0.5f, 0.5f, 25));
    // 284 / 1136 = 0.25 and 480 / 640 = 0.75; the distance passes through unchanged.
    ExpectVectorNear(camera->ScreenToViewportPoint(Vector3f(284, 480, 3)), Vector3f(0.25f, 0.75f, 3));
    const Vector3f corner = camera->ViewportToWorldPoint(Vector3f(1, 1, 10));
    ExpectVectorNear(camera->WorldToViewportPoint(corner), Vector3f(1, 1, 10));
    // A point in the camera plane does not project.
    ExpectVectorNear(camera->WorldToScreenPoint(Vector3f(3, 0, 0), &ok), Vector3f(0, 0, 0));
    EXPECT_FALSE(ok);

    // Behind an orthographic camera a point still projects, with a negative distance.
    camera->SetOrthographic(true);
    const Vector3f behind = camera->WorldToScreenPoint(Vector3f(0, 0, -4), &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(behind.z, -4.0f);
    EXPECT_NEAR(behind.x, 568.0f, 1e-3f);
    ExpectVectorNear(camera->ScreenToWorldPoint(Vector3f(568, 320, 7)), Vector3f(0, 0, 7));
}

TEST_F(CameraMatrixTest, RaysStartOnTheNearPlane)
{
    Camera* camera = MakeCamera();
    camera->QueryTransform()->SetPosition(Vector3f(0, 1, 0));
    ReportLog log;
    // The centre, a corner and a pixel off both axes, so that a mistake in sign or in swapped axes
    // shows.
    for (const Vector3f& pixel : {Vector3f(568, 320, 0), Vector3f(0, 0, 0), Vector3f(1000, 100, 0)})
    {
        const Ray ray = camera->ScreenPointToRay(pixel.x, pixel.y);
        EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);
        const Vector3f local = camera->GetWorldToCameraMatrix().MultiplyPoint3(ray.origin);
        EXPECT_NEAR(local.z, -0.3f, 1e-4f) << "on the near plane";
        // Projecting a point 50 units along the ray has to lead back to the starting pixel, which
        // tests origin and direction together.
        const Vector3f back = camera->WorldToScreenPoint(ray.GetPoint(50.0f));
        EXPECT_NEAR(back.x, pixel.x, 0.05f);
        EXPECT_NEAR(back.y, pixel.y, 0.05f);
    }
    const Ray centre = camera->ViewportPointToRay(0.5f, 0.5f);
    ExpectVectorNear(centre.direction, Vector3f(0, 0, 1), 1e-4f);
    ExpectVectorNear(centre.origin, Vector3f(0, 1, 0.3f), 1e-4f);
    camera->SetOrthographic(true);
    const Ray ortho = camera->ScreenPointToRay(0, 0);
    ExpectVectorNear(ortho.direction, Vector3f(0, 0, 1), 1e-5f);
    // Pixel 0, 0 is the lower left corner. With size 5 it lies 5 * 1.775 = 8.875 to the left and 5
    // below the camera's height of 1, so y is -4. Orthographic rays are parallel and differ just
    // in their origin.
    ExpectVectorNear(ortho.origin, Vector3f(-5.0f * 1.775f, 1 - 5.0f, 0.3f), 1e-3f);
    EXPECT_TRUE(log.Get().empty());
}

TEST_F(CameraMatrixTest, FailedUnprojectionsLogAndFallBack)
{
    Camera* camera = MakeCamera();
    // Away from the world's origin, so that the two fallbacks differ: a failed point gives the
    // zero vector, a failed ray starts at the camera's position and points along its forward axis.
    camera->QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    // A singular projection cannot be inverted.
    Matrix4x4f zero;
    zero.SetZero();
    camera->SetProjectionMatrix(zero);
    ReportLog log;
    ExpectVectorNear(camera->ScreenToWorldPoint(Vector3f(10, 20, 5)), Vector3f(0, 0, 0));
    // The text is compared with its numbers, six decimals included, so a changed format breaks
    // this check. The message for a ray below has two coordinates instead of three, which keeps
    // the two counts apart.
    ASSERT_EQ(log.Count("Screen position out of view frustum (screen pos 10.000000, 20.000000, 5.000000) (Camera rect 0 0 1136 640)"), 1u);
    const Ray ray = camera->ScreenPointToRay(10, 20);
    ExpectVectorNear(ray.origin, Vector3f(2, 0, 0));
    ExpectVectorNear(ray.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(log.Count("Screen position out of view frustum (screen pos 10.000000, 20.000000) (Camera rect 0 0 1136 640)"), 1u);

    // With nothing to render into the ray falls back silently.
    m_Screen.Resize(0, 0);
    // A new camera, because the first still carries the singular matrix and would fail for that
    // reason and not for the empty screen.
    Camera* empty = MakeCamera("Empty");
    empty->QueryTransform()->SetPosition(Vector3f(0, 3, 0));
    // The log already holds the messages from above, so silence means that its size does not
    // change.
    const size_t before = log.Get().size();
    const Ray silent = empty->ScreenPointToRay(5, 5);
    ExpectVectorNear(silent.origin, Vector3f(0, 3, 0));
    ExpectVectorNear(silent.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(log.Get().size(), before);
}

TEST_F(CameraMatrixTest, CameraPointsAndFrustumCorners)
{
    Camera* camera = MakeCamera();
    Vector3f corners[4];
    camera->CalculateFrustumCornersViewport(Rectf(0, 0, 1, 1), kCameraEyeMono, 10.0f, corners);
    // The field of view is vertical and measured in full, hence the tangent of 30 degrees for 60:
    // 10 * 0.57735 = 5.77, and 5.77 * 1.775 = 10.25 for the width.
    const float halfHeight = 10.0f * std::tan(30.0f * 3.1415927f / 180.0f);
    const float halfWidth = halfHeight * 1.775f;
    // The corners run from lower left over upper left and upper right to lower right. Their z is
    // the positive distance, unlike points taken through the world-to-camera matrix.
    ExpectVectorNear(corners[0], Vector3f(-halfWidth, -halfHeight, 10), 1e-2f);
    ExpectVectorNear(corners[1], Vector3f(-halfWidth, halfHeight, 10), 1e-2f);
    ExpectVectorNear(corners[2], Vector3f(halfWidth, halfHeight, 10), 1e-2f);
    ExpectVectorNear(corners[3], Vector3f(halfWidth, -halfHeight, 10), 1e-2f);

    // The viewport centre at any depth lies on the axis.
    const Vector3f centre = camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 20.0f));
    ExpectVectorNear(centre, Vector3f(0, 0, 20), 1e-4f);
    const Vector3f edge = camera->ViewportToCameraPoint(Vector3f(1.0f, 0.5f, 20.0f));
    EXPECT_GT(edge.x, 0.0f);
    EXPECT_EQ(edge.z, 20.0f);

    // The far plane's width at the camera's aspect.
    const float farHalfHeight = 1000.0f * std::tan(30.0f * 3.1415927f / 180.0f);
    // 2 * 577.35 * 1.775 is about 2049.6. The tolerance of 1 allows for float error at that size.
    EXPECT_NEAR(camera->CalculateFarPlaneWorldWidth(), 2.0f * farHalfHeight * 1.775f, 1.0f);
}

TEST(CameraProjectionRoutines, DegenerateInputsFailWithoutDividingByZero)
{
    Matrix4x4f identity;
    // Filled with 9 so that the zero vector expected after the failure must have been written by
    // the call.
    Vector3f out(9, 9, 9);
    EXPECT_FALSE(CameraUnProject(Vector3f(1, 1, 1), identity, identity, RectInt(0, 0, 0, 0), out));
    ExpectVectorNear(out, Vector3f(0, 0, 0));
    Matrix4x4f zero;
    zero.SetZero();
    // A zero projection turns any point into w 0, which would be the divisor.
    EXPECT_FALSE(CameraProject(Vector3f(1, 1, 1), identity, zero, RectInt(0, 0, 10, 10), out));
    Matrix4x4f nan;
    // A single bad entry must be enough to fail. Comparisons with a value that is not a number are
    // false, so a test such as "determinant smaller than a limit" would let this matrix pass.
    nan.Get(3, 3) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CameraUnProject(Vector3f(1, 1, 1), identity, nan, RectInt(0, 0, 10, 10), out));
}
} // namespace
