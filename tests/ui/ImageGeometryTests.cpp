// The tiled and filled geometry of images as one table of cases, the tile budget, and a fill
// origin that cannot work reaching the rebuild registry.
#include "ImageTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace UITests
{
namespace
{
using ImageGeometry = ImageTest;

// The area the helper's triangles cover.
float Area(Ref<VertexHelper> vh)
{
    const std::vector<Vert> v = ImageTest::Vertices(vh);
    // Sizes are added without sign, so triangles of opposite winding do not cancel out, and
    // overlapping ones count twice. An overlap therefore shows as an area that is too large.
    double area = 0.0;
    for (int32_t i = 0; i + 2 < vh->get_indexCount(); i += 3)
    {
        const Vert& a = v[size_t((*vh->Indices())[i])];
        const Vert& b = v[size_t((*vh->Indices())[i + 1])];
        const Vert& c = v[size_t((*vh->Indices())[i + 2])];
        // Half the cross product of two edges. For (0, 0), (0, 50), (50, 50) that is |0 * 50 - 50
        // * 50| / 2 = 1250.
        area += std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y)) / 2.0;
    }
    return float(area);
}

float MinX(const std::vector<Vert>& v)
{
    // The first vertex is the starting value, so the list must not be empty. Cases that expect 0
    // vertices have no check for that reason.
    float m = v[0].x;
    for (const Vert& x : v)
        m = std::min(m, x.x);
    return m;
}
float MaxX(const std::vector<Vert>& v)
{
    float m = v[0].x;
    for (const Vert& x : v)
        m = std::max(m, x.x);
    return m;
}

struct GeometryCase
{
    const char* name;
    ImageType type;
    FillMethod method;
    float amount;
    int32_t origin;
    bool clockwise;
    bool fillCenter;
    // Texture and rect sizes; a sprite border; the texture's wrap mode.
    int32_t textureWidth, textureHeight;
    float rectWidth, rectHeight;
    Vector4 border;
    TextureWrapMode wrap;
    int32_t vertices;
    // May be empty, in which case only the vertex count is compared.
    std::function<void(Ref<VertexHelper>)> check;
};

