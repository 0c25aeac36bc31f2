// The device's single-pass stereo state: eye viewports and scissors forwarded by mode and active
// eye, mode changes, and the start-up that writes the eye scale-offsets and uploads the stereo
// buffers through the device. A recording implementation writes each call as a short word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"

namespace
{
// Gives a rectangle as x,y,width,height, so that the call log and the stored rectangles can be
// compared as plain text and read in a failure message.
std::string RectText(const RectInt& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Logs viewport, scissor and buffer creation calls in the order they arrive. The upload methods do
// nothing, so such traffic does not disturb tests that compare the whole log.
class ForwardRecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    // The flag decides which kind of eye index buffers Initialize uploads: one paired buffer name
    // for both eyes, or one name per eye.
    explicit ForwardRecordingStereoImpl(bool paired = false) { SetUsesPairedEyeIndexBuffers(paired); }
    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> createdData;

    void SetStereoViewport(const RectInt& r) override { calls.push_back("viewport " + RectText(r)); }
    void EnableStereoScissor(bool enable) override { calls.push_back(std::string("scissor ") + (enable ? "on" : "off")); }
    void SetStereoScissorRect(const RectInt& r) override { calls.push_back("scissor " + RectText(r)); }
    void UploadMatrix(int32_t, uint32_t, const Matrix4x4f&) override {}
    void UploadVector(int32_t, uint32_t, const float*) override {}
    void UploadConstantBlock(int32_t, const void*) override {}
    void CreateConstantBuffer(int32_t index, ConstantBufferKey id, const void* data) override
    {
        calls.push_back("create " + std::to_string(index) + " " + std::to_string(id));
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // The upper 32 bits of the key hold the buffer's size in bytes, which tells how much to
        // copy. Keeping a copy lets a test compare the contents after the call has returned.
        createdData.emplace_back(bytes, bytes + uint32_t(id >> 32));
    }
};

ConstantBufferKey Key(const char* name, int32_t size)
{
    return MakeConstantBufferKey(size, GetPropertyID(name));
}

// Gives each test a fresh device whose stereo state reports to the recording implementation.
class SinglePassStereoStateTest : public testing::Test
{
protected:
    void SetUp() override { stereo.SetSinglePassStereoImpl(&impl); }
    // The implementation is declared after the device and is therefore destroyed before it.
    // Detaching it here keeps the stereo state from holding a pointer to a dead object.
    void TearDown() override { stereo.SetSinglePassStereoImpl(nullptr); }

    GfxDeviceRecording device;
    // Bound through the device, so it must be declared after it.
    SinglePassStereoState& stereo = device.GetStereoImpl();
    ForwardRecordingStereoImpl impl;
};

using Calls = std::vector<std::string>;
}

TEST_F(SinglePassStereoStateTest, AnEyeViewportIsForwardedOnlyForTheActiveEyeInSideBySideMode)
{
    const RectInt r(1, 2, 30, 40);
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    ASSERT_EQ(stereo.GetActiveEye(), 0);
    // Entering side-by-side mode forwards a viewport of its own, which would otherwise stand first
    // in the log.
    impl.calls.clear();
    // Eye 1 is not the active eye: stored, not forwarded.
    stereo.SetEyeViewport(1, r, 0);
    EXPECT_EQ(impl.calls, Calls());
    EXPECT_EQ(RectText(stereo.GetStereoViewport(1)), "1,2,30,40");
    // The device's operation reaches the same road.
    device.SetStereoViewport(0, RectInt(5, 6, 7, 8));
    EXPECT_EQ(impl.calls, Calls({"viewport 5,6,7,8"}));
    impl.calls.clear();

    stereo.SwitchStereoEye();
    ASSERT_EQ(stereo.GetActiveEye(), 1);
    stereo.SetEyeViewport(1, r, 0);
    // The log was cleared before the eye switch, so this single entry covers both the switch and
    // the new viewport.
    EXPECT_EQ(impl.calls, Calls({"viewport 1,2,30,40"}));
    // Bit 0 of the flags only stores.
    impl.calls.clear();
    // Eye 1 is active and the mode is side by side, so the flag alone holds the call back.
    stereo.SetEyeViewport(1, RectInt(9, 9, 9, 9), 1);
    EXPECT_EQ(impl.calls, Calls());
    EXPECT_EQ(RectText(stereo.GetStereoViewport(1)), "9,9,9,9");

    // Outside side-by-side mode nothing is forwarded.
    device.SetSinglePassStereo(kSinglePassStereoInstancing);
    // Cleared after the mode change, because leaving side-by-side mode may log a viewport as well.
    impl.calls.clear();
    stereo.SetEyeViewport(0, r, 0);
    EXPECT_EQ(impl.calls, Calls());
}

