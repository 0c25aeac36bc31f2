// The hooks the back ends call around single-pass stereo draws: beginning a pass (both forms),
// switching eyes, forwarding draws by stereo mode and active-eye mask, the mono entries and the
// block pointers. A recording implementation writes each call it receives as a short word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"
#include "support/LogCapture.h"

namespace
{
class HookRecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    std::string calls;
    const StereoDrawArgs* lastDraw = nullptr;
    StereoConstantRange lastRange;

    void SetStereoViewport(const RectInt&) override {}
    void EnableStereoScissor(bool) override {}
    void SetStereoScissorRect(const RectInt&) override {}
    // "up<block>@<offset>:z" for an all-zero matrix, ":m" otherwise.
    void UploadMatrix(int32_t block, uint32_t offset, const Matrix4x4f& matrix) override
    {
        bool zero = true;
        for (float v : matrix.m_Data)
            zero = zero && v == 0.0f;
        Add("up" + std::to_string(block) + "@" + std::to_string(offset) + (zero ? ":z" : ":m"));
    }
    void UploadVector(int32_t block, uint32_t offset, const float*) override
    {
        Add("vec" + std::to_string(block) + "@" + std::to_string(offset));
    }
    void UploadConstantBlock(int32_t block, const void*) override { Add("block" + std::to_string(block)); }
    void BindConstantBufferRange(int32_t eye, const StereoConstantRange& range) override
    {
        lastRange = range;
        Add("bind" + std::to_string(eye));
    }
    void SetEyeIndexConstants(int32_t eye) override { Add("consts" + std::to_string(eye)); }
    void SelectEye(int32_t eye, bool switched) override { Add("select" + std::to_string(eye) + "/" + (switched ? "1" : "0")); }
    void DrawSinglePass(const StereoDrawArgs& draw, bool singlePass) override
    {
        lastDraw = &draw;
        Add(std::string("draw") + (singlePass ? "1" : "0"));
    }

private:
    void Add(const std::string& word)
    {
        if (!calls.empty())
            calls += ' ';
        calls += word;
    }
};

Matrix4x4f FilledMatrix(float value)
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = value;
    return m;
}

class StereoBackEndHooksTest : public testing::Test
{
protected:
    void SetUp() override { store.SetSinglePassStereoImpl(&impl); }
    void TearDown() override { store.SetSinglePassStereoImpl(nullptr); }

    // Sets the mode and mask, leaves eye `startEye` current and the log empty.
    void Prepare(int32_t mode, int32_t activeEye, int32_t startEye)
    {
        store.SetSinglePassStereo(mode);
        device.SetStereoActiveEye(activeEye);
        // A device starts outside single-pass mode (eye 2): the first switch lands on eye 1.
        while (store.GetActiveEye() != startEye)
            store.SwitchStereoEye();
        impl.calls.clear();
    }

    GfxDeviceRecording device;
    SinglePassStereoState& store = device.GetStereoImpl();
    HookRecordingStereoImpl impl;
};
} // namespace

TEST_F(StereoBackEndHooksTest, DrawsAreForwardedByModeAndActiveEyeMask)
{
    struct Case
    {
        int32_t mode;
        int32_t activeEye;
        int32_t startEye;
        bool bothEyesAtOnce;
        const char* calls;
        int32_t endEye;
    };
    const Case cases[] = {
        // Side by side: once per eye of the mask, the other eye after a switch.
        {1, 0, 0, false, "", 0},
        {1, 1, 0, false, "draw0", 0},
        {1, 2, 0, false, "bind1 select1/1 draw0", 1},
        {1, 3, 0, false, "draw0 bind1 select1/1 draw0", 1},
        {1, 1, 1, false, "bind0 select0/1 draw0", 0},
        {1, 2, 1, false, "draw0", 1},
        {1, 3, 1, false, "draw0 bind0 select0/1 draw0", 0},
        // A back end that reaches both eyes with one draw gets it once, only for both eyes.
        {1, 3, 0, true, "draw0", 0},
        {1, 2, 0, true, "bind1 select1/1 draw0", 1},
        // Instancing: once with the single-pass flag (set below); the other modes once clear.
        {2, 0, 0, false, "draw1", 0},
        {2, 1, 0, false, "draw1", 0},
        {2, 2, 1, false, "draw1", 1},
        {2, 3, 0, false, "draw1", 0},
        {3, 1, 0, false, "draw0", 0},
        {3, 3, 1, false, "draw0", 1},
        {0, 3, 0, false, "draw0", 0},
    };
    const VertexStreamSource streams[1] = {};
    const DrawBuffersRange ranges[2] = {};
    StereoDrawArgs draw;
    draw.streams = streams;
    draw.streamCount = 1;
    draw.ranges = ranges;
    draw.rangeCount = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", active eye " << c.activeEye << ", from eye " << c.startEye
                                        << (c.bothEyesAtOnce ? ", both at once" : ""));
        store.SetSinglePassActive(true);
        store.SetDrawsBothEyesAtOnce(c.bothEyesAtOnce);
        Prepare(c.mode, c.activeEye, c.startEye);
        impl.lastDraw = nullptr;
        store.DrawStereo(draw);
        EXPECT_EQ(impl.calls, c.calls);
        EXPECT_EQ(store.GetActiveEye(), c.endEye);
        if (impl.lastDraw != nullptr)
        {
            EXPECT_EQ(impl.lastDraw->ranges, ranges);
            EXPECT_EQ(impl.lastDraw->rangeCount, 2);
        }
    }
    // Instancing without an active pass forwards the flag clear.
    store.SetSinglePassActive(false);
    Prepare(2, 3, 0);
    store.DrawStereo(draw);
    EXPECT_EQ(impl.calls, "draw0");
}

