// Stereo camera stacks: the stereo target types, the eye cameras, which texture each camera
// draws into, what the stereo device receives at the end of a stack, and the eye loop of
// Camera::RenderStereo. A test stereo device records the operations the stacks use.
#include "camera/camera/CameraRenderTestSupport.h"

#include <string>
#include <vector>

#include "camera/camera/CameraRender.h"
#include "camera/culling/CullResults.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/StereoRenderTexture.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

using namespace cameratest;

namespace
{
// The constructor makes the object the global stereo device and the destructor takes it out, so a
// test needs only a live instance. The log entries are compared literally by the tests: changing a
// string here means changing the expected lists too.
class StackStereoDevice : public IVRDevice
{
public:
    StackStereoDevice() { SetIVRDevice(this); }
    ~StackStereoDevice() override { SetIVRDevice(nullptr); }
    // A copy's destructor would also set the global device to null while the original is still
    // meant to be in use.
    StackStereoDevice(const StackStereoDevice&) = delete;
    StackStereoDevice& operator=(const StackStereoDevice&) = delete;

    bool IsReadyToRender() override { return true; }
    bool IsActive() override { return true; }
    void BeginEye(int32_t, int32_t eye, int32_t) override { log.push_back("BeginEye " + std::to_string(eye)); }
    void EndEye(int32_t, int32_t eye, int32_t) override { log.push_back("EndEye " + std::to_string(eye)); }
    bool GetEyeTextureDesc(RenderTextureDesc& out) override
    {
        // The description is handed out as it is at the time of the call, so a test can change
        // eyeDesc between two queries and see the effect in the second.
        out = eyeDesc;
        return true;
    }
    // Eye 1 is the right one; any other number gives the left texture, which keeps the index
    // within the array of two.
    RenderTexture* GetEyeTexture(int32_t eye) override { return eyeTextures[eye == 1 ? 1 : 0]; }
    int32_t GetEyeTextureDimension() override { return eyeDesc.dimension; }
    void BeginCameraStack(bool notDeferred) override { log.push_back(std::string("BeginCameraStack ") + (notDeferred ? "1" : "0")); }
    void SubmitStackTextures(StereoRenderTexture& textures, bool resolve) override
    {
        // Only the left eye's texture is kept, as a plain pointer for identity checks. Compare it
        // before the stack's temporaries are released.
        submitted = textures.GetEyeTexture(0);
        log.push_back(std::string("SubmitStackTextures ") + (resolve ? "1" : "0"));
    }
    void CameraStackFinished(Camera* camera) override { log.push_back("CameraStackFinished " + std::string(camera->GetName())); }
    void AfterSubmit() override { log.push_back("AfterSubmit"); }

    RenderTextureDesc eyeDesc;
    // Null until the fixture's SetUp fills them in; the device does not own them.
    RenderTexture* eyeTextures[2] = {};
    RenderTexture* submitted = nullptr;
    std::vector<std::string> log;
};

// Records each eye render: the stack's intermediate for the eye and whether the results were
// culled for it.
class StackEyeFunction : public CameraEyeRenderFunction
{
public:
    // The call comes from inside the eye loop, so the intermediate it asks for belongs to the eye
    // selected at that moment. One entry goes into each vector per call, null state or not, so
    // equal indices describe the same eye render.
    void Perform(Camera* camera, CullResults* results, uint32_t) override
    {
        CameraStackRenderingState* state = GetRenderManager()->GetCurrentCameraStackState();
        intermediates.push_back(state != nullptr ? state->GetOrCreateIntermediateTarget() : nullptr);
        // Missing results count as not culled, so the null case is recorded and not dereferenced.
        culled.push_back(results != nullptr && results->culled);
        cameras.push_back(camera);
    }
    std::vector<RenderTexture*> intermediates;
    std::vector<bool> culled;
    std::vector<Camera*> cameras;
};

// The stereo device is a member, so it is installed before SetUp runs and stays installed until
// after TearDown. Cameras made in a test body therefore see a stereo device unless the test takes
// it out.
class StereoStackTest : public CameraRenderWorld
{
protected:
    void SetUp() override
    {
        CameraRenderWorld::SetUp();
        // Width and height differ on purpose: with a half-width viewport the intermediate must
        // come out as 100 x 100, which shows that the viewport scales the width alone.
        device.eyeDesc.width = 200;
        device.eyeDesc.height = 100;
        device.eyeDesc.depthFormat = 0;
        device.eyeTextures[0] = MakeRenderTexture(200, 100);
        device.eyeTextures[1] = MakeRenderTexture(200, 100);
    }
    void TearDown() override
    {
        // The buffer manager goes first, while the base fixture that the textures were made under
        // is still standing.
        DestroyRenderBufferManager(true);
        CameraRenderWorld::TearDown();
    }
    // Builds the stack through the render manager's own search, not by hand, so the flags and
    // grouping are the real ones. The cameras are listed in the order given, without sorting by
    // depth, and must end up in a single stack.
    CameraStack StackOf(std::initializer_list<Camera*> cameras)
    {
        RenderManager::CameraList list;
        for (Camera* camera : cameras)
            list.push_back(camera->GetInstanceID());
        std::vector<CameraStack> stacks;
        RenderManager::FindCameraStacks(list, stacks);
        // An ASSERT cannot be used here because it returns without a value. The next line
        // therefore copes with an empty result, where front() would be undefined.
        EXPECT_EQ(stacks.size(), 1u);
        return stacks.empty() ? CameraStack() : stacks.front();
    }

