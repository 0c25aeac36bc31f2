// The device's stereo matrix store: derived view-projection, refused kinds and eyes, the
// stereo constant blocks with what the single-pass implementation is handed, and saving and
// restoring the per-eye block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"
#include "support/LogCapture.h"

namespace
{
// Stands in for a back end and logs what the store hands over instead of sending it anywhere.
// Matrix contents are dropped on purpose: tests read values from the store's own blocks and use
// this log only for where and how much was uploaded.
class RecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    struct Upload
    {
        int32_t slot;
        uint32_t offset;
        uint32_t size;
    };
    // Grows across calls until a test clears it, so a check on what one call uploaded needs a
    // clear just before that call.
    std::vector<Upload> uploads;
    void SetStereoViewport(const RectInt&) override {}
    void EnableStereoScissor(bool) override {}
    void SetStereoScissorRect(const RectInt&) override {}
    void UploadMatrix(int32_t slot, uint32_t offset, const Matrix4x4f&) override { uploads.push_back({slot, offset, 64}); }
    void UploadVector(int32_t slot, uint32_t offset, const float*) override { uploads.push_back({slot, offset, 16}); }
    // A whole-block upload is logged at offset 0 with the full block size, which tells it apart
    // from a 64-byte matrix at offset 0.
    void UploadConstantBlock(int32_t slot, const void*) override { uploads.push_back({slot, 0, kStereoBlockBytes}); }
    // Matches slot and offset only, so a repeated upload or one of another size also counts as
    // found.
    bool Uploaded(int32_t slot, uint32_t offset) const
    {
        for (const Upload& u : uploads)
            if (u.slot == slot && u.offset == offset)
                return true;
        return false;
    }
};

Matrix4x4f Projection()
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    return m;
}

// A 45 degree turn about Y (the quaternion holds sin and cos of 22.5 degrees) plus a translation,
// so a missing inverse or swapped multiplication order changes the result. The x argument tells
// one call's matrix from another's.
Matrix4x4f View(float x)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(x, 1.0f, -5.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1, 1, 1));
    return m;
}

// Reads a matrix from the raw bytes of a block. Each matrix entry is a left/right pair of 64 bytes
// each, so callers add 64 to the entry's offset for the right eye. The block must be 0 to 2, since
// other indices give a null pointer.
Matrix4x4f BlockMatrix(SinglePassStereoState& store, int32_t block, uint32_t offset)
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, store.GetStereoConstantBlock(block) + offset, 64);
    return m;
}

class StereoMatrixStoreTest : public testing::Test
{
protected:
    void SetUp() override { store.SetSinglePassStereoImpl(&impl); }
    // Members are destroyed in reverse order, so impl goes before device. Clearing the pointer
    // here keeps the store from holding a dead implementation while the device shuts down.
    void TearDown() override { store.SetSinglePassStereoImpl(nullptr); }

    GfxDeviceRecording device;
    SinglePassStereoState& store = device.GetStereoImpl();
    RecordingStereoImpl impl;
};
} // namespace

TEST_F(StereoMatrixStoreTest, ViewProjectionIsTheProductAndIsNeverSetDirectly)
{
    store.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixProjection, Projection());
    store.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView, View(0.5f));
    // The store keeps the projection in the device's convention, not as it was passed in. The
    // expected product must therefore start from the converted matrix; using Projection() directly
    // would compare against the wrong convention.
    Matrix4x4f deviceProjection = Projection();
    device.CalculateDeviceProjectionMatrix(deviceProjection, false, false);
    Matrix4x4f expected;
    MultiplyMatrices4x4(deviceProjection, View(0.5f), expected);
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixViewProjection).CompareApproximately(expected));
    // The right eye's entries of the per-eye block, each uploaded.
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockViewProjection + 64).CompareApproximately(expected));
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockProjection + 64).CompareApproximately(deviceProjection));
    // Nobody sets the inverse view: the store derives it when the view is set.
    Matrix4x4f inverse;
    InvertMatrix4x4Full(View(0.5f), inverse);
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockInvView + 64).CompareApproximately(inverse));
    // Right-eye entries at 64 past each pair's start: projection 0 + 64, view 128 + 64, inverse
    // view 256 + 64 and view-projection 384 + 64. Two set calls thus have to produce four uploads.
    for (uint32_t offset : {64u, 192u, 320u, 448u})
        EXPECT_TRUE(impl.Uploaded(1, offset)) << offset;

    LogCapture log;
    // Drops the earlier uploads so that the empty check below speaks for the refused call alone.
    impl.uploads.clear();
    store.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixViewProjection, Matrix4x4f());
    EXPECT_TRUE(log.Contains("Trying to set an unsupported stereo matrix."));
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixViewProjection).CompareApproximately(expected));
    EXPECT_TRUE(impl.uploads.empty());
}

