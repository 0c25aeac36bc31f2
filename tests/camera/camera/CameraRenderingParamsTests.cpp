// The rendering snapshot a camera hands to culling and the shadow setup.
#include "CameraTestSupport.h"

#include <cmath>

#include "camera/camera/CameraRenderingParams.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/math/Quaternionf.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/managers/GameManager.h"

using namespace cameratest;

namespace
{
class CameraRenderingParamsTest : public CameraWorld
{
protected:
    // The aspect the tests expect follows from this size: 1136 / 640 = 1.775. As a fixture member
    // the screen is in place before a test body makes its camera, and it outlives TearDown, which
    // destroys the cameras.
    ScopedScreenSize m_Screen{1136, 640};
};

TEST_F(CameraRenderingParamsTest, InvalidCameraLeavesTheRecordAlone)
{
    Camera* camera = MakeCamera();
    // The viewport is given zero width, so the camera has no pixels to render to and the
    // extraction must refuse it.
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.0f, 1.0f));
    CameraRenderingParams params;
    params.pixelRect = Rectf(0, 0, 0, 0);
    // A negative far clip serves as a marker: if it is still -7 after the failed call, the record
    // was not written. The flags check works the same way, from the 0 a new record holds.
    params.farClip = -7.0f;
    EXPECT_FALSE(camera->ExtractCameraRenderingParams(params));
    EXPECT_EQ(params.pixelRect.width, 0.0f);
    EXPECT_EQ(params.pixelRect.height, 0.0f);
    EXPECT_EQ(params.farClip, -7.0f);
    EXPECT_EQ(params.flags, 0u);
}

TEST_F(CameraRenderingParamsTest, OrdinaryCameraSnapshot)
{
    Camera* camera = MakeCamera();
    camera->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetCullingMask(0x0000F00Fu);
    camera->SetCameraType(kCameraTypeVR);
    float distances[Camera::kLayerCount] = {};
    distances[3] = 25.0f;
    camera->SetLayerCullDistances(distances);
    camera->SetLayerCullSpherical(true);

    CameraRenderingParams params;
    ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
    // A fresh camera has occlusion culling on, so its bit accompanies the base bit until the test
    // switches it off near the end.
    EXPECT_EQ(params.flags, uint32_t(kCameraRenderingBase | kCameraRenderingOcclusionCulling));
    EXPECT_EQ(params.sceneCullingMask, 0x8000000000000000ull) << "no scene object names another mask";
    EXPECT_EQ(params.cullingMask, 0x0000F00Fu);
    EXPECT_EQ(params.identity.cullingMask, 0x0000F00Fu);
    EXPECT_EQ(params.identity.cameraID, camera->GetInstanceID());
    EXPECT_EQ(params.identity.reserved, 0);
    EXPECT_EQ(params.cameraType, int32_t(kCameraTypeVR));
    EXPECT_EQ(params.layerCullDistances[3], 25.0f);
    EXPECT_EQ(params.layerCullDistances[4], 0.0f);
    EXPECT_EQ(params.layerCullSpherical, 1);
    EXPECT_EQ(params.culling.cullingMask, 0x0000F00Fu);

    EXPECT_EQ(params.pixelRect.width, 1136.0f);
    EXPECT_EQ(params.pixelRect.height, 640.0f);
    EXPECT_FLOAT_EQ(params.nearClip, 0.3f);
    EXPECT_FLOAT_EQ(params.farClip, 1000.0f);
    EXPECT_FLOAT_EQ(params.projectionNear, 0.3f);
    EXPECT_FLOAT_EQ(params.projectionFar, 1000.0f);
    EXPECT_FLOAT_EQ(params.aspect, 1.775f);

    // The camera was moved but not turned, so its axes equal the world axes and the position (1,
    // 2, 3) appears in the matrix's translation.
    ExpectVectorNear(params.viewDirection, Vector3f(0, 0, 1), 1e-6f);
    ExpectVectorNear(params.forward, Vector3f(0, 0, 1), 1e-6f);
    ExpectVectorNear(params.up, Vector3f(0, 1, 0), 1e-6f);
    ExpectVectorNear(params.right, Vector3f(1, 0, 0), 1e-6f);
    ExpectVectorNear(params.cameraToWorld.GetPosition(), Vector3f(1, 2, 3), 1e-5f);
    EXPECT_TRUE(SameMatrix(params.worldToCamera, camera->GetWorldToCameraMatrix()));
    EXPECT_TRUE(SameMatrix(params.worldToClip, camera->GetWorldToClipMatrix()));
    // Exact equality is intended. A culling matrix recomputed from the camera's parameters could
    // differ in the last bits, so this also catches a needless rebuild.
    EXPECT_TRUE(SameMatrix(params.cullingWorldToClip, params.worldToClip)) << "a plain projection culls with itself";
    // This matrix is put together again from planes taken out of the projection, hence a tolerance
    // instead of the exact comparison used above.
    ExpectMatrixNear(params.projectionFromExtractedPlanes, camera->GetProjectionMatrix(), 1e-4f);
    // The far plane's width at 1000 in front: 2 * 1000 * tan(30 degrees) * aspect.
    EXPECT_NEAR(params.viewWidth, 2.0f * 1000.0f * std::tan(3.1415927f / 6.0f) * 1.775f, 0.5f);

    // The same record is filled a second time, so the check also shows that the flags are assigned
    // afresh and not added to what an earlier extraction left.
    camera->SetOcclusionCulling(false);
    ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
    EXPECT_EQ(params.flags, uint32_t(kCameraRenderingBase));
}