TEST_F(SinglePassStereoStateTest, ModeChangesForwardTheViewportThatNowApplies)
{
    device.SetViewport(RectInt(0, 0, 640, 480));
    // Set while stereo is off, so both rectangles are stored and wait for the mode change below.
    stereo.SetEyeViewport(0, RectInt(0, 0, 320, 480), 0);
    stereo.SetEyeViewport(1, RectInt(320, 0, 320, 480), 0);
    impl.calls.clear();

    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    // Entering the mode starts on eye 0 and applies its stored left half. The rectangle of eye 1
    // would need an eye switch to come into use.
    EXPECT_EQ(impl.calls, Calls({"viewport 0,0,320,480"}));
    EXPECT_EQ(stereo.GetActiveEye(), 0);
    EXPECT_EQ(device.GetRenderState().singlePassStereo, kSinglePassStereoSideBySide);
    // The same mode again is not passed on.
    impl.calls.clear();
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    EXPECT_EQ(impl.calls, Calls());

    device.SetSinglePassStereo(kSinglePassStereoNone);
    // Leaving side-by-side mode brings back the full viewport the device was given at the start;
    // otherwise mono drawing would stay confined to the left half.
    EXPECT_EQ(impl.calls, Calls({"viewport 0,0,640,480"}));
    EXPECT_EQ(stereo.GetActiveEye(), kStereoscopicEyeMono);

    // Single-pass modes start on eye 0 without forwarding; leaving them forwards nothing.
    impl.calls.clear();
    device.SetSinglePassStereo(kSinglePassStereoMultiview);
    EXPECT_EQ(stereo.GetActiveEye(), 0);
    device.SetSinglePassStereo(kSinglePassStereoNone);
    EXPECT_EQ(stereo.GetActiveEye(), kStereoscopicEyeMono);
    EXPECT_EQ(impl.calls, Calls());
}

TEST_F(SinglePassStereoStateTest, ScissorsAreStoredAndOnlyAnActiveEyesRectangleIsForwarded)
{
    const RectInt rects[2] = {RectInt(1, 1, 10, 10), RectInt(2, 2, 20, 20)};
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    device.SetSinglePassStereo(kSinglePassStereoNone);
    ASSERT_EQ(stereo.GetActiveEye(), kStereoscopicEyeMono);
    impl.calls.clear();
    // Eye 2 has no rectangle of its own: the scissor is enabled and both are stored.
    stereo.SetEyeScissorRects(rects, true);
    // The table has two rectangles, so the mono eye, 2, must not be used as an index into it.
    EXPECT_EQ(impl.calls, Calls({"scissor on"}));
    EXPECT_EQ(RectText(stereo.GetStereoScissorRect(0)), "1,1,10,10");
    EXPECT_EQ(RectText(stereo.GetStereoScissorRect(1)), "2,2,20,20");

    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    stereo.SwitchStereoEye();
    impl.calls.clear();
    // The device call takes both rectangles and enables the scissor. With eye 1 active the second
    // one is forwarded, after the enable.
    device.SetStereoScissorRect(rects[0], rects[1]);
    EXPECT_EQ(impl.calls, Calls({"scissor on", "scissor 2,2,20,20"}));
    impl.calls.clear();
    stereo.SetEyeScissorRects(rects, false);
    // Disabling still forwards the active eye's rectangle, so the implementation has the current
    // one even while the scissor is off.
    EXPECT_EQ(impl.calls, Calls({"scissor off", "scissor 2,2,20,20"}));
}

