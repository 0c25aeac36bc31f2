// The camera's serialized form: its 104 bytes at their offsets, both readers, the layer mask
// of version 1, fields missing from older data, the old name of the orthographic flag and
// data in the other byte order.
#include "CameraTestSupport.h"

#include <cstring>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "serialize/transfer/TypeTreeListing.h"

using namespace cameratest;

namespace
{
// A camera produced on its own (not on a game object), destroyed with the holder.
struct CameraHolder
{
    // No game object is involved, so the camera's m_GameObject reference is written as it stands
    // on a freshly produced object, and the holder is the sole owner.
    CameraHolder()
        : camera(static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), TypeOf<Camera>(), 0, kMemTest, kCreateObjectDefault)))
    {
    }
    ~CameraHolder() { DestroySingleObject(camera); }
    CameraHolder(const CameraHolder&) = delete;
    CameraHolder& operator=(const CameraHolder&) = delete;
    Camera* operator->() { return camera; }
    Camera* camera;
};

// The camera as a value for the conformance harness.
struct CameraValue
{
    // Transfer below passes straight on to this camera, so the harness exercises the camera's own
    // field list and not a copy of it.
    CameraHolder holder;
    static const char* GetTypeString() { return "Camera"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { holder.camera->Transfer(transfer); }
};

std::vector<uint8_t> CameraBytes(Camera& camera, TypeTree& tree)
{
    std::vector<uint8_t> bytes;
    // Bytes and type tree are made from the same object with the same flags of 0, so the tree
    // describes exactly these bytes. A failed write is recorded but does not stop the test here.
    EXPECT_TRUE(WriteObjectToMemory(camera, bytes, 0));
    GenerateObjectTypeTree(camera, tree, 0);
    return bytes;
}

template<class T>
T CameraFieldAt(const std::vector<uint8_t>& bytes, size_t cameraOffset)
{
    T value;
    // The 16 bytes skipped are the behaviour's: file ID 4, path ID 8, enabled flag 1 and 3 of
    // padding. Offset 100 thus reads bytes 116 to 119 of 120. Nothing checks the range, so the
    // size has to be asserted first; memcpy avoids an unaligned or mistyped read.
    std::memcpy(&value, bytes.data() + 16 + cameraOffset, sizeof(T));
    return value;
}

// Returns the first node of that name in tree order, by reference, so a test can edit it. If the
// name is absent the failure is recorded and the root returned, which keeps the reference valid.
TypeTreeNode& NodeNamed(TypeTree& tree, const char* name)
{
    for (TypeTreeNode& node : tree.m_Nodes)
        if (tree.GetString(node.m_NameStrOffset) == std::string(name))
            return node;
    ADD_FAILURE() << name;
    return tree.m_Nodes[0];
}

// The MSAA flag, the stereo values, the target texture and the target display are not set here, so
// checks on those see the defaults of a new camera.
void SetDistinctValues(Camera& camera)
{
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // The rectangle stays inside the unit square: 0.125 + 0.5 = 0.625 across and 0.25 + 0.75 = 1
    // upwards.
    camera.SetNormalizedViewportRect(Rectf(0.125f, 0.25f, 0.5f, 0.75f));
    camera.SetNear(0.5f);
    camera.SetFar(500.0f);
    camera.SetFov(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.5f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x12345678u);
    camera.SetRenderingPath(3);
    camera.SetTargetEye(1);
    camera.SetHDR(false);
    camera.SetAllowDynamicResolution(true);
    camera.SetOcclusionCulling(false);
}

// The fields an older build stored: the behaviour's, then a subset of the camera's under
// their old names.
struct OldCameraLayout
{
    ObjectReferenceField<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    bool isOrthoGraphic = true;
    float orthographicSize = 3.0f;
    static const char* GetTypeString() { return "Camera"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the byte layout: reference 12, enabled flag 1 + 3 of
        // padding, orthographic flag 1 + 3 of padding, size 4, together 24 bytes.
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(isOrthoGraphic, "is ortho graphic");
        transfer.Align();
        transfer.Transfer(orthographicSize, "orthographic size");
    }
};
} // namespace