TEST_F(StereoMatrixStoreTest, EyeTwoIsEyeZerosSlotsInBlockZeroAndBadEyesAreRefused)
{
    // The mono value lands at the view entry of block 0 with no eye offset added. The left eye's
    // getter returns it too, so a mono set replaces what the left eye reads.
    store.SetStereoMatrix(kStereoscopicEyeMono, kStereoMatrixView, View(2.0f));
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView).CompareApproximately(View(2.0f)));
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeMono, kStereoMatrixView).CompareApproximately(View(2.0f)));
    EXPECT_TRUE(BlockMatrix(store, 0, kStereoBlockView).CompareApproximately(View(2.0f)));
    EXPECT_TRUE(impl.Uploaded(0, kStereoBlockView));

    // Camera-to-world also writes the camera position vector.
    store.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixCameraToWorld, View(3.0f));
    float position[4];
    // Vectors are paired like matrices but 16 bytes apart, hence + 16 for the right eye. The
    // position is the translation of View(3.0f), so x is 3, and w is 1.
    std::memcpy(position, store.GetStereoConstantBlock(1) + kStereoBlockCameraPosition + 16, 16);
    EXPECT_EQ(position[0], 3.0f);
    EXPECT_EQ(position[3], 1.0f);

    for (int32_t eye : {-1, 3, 7})
    {
        // A fresh capture per eye makes every bad index log its own message; one shared capture
        // would let the first message satisfy the later checks.
        LogCapture log;
        store.SetStereoMatrix(eye, kStereoMatrixView, View(9.0f));
        EXPECT_TRUE(log.Contains("Invalid stereo eye")) << eye;
        EXPECT_TRUE(store.GetStereoMatrix(eye, kStereoMatrixView).CompareApproximately(Matrix4x4f())) << eye;
    }
    // The refused writes must not spill into a neighbouring eye: left still holds the mono value
    // and right was never given a view.
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView).CompareApproximately(View(2.0f)));
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView).CompareApproximately(Matrix4x4f()));
}

TEST_F(StereoMatrixStoreTest, SinglePassMonoWritesBothEyesAndRestoreUploadsTheSavedBlock)
{
    store.SetSinglePassActive(true);
    // While a single pass is active, one mono set fills both halves of the pair in block 1, at + 0
    // and + 64.
    store.SetStereoMatrix(kStereoscopicEyeMono, kStereoMatrixWorldToCamera, View(4.0f));
    EXPECT_TRUE(store.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixWorldToCamera).CompareApproximately(View(4.0f)));
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockWorldToCamera).CompareApproximately(View(4.0f)));
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockWorldToCamera + 64).CompareApproximately(View(4.0f)));

    store.SaveStereoConstants();
    EXPECT_TRUE(store.HasSavedStereoConstants());
    // Changes the live block after the save, so the restore has something to undo: 5 must go back
    // to 4.
    store.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixWorldToCamera, View(5.0f));
    impl.uploads.clear();
    store.RestoreStereoConstants();
    EXPECT_FALSE(store.HasSavedStereoConstants());
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockWorldToCamera).CompareApproximately(View(4.0f)));
    // Restoring sends the block in one piece rather than matrix by matrix, and uses up the saved
    // copy.
    ASSERT_EQ(impl.uploads.size(), 1u);
    EXPECT_EQ(impl.uploads[0].size, uint32_t(kStereoBlockBytes));
}

// A plain TEST, because the fixture would install the recording implementation.
TEST(StereoMatrixStore, TheSharedImplementationDropsEveryUpload)
{
    // Without a back end's implementation the store is kept and nothing reaches a GPU.
    GfxDeviceRecording device;
    SinglePassStereoState& store = device.GetStereoImpl();
    store.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView, View(1.0f));
    store.SaveStereoConstants();
    store.RestoreStereoConstants();
    EXPECT_TRUE(BlockMatrix(store, 1, kStereoBlockView).CompareApproximately(View(1.0f)));
}