TEST_F(SinglePassStereoStateTest, InitialisationWritesScaleOffsetsAndUploadsTheStereoBuffers)
{
    struct Case
    {
        bool paired;
        bool ownImpl;
    };
    // Covers both kinds of eye index buffer with an implementation handed in, and then a null
    // pointer, for which the state uses a default of its own.
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(testing::Message() << (c.paired ? "paired" : "per eye") << (c.ownImpl ? "" : ", default"));
        GfxDeviceRecording fresh;
        ForwardRecordingStereoImpl own(c.paired);
        SinglePassStereoState& state = fresh.GetStereoImpl();
        // Puts the state in side-by-side mode first, so that Initialize has a mode to leave and
        // its reset to mono can be observed.
        fresh.SetSinglePassStereo(kSinglePassStereoSideBySide);
        fresh.ClearCalls();
        state.Initialize(c.ownImpl ? &own : nullptr);

        for (int32_t block = 0; block < 2; ++block)
        {
            for (int32_t eye = 0; eye < 2; ++eye)
            {
                float v[4];
                // Each eye's entry is four floats, hence the step of 16 bytes from one eye to the
                // next.
                std::memcpy(v, state.GetStereoConstantBlock(block) + kStereoBlockEyeScaleOffset + 16 * eye, sizeof(v));
                // Block 0 gives both eyes the full target: scale 1, offset 0. Block 1 halves the
                // width and moves eye 1 by 0.5 * 1 = 0.5, so the eyes sit next to each other.
                EXPECT_EQ(v[0], block == 0 ? 1.0f : 0.5f);
                EXPECT_EQ(v[1], 1.0f);
                EXPECT_EQ(v[2], block == 0 ? 0.0f : 0.5f * float(eye));
                EXPECT_EQ(v[3], 0.0f);
            }
        }
        if (c.ownImpl)
        {
            // Mode 1 to 0 puts the device's viewport back; the blocks are made first.
            ASSERT_EQ(own.calls.size(), 3u);
            EXPECT_EQ(own.calls[0], "create 0 " + std::to_string(Key("TolvaStereoGlobals", 1088)));
            EXPECT_EQ(own.calls[1], "create 1 " + std::to_string(Key("TolvaStereoGlobals_LeftRight", 1088)));
            // This device was given no viewport, so the one put back is all zeros.
            EXPECT_EQ(own.calls[2], "viewport 0,0,0,0");
            ASSERT_EQ(own.createdData.size(), 2u);
            // The bytes captured at creation equal the finished block, so the scale-offsets must
            // be written before the buffers are created.
            EXPECT_EQ(std::memcmp(own.createdData[1].data(), state.GetStereoConstantBlock(1), 1088), 0);
            EXPECT_EQ(&state.GetSinglePassStereoImpl(), &own);
        }
        else
        {
            // The fixture's implementation is attached to another device, so initialising this one
            // must not reach it.
            EXPECT_TRUE(impl.calls.empty());
            EXPECT_NE(&state.GetSinglePassStereoImpl(), static_cast<ISinglePassStereoImpl*>(&own));
        }

        const auto& uploads = fresh.GetConstantBufferUploads();
        std::vector<std::string> mappings;
        // Other calls are recorded as well, so the mapping calls are picked out by the start of
        // their text, keeping their order.
        for (const std::string& text : fresh.GetCallTexts())
        {
            if (text.rfind("SetStereoConstantBufferMapping", 0) == 0)
                mappings.push_back(text);
        }
        if (c.paired)
        {
            ASSERT_EQ(uploads.size(), 3u);
            EXPECT_EQ(uploads[0].key, Key("TolvaStereoEyeIndices", 32));
            EXPECT_EQ(uploads[0].bytes, std::vector<uint8_t>(32, 0));
            // Eight floats, four for each eye. The two uploads differ in the second half: 0 while
            // the left eye is drawn, 1 for the right.
            const float first[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            const float second[8] = {0, 0, 0, 0, 1, 1, 1, 1};
            EXPECT_EQ(uploads[1].key, Key("TolvaStereoEyeIndices_LeftRight", 32));
            EXPECT_EQ(std::memcmp(uploads[1].bytes.data(), first, 32), 0);
            // Both uploads use one key because the paired form has a single name, which is also
            // why the mapping below gives that name for left and right alike.
            EXPECT_EQ(uploads[2].key, Key("TolvaStereoEyeIndices_LeftRight", 32));
            EXPECT_EQ(std::memcmp(uploads[2].bytes.data(), second, 32), 0);
            ASSERT_EQ(mappings.size(), 2u);
            EXPECT_EQ(mappings[1], R"(SetStereoConstantBufferMapping("TolvaStereoEyeIndices_LeftRight", )"
                                   R"("TolvaStereoEyeIndices_LeftRight", "TolvaStereoEyeIndices", 32))");
        }
        else
        {
            ASSERT_EQ(uploads.size(), 3u);
            EXPECT_EQ(uploads[0].key, Key("TolvaStereoEyeIndex", 16));
            EXPECT_EQ(uploads[0].bytes, std::vector<uint8_t>(16, 0));
            // Here the eye number is an integer in the first of four lanes, unlike the floats of
            // the paired form. The byte comparison would tell an integer 1 from 1.0f.
            const int32_t left[4] = {0, 0, 0, 0};
            const int32_t right[4] = {1, 0, 0, 0};
            EXPECT_EQ(uploads[1].key, Key("TolvaEyeIndex_Left", 16));
            ASSERT_EQ(uploads[1].bytes.size(), 16u);
            EXPECT_EQ(std::memcmp(uploads[1].bytes.data(), left, 16), 0);
            EXPECT_EQ(uploads[2].key, Key("TolvaEyeIndex_Right", 16));
            ASSERT_EQ(uploads[2].bytes.size(), 16u);
            EXPECT_EQ(std::memcmp(uploads[2].bytes.data(), right, 16), 0);
            ASSERT_EQ(mappings.size(), 2u);
            // The mapping names the left source, the right source, the buffer the shaders see and
            // its size; with one buffer per eye the two sources differ.
            EXPECT_EQ(mappings[1], R"(SetStereoConstantBufferMapping("TolvaEyeIndex_Left", "TolvaEyeIndex_Right", )"
                                   R"("TolvaStereoEyeIndex", 16))");
        }
        EXPECT_EQ(mappings[0], R"(SetStereoConstantBufferMapping("TolvaStereoGlobals_LeftRight", )"
                               R"("TolvaStereoGlobals_LeftRight", "TolvaStereoGlobals", 1088))");
        // The device began this round in side-by-side mode, so these values show that Initialize
        // resets the state and does not merely keep its defaults.
        EXPECT_EQ(state.GetActiveEye(), kStereoscopicEyeMono);
        EXPECT_EQ(state.GetSinglePassStereo(), kSinglePassStereoNone);
        EXPECT_EQ(fresh.GetStereoActiveEye(), kStereoActiveEyeBoth);
        // The implementation of this round is destroyed before its device, as it was declared
        // later, so it is detached first.
        state.SetSinglePassStereoImpl(nullptr);
    }
}

