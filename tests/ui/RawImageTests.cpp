// Raw images: nothing without a texture, the material's texture as a fallback, the uv
// rectangle and native size, and the marks of a new texture.
#include "ImageTestWorld.h"

namespace UITests
{
namespace
{
using RawImageTests = ImageTest;

TEST_F(RawImageTests, TexturesUvRectanglesAndNativeSize)
{
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    Ref<TestRawImage> raw = NewUI<TestRawImage>("Raw", nullptr, 50.0f, 50.0f);
    EXPECT_EQ(raw->get_uvRect(), Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(raw->get_texture().Get(), nullptr);
    vh->AddVertex(Vector3(0, 0, 0), Color32(), Vector2(0, 0));
    raw->Populate(vh);
    EXPECT_EQ(vh->get_vertexCount(), 0);

    // The renderer still gets the white texture.
    EXPECT_TRUE(raw->get_mainTexture() != nullptr);

    // uv rectangle (0, 0, 2, 1) on 64 x 32: native size (128, 32), u from 0 to 2.
    raw->set_texture(NewTexture(64, 32));
    raw->set_uvRect(Rect(0.0f, 0.0f, 2.0f, 1.0f));
    raw->SnapToNativeSize();
    EXPECT_EQ(raw->get_rectTransform()->get_sizeDelta(), Vector2(128.0f, 32.0f));
    raw->Populate(vh);
    const std::vector<Vert> quad = Vertices(vh);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[0].u, 0.0f);
    EXPECT_FLOAT_EQ(quad[2].u, 2.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 1.0f);
}

TEST_F(RawImageTests, ANewTextureMarksVerticesThenMaterial)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestRawImage> raw = NewUI<TestRawImage>("Raw", canvas->get_transform());
    RunRebuild();
    std::vector<std::string> marks;
    raw->AddVerticesDirtyHandler(Graphic::Handler::New([&marks] { marks.push_back("vertices"); }));
    raw->AddMaterialDirtyHandler(Graphic::Handler::New([&marks] { marks.push_back("material"); }));
    Ref<Texture2D> texture = NewTexture(4, 4);
    raw->set_texture(texture);
    EXPECT_EQ(marks, (std::vector<std::string>{"vertices", "material"}));
    marks.clear();
    raw->set_texture(texture);
    raw->set_uvRect(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(marks.empty());
    raw->set_uvRect(Rect(0.5f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(marks, (std::vector<std::string>{"vertices"}));
}
} // namespace
} // namespace UITests