TEST_F(ImageGeometry, TiledAndFilledCases)
{
    const Vector4 none(0, 0, 0, 0);
    const TextureWrapMode clamp = TextureWrapMode::Clamp;
    const GeometryCase cases[] = {
        {"fill below the least amount", ImageType::Filled, FillMethod::Horizontal, 0.0005f, 0, true, true, 4, 4, 100, 100, none, clamp, 0,
         nullptr},
        {"horizontal from the left", ImageType::Filled, FillMethod::Horizontal, 0.25f, 0, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) {
             const auto v = Vertices(vh);
             EXPECT_EQ(MinX(v), 0.0f);
             // A quarter of the 100 wide rectangle is 25. The texture is cut at u 0.25 along with
             // it and not squeezed into the smaller quad.
             EXPECT_EQ(MaxX(v), 25.0f);
             EXPECT_EQ(v[0].u, 0.0f);
             EXPECT_EQ(v[2].u, 0.25f);
         }},
        {"horizontal from the right", ImageType::Filled, FillMethod::Horizontal, 0.25f, 1, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) {
             const auto v = Vertices(vh);
             // Origin 1 measures from the right edge, so the quad covers x 75 to 100 and shows the
             // last quarter of the texture, u 0.75 to 1.
             EXPECT_EQ(MinX(v), 75.0f);
             EXPECT_EQ(MaxX(v), 100.0f);
             EXPECT_EQ(v[0].u, 0.75f);
             EXPECT_EQ(v[2].u, 1.0f);
         }},
        {"radial 360, a quarter", ImageType::Filled, FillMethod::Radial360, 0.25f, 0, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) {
             const auto v = Vertices(vh);
             // A quarter of 100 by 100 is 2500, exactly one 50 by 50 quadrant. The 4 vertices in
             // the table mean that the three untouched quadrants emit nothing.
             EXPECT_NEAR(Area(vh), 2500.0f, 0.01f);
             EXPECT_EQ(MinX(v), 0.0f);
             EXPECT_EQ(MaxX(v), 50.0f);
         }},
        {"radial 360, an eighth", ImageType::Filled, FillMethod::Radial360, 0.125f, 0, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) {
             // Half of one quadrant: 2500 / 2 = 1250.
             EXPECT_NEAR(Area(vh), 1250.0f, 0.01f);
             // A triangle: two of the four corners coincide.
             const auto v = Vertices(vh);
             int32_t same = 0;
             for (size_t i = 0; i < 4; ++i)
                 for (size_t j = i + 1; j < 4; ++j)
                     same += std::fabs(v[i].x - v[j].x) < 1e-3f && std::fabs(v[i].y - v[j].y) < 1e-3f ? 1 : 0;
             // Of the six pairs of corners exactly one may coincide. None would mean a shape with
             // four sides, more than one a shape without area.
             EXPECT_EQ(same, 1);
         }},
        {"radial 90, half", ImageType::Filled, FillMethod::Radial90, 0.5f, 0, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) { EXPECT_NEAR(Area(vh), 5000.0f, 0.01f); }},
        {"radial 180, half", ImageType::Filled, FillMethod::Radial180, 0.5f, 0, true, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) {
             const auto v = Vertices(vh);
             // Half of the sweep fills one side completely: 50 by 100 is 5000, and the x range
             // puts it on the left.
             EXPECT_NEAR(Area(vh), 5000.0f, 0.01f);
             EXPECT_EQ(MinX(v), 0.0f);
             EXPECT_EQ(MaxX(v), 50.0f);
         }},
        {"a full fill of any method", ImageType::Filled, FillMethod::Radial90, 1.0f, 2, false, true, 4, 4, 100, 100, none, clamp, 4,
         [](Ref<VertexHelper> vh) { EXPECT_NEAR(Area(vh), 10000.0f, 0.01f); }},
        {"a repeating texture tiles itself", ImageType::Tiled, FillMethod::Radial360, 1.0f, 0, true, true, 100, 100, 250, 100, none,
         TextureWrapMode::Repeat, 4,
         [](Ref<VertexHelper> vh) {
             const auto v = Vertices(vh);
             // One quad is enough because u runs past 1 and the sampler repeats the texture: 250 /
             // 100 = 2.5 times across and once upwards.
             EXPECT_FLOAT_EQ(v[2].u, 2.5f);
             EXPECT_FLOAT_EQ(v[2].v, 1.0f);
         }},
        {"three and a half tiles", ImageType::Tiled, FillMethod::Radial360, 1.0f, 0, true, true, 100, 100, 350, 100, none, clamp, 16,
         [](Ref<VertexHelper> vh) {
             // Each tile has its own 4 vertices, so four columns give 16 and the last column
             // starts at index 12.
             const auto v = Vertices(vh);
             // The last column: x 300 to 350, u 0 to 0.5.
             EXPECT_EQ(v[12].x, 300.0f);
             EXPECT_EQ(v[14].x, 350.0f);
             EXPECT_EQ(v[12].u, 0.0f);
             EXPECT_EQ(v[14].u, 0.5f);
             // Vertex 10 is the far corner of the third tile, which is whole and ends at u 1. Only
             // the last tile is cut.
             EXPECT_EQ(v[10].u, 1.0f);
         }},
        {"no centre and no border", ImageType::Tiled, FillMethod::Radial360, 1.0f, 0, true, false, 100, 100, 350, 100, none, clamp, 0,
         nullptr},
        {"bordered tiles", ImageType::Tiled, FillMethod::Radial360, 1.0f, 0, true, true, 30, 30, 50, 50, Vector4(10, 10, 10, 10), clamp,
         // Three by three centre tiles of 10, then 3 + 3 + 3 + 3 border strips and 4 corners.
         (9 + 12 + 4) * 4, nullptr},
    };
    // One helper serves all cases, so Populate has to clear it first. The case without centre or
    // border follows one with 16 vertices and still expects 0.
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    for (const GeometryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Texture2D> texture = NewTexture(c.textureWidth, c.textureHeight);
        texture->set_wrapMode(c.wrap);
        Ref<TestImage> image = NewUI<TestImage>(c.name, nullptr, c.rectWidth, c.rectHeight);
        // At 100 pixels per unit one texture pixel matches one unit of the rectangle, so a 100
        // pixel texture gives tiles 100 wide.
        image->set_sprite(NewSprite(texture, 100.0f, c.border));
        image->set_type(c.type);
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillAmount(c.amount);
        image->set_fillClockwise(c.clockwise);
        image->set_fillCenter(c.fillCenter);
        image->Populate(vh);
        EXPECT_EQ(vh->get_vertexCount(), c.vertices);
        if (c.check)
            c.check(vh);
    }
    // None of these cases may reach the tile limit, which would log an error.
    EXPECT_EQ(ErrorLogs().size(), 0u);
}