TEST_F(CameraRenderingParamsTest, LookingAlongWorldUpHasNoUpOrRight)
{
    Camera* camera = MakeCamera();
    // A turn of -90 degrees about x carries the forward axis from (0, 0, 1) to (0, 1, 0), parallel
    // to world up. No sideways direction can be derived from two parallel vectors.
    camera->QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(-3.1415927f / 2.0f, 0.0f, 0.0f)));
    CameraRenderingParams params;
    ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
    ExpectVectorNear(params.forward, Vector3f(0, 1, 0), 1e-5f);
    ExpectVectorNear(params.viewDirection, Vector3f(0, 1, 0), 1e-5f);
    // Up and right are compared with exact zeros. A tiny rounding remainder scaled up to unit
    // length would point in an arbitrary direction, and these checks would catch it.
    EXPECT_EQ(params.up.x, 0.0f);
    EXPECT_EQ(params.up.y, 0.0f);
    EXPECT_EQ(params.up.z, 0.0f);
    EXPECT_EQ(params.right.x, 0.0f);
    EXPECT_EQ(params.right.y, 0.0f);
    EXPECT_EQ(params.right.z, 0.0f);
    EXPECT_NEAR(params.rotationAngles.x, -3.1415927f / 2.0f, 1e-3f);
}