    StackStereoDevice device;
};
} // namespace

// A stereo stack that starts without a colour clear copies what the device's eye texture holds
// into its intermediate: the eye texture has the intermediate's sample count, so the copy goes
// straight in, without a temporary.
TEST_F(StereoStackTest, AStereoStackWithoutAColourClearCopiesTheEyeTextureIntoItsIntermediate)
{
    Camera* camera = MakeCamera("Stereo");
    // A plain first stack would draw straight into the eye textures; this setting is what makes
    // the stack take an intermediate, as the assertion below confirms.
    camera->SetForceIntoRenderTexture(true);
    // With depth alone cleared, the colour already in the eye texture has to show through, so the
    // intermediate must start with a copy of it.
    camera->SetClearFlags(kClearDepthOnly);
    CameraStackRenderingState state;
    state.SetupFromStack(StackOf({camera}), true);
    ASSERT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate);
    state.SetCurrentCamera(camera);
    // The state knows its current camera and the render manager knows the state; both are set
    // before rendering because the render looks up its targets through them.
    GetRenderManager()->SetCurrentCamera(camera, &state);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    // The manager's count is a running total, so the difference around Render is what matters. One
    // new buffer is the intermediate; a temporary for the copy would make it two.
    const int32_t createdBefore = GetRenderBufferManager().GetCreatedCount();
    ShaderPassContext context;
    DefaultPerformRenderFunction perform;
    // Cleared after culling, so that the single grab counted below can only come from Render.
    Device().ClearCalls();
    camera->Render(results, context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    EXPECT_EQ(CountCalls("GrabIntoRenderTexture"), 1u);
    EXPECT_EQ(GetRenderBufferManager().GetCreatedCount() - createdBefore, 1) << "the intermediate only";
    state.ReleaseTemporaries();
    // The state is a local variable, so the manager must let go of it before the test returns.
    GetRenderManager()->SetCurrentCamera(nullptr, nullptr);
}

// The second argument of SetupFromStack tells whether the stack is the first one. Each case
// changes one condition against the plain first stack, which alone can use the eye textures
// directly.
TEST_F(StereoStackTest, TheViewportFlagsAndStackOrderChooseTheStereoTargetType)
{
    Camera* camera = MakeCamera("Stereo");
    ASSERT_TRUE(camera->GetStereoEnabled());
    {
        CameraStackRenderingState state;
        state.SetupFromStack(StackOf({camera}), true);
        EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoEyeTextures) << "a plain first stack";
    }
    {
        CameraStackRenderingState state;
        state.SetupFromStack(StackOf({camera}), false);
        EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate) << "the same as the second stack";
    }
    {
        CameraStack stack = StackOf({camera});
        // The flag is set on the finished stack, which spares the test from attaching a real
        // command buffer to the camera.
        stack.commandBuffers = true;
        CameraStackRenderingState state;
        state.SetupFromStack(stack, true);
        EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate) << "command buffers";
    }
    // The camera keeps this rectangle from here on, so the case has to come after those that need
    // the full viewport.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 0.5f));
    {
        CameraStackRenderingState state;
        state.SetupFromStack(StackOf({camera}), true);
        EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate) << "half the viewport";
    }
    EXPECT_EQ(device.log.back(), "BeginCameraStack 1");
}

