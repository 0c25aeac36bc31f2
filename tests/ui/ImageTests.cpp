// Images: defaults and property marks, repairs after loading, simple and sliced geometry,
// layout sizes, native size, the material choice and the alpha hit test.
#include "ImageTestWorld.h"

#include <algorithm>
#include <cmath>

#include "cilnat/System/Reflection.h"

namespace UITests
{
namespace
{
using ImageTests = ImageTest;

// Writes a non-public field of Image by reflection, bypassing the setters with their clamping and
// resets. The lookup names Image itself, because reflection on a derived class does not return the
// private fields of its base.
void SetField(Ref<Image> image, const char* name, Ref<System::Object> boxed)
{
    Ref<System::Reflection::FieldInfo> field = System::TypeOps::GetField(
        System::TypeOps::Of<Image>(), Str(name), System::Reflection::BindingFlags::Instance | System::Reflection::BindingFlags::NonPublic);
    // A fatal assertion in a helper leaves only the helper; the calling test runs on with the
    // field unchanged.
    ASSERT_TRUE(field.Get() != nullptr) << name;
    field->SetValue(image, boxed);
}

TEST_F(ImageTests, AFreshImageAndItsPropertyMarks)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> image = NewUI<TestImage>("I", canvas->get_transform());
    EXPECT_EQ(image->get_type(), ImageType::Simple);
    EXPECT_TRUE(image->get_fillCenter());
    EXPECT_EQ(image->get_fillMethod(), FillMethod::Radial360);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    EXPECT_TRUE(image->get_fillClockwise());
    EXPECT_EQ(image->get_fillOrigin(), 0);
    EXPECT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.0f);
    EXPECT_FALSE(image->get_preserveAspect());
    // Clears the marks left by creation, so that the VerticesDirty checks below see only what the
    // setters do.
    RunRebuild();

    // The amount is clamped before it is compared: 1.5 becomes 1, which equals the stored 1, so
    // nothing is marked.
    image->set_fillAmount(1.5f);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    EXPECT_FALSE(image->VerticesDirty());
    image->set_fillAmount(0.5f);
    EXPECT_TRUE(image->VerticesDirty());
    RunRebuild();
    image->set_fillAmount(0.5f);
    EXPECT_FALSE(image->VerticesDirty());
    image->set_fillAmount(2.0f);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    RunRebuild();
    // The stored amount is already 1 and 2 clamps to 1 again, so the repeated call leaves the
    // vertices unmarked.
    image->set_fillAmount(2.0f);
    EXPECT_FALSE(image->VerticesDirty());

    // A new method resets even an origin that would suit it.
    image->set_fillMethod(FillMethod::Radial90);
    // Origin 3 is in range for both radial methods used here, so the 0 read below comes from the
    // method change and not from a range check.
    image->set_fillOrigin(3);
    image->set_fillMethod(FillMethod::Radial180);
    EXPECT_EQ(image->get_fillOrigin(), 0);
    // The threshold is stored as given; the older form counts from the other end.
    image->set_alphaHitTestMinimumThreshold(1.5f);
    EXPECT_EQ(image->get_alphaHitTestMinimumThreshold(), 1.5f);
    image->set_eventAlphaThreshold(0.25f);
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);
}

TEST_F(ImageTests, LoadingRepairsFillOriginsAndAmounts)
{
    struct Case
    {
        FillMethod method;
        int32_t origin;
        int32_t repaired;
    };
    // An origin outside the method's range becomes 0 rather than the nearest valid value:
    // horizontal has origins 0 and 1, so 2 turns into 0, and radial 90 has 0 to 3, so 4 turns into
    // 0. Origins in range stay, as with vertical 1.
    const Case cases[] = {
        {FillMethod::Horizontal, 2, 0}, {FillMethod::Vertical, 1, 1}, {FillMethod::Radial360, 3, 3},
        {FillMethod::Radial90, 4, 0},   {FillMethod::Radial180, -1, 0},
    };
    Ref<TestImage> image = NewUI<TestImage>("I", nullptr);
    for (const Case& c : cases)
    {
        // The method goes first, since changing it through the setter resets the origin that the
        // next line writes.
        image->set_fillMethod(c.method);
        SetField(image, "m_FillOrigin", cilnat::Box(c.origin));
        SetField(image, "m_FillAmount", cilnat::Box(1.7f));
        image->OnAfterDeserialize();
        EXPECT_EQ(image->get_fillOrigin(), c.repaired) << int32_t(c.method) << " " << c.origin;
        EXPECT_EQ(image->get_fillAmount(), 1.0f);
    }
}