TEST_F(CameraRenderingParamsTest, ObliqueProjectionGetsARebuiltCullingMatrix)
{
    Camera* camera = MakeCamera();
    camera->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -5.0f));

    // A script-set projection without oblique terms is still a plain frustum.
    Matrix4x4f narrow;
    narrow.SetPerspective(40.0f, 1.775f, 0.3f, 1000.0f);
    // The 40 degree matrix replaces the camera's own 60 degree projection, yet culling must still
    // use the view's matrix unchanged: being set by a script is not what triggers a rebuild.
    camera->SetProjectionMatrix(narrow);
    CameraRenderingParams params;
    ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
    EXPECT_TRUE(SameMatrix(params.cullingWorldToClip, params.worldToClip));

    // A tilted near plane: the far corners no longer lie on the rays through the near ones.
    Matrix4x4f oblique = narrow;
    // Elements 2 and 6 feed view-space x and y into clip-space z, which is what tilts the near
    // plane. The rest of the matrix stays as in the plain case, so these two terms alone cause the
    // different outcome.
    oblique[2] = 0.6f;
    oblique[6] = 0.3f;
    camera->SetProjectionMatrix(oblique);
    ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
    EXPECT_TRUE(SameMatrix(params.worldToClip, camera->GetWorldToClipMatrix()));
    EXPECT_FALSE(SameMatrix(params.cullingWorldToClip, params.worldToClip));
    Matrix4x4f expected;
    // The expected matrix uses the camera's own near, far, field of view and aspect (0.3, 1000,
    // 60, 1.775), not the 40 degrees of the script's matrix. The rebuilt culling frustum therefore
    // ignores the script's projection but keeps the view.
    MultiplyMatrices4x4(camera->CalculateProjectionMatrix(0.3f, 1000.0f, 60.0f, 1.775f),
                        camera->GetWorldToCameraMatrix(), expected);
    ExpectMatrixNear(params.cullingWorldToClip, expected);
    Matrix4x4f product;
    // The inverse must belong to the rebuilt matrix and not to the oblique one, so the product has
    // to come out as the identity, within a tolerance for the rounding of the inversion.
    MultiplyMatrices4x4(params.cullingWorldToClip, params.cullingClipToWorld, product);
    ExpectMatrixNear(product, Matrix4x4f(), 1e-3f);
}

TEST_F(CameraRenderingParamsTest, ShadowFarPlaneFollowsThePipeline)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    quality->Reset();
    quality->SetShadowDistance(50.0f);
    // The camera finds both settings through the global manager slots, so they have to be
    // registered before the first extraction.
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    GraphicsSettings* graphics = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kGraphicsSettingsIndex, graphics);

    Camera* camera = MakeCamera();
    const Vector3f position(1.0f, 2.0f, 3.0f);
    camera->QueryTransform()->SetPosition(position);
    // The test needs no working pipeline, just an object whose instance ID can be set as the
    // custom pipeline; a plain game object will do.
    GameObject* pipeline = MakeObject("Pipeline");
    struct Case
    {
        int32_t pipelineID;
        float shadowDistance;
    };
    // Without a pipeline the shadow distance of the quality settings, 50, places the far plane.
    // With one, the camera's far clip of 1000 does. The third case goes back to no pipeline, to
    // show that the choice is made anew at each extraction.
    const Case cases[] = {{0, 50.0f}, {pipeline->GetInstanceID(), 1000.0f}, {0, 50.0f}};
    for (const Case& c : cases)
    {
        graphics->SetCustomRenderPipeline(c.pipelineID);
        CameraRenderingParams params;
        ASSERT_TRUE(camera->ExtractCameraRenderingParams(params));
        // The base is the camera position projected on the view direction: (1, 2, 3) dot (0, 0, 1)
        // = 3.
        EXPECT_FLOAT_EQ(params.farPlaneBase, 3.0f);
        const Plane& farPlane = params.shadowCullingPlanes[kPlaneFrustumFar];
        EXPECT_NEAR(farPlane.GetDistanceToPoint(position + params.viewDirection * c.shadowDistance), 0.0f, 1e-3f)
            << c.pipelineID;
        // The plane faces back towards the camera, so its distance is the base plus the shadow
        // distance: 3 + 50 = 53 or 3 + 1000 = 1003. The point at z = 53 then gives -53 + 53 = 0.
        EXPECT_NEAR(farPlane.distance, 3.0f + c.shadowDistance, 1e-3f);
        // The near plane stays at the near clip of 0.3 in each case; the pipeline moves the far
        // plane alone.
        const Plane& nearPlane = params.shadowCullingPlanes[kPlaneFrustumNear];
        EXPECT_NEAR(nearPlane.GetDistanceToPoint(position + params.viewDirection * 0.3f), 0.0f, 1e-4f);
    }

    // The slots are emptied before the objects are destroyed, so the global manager table never
    // holds a pointer to a destroyed manager.
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    DestroySingleObject(graphics);
    DestroySingleObject(quality);
}
} // namespace