// The same multisampled stack is set up twice with only the graphics capability changed, so the
// capability alone decides between a resolved intermediate and the eye textures.
TEST_F(StereoStackTest, MultisampledEyeTexturesTheDeviceCannotTakeGetAResolvedIntermediate)
{
    Camera* camera = MakeCamera("Stereo");
    CameraStack stack = StackOf({camera});
    stack.msaa = true;
    GetGraphicsCaps().hasMultisampledRenderToTexture = false;
    {
        CameraStackRenderingState state;
        state.SetupFromStack(stack, true);
        EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoResolved);
        // The two expected values differ by exactly one bit: 0x186 is 0x106 with 0x80 added. That
        // bit follows the eye description, which is read at each call, so clearing eyeDesc.flags
        // takes effect without another SetupFromStack.
        EXPECT_EQ(state.GetStereoIntermediateDesc().flags, 0x186u) << "the eye textures are marked 0x80";
        device.eyeDesc.flags = 0;
        EXPECT_EQ(state.GetStereoIntermediateDesc().flags, 0x106u);
    }
    GetGraphicsCaps().hasMultisampledRenderToTexture = true;
    CameraStackRenderingState state;
    state.SetupFromStack(stack, true);
    EXPECT_EQ(state.GetTargetType(), kCameraStackTargetStereoEyeTextures);
}

// The last camera replaces the stereo camera for its own eye only. The stack {both, left} gives
// left and both, the stack {both, right} gives both and right, so neither eye is without a camera.
TEST_F(StereoStackTest, ALastCameraForOneEyeAfterAStereoCameraMakesItTheOtherEyesCamera)
{
    Camera* both = MakeCamera("Both");
    Camera* left = MakeCamera("Left");
    left->SetTargetEye(kStereoTargetEyeLeft);
    CameraStackRenderingState state;
    state.SetupFromStack(StackOf({both, left}), true);
    EXPECT_EQ(state.GetLeftEyeCamera(), left);
    EXPECT_EQ(state.GetRightEyeCamera(), both);

    Camera* right = MakeCamera("Right");
    right->SetTargetEye(kStereoTargetEyeRight);
    CameraStackRenderingState other;
    other.SetupFromStack(StackOf({both, right}), true);
    EXPECT_EQ(other.GetLeftEyeCamera(), both);
    EXPECT_EQ(other.GetRightEyeCamera(), right);
}

TEST_F(StereoStackTest, AnIntermediateStackDrawsIntoTheIntermediateAndTheLastCameraIntoTheEyeTexture)
{
    Camera* first = MakeCamera("First");
    Camera* last = MakeCamera("Last");
    // Half the viewport width rules out drawing into the eye textures directly, so the stack needs
    // an intermediate.
    for (Camera* camera : {first, last})
        camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    CameraStackRenderingState state;
    state.SetupFromStack(StackOf({first, last}), true);
    ASSERT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate);
    state.SetCurrentCamera(first);
    RenderTexture* intermediate = state.GetOrCreateIntermediateTarget();
    ASSERT_NE(intermediate, nullptr);
    // 200 x 0.5 gives 100; the height stays 100 x 1.
    EXPECT_EQ(intermediate->GetWidth(), 100) << "the eye width times the viewport width";
    EXPECT_EQ(intermediate->GetHeight(), 100);
    EXPECT_EQ(state.GetDestinationTexture(), intermediate);
    // Moving to the last camera turns the intermediate from destination into source. Nothing has
    // switched the eye, so the destination is the left eye's texture.
    state.SetCurrentCamera(last);
    EXPECT_EQ(state.GetSourceTexture(), intermediate);
    EXPECT_EQ(state.GetDestinationTexture(), device.eyeTextures[0]);
    EXPECT_EQ(state.GetFinalTargetTexture(), device.eyeTextures[0]);

    // Setting the stack up has already logged its beginning; clearing leaves the entries of the
    // finish alone.
    device.log.clear();
    state.FinishStereoStack();
    // The order matters: the textures are submitted first, then the stack is reported finished
    // with its last camera, then comes the after-submit step. The 0 means that no resolve is asked
    // for.
    EXPECT_EQ(device.log, (std::vector<std::string>{"SubmitStackTextures 0", "CameraStackFinished Last", "AfterSubmit"}));
    EXPECT_EQ(device.submitted, intermediate);
    state.ReleaseTemporaries();
}