TEST_F(ImageGeometry, TooManyTilesGrowInTheirOwnShape)
{
    struct BudgetCase
    {
        float width, height;
        // The tile grid expected after reduction. It follows the sides of the rectangle: 254 by 63
        // is close to the 4 to 1 of 400 by 100.
        int64_t columns, rows;
    };
    // 1 x 1 unit tiles of a clamped, borderless sprite.
    const BudgetCase cases[] = {
        {1000.0f, 1000.0f, 127, 127},
        {400.0f, 100.0f, 254, 63},
        // Too thin for a row of the proportional count: one row, the columns capped to the budget.
        {20000.0f, 1.0f, 16249, 1},
    };
    Ref<Texture2D> texture = NewTexture(100, 100);
    texture->set_wrapMode(TextureWrapMode::Clamp);
    // 100 pixels at 10000 per unit against the reference 100: tiles of 1 unit.
    Ref<Sprite> sprite = NewSprite(texture, 10000.0f);
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    for (const BudgetCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Each case must log exactly one error, so messages from the case before have to go.
        Record().Clear();
        Ref<TestImage> image = NewUI<TestImage>("Tiles", nullptr, c.width, c.height);
        image->set_sprite(sprite);
        image->set_type(ImageType::Tiled);
        image->Populate(vh);
        // At full detail the first case would need 1000 * 1000 * 4 = 4000000 vertices. The reduced
        // grids come to 64516, 64008 and 64996.
        EXPECT_EQ(vh->get_vertexCount(), c.columns * c.rows * 4);
        EXPECT_LE(vh->get_vertexCount(), VertexHelper::kMaxVertices);
        ASSERT_EQ(ErrorLogs().size(), 1u);
        EXPECT_NE(ErrorLogs()[0].find("Too many tiles"), std::string::npos);
        // The first tile's shape.
        const auto v = Vertices(vh);
        // Fewer tiles must still cover the whole rectangle, so each one grows: 1000 / 127 is about
        // 7.87 units. In the thin case a tile is about 1.23 wide and stays 1 high.
        EXPECT_FLOAT_EQ(v[2].x - v[0].x, c.width / float(c.columns));
        EXPECT_FLOAT_EQ(v[2].y - v[0].y, c.height / float(c.rows));
    }
}

TEST_F(ImageGeometry, ARadial90OriginOutOfRangeFailsInTheRebuildAndKeepsTheMesh)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> image = NewUI<TestImage>("Radial", canvas->get_transform());
    image->set_sprite(NewSprite(NewTexture(4, 4)));
    image->set_type(ImageType::Filled);
    image->set_fillMethod(FillMethod::Radial90);
    // This first rebuild uses a valid origin and a full fill, so the renderer holds a good mesh of
    // two triangles, 6 indices, to compare with later.
    RunRebuild();
    const int32_t indices = Renderer(image).meshIndices;
    EXPECT_EQ(indices, 6);

    image->set_fillOrigin(5);
    // A partial amount makes the sweep depend on its starting corner. A rectangle has four
    // corners, and 5 names none of them.
    image->set_fillAmount(0.5f);
    Record().Clear();
    // The call has to return normally. The registry catches the exception and logs it, so one
    // broken image does not stop the rebuild for the caller.
    RunRebuild();
    ASSERT_EQ(Record().loggedExceptions.size(), 1u);
    EXPECT_NE(Record().loggedExceptions[0].find("IndexOutOfRangeException"), std::string::npos) << Record().loggedExceptions[0];
    // The failure happens before new geometry is handed over, so the renderer must not end up with
    // an empty mesh.
    EXPECT_EQ(Renderer(image).meshIndices, indices);
}
} // namespace
} // namespace UITests
