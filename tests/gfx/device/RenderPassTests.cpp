/*
 * Checks the validating entry points for render passes and render targets against a recording
 * device. Each test builds a pass or target setup from small surface descriptions, runs it, and
 * compares the log, the current subpass and the recorded calls. A refused request must log one
 * error at level 0, reach the device with no call and leave its state as it was. An accepted pass
 * moves from subpass -1 to 0 at the begin, up by one with each next, and back to -1 at the end.
 * Attachments refer to surfaces by pointer and subpasses refer to attachments by index, so the
 * surfaces must outlive the pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/device/RenderPassSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "support/LogCapture.h"

namespace
{
// Fills in just the fields these tests rely on. The default texture 0 is for surfaces that are
// never checked as a bound input.
RenderSurfaceBase Surface(bool color, int32_t width, int32_t height, int32_t samples = 1, int32_t texture = 0)
{
    RenderSurfaceBase surface;
    surface.colorSurface = color ? 1 : 0;
    surface.width = width;
    surface.height = height;
    surface.samples = samples;
    surface.textureID = TextureID(texture);
    surface.dim = kTexDim2D;
    return surface;
}

// Among the actions used here, load 0 keeps the old contents and load 1 clears them; store 0
// stores the result. The defaults therefore load and store.
RenderPassAttachment Attachment(RenderSurfaceBase* surface, int32_t load = 0, int32_t store = 0)
{
    RenderPassAttachment attachment;
    attachment.surface = surface;
    attachment.loadAction = load;
    attachment.storeAction = store;
    return attachment;
}

// The numbers are positions in the pass's attachment list and are not checked here, which lets
// tests pass indices that do not exist.
RenderPassSubPass SubPass(std::vector<int32_t> colors, std::vector<int32_t> inputs = {}, bool depthReadOnly = false)
{
    RenderPassSubPass subPass;
    for (int32_t index : colors)
        subPass.colorAttachments.push_back(index);
    for (int32_t index : inputs)
        subPass.inputAttachments.push_back(index);
    subPass.depthReadOnly = depthReadOnly;
    return subPass;
}

class RenderPassTest : public testing::Test
{
protected:
    // Input attachments are bound in the default pass context, which is shared beyond the device;
    // destroying it keeps one test's textures out of the next.
    void TearDown() override { DestroyShaderPassContext(); }

    GfxDeviceRecording device;
    // The three texture ids differ, so a bound input can be traced back to its surface.
    RenderSurfaceBase colorA = Surface(true, 256, 256, 1, 11);
    RenderSurfaceBase colorB = Surface(true, 256, 256, 1, 12);
    RenderSurfaceBase depth = Surface(false, 256, 256, 1, 13);
};
}

TEST_F(RenderPassTest, BeginChecksTheRequestInOrderAndStopsAtTheFirstFault)
{
    RenderSurfaceBase small = Surface(true, 128, 128);
    // Same size as colorA, so only the sample count can be at fault.
    RenderSurfaceBase multisampled = Surface(true, 256, 256, 4);
    RenderSurfaceBase zeroColor = Surface(true, 0, 0);
    // Eight samples against zeroColor's one: the two would fail the sample check if zero-sized
    // surfaces were not skipped.
    RenderSurfaceBase zeroDepth = Surface(false, 0, 0, 8);
    struct Case
    {
        const char* name;
        // The builders capture the local surfaces by reference, so they can run only inside this
        // test.
        std::function<void(RenderPassSetup&)> build;
        // Empty when the pass begins.
        const char* error;
    };
    // Each pass after the first also carries the faults of the later checks, so the order shows.
    const Case cases[] = {
        {"no attachments",
         [&](RenderPassSetup& p) { p.subPasses.push_back(SubPass({})); },
         "BeginRenderPass: No attachments specified"},
        {"no subpasses",
         [&](RenderPassSetup& p) { p.attachments.push_back(Attachment(nullptr)); },
         "BeginRenderPass: No subpasses specified"},
        {"a null surface",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // The null at index 1 must be reported before the 128x128 surface at index 2 is
             // compared.
             p.attachments.push_back(Attachment(nullptr));
             p.attachments.push_back(Attachment(&small));
             p.subPasses.push_back(SubPass({0}));
         },
         "BeginRenderPass: Attachment surface == NULL"},
        {"resolutions differ",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // The size fault at index 1 wins over the sample fault at index 2, which has the
             // right size.
             p.attachments.push_back(Attachment(&small));
             p.attachments.push_back(Attachment(&multisampled));
             p.subPasses.push_back(SubPass({0, 1}));
         },
         "BeginRenderPass: Attachment resolutions must match: (256x256) vs (128x128) in attachment 1"},
        {"sample counts differ",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             p.attachments.push_back(Attachment(&multisampled));
             p.attachments.push_back(Attachment(&colorB));
             // Index 2 is a colour surface, a fault of the later depth check; the sample mismatch
             // has to be reported first.
             p.depthAttachmentIndex = 2;
             p.subPasses.push_back(SubPass({0}));
         },
         "BeginRenderPass: Attachment AA sample counts must match"},
        {"a colour surface as depth",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             p.attachments.push_back(Attachment(&depth));
             // Both roles are swapped: attachment 0 is colour used as depth, and the subpass draws
             // into attachment 1, which is depth. The depth role is checked first.
             p.depthAttachmentIndex = 0;
             p.subPasses.push_back(SubPass({1}));
         },
         "BeginRenderPass: Cannot use color surface as depth attachment"},
        {"a depth surface as colour",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             p.attachments.push_back(Attachment(&depth));
             p.depthAttachmentIndex = 1;
             p.subPasses.push_back(SubPass({0}));
             // The first subpass is valid and the fault sits in the second, so the check has to
             // visit more than subpass 0.
             p.subPasses.push_back(SubPass({0, 1}));
         },
         "BeginRenderPass: Cannot use depth surface as color attachment"},
        // Indices the pass does not have are refused rather than read.
        {"a colour index outside the pass",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // With one attachment the sole valid index is 0; the list starts with it so that the
             // check must go past the first entry.
             p.subPasses.push_back(SubPass({0, 3}));
         },
         "BeginRenderPass: Attachment index 3 is out of range"},
        {"an input index outside the pass",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // Covers the lower bound and the input list, where a test against the size alone
             // could let a negative index through.
             p.subPasses.push_back(SubPass({0}, {-2}));
         },
         "BeginRenderPass: Attachment index -2 is out of range"},
        {"a depth index outside the pass",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // One past the end, the smallest index that is too large for a single attachment.
             p.depthAttachmentIndex = 1;
             p.subPasses.push_back(SubPass({0}));
         },
         "BeginRenderPass: Attachment index 1 is out of range"},
        {"nine colour attachments",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&colorA));
             // All nine entries name the valid attachment 0, so the limit counts entries and not
             // distinct attachments.
             p.subPasses.push_back(SubPass({0, 0, 0, 0, 0, 0, 0, 0, 0}));
         },
         "BeginRenderPass: A subpass uses 9 color attachments; at most 8 are supported"},
        // Zero-sized attachments take no part in the size and sample checks.
        {"all sizes zero",
         [&](RenderPassSetup& p) {
             p.attachments.push_back(Attachment(&zeroColor));
             p.attachments.push_back(Attachment(&zeroDepth));
             p.depthAttachmentIndex = 1;
             p.subPasses.push_back(SubPass({0}));
         },
         ""},
        {"zero sizes beside a sized attachment",
         [&](RenderPassSetup& p) {
             // The zero-sized attachment comes first, so the size to match cannot simply be taken
             // from attachment 0: 0x0 against 128x128 would be refused.
             p.attachments.push_back(Attachment(&zeroColor));
             p.attachments.push_back(Attachment(&small));
             p.attachments.push_back(Attachment(&zeroDepth));
             p.depthAttachmentIndex = 2;
             p.subPasses.push_back(SubPass({0, 1}));
         },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new setup for each case, since the builders append to the lists and would otherwise
        // add to the previous case's.
        RenderPassSetup pass;
        c.build(pass);
        device.ClearCalls();
        LogCapture capture;
        ValidateBeginRenderPass(device, pass);
        if (c.error[0] != '\0')
        {
            // Exactly one line, although several cases hold more than one fault, proves that
            // checking stops at the first.
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_TRUE(capture.Contains(c.error)) << capture.Text();
            EXPECT_EQ(capture.Levels(), std::vector<int>{0});
            EXPECT_EQ(device.GetCurrentSubPass(), -1);
            EXPECT_TRUE(device.GetCalls().empty());
            // A refused pass never began, so ending it would log an error of its own.
            continue;
        }
        EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
        EXPECT_EQ(device.GetCurrentSubPass(), 0);
        EXPECT_EQ(device.CountCalls("BeginRenderPass"), 1u);
        EXPECT_EQ(device.CountCalls("SetRenderTargets"), 1u);
        // Closes the pass so that the next case starts outside one, with the current subpass at
        // -1.
        ValidateEndRenderPass(device);
        EXPECT_EQ(device.GetCurrentSubPass(), -1);
    }
}

TEST_F(RenderPassTest, AClearAppliesInTheFirstSubpassUsingTheAttachmentAndInputsAreStoredAndBound)
{
    RenderPassSetup pass;
    RenderPassAttachment a = Attachment(&colorA, 1, 1);
    a.clearColor = ColorRGBAf{1, 0, 0, 1};
    // Three different numbers, so a mix-up between mip, face and slice would show in the recorded
    // target text.
    a.mipFaceSlice = RenderPassAttachment::PackMipFaceSlice(2, 3, 5);
    RenderPassAttachment b = Attachment(&colorB, 1, 1);
    b.clearColor = ColorRGBAf{0, 0, 1, 1};
    RenderPassAttachment d = Attachment(&depth, 1, 1);
    d.clearDepth = 0.75f;
    d.clearStencil = 3;
    pass.attachments.push_back(a);
    pass.attachments.push_back(b);
    pass.attachments.push_back(d);
    pass.depthAttachmentIndex = 2;
    // Subpass 0 draws into A; subpass 1 reads A and draws into B, with read-only depth.
    pass.subPasses.push_back(SubPass({0}));
    // Lists attachment 1 as the colour target and attachment 0 as the input; the last argument
    // makes depth read-only.
    pass.subPasses.push_back(SubPass({1}, {0}, true));

    LogCapture capture;
    // Colour, depth and stencil are cleared together by one call with mask 7, using A's red and
    // the depth attachment's 0.75 and 3. B's blue must not appear yet, because subpass 0 does not
    // use B.
    ValidateBeginRenderPass(device, pass);
    // The base begin runs subpass 0 through the device's NextSubPass.
    EXPECT_EQ(device.GetCallTexts(),
              (std::vector<std::string>{"BeginRenderPass(0)", "NextSubPass(0)", "SetRenderTargets({colors 1, mip 2, face 3, slice 5, flags 0})",
                                        "Clear(7, (1,0,0,1), 0.75, 3)"}));
    const RenderTargetSetup* setup = device.GetLastRenderTargetSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->color[0], &colorA);
    EXPECT_EQ(setup->colorLoadAction[0], 1);
    // A is read as input later, so it is stored whatever its own store action says.
    EXPECT_EQ(setup->colorStoreAction[0], 0);
    EXPECT_EQ(setup->depth, &depth);
    EXPECT_EQ(setup->depthLoadAction, 1);
    // Depth is no subpass's input, so its own store action 1 stays, unlike A's.
    EXPECT_EQ(setup->depthStoreAction, 1);

    device.ClearCalls();
    ValidateNextSubPass(device);
    EXPECT_EQ(device.GetCurrentSubPass(), 1);
    // B is cleared on first use; the depth, used before, is loaded; only the colour is cleared.
    EXPECT_EQ(device.GetCallTexts(),
              (std::vector<std::string>{"NextSubPass(1)", "SetRenderTargets({colors 1, mip 0, face 0, slice 0, flags 64})",
                                        "Clear(1, (0,0,1,1), 0, 0)"}));
    // Fetched again after the step, so that the checks read the setup of subpass 1.
    setup = device.GetLastRenderTargetSetup();
    EXPECT_EQ(setup->color[0], &colorB);
    EXPECT_EQ(setup->colorLoadAction[0], 1);
    // B is never read as an input, so its store action is not overridden.
    EXPECT_EQ(setup->colorStoreAction[0], 1);
    EXPECT_EQ(setup->depthLoadAction, 0);
    // The same flag appears as 64 in the recorded text above.
    EXPECT_EQ(setup->flags, kRenderTargetDepthReadOnly);
    // A is the subpass's first input, bound as the global 2D texture "_TolvaFBInput0".
    EXPECT_EQ(device.GetFramebufferInputID(0), GetPropertyID("_TolvaFBInput0"));
    EXPECT_EQ(device.GetFramebufferInputID(7), GetPropertyID("_TolvaFBInput7"));
    const ShaderTextureSlot* input = GetDefaultPassContext().properties.FindTextureSlot(GetPropertyID("_TolvaFBInput0"));
    ASSERT_NE(input, nullptr);
    // 11 is the texture id given to colorA, which shows that the input index was resolved to the
    // right attachment.
    EXPECT_EQ(input->textureID, 11);
    EXPECT_EQ(input->dimension, int32_t(kTexDim2D));
    // Subpass 1 has one input, so nothing may be bound under the second name.
    EXPECT_EQ(GetDefaultPassContext().properties.FindTextureSlot(GetPropertyID("_TolvaFBInput1")), nullptr);

    // The actions worked out at the begin, per subpass.
    const dynamic_array<RenderSubPassActions>& actions = device.GetRenderSubPassActions();
    ASSERT_EQ(actions.size(), 2u);
    // Indexed by subpass and then by colour slot: slot 0 of subpass 1 is attachment 1, B, which is
    // cleared there. Its depth was cleared in subpass 0 and is now loaded.
    EXPECT_EQ(actions[1].colorLoad[0], 1);
    EXPECT_EQ(actions[1].depthLoad, 0);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
}

TEST_F(RenderPassTest, SubpassAndEndCallsOutsideOrPastThePassAreRefused)
{
    struct Step
    {
        const char* action;
        const char* error;
        // The current subpass once the step is done, with -1 meaning outside a pass. A refused
        // step repeats the value from the step before.
        int32_t subPassAfter;
        const char* call;
    };
    RenderPassSetup pass;
    pass.attachments.push_back(Attachment(&colorA));
    pass.subPasses.push_back(SubPass({0}));
    // Two subpasses leave room for exactly one valid next; the second one is past the end.
    pass.subPasses.push_back(SubPass({0}));
    // The steps share one device and build on each other, so their order matters: the first two
    // run before any pass, and the last one checks that a pass cannot be ended twice.
    const Step steps[] = {
        {"next", "NextSubPass: Not inside a renderpass", -1, ""},
        {"end", "EndRenderPass: Not inside a renderpass", -1, ""},
        {"begin", "", 0, "BeginRenderPass"},
        {"next", "", 1, "NextSubPass"},
        {"next", "NextSubPass: Already at the last subpass", 1, ""},
        {"end", "", -1, "EndRenderPass"},
        {"end", "EndRenderPass: Not inside a renderpass", -1, ""},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.action + std::string(" ") + step.error);
        device.ClearCalls();
        // A new capture for each step, so the counts below cover that step's messages alone.
        LogCapture capture;
        const std::string action = step.action;
        if (action == "begin")
            ValidateBeginRenderPass(device, pass);
        else if (action == "next")
            ValidateNextSubPass(device);
        else
            ValidateEndRenderPass(device);
        EXPECT_EQ(device.GetCurrentSubPass(), step.subPassAfter);
        if (step.error[0] != '\0')
        {
            EXPECT_EQ(capture.Count(step.error), 1u) << capture.Text();
            EXPECT_EQ(capture.Levels(), std::vector<int>{0});
            EXPECT_TRUE(device.GetCalls().empty());
        }
        else
        {
            EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
            // Counts the named call and not the whole list, because a begin also records the move
            // to subpass 0 and the target setup.
            EXPECT_EQ(device.CountCalls(step.call), 1u);
        }
    }
}

TEST_F(RenderPassTest, SetRenderTargetsRefusesSurfacesInTheWrongSlot)
{
    RenderTargetSetup good;
    good.color[0] = &colorA;
    good.colorCount = 1;
    good.depth = &depth;
    good.mipLevel = 1;
    // Has to succeed, since the cases below compare the bound targets with this setup.
    ASSERT_TRUE(ValidateSetRenderTargets(device, good));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), &colorA);

    struct Case
    {
        const char* name;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        int32_t colorCount;
        const char* error;
    };
    // Each case has a single fault. The second puts a valid colour surface in slot 0, leaving the
    // depth slot to blame; the third has a valid slot 0 and a count one above the limit of 8.
    const Case cases[] = {
        {"depth as colour", &depth, nullptr, 1, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {"colour as depth", &colorB, &colorB, 1, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {"too many colours", &colorB, nullptr, 9, "SetRenderTargets: Invalid color target count 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTargetSetup setup;
        setup.color[0] = c.color;
        setup.depth = c.depth;
        setup.colorCount = c.colorCount;
        device.ClearCalls();
        LogCapture capture;
        EXPECT_FALSE(ValidateSetRenderTargets(device, setup));
        EXPECT_EQ(capture.Count(c.error), 1u) << capture.Text();
        EXPECT_TRUE(device.GetCalls().empty());
        // The bound targets are those of the last good setup.
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), &colorA);
        // Two of the refused setups have no depth surface, so applying one even in part would
        // leave null here.
        EXPECT_EQ(device.GetActiveRenderDepthSurface(), &depth);
    }
}