TEST(CameraTransfer, TheStreamFormHoldsTheFieldsAtTheirOffsetsAndReadsBackBitForBit)
{
    CameraHolder written;
    SetDistinctValues(*written.camera);
    TypeTree tree;
    const std::vector<uint8_t> bytes = CameraBytes(*written.camera, tree);
    // Asserted and not just expected, because the field reads that follow would run past the end
    // of a shorter buffer.
    ASSERT_EQ(bytes.size(), 16u + 104u) << "behaviour fields, then the camera's 104 bytes";
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 2);
    EXPECT_EQ(CameraFieldAt<uint32_t>(bytes, 0), uint32_t(kClearSolidColor));
    EXPECT_EQ(CameraFieldAt<float>(bytes, 4), 0.25f);
    // Clear flags take 4 bytes and the colour 16, which puts the viewport at 20; its height, the
    // fourth float, is at 20 + 12 = 32.
    EXPECT_EQ(CameraFieldAt<float>(bytes, 20), 0.125f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 32), 0.75f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 36), 0.5f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 40), 500.0f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 44), 45.0f);
    EXPECT_EQ(CameraFieldAt<uint8_t>(bytes, 48), 1);
    // The flag at 48 fills one byte and is padded to four, so the next float starts at 52.
    EXPECT_EQ(CameraFieldAt<float>(bytes, 52), 7.5f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 56), -2.0f);
    EXPECT_EQ(CameraFieldAt<uint32_t>(bytes, 60), 0x12345678u);
    EXPECT_EQ(CameraFieldAt<int32_t>(bytes, 64), 3);
    // Between the rendering path at 64 and this field lie the target texture reference, 12 bytes
    // at 68, and the target display, 4 bytes at 80.
    EXPECT_EQ(CameraFieldAt<int32_t>(bytes, 84), 1);
    EXPECT_EQ(CameraFieldAt<uint8_t>(bytes, 88), 0);
    // The five flags from 88 to 92 are packed without gaps, with padding after the last one, which
    // brings the stereo convergence to 96. This byte is the MSAA flag at its default.
    EXPECT_EQ(CameraFieldAt<uint8_t>(bytes, 89), 1);
    EXPECT_EQ(CameraFieldAt<uint8_t>(bytes, 90), 1);
    EXPECT_EQ(CameraFieldAt<uint8_t>(bytes, 92), 0);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 96), 10.0f);
    EXPECT_EQ(CameraFieldAt<float>(bytes, 100), 0.022f);

    // Each entry is depth, type and name, with a trailing A where the stream is aligned after the
    // field. The three A marks account for the padding seen in the offsets above.
    const std::vector<std::string> expected = {
        "0 Camera Base", "1 PPtr<GameObject> m_GameObject", "2 int m_FileID", "2 SInt64 m_PathID", "1 UInt8 m_Enabled A",
        "1 unsigned int m_ClearFlags", "1 ColorRGBA m_BackGroundColor", "2 float r", "2 float g", "2 float b", "2 float a",
        "1 Rectf m_NormalizedViewPortRect", "2 float x", "2 float y", "2 float width", "2 float height",
        "1 float near clip plane", "1 float far clip plane", "1 float field of view", "1 bool orthographic A",
        "1 float orthographic size", "1 float m_Depth", "1 BitField m_CullingMask", "2 unsigned int m_Bits",
        "1 int m_RenderingPath", "1 PPtr<RenderTexture> m_TargetTexture", "2 int m_FileID", "2 SInt64 m_PathID",
        "1 int m_TargetDisplay", "1 int m_TargetEye", "1 bool m_HDR", "1 bool m_AllowMSAA",
        "1 bool m_AllowDynamicResolution", "1 bool m_ForceIntoRT", "1 bool m_OcclusionCulling A",
        "1 float m_StereoConvergence", "1 float m_StereoSeparation"};
    EXPECT_EQ(FlattenTree(tree), expected);
    // Versions and meta flags are not part of the listing or of the bytes, so a change in them
    // would go unnoticed without these checks.
    EXPECT_EQ(NodeNamed(tree, "m_CullingMask").m_Version, 2);
    EXPECT_EQ(NodeNamed(tree, "m_Bits").m_MetaFlag, 0x400001u);
    EXPECT_EQ(NodeNamed(tree, "m_RenderingPath").m_MetaFlag, 0x800000u);
    EXPECT_EQ(NodeNamed(tree, "m_TargetDisplay").m_MetaFlag, 0x800000u);
    EXPECT_EQ(NodeNamed(tree, "m_AllowDynamicResolution").m_MetaFlag, 0x800000u);
    EXPECT_EQ(NodeNamed(tree, "m_NormalizedViewPortRect").m_Version, 2);

    CameraHolder streamed, converted;
    ASSERT_TRUE(ReadObjectBytesExactly(*streamed.camera, bytes));
    ASSERT_TRUE(ReadObjectConverting(*converted.camera, tree, bytes));
    for (Camera* copy : {streamed.camera, converted.camera})
    {
        TypeTree again;
        // Writing the copy again and comparing the bytes covers the whole serialized form,
        // including fields that have no getter check here.
        EXPECT_EQ(CameraBytes(*copy, again), bytes);
        EXPECT_TRUE(copy->GetOrthographic());
        EXPECT_EQ(copy->GetCullingMask(), 0x12345678u);
    }
}

