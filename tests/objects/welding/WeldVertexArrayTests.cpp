/*
 * Checks WeldVertexArray, which merges vertices at equal positions, rewrites the indices in place
 * and fills remap with the new index of each old vertex, and WeldBucketOfPosition, the hash that
 * picks a position's bucket. The weld tests fill the arrays, call the weld, then compare the
 * result with the old data, so that a triangle whose corners moved is noticed. The hash is also
 * checked on its own, since equal positions have to share a bucket to be found as duplicates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "objects/welding/WeldVertexArray.h"
#include "support/LogCapture.h"

namespace
{
struct Pos
{
    float x, y, z;
};

// Copies the float's bit pattern with memcpy, since reading it through a cast pointer would break
// the aliasing rules. The bits are needed where == is too weak: 0.0f == -0.0f holds, yet the
// patterns are 0 and 0x80000000.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A unit cube as a renderer stores it: 4 vertices per face, 6 faces, 2 triangles each.
void MakeCube(dynamic_array<Pos>& positions, dynamic_array<uint32_t>& indices)
{
    const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each corner belongs to three faces, so the 24 stored vertices hold 8 distinct positions.
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (int f = 0; f < 6; ++f)
    {
        // Taken before the face's vertices are appended, so it names the first of them. Face 2 has
        // base 8 and gives the triangles 8, 9, 10 and 8, 10, 11.
        const uint32_t base = uint32_t(positions.size());
        for (int v = 0; v < 4; ++v)
            positions.push_back(Pos{c[faces[f][v]][0], c[faces[f][v]][1], c[faces[f][v]][2]});
        const uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t t : tri)
            indices.push_back(base + t);
    }
}
} // namespace

TEST(WeldVertexArray, CubeOf24VerticesWeldsTo8AndKeepsEveryTriangle)
{
    dynamic_array<Pos> positions(kMemTest);
    dynamic_array<uint32_t> indices(kMemTest), remap(kMemTest);
    MakeCube(positions, indices);
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_EQ(indices.size(), 36u);
    // Copies, because the weld changes both arrays in place.
    const std::vector<Pos> before(positions.begin(), positions.end());
    const std::vector<uint32_t> oldIndices(indices.begin(), indices.end());

    ASSERT_TRUE(WeldVertexArray(positions, indices, remap));
    ASSERT_EQ(positions.size(), 8u);
    ASSERT_EQ(indices.size(), 36u);
    ASSERT_EQ(remap.size(), 24u);

    // Every corner once, in order of first occurrence.
    std::map<std::tuple<float, float, float>, int> seen;
    // The post-increment yields the count before this vertex, so a position met a second time
    // gives 1 and fails.
    for (const Pos& p : positions)
        EXPECT_EQ(seen[std::make_tuple(p.x, p.y, p.z)]++, 0);
    EXPECT_EQ(positions[0].x, before[0].x);
    EXPECT_EQ(positions[1].x, before[1].x);
    // Old index 8, for example, is the first vertex of face 2 and lies at corner 4. Face 1 stored
    // that corner earlier, as the sixth distinct position, so the index must now be 5.
    for (size_t i = 0; i < 36; ++i)
    {
        ASSERT_LT(indices[i], 8u);
        const Pos& now = positions[indices[i]];
        const Pos& was = before[oldIndices[i]];
        EXPECT_TRUE(now.x == was.x && now.y == was.y && now.z == was.z) << i;
    }
    for (size_t v = 0; v < 24; ++v)
    {
        const Pos& p = positions[remap[v]];
        EXPECT_TRUE(p.x == before[v].x && p.y == before[v].y && p.z == before[v].z);
    }
}

// Vertex 36 is named by no index, yet it stays and gets a remap entry. The indices run backwards,
// so overwriting them with 0, 1, 2 and so on would be noticed.
TEST(WeldVertexArray, NoDuplicatesReturnsFalseAndKeepsArrays)
{
    dynamic_array<Pos> positions(kMemTest);
    dynamic_array<uint32_t> indices(kMemTest), remap(kMemTest);
    for (int i = 0; i < 37; ++i)
        positions.push_back(Pos{float(i), float(i * 2), -float(i)});
    for (uint32_t i = 0; i < 36; ++i)
        indices.push_back(35 - i);
    EXPECT_FALSE(WeldVertexArray(positions, indices, remap));
    ASSERT_EQ(positions.size(), 37u);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(positions[i].x, float(i));
    for (uint32_t i = 0; i < 36; ++i)
        EXPECT_EQ(indices[i], 35 - i);
    // remap holds the identity even though the weld returned false.
    for (uint32_t i = 0; i < 37; ++i)
        EXPECT_EQ(remap[i], i);
}

TEST(WeldVertexArray, EmptyInputWeldsNothing)
{
    dynamic_array<Pos> positions(kMemTest);
    dynamic_array<uint32_t> indices(kMemTest), remap(kMemTest);
    EXPECT_FALSE(WeldVertexArray(positions, indices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(WeldVertexArray, PositiveAndNegativeZeroAlwaysShareABucketAndWeld)
{
    // The zeros differ in bit 31 of one coordinate; whatever the other coordinates and the
    // table size, they land in one bucket.
    const float others[] = {0.0f, 1.0f, -3.5f, 1e30f, -1e-30f, 123456.0f};
    // A negative zero adds 0x80000000 to the key's sum. Times 11 or 17 it is still 0x80000000 in
    // 32 bits, as both factors are odd, and the key's own mask then drops that bit.
    for (uint32_t mask : {0u, 1u, 7u, 255u, 0xFFFFu, 0x7FFFFFFFu})
        for (float a : others)
            for (float b : others)
            {
                EXPECT_EQ(WeldBucketOfPosition(Bits(0.0f), Bits(a), Bits(b), mask),
                          WeldBucketOfPosition(Bits(-0.0f), Bits(a), Bits(b), mask));
                EXPECT_EQ(WeldBucketOfPosition(Bits(a), Bits(0.0f), Bits(b), mask),
                          WeldBucketOfPosition(Bits(a), Bits(-0.0f), Bits(b), mask));
                EXPECT_EQ(WeldBucketOfPosition(Bits(a), Bits(b), Bits(0.0f), mask),
                          WeldBucketOfPosition(Bits(a), Bits(b), Bits(-0.0f), mask));
            }

    dynamic_array<Pos> positions(kMemTest);
    dynamic_array<uint32_t> indices(kMemTest), remap(kMemTest);
    // Vertices 0 and 2 are equal as floats but differ in the bits of x and z, so a bytewise
    // comparison would keep both.
    positions.push_back(Pos{0.0f, 2.0f, -0.0f});
    positions.push_back(Pos{5.0f, 5.0f, 5.0f});
    positions.push_back(Pos{-0.0f, 2.0f, 0.0f});
    indices.push_back(2);
    indices.push_back(1);
    indices.push_back(0);
    ASSERT_TRUE(WeldVertexArray(positions, indices, remap));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(remap[2], 0u);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 0u);
    // The first occurrence is the one kept.
    EXPECT_EQ(Bits(positions[0].x), Bits(0.0f));
    EXPECT_EQ(Bits(positions[0].z), Bits(-0.0f));
}

TEST(WeldVertexArray, KnownBucketsOfTheHash)
{
    // key = (x + 11y - 17z) & 0x7FFFFFFF, bucket = (key ^ key>>12 ^ key>>22) & mask, in
    // wrapping 32-bit arithmetic.
    EXPECT_EQ(WeldBucketOfPosition(0, 0, 0, 0xFF), 0u);
    EXPECT_EQ(WeldBucketOfPosition(1, 0, 0, 0xFF), 1u);
    EXPECT_EQ(WeldBucketOfPosition(0, 1, 0, 0xFF), 11u);
    const uint32_t key = (0u - 17u) & 0x7FFFFFFFu; // z = 1 wraps below zero
    // The key is 0x7FFFFFEF and its shifted parts are 0x7FFFF and 0x1FF, which makes the bucket
    // 0x7FF801EF.
    EXPECT_EQ(WeldBucketOfPosition(0, 0, 1, 0xFFFFFFFFu), key ^ (key >> 12) ^ (key >> 22));
    const uint32_t big = (0xFFFFFFFFu + 11u * 0xFFFFFFFFu - 17u * 0x7F7FFFFFu) & 0x7FFFFFFFu;
    // The sum wraps to 0x88800005 and the key is 0x08800005, so under the mask 0x3FF the bucket is
    // 0x5 ^ 0x22 = 0x27.
    EXPECT_EQ(WeldBucketOfPosition(0xFFFFFFFFu, 0xFFFFFFFFu, 0x7F7FFFFFu, 0x3FF), (big ^ (big >> 12) ^ (big >> 22)) & 0x3FF);
}

TEST(WeldVertexArray, IndexNamingNoVertexIsReportedAndKept)
{
    LogCapture log;
    dynamic_array<Pos> positions(kMemTest);
    dynamic_array<uint32_t> indices(kMemTest), remap(kMemTest);
    positions.push_back(Pos{1, 1, 1});
    positions.push_back(Pos{1, 1, 1});
    indices.push_back(1);
    // With two vertices remap has entries 0 and 1, so there is nothing to translate 7 with. The
    // valid index beside it is still rewritten and the weld still returns true.
    indices.push_back(7);
    ASSERT_TRUE(WeldVertexArray(positions, indices, remap));
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 7u);
    EXPECT_TRUE(log.Contains("WeldVertexArray: 1 indices name no vertex and were left unchanged"));
}