TEST_F(StereoBackEndHooksTest, BeginningAPassSetsTheFlagUploadsTheEyeEntriesAndSelectsTheEye)
{
    // Block 1 holds real projections for both eyes, so kept entries read as non-zero.
    store.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixProjection, FilledMatrix(2.0f));
    store.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixProjection, FilledMatrix(3.0f));
    struct Case
    {
        int32_t mode;
        int32_t activeEye;
        bool zeroFormFlag;
        const char* zeroForm;
        const char* keepingForm;
    };
    const Case cases[] = {
        // Only the single-pass modes, and never with both eyes active.
        {0, 1, false, "", ""},
        {1, 1, false, "", ""},
        {1, 2, false, "", ""},
        {2, 3, false, "", ""},
        {3, 3, false, "", ""},
        // Eye slot = active eye & 1; the zero form leaves the flag clear for the left eye alone.
        {2, 0, true, "up1@0:z up1@384:z select0/0", "up1@0:m up1@384:m"},
        {2, 1, false, "up1@64:z up1@448:z select0/0", "up1@64:m up1@448:m"},
        {2, 2, true, "up1@0:z up1@384:z bind0 select0/0", "up1@0:m up1@384:m bind0"},
        {3, 0, true, "up1@0:z up1@384:z select0/0", "up1@0:m up1@384:m"},
        {3, 1, false, "up1@64:z up1@448:z select0/0", "up1@64:m up1@448:m"},
        {3, 2, true, "up1@0:z up1@384:z bind0 select0/0", "up1@0:m up1@384:m bind0"},
    };
    const bool inPass[] = {false, false, false, false, false, true, true, true, true, true, true};
    int32_t row = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", active eye " << c.activeEye);
        const uint8_t* block1 = store.GetStereoConstantBlock(1);
        uint8_t before[kStereoBlockBytes];
        std::memcpy(before, block1, kStereoBlockBytes);

        store.SetSinglePassActive(false);
        Prepare(c.mode, c.activeEye, 0);
        store.BeginSinglePassStereo();
        EXPECT_EQ(impl.calls, c.zeroForm);
        EXPECT_EQ(store.IsSinglePassActive(), c.zeroFormFlag);
        // The zero upload leaves the kept block alone.
        EXPECT_EQ(std::memcmp(before, block1, kStereoBlockBytes), 0);

        store.SetSinglePassActive(false);
        impl.calls.clear();
        store.BeginSinglePassStereoKeepingMatrices();
        EXPECT_EQ(impl.calls, c.keepingForm);
        EXPECT_EQ(store.IsSinglePassActive(), inPass[row]);
        ++row;
    }

    // A back end that needs the eye index as constants gets them after the binding.
    store.SetEyeIndexNeedsConstants(true);
    Prepare(2, 2, 0);
    store.BeginSinglePassStereo();
    EXPECT_EQ(impl.calls, "up1@0:z up1@384:z bind0 consts0 select0/0");
}

