// Texture data blocks and their image views, custom render texture update order, matrix stacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/CustomRenderTextureOrder.h"
#include "graphics/textures/MatrixStack.h"
#include "graphics/textures/SharedTextureData.h"

namespace
{
// Checks how image, level and size are turned into addresses inside one block of texture data,
// both for the reference-counted storage and for a plain upload descriptor. The other tests stand
// apart from it: one sorts custom render textures so that dependencies are updated first, with
// cycles kept in the list, and one resets a matrix stack. Expected addresses are built from the
// sizes of the preceding levels, so they hold only while levels are packed without gaps and images
// follow each other at a fixed stride.
TEST(SharedTextureData, ViewsOneMipOfOneImage)
{
    // Seven levels take 64x32 down to 1x1.
    const uint64_t imageSize = CalculateMipChainSize(64, 32, kTexFormatRGBA32, 7);
    SharedTextureData* data = TOLVA_NEW(SharedTextureData, kMemTexture)(kMemTexture, 64, 32, kTexFormatRGBA32, imageSize, 2, 7, true, true);
    // The block holds both images plus 4 extra bytes.
    EXPECT_EQ(imageSize * 2 + 4, data->GetDataSize());
    EXPECT_EQ(0xCD, data->GetData()[0]);
    ImageReference view;
    // Level 3 is 64 >> 3 by 32 >> 3, or 8x4, with rows of 8 * 4 = 32 bytes. It starts after 2048 +
    // 512 + 128 pixels, at byte 10752.
    ASSERT_TRUE(data->GetImageReference(view, 0, 3));
    EXPECT_EQ(8, view.width);
    EXPECT_EQ(4, view.height);
    EXPECT_EQ(32, view.rowBytes);
    EXPECT_EQ(data->GetData() + (64 * 32 + 32 * 16 + 16 * 8) * 4, view.data);
    EXPECT_EQ(data->GetData() + imageSize, data->GetImageReference(1, 0).data);
    EXPECT_FALSE(data->GetImageReference(view, 2, 0));
    data->AddRef();
    data->Release();
    EXPECT_EQ(1, data->GetRefCount());
    // Drops the last reference, so data is not used after this.
    data->Release();

    const SharedTextureData dxt5(kMemTexture, 64, 64, kTexFormatDXT5, 4096, 1, 1, false, true);
    EXPECT_FALSE(dxt5.GetImageReference(view, 0, 0));
    EXPECT_EQ(nullptr, dxt5.GetImageReference(0, 0).data);
    const SharedTextureData empty(kMemTexture);
    EXPECT_FALSE(empty.GetImageReference(view, 0, 0));
    // The final false leaves out the storage: the size is 0 although an image size of 64 is given,
    // and there is nothing to view.
    const SharedTextureData descriptorOnly(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, 1, true, false);
    EXPECT_EQ(0u, descriptorOnly.GetDataSize());
    EXPECT_FALSE(descriptorOnly.GetImageReference(view, 0, 0));

    // An upload's image: the same levels; no format check of its own (a DXT5 image still gets
    // its size, and the reference clears the data the blitter cannot address).
    std::vector<uint8_t> bytes(size_t(imageSize) * 2);
    UploadImageDescriptor upload{bytes.data(), imageSize, 64, 32, kTexFormatRGBA32};
    const ImageReference level = GetUploadImageReference(upload, 1, 3);
    EXPECT_EQ(8, level.width);
    EXPECT_EQ(32, level.rowBytes);
    EXPECT_EQ(bytes.data() + imageSize + (64 * 32 + 32 * 16 + 16 * 8) * 4, level.data);
    upload.format = kTexFormatDXT5;
    const ImageReference blocks = GetUploadImageReference(upload, 1, 0);
    EXPECT_EQ(64, blocks.width);
    EXPECT_EQ(nullptr, blocks.data);
    // Its blocks are still found by address: 64 x 32 DXT5 is 2048 bytes, 32 x 16 512.
    EXPECT_EQ(bytes.data() + imageSize + 2048 + 512, GetUploadImageLevelData(upload, 1, 2));
    // Made nonzero so that the clear below has something to reset.
    upload.mipCount = 7;
    ClearUploadImageDescriptor(upload);
    EXPECT_EQ(nullptr, upload.data);
    EXPECT_EQ((std::vector<int64_t>{0, 0, 0, 0, 0}),
              (std::vector<int64_t>{int64_t(upload.imageSize), upload.width, upload.height, upload.format, upload.mipCount}));
}

TEST(CustomRenderTextureOrder, DependenciesComeFirstFromEveryInputOrder)
{
    // B depends on A, C on B.
    const std::map<int32_t, std::vector<int32_t>> direct = {{1, {}}, {2, {1}}, {3, {2}}};
    auto deps = [&](int32_t id) {
        auto it = direct.find(id);
        return it == direct.end() ? std::vector<int32_t>() : it->second;
    };
    // Has to start in ascending order, because next_permutation stops after the last arrangement
    // and would skip those before the start.
    std::vector<int32_t> order = {1, 2, 3};
    do
    {
        std::vector<int32_t> sorted = order;
        SortCustomRenderTextures(sorted, deps);
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), sorted);
    } while (std::next_permutation(order.begin(), order.end()));

    EXPECT_TRUE(CustomRenderTextureUpdateOrder(1, {}, 2, {1}));
    EXPECT_FALSE(CustomRenderTextureUpdateOrder(2, {1}, 1, {}));
    EXPECT_TRUE(CustomRenderTextureUpdateOrder(2, {1}, 3, {1, 2}));
    // An entry does not come before itself, as a strict ordering requires.
    EXPECT_FALSE(CustomRenderTextureUpdateOrder(3, {1, 2}, 3, {1, 2}));

    // A cycle (5 <-> 6) stays inside the list in its input order, after what it needs.
    const std::map<int32_t, std::vector<int32_t>> cyclic = {{4, {}}, {5, {6, 4}}, {6, {5}}, {7, {5}}};
    // Unlike the lookup above, at throws for an unknown ID, so the list may hold only IDs from the
    // map.
    auto cyclicDeps = [&](int32_t id) { return cyclic.at(id); };
    std::vector<int32_t> withCycle = {7, 6, 5, 4};
    SortCustomRenderTextures(withCycle, cyclicDeps);
    EXPECT_EQ((std::vector<int32_t>{4, 6, 5, 7}), withCycle);
}

TEST(MatrixStack, ResetLeavesDepthOneAndTheIdentity)
{
    MatrixStack stack;
    stack.depth = 9;
    for (int i = 0; i < 16; ++i)
    {
        stack.slots[0][i] = float(i + 3);
        stack.slots[1][i] = 7.0f;
    }
    stack.Reset();
    EXPECT_EQ(1, stack.depth);
    // In a 4x4 matrix stored as 16 floats the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, stack.slots[0][i]) << i;
    // Reset rewrites only the bottom slot; higher ones keep stale values beyond the depth.
    EXPECT_EQ(7.0f, stack.slots[1][0]);
    const TextureMatrixStacks& stacks = GetTextureMatrixStacks();
    EXPECT_EQ(1, stacks.single[2].depth);
    EXPECT_EQ(1, stacks.faces[5].depth);
}
} // namespace