TEST_F(StereoStackTest, AStereoQueryOnAMonoStackIsAnError)
{
    // Without a device the camera's stack goes to the back buffer, the case in which there is no
    // stereo target to ask for.
    SetIVRDevice(nullptr);
    Camera* camera = MakeCamera("Mono");
    CameraStackRenderingState state;
    state.SetupFromStack(StackOf({camera}), true);
    ASSERT_EQ(state.GetTargetType(), kCameraStackTargetBackBuffer);
    LogCapture log;
    EXPECT_EQ(state.GetStereoTargetTexture(false), nullptr);
    // The message ends in the number of the target type, so it depends on the enum's order: 2 is
    // the back buffer type asserted above.
    EXPECT_TRUE(log.Contains("Unknown camera stack stereo target type: 2.")) << log.Text();
    device.log.clear();
    state.FinishStereoStack();
    EXPECT_TRUE(device.log.empty());
    // Puts the fixture's device back, so that tear-down runs under the same conditions as in the
    // other tests.
    SetIVRDevice(&device);
}

TEST_F(StereoStackTest, TargetEyeTwoRendersOnlyTheRightEyeWithItsOwnCulling)
{
    Camera* camera = MakeCamera("Right");
    camera->SetTargetEye(kStereoTargetEyeRight);
    StackEyeFunction eyes;
    camera->RenderStereo(4, 0, &eyes);
    // Comparing the whole log also proves that eye 0 was never begun.
    EXPECT_EQ(device.log, (std::vector<std::string>{"BeginEye 1", "EndEye 1"}));
    ASSERT_EQ(eyes.culled.size(), 1u);
    EXPECT_TRUE(eyes.culled[0]) << "the eye gets the results culled for it";
}

TEST_F(StereoStackTest, TheRightEyeGetsItsOwnIntermediateTexture)
{
    Camera* camera = MakeCamera("Both");
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 0.5f));
    device.eyeDesc.usage = 1;
    CameraStackRenderingState state;
    state.SetupFromStack(StackOf({camera}), true);
    ASSERT_EQ(state.GetTargetType(), kCameraStackTargetStereoIntermediate);
    state.SetCurrentCamera(camera);
    RenderManager& manager = *GetRenderManager();
    // The eye function finds the state through the render manager; if it were not set here, both
    // recorded intermediates would be null.
    manager.SetCurrentCameraStackState(&state);
    StackEyeFunction eyes;
    camera->RenderStereo(4, 0, &eyes);
    manager.SetCurrentCameraStackState(nullptr);
    ASSERT_EQ(eyes.intermediates.size(), 2u);
    EXPECT_NE(eyes.intermediates[0], nullptr);
    EXPECT_NE(eyes.intermediates[1], nullptr);
    // Had the loop not switched the state's eye between the two renders, the second request would
    // have returned the first texture again.
    EXPECT_NE(eyes.intermediates[0], eyes.intermediates[1]);
    EXPECT_EQ(state.GetEye(), 0) << "the eye goes back to the left one after the loop";
    state.ReleaseTemporaries();
}

// One argument is null in each call, so each guard is tested by itself; reaching the device at all
// would leave a recorded call.
TEST_F(StereoStackTest, TheDefaultEyeFunctionDoesNothingWithoutACameraOrResults)
{
    DefaultPerformEyeRenderFunction eyes;
    Camera* camera = MakeCamera("Nothing");
    CullResults results;
    Device().ClearCalls();
    eyes.Perform(nullptr, &results, 4);
    eyes.Perform(camera, nullptr, 4);
    EXPECT_TRUE(Device().GetCalls().empty());
}