TEST_F(StereoBackEndHooksTest, SwitchingEyesTogglesAndBindsTheEyesRange)
{
    Prepare(2, 3, 0);
    store.SwitchStereoEye();
    EXPECT_EQ(impl.calls, "bind1 select1/1");
    EXPECT_EQ(store.GetActiveEye(), 1);
    EXPECT_EQ(impl.lastRange.offset, 16u);
    EXPECT_EQ(impl.lastRange.size, 16u);

    store.SetEyeIndexNeedsConstants(true);
    store.SetEyeIndexConstantRange(kStereoscopicEyeLeft, StereoConstantRange{64, 32});
    impl.calls.clear();
    store.SwitchStereoEye();
    EXPECT_EQ(impl.calls, "bind0 consts0 select0/1");
    EXPECT_EQ(store.GetActiveEye(), 0);
    EXPECT_EQ(impl.lastRange.offset, 64u);
    EXPECT_EQ(impl.lastRange.size, 32u);

    // Mono has no range of its own: refused, the ranges stay.
    LogCapture log;
    store.SetEyeIndexConstantRange(kStereoscopicEyeMono, StereoConstantRange{1, 1});
    EXPECT_TRUE(log.Contains("Invalid stereo eye 2"));
    impl.calls.clear();
    store.SwitchStereoEye();
    store.SwitchStereoEye();
    EXPECT_EQ(impl.calls, "bind1 consts1 select1/1 bind0 consts0 select0/1");
    EXPECT_EQ(impl.lastRange.offset, 64u);
}

TEST_F(StereoBackEndHooksTest, MonoEntriesComeFromTheDevicesBuiltinMatrices)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.matrices[kShaderMatProj] = FilledMatrix(1.0f);
    values.matrices[kShaderMatView] = FilledMatrix(2.0f);
    values.matrices[kShaderMatInvView] = FilledMatrix(3.0f);
    values.matrices[kShaderMatViewProj] = FilledMatrix(4.0f);
    struct Case
    {
        uint32_t entries;
        const char* calls;
    };
    const Case cases[] = {
        {kMonoStereoAll, "up0@0:m up0@128:m up0@256:m up0@384:m"},
        {kMonoStereoProjection | kMonoStereoViewProjection, "up0@0:m up0@384:m"},
        {kMonoStereoView | kMonoStereoViewProjection, "up0@128:m up0@256:m up0@384:m"},
        {kMonoStereoProjection, "up0@0:m"},
        {kMonoStereoViewProjection, "up0@384:m"},
    };
    for (const Case& c : cases)
    {
        impl.calls.clear();
        store.UploadMonoStereoMatrices(c.entries);
        EXPECT_EQ(impl.calls, c.calls) << c.entries;
    }
    const uint8_t* block0 = store.GetStereoConstantBlock(0);
    const float expected[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 4; ++i)
    {
        float first;
        std::memcpy(&first, block0 + 128 * i, sizeof(first));
        EXPECT_EQ(first, expected[i]) << i;
    }
    // Eye 1's entries of block 0 stay untouched.
    float right;
    std::memcpy(&right, block0 + 64, sizeof(right));
    EXPECT_EQ(right, 0.0f);
}

TEST_F(StereoBackEndHooksTest, BlockPointersAreSpacedByABlockAndOthersAreRefused)
{
    const uint8_t* base = store.GetStereoConstantBlock(0);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(store.GetStereoConstantBlock(k), base + k * kStereoBlockBytes) << k;
    for (int32_t k : {-1, 3})
    {
        LogCapture log;
        EXPECT_EQ(store.GetStereoConstantBlock(k), nullptr) << k;
        EXPECT_TRUE(log.Contains("Invalid stereo constant block")) << k;
    }
}

TEST(StereoBackEndHooks, TheSharedImplementationDropsEveryForward)
{
    // The hooks keep the store's own state with nothing behind them.
    GfxDeviceRecording device;
    SinglePassStereoState& store = device.GetStereoImpl();
    store.SetSinglePassStereo(kSinglePassStereoSideBySide);
    device.SetStereoActiveEye(kStereoActiveEyeBoth);
    store.DrawStereo(StereoDrawArgs());
    EXPECT_EQ(store.GetActiveEye(), 1);
    store.SetSinglePassStereo(kSinglePassStereoInstancing);
    device.SetStereoActiveEye(kStereoActiveEyeRight);
    store.BeginSinglePassStereo();
    EXPECT_TRUE(store.IsSinglePassActive());
    store.UploadMonoStereoMatrices();
    store.SwitchStereoEye();
    EXPECT_EQ(store.GetActiveEye(), 0);
}