// One helper serves each Populate call. The expected counts do not add up from call to call, so
// filling a mesh has to discard the earlier vertices.
TEST_F(ImageTests, SimpleAndSlicedGeometry)
{
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    Ref<Texture2D> texture = NewTexture(32, 32);

    // Sliced without a border: the simple quad.
    Ref<TestImage> plain = NewUI<TestImage>("Plain", nullptr, 40.0f, 20.0f);
    plain->set_sprite(NewSprite(texture));
    plain->set_type(ImageType::Sliced);
    plain->Populate(vh);
    ASSERT_EQ(vh->get_vertexCount(), 4);
    // Vertex 2 is the corner opposite vertex 0, so it carries the full width and the far end of
    // the uvs.
    EXPECT_EQ(Vertices(vh)[2].x, 40.0f);
    EXPECT_EQ(Vertices(vh)[2].u, 1.0f);

    // Borders of 8 units in a rect 10 wide meet at 5 each, the centre column empty.
    Ref<TestImage> sliced = NewUI<TestImage>("Sliced", nullptr, 10.0f, 40.0f);
    sliced->set_sprite(NewSprite(texture, 100.0f, Vector4(8, 8, 8, 8)));
    sliced->set_type(ImageType::Sliced);
    sliced->Populate(vh);
    // Nine quads of four vertices. The centre column has no width here, yet its quads are still
    // emitted.
    ASSERT_EQ(vh->get_vertexCount(), 36);
    // Gathers the distinct x values. Exact comparison works because the borders scale by 10 / 16,
    // and 8 * 0.625 is exactly 5.
    std::vector<float> columns;
    for (const Vert& v : Vertices(vh))
        if (columns.empty() || columns.back() != v.x)
            if (std::find(columns.begin(), columns.end(), v.x) == columns.end())
                columns.push_back(v.x);
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<float>{0.0f, 5.0f, 10.0f}));
    // The corner quad's uvs run to the border's share of the texture.
    EXPECT_FLOAT_EQ(Vertices(vh)[2].u, 8.0f / 32.0f);

    // Without the centre one quad of the nine is dropped: 36 - 4 = 32.
    sliced->set_fillCenter(false);
    sliced->Populate(vh);
    EXPECT_EQ(vh->get_vertexCount(), 32);

    // Preserve aspect: a 200 x 100 sprite in a 100 x 100 rect around its centre.
    Ref<TestImage> simple = NewUI<TestImage>("Simple", nullptr, 100.0f, 100.0f);
    // A central pivot makes the local rect run from -50 to 50 on both axes. The sprite's 2 to 1
    // ratio keeps the width of 100 and cuts the height to 50, so y runs from -25 to 25.
    simple->get_rectTransform()->set_pivot(Vector2(0.5f, 0.5f));
    simple->set_sprite(NewSprite(NewTexture(200, 100)));
    simple->set_preserveAspect(true);
    simple->Populate(vh);
    ASSERT_EQ(vh->get_vertexCount(), 4);
    const std::vector<Vert> quad = Vertices(vh);
    EXPECT_FLOAT_EQ(quad[0].x, -50.0f);
    EXPECT_FLOAT_EQ(quad[0].y, -25.0f);
    EXPECT_FLOAT_EQ(quad[2].x, 50.0f);
    EXPECT_FLOAT_EQ(quad[2].y, 25.0f);
}

TEST_F(ImageTests, ASpriteNarrowerThanHalfAPixelDrawsNoNaN)
{
    // The rect of 0.4 pixels rounds to no whole pixel: its padding share is 0, not 0 / 0.
    Ref<Texture2D> texture = NewTexture(8, 8);
    Ref<Sprite> thin = Sprite::Create(texture, Rect(0.0f, 0.0f, 0.4f, 8.0f), Vector2(0.5f, 0.5f), 100.0f);
    Keep(thin);
    Ref<TestImage> image = NewUI<TestImage>("Thin", nullptr, 20.0f, 20.0f);
    image->set_sprite(thin);
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    // Both types have to cope with the empty size. The fill amount is still its default 1, so the
    // filled image is also one whole quad of four vertices.
    for (ImageType type : {ImageType::Simple, ImageType::Filled})
    {
        image->set_type(type);
        image->Populate(vh);
        ASSERT_EQ(vh->get_vertexCount(), 4);
        for (const Vert& v : Vertices(vh))
        {
            EXPECT_FALSE(std::isnan(v.x));
            EXPECT_FALSE(std::isnan(v.y));
        }
        // With no padding the quad reaches the rect's full width.
        EXPECT_EQ(Vertices(vh)[2].x, 20.0f);
    }
}