TEST(CameraTransfer, LayerMasksOfVersionOneWithLayerFiveGainTheUpperLayers)
{
    struct Case
    {
        int16_t version;
        uint32_t stored;
        uint32_t expected;
    };
    // 0x21 has bit 5 set, so as version 1 it gains the upper half: 0x21 | 0xFFFF0000 = 0xFFFF0021.
    // 0x1F stops at bit 4 and stays as it is, and version 2 is left alone even with bit 5 set.
    const Case cases[] = {{1, 0x21u, 0xFFFF0021u}, {1, 0x1Fu, 0x1Fu}, {2, 0x21u, 0x21u}};
    for (const Case& c : cases)
    {
        CameraHolder written;
        written->SetCullingMask(c.stored);
        TypeTree tree;
        const std::vector<uint8_t> bytes = CameraBytes(*written.camera, tree);
        // Only the tree's version is altered; the bytes are the same in each version. The
        // converting reader must therefore take its decision from the tree.
        NodeNamed(tree, "m_CullingMask").m_Version = c.version;
        CameraHolder read;
        ASSERT_TRUE(ReadObjectConverting(*read.camera, tree, bytes));
        EXPECT_EQ(read->GetCullingMask(), c.expected) << c.version << " " << c.stored;
        // The stream reader reads its own layout unchanged.
        CameraHolder streamed;
        ASSERT_TRUE(ReadObjectBytesExactly(*streamed.camera, bytes));
        EXPECT_EQ(streamed->GetCullingMask(), c.stored);
    }
}

TEST(CameraTransfer, OlderDataKeepsTheDefaultsOfMissingFieldsAndTakesTheOldOrthographicName)
{
    OldCameraLayout old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    CameraHolder read;
    // The converting reader matches fields by name, so the old flag name has to be accepted as an
    // alias and absent fields must leave the new camera's values untouched.
    ASSERT_TRUE(ReadObjectConverting(*read.camera, tree, bytes));
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 3.0f);
    EXPECT_EQ(read->GetStereoSeparation(), 0.022f);
    EXPECT_EQ(read->GetStereoConvergence(), 10.0f);
    EXPECT_EQ(read->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(read->GetFar(), 1000.0f);
}

TEST(CameraTransfer, DataInTheOtherByteOrderReadsThroughTheConvertingReader)
{
    CameraHolder written;
    SetDistinctValues(*written.camera);
    TypeTree tree;
    const std::vector<uint8_t> bytes = CameraBytes(*written.camera, tree);
    std::vector<uint8_t> swapped = bytes;
    // The swap returns the position it reached; reaching the end of the buffer shows that the tree
    // accounted for all the bytes.
    EXPECT_EQ(SwapByTree(RootOf(tree), swapped, 0), swapped.size());
    // Had the swap changed nothing, the read below would prove nothing about byte order.
    ASSERT_NE(swapped, bytes);
    CameraHolder read;
    ASSERT_TRUE(ReadObjectConverting(*read.camera, tree, swapped, kTransferSwapBytes));
    TypeTree again;
    // The camera writes in native order again, so equality with the unswapped bytes shows that
    // each stored field was turned round correctly.
    EXPECT_EQ(CameraBytes(*read.camera, again), bytes);
}

TEST(CameraTransfer, TheSerializedFormJoinsTheConformanceHarness)
{
    CameraValue value;
    SetDistinctValues(*value.holder.camera);
    FakeRenderTextures textures;
    // The target reference is written whatever it names.
    CameraHolder stand;
    // A second camera plays the texture, as the fake needs nothing but an object with an instance
    // ID. It has to be added before it is set as target, because the fake finds only what was
    // added.
    textures.Add(*stand.camera, 4, 4);
    value.holder->SetTargetTexture(stand.camera);
    // Makes certain that the harness gets a reference that is not null; otherwise the target field
    // would go through it empty.
    ASSERT_EQ(value.holder->GetTargetTextureInstanceID(), stand.camera->GetInstanceID());
    ExpectTransferConformance(value);
}