// Before any back end hands over its implementation, a device's stereo state already holds the
// eye scale-offsets and stands outside single-pass mode.
TEST(SinglePassStereoStateConstruction, EveryDeviceStartsInitialised)
{
    GfxDeviceRecording device;
    const SinglePassStereoState& stereo = device.GetStereoImpl();
    EXPECT_EQ(stereo.GetActiveEye(), kStereoscopicEyeMono);
    EXPECT_FALSE(stereo.IsEnabled());
    // The device's render state has to agree with the stereo state: outside stereo, both eyes
    // count as active.
    EXPECT_EQ(device.GetRenderState().stereoActiveEye, kStereoActiveEyeBoth);
    struct Row
    {
        int32_t block, eye;
        float scaleOffset[4];
    };
    // For example, block 1 and eye 1 hold scale (0.5, 1) and offset (0.5, 0), the right half of
    // the target. Block 0 has the same full-size entry for both eyes.
    const Row rows[] = {{0, 0, {1, 1, 0, 0}}, {0, 1, {1, 1, 0, 0}}, {1, 0, {0.5f, 1, 0, 0}}, {1, 1, {0.5f, 1, 0.5f, 0}}};
    for (const Row& row : rows)
    {
        float stored[4];
        // Copies the 16 bytes of one eye out of the raw block; for eye 1 they start 16 bytes after
        // those of eye 0.
        std::memcpy(stored, stereo.GetStereoConstantBlock(row.block) + kStereoBlockEyeScaleOffset + 16 * row.eye, sizeof(stored));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(stored[k], row.scaleOffset[k]) << "block " << row.block << " eye " << row.eye << " lane " << k;
        }
    }
}