TEST_F(ImageTests, LayoutSizesAndNativeSize)
{
    Ref<Texture2D> texture = NewTexture(64, 32);
    Ref<TestImage> image = NewUI<TestImage>("I", nullptr);
    EXPECT_EQ(image->get_preferredWidth(), 0.0f);
    // The border is left 10, bottom 0, right 12, top 0. A simple image prefers the sprite's size,
    // 64 x 32, while a sliced one needs only its borders: 10 + 12 = 22 wide.
    image->set_sprite(NewSprite(texture, 100.0f, Vector4(10, 0, 12, 0)));
    EXPECT_EQ(image->get_preferredWidth(), 64.0f);
    EXPECT_EQ(image->get_preferredHeight(), 32.0f);
    image->set_type(ImageType::Sliced);
    EXPECT_EQ(image->get_preferredWidth(), 22.0f);
    EXPECT_EQ(image->get_minWidth(), 0.0f);
    // A negative value tells the layout system that the image states no flexible width.
    EXPECT_EQ(image->get_flexibleWidth(), -1.0f);

    // 200 sprite pixels per unit on a reference of 100: half the pixel size.
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> snapped = NewUI<TestImage>("Snapped", canvas->get_transform());
    snapped->set_sprite(NewSprite(texture, 200.0f));
    // Spreads the anchors so that the last check can show them brought together again. Size delta
    // equals the size only while the anchors coincide, and 64 * 100 / 200 gives the 32 expected
    // below.
    snapped->get_rectTransform()->set_anchorMax(Vector2(1.0f, 1.0f));
    snapped->SnapToNativeSize();
    const Vector2 size = snapped->get_rectTransform()->get_sizeDelta();
    EXPECT_EQ(size.x, 32.0f);
    EXPECT_EQ(size.y, 16.0f);
    EXPECT_EQ(snapped->get_rectTransform()->get_anchorMax(), snapped->get_rectTransform()->get_anchorMin());
}

TEST_F(ImageTests, TheMaterialFollowsTheSpritesAlphaSplitTexture)
{
    Ref<Texture2D> texture = NewTexture(16, 16);
    Ref<Texture2D> alpha = NewTexture(16, 16);
    Ref<Sprite> sprite = NewSprite(texture);
    Ref<TestImage> image = NewUI<TestImage>("I", nullptr);
    image->set_sprite(sprite);
    EXPECT_EQ(image->get_material().Get(), image->get_defaultMaterial().Get());
    EXPECT_EQ(image->get_mainTexture().Get(), texture.Get());

    // The split alpha comes with the sprite's packed data.
    UINative::SetSpriteAlphaTexture(sprite.Object(), alpha.Object());
    EXPECT_EQ(image->get_material().Get(), Canvas::GetETC1SupportedCanvasMaterial().Get());
    // The renderer receives the alpha texture only when the material is applied.
    image->Apply();
    EXPECT_EQ(Renderer(image).alphaTexture, UINative::TextureIDOf(alpha.Object()));
    // A material of its own wins.
    Ref<Material> own = NewMaterial("Own", false);
    image->set_material(own);
    EXPECT_EQ(image->get_material().Get(), own.Get());
    // NewMaterial did not make this shared material, so it is added by hand for TearDown to
    // destroy.
    Keep(Canvas::GetETC1SupportedCanvasMaterial());
}

TEST_F(ImageTests, TheAlphaHitTest)
{
    // Left half transparent, right half opaque.
    Ref<Texture2D> texture = NewTexture(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texture->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, x < 2 ? 0.0f : 1.0f));
    // Point filtering samples a single texel, so no alpha is blended across the edge between the
    // halves.
    texture->set_filterMode(FilterMode::Point);
    texture->Apply();
    Ref<TestImage> image = NewUI<TestImage>("Hit", nullptr, 40.0f, 40.0f);
    image->set_sprite(NewSprite(texture));

    // Positions in the 40 x 40 rect: x 5 is u 0.125, in texel column 0 with alpha 0, and x 35 is u
    // 0.875, in column 3 with alpha 1.
    const Vector2 left(5.0f, 20.0f), right(35.0f, 20.0f);
    // The threshold is still 0, which accepts even a fully transparent point.
    EXPECT_TRUE(image->AcceptsRaycast(left, nullptr));
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_FALSE(image->AcceptsRaycast(left, nullptr));
    EXPECT_TRUE(image->AcceptsRaycast(right, nullptr));
    // Alpha ends at 1, so a threshold above it refuses the opaque half too.
    image->set_alphaHitTestMinimumThreshold(1.01f);
    EXPECT_FALSE(image->AcceptsRaycast(right, nullptr));

    // Unreadable: threshold 0 never reads; a real threshold logs the error and hits.
    texture->Apply(false, true);
    image->set_alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->AcceptsRaycast(left, nullptr));
    EXPECT_EQ(ErrorLogs().size(), 0u);
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_TRUE(image->AcceptsRaycast(left, nullptr));
    ASSERT_EQ(ErrorLogs().size(), 1u);
    EXPECT_NE(ErrorLogs()[0].find("cannot read its sprite's texture"), std::string::npos) << ErrorLogs()[0];
    // The error names the image as its context, which ties the log entry to the object at fault.
    EXPECT_EQ(Record().logs.back().context, static_cast<System::Object*>(image.Get()));
}
} // namespace
} // namespace UITests
