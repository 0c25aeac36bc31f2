/*
 * Applies JSON descriptions to assets that already exist: one function draws a small image into a
 * texture, the other gives a sprite its rectangle, pivot, scale and quad. Both refuse unknown keys
 * first, then check the values, and change the asset only once the whole description has passed,
 * so a bad description leaves it as it was. The helpers report a problem by returning false with
 * the error set, and the callers pass that straight on.
 */
#include "datatools/SpriteDescription.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "graphics/formats/TextureFormat.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Texture2D.h"

namespace
{
// Takes the result of Find directly: a missing key arrives as null and gives the same error as a
// wrong list. Numbers are appended to out, so it must be empty on entry, and after a failure it
// can hold the first few.
bool ReadNumbers(const rapidjson::Value* value, size_t count, const std::string& jp, std::vector<float>& out, std::string& error)
{
    if (value == nullptr || !value->IsArray() || value->Size() != count)
    {
        error = jp + ": expected " + std::to_string(count) + " numbers";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < value->Size(); ++i)
    {
        if (!(*value)[i].IsNumber() || !std::isfinite((*value)[i].GetDouble()))
        {
            error = jp + ": expected " + std::to_string(count) + " numbers";
            return false;
        }
        out.push_back((*value)[i].GetFloat());
    }
    return true;
}

const rapidjson::Value* Find(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value::ConstMemberIterator it = object.FindMember(key);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

// Runs before any Find in both callers, because it also proves that the value is an object, which
// FindMember requires.
bool CheckOnly(const rapidjson::Value& object, std::initializer_list<const char*> keys, const std::string& jp, std::string& error)
{
    if (!object.IsObject())
    {
        error = jp + ": expected an object";
        return false;
    }
    for (rapidjson::Value::ConstMemberIterator it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        bool known = false;
        // The std::string on one side makes this compare the text; two plain char pointers would
        // compare addresses.
        for (const char* key : keys)
            known = known || it->name.GetString() == std::string(key);
        if (!known)
        {
            error = jp + ": unknown key \"" + it->name.GetString() + "\"";
            return false;
        }
    }
    return true;
}

// Images stay small: they are written into the description's data as they are.
constexpr int kMaxImageSide = 1024;

enum class Shape
{
    kBox,
    kCircle,
    kDiamond,
    kTriangle,
};

const std::pair<const char*, Shape> kShapes[] = {
    {"box", Shape::kBox}, {"circle", Shape::kCircle}, {"diamond", Shape::kDiamond}, {"triangle", Shape::kTriangle}};

// How far inside the shape the pixel's centre lies, in pixels; below 0 outside it. The circle
// and the diamond fill the image's width and height, the triangle stands on the bottom row
// with its point at the top.
float EdgeDistance(Shape shape, int x, int y, int w, int h)
{
    // cx and cy are measured from the image's centre to the pixel's centre, and u and v scale them
    // so that the image's edges lie at -1 and 1. With w = 4, x = 0 gives cx = -1.5 and u = -0.75.
    const float cx = float(x) + 0.5f - float(w) / 2, cy = float(y) + 0.5f - float(h) / 2;
    const float u = cx / (float(w) / 2), v = cy / (float(h) / 2);
    const float half = float(std::min(w, h)) / 2;
    switch (shape)
    {
    // Counts whole pixels to the nearest edge: 0 on the border, 1 in the next ring. It is never
    // below 0 for a pixel of the image, so a box has no clear pixels.
    case Shape::kBox: return float(std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)));
    // In a 4 x 4 image the corner pixel has u = v = -0.75, a length of about 1.06 and a result of
    // about -0.12, so it is outside; its neighbour (1, 0) gets about 0.42 and is inside. In an
    // image that is not square the shape is an ellipse and the result only approximates the
    // distance.
    case Shape::kCircle: return (1 - std::sqrt(u * u + v * v)) * half;
    // The factor, about 1 / sqrt(2), turns the distance along an axis into the distance straight
    // to the slanted edge, which is exact for square images.
    case Shape::kDiamond: return (1 - (std::fabs(u) + std::fabs(v))) * half * 0.7071f;
    case Shape::kTriangle:
    {
        // Half the triangle's width at the height of the pixel's centre: in an 8 x 8 image, 3.75
        // on the bottom row, shrinking by 0.5 per row. The 0.5 taken off below asks for the
        // pixel's outer side to fit as well, so (0, 0) gets 3.75 - 3.5 - 0.5 = -0.25 and stays
        // clear.
        const float halfWidth = (1 - (float(y) + 0.5f) / float(h)) * float(w) / 2;
        return std::min(float(y), halfWidth - std::fabs(cx) - 0.5f);
    }
    }
    return 0;
}
} // namespace

bool ApplyTextureImage(Texture2D& texture, const rapidjson::Value& image, const std::string& jp, std::string& error)
{
    if (!CheckOnly(image, {"width", "height", "checker", "frame", "colors", "shape"}, jp, error))
        return false;
    const rapidjson::Value* width = Find(image, "width");
    const rapidjson::Value* height = Find(image, "height");
    if (width == nullptr || height == nullptr || !width->IsInt() || !height->IsInt() || width->GetInt() < 1 ||
        height->GetInt() < 1 || width->GetInt() > kMaxImageSide || height->GetInt() > kMaxImageSide)
    {
        error = jp + ": expected a \"width\" and a \"height\" of 1 to " + std::to_string(kMaxImageSide) + " pixels";
        return false;
    }
    int checker = 0;
    if (const rapidjson::Value* c = Find(image, "checker"))
    {
        if (!c->IsInt() || c->GetInt() < 0)
        {
            error = jp + ".checker: expected a square size of 0 or more pixels";
            return false;
        }
        checker = c->GetInt();
    }
    int frame = 0;
    if (const rapidjson::Value* f = Find(image, "frame"))
    {
        // Any "frame" next to a checker above 0 is refused, even a frame of 0. This test relies on
        // "checker" having been read already.
        if (!f->IsInt() || f->GetInt() < 0 || checker > 0)
        {
            error = jp + ".frame: expected a frame width of 0 or more pixels, and no \"checker\" with it";
            return false;
        }
        frame = f->GetInt();
    }
    Shape shape = Shape::kBox;
    if (const rapidjson::Value* named = Find(image, "shape"))
    {
        bool known = false;
        // A shape that is not a string matches no entry and so ends in the same error as an
        // unknown name.
        for (const auto& [name, value] : kShapes)
            if (named->IsString() && named->GetString() == std::string(name))
            {
                shape = value;
                known = true;
            }
        if (!known)
        {
            error = jp + ".shape: expected \"box\", \"circle\", \"diamond\" or \"triangle\"";
            return false;
        }
    }
    const rapidjson::Value* colors = Find(image, "colors");
    // At least one colour is required because the number of colours is the divisor of the index
    // calculations below.
    if (colors == nullptr || !colors->IsArray() || colors->Empty())
    {
        error = jp + ".colors: expected a list of [r, g, b, a] colours";
        return false;
    }
    std::vector<uint8_t> palette;
    for (rapidjson::SizeType i = 0; i < colors->Size(); ++i)
    {
        const rapidjson::Value& c = (*colors)[i];
        const std::string cp = jp + ".colors[" + std::to_string(i) + "]";
        if (!c.IsArray() || c.Size() != 4)
        {
            error = cp + ": expected 4 values of 0 to 255";
            return false;
        }
        for (rapidjson::SizeType k = 0; k < 4; ++k)
        {
            if (!c[k].IsInt() || c[k].GetInt() < 0 || c[k].GetInt() > 255)
            {
                error = cp + ": expected 4 values of 0 to 255";
                return false;
            }
            palette.push_back(uint8_t(c[k].GetInt()));
        }
    }
    const int w = width->GetInt(), h = height->GetInt();
    // From here on the texture's earlier contents are given up, even if making the storage then
    // fails.
    texture.Reset();
    if (!texture.InitStorage(w, h, kTexFormatRGBA32, 0, 1, 1, 0) || texture.GetTextureData() == nullptr)
    {
        error = jp + ": the image cannot be made";
        return false;
    }
    uint8_t* pixels = texture.GetTextureData()->GetData();
    const size_t count = palette.size() / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* pixel = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            const float inside = EdgeDistance(shape, x, y, w, h);
            if (inside < 0)
            {
                std::fill(pixel, pixel + 4, uint8_t(0));
                continue;
            }
            // With squares of 4 pixels and two colours, pixel (5, 0) gives 1 + 0 = 1, the second
            // colour, and (5, 4) gives 1 + 1 = 2, which wraps to the first. More colours repeat
            // along the diagonals.
            size_t index = checker > 0 ? size_t((x / checker) + (y / checker)) % count : 0;
            // A box with a frame of 2 gives distances 0 and 1 the second colour and the rest the
            // first. With a single colour, 1 % 1 is 0, so the index stays inside the palette.
            if (frame > 0)
                index = (inside < float(frame) ? 1 : 0) % count;
            for (int k = 0; k < 4; ++k)
                pixel[k] = palette[index * 4 + size_t(k)];
        }
    return true;
}

bool ApplySpriteGeometry(Sprite& sprite, const rapidjson::Value& description, const std::string& jp, std::string& error)
{
    if (!CheckOnly(description, {"rect", "pivot", "pixelsPerUnit"}, jp, error))
        return false;
    std::vector<float> rect, pivot{0.5f, 0.5f};
    if (!ReadNumbers(Find(description, "rect"), 4, jp + ".rect", rect, error))
        return false;
    if (rect[2] <= 0.0f || rect[3] <= 0.0f)
    {
        error = jp + ".rect: expected a positive width and height";
        return false;
    }
    if (Find(description, "pivot") != nullptr)
    {
        // ReadNumbers appends, so without this the default 0.5, 0.5 would stay in front and be
        // used instead of the given pivot.
        pivot.clear();
        if (!ReadNumbers(Find(description, "pivot"), 2, jp + ".pivot", pivot, error))
            return false;
    }
    float pixelsPerUnit = 100.0f;
    if (const rapidjson::Value* p = Find(description, "pixelsPerUnit"))
    {
        // Writing the test as "not greater than 0" refuses a NaN as well as zero and negative
        // numbers.
        if (!p->IsNumber() || !(p->GetDouble() > 0.0) || !std::isfinite(p->GetDouble()))
        {
            error = jp + ".pixelsPerUnit: expected a positive number";
            return false;
        }
        pixelsPerUnit = p->GetFloat();
    }
    const Rectf area(rect[0], rect[1], rect[2], rect[3]);
    // Scale, rectangle and pivot are set before GetOffset is read, so the quad is made with the
    // offset the sprite has after these calls.
    sprite.SetPixelsToUnits(pixelsPerUnit);
    sprite.SetRect(area);
    sprite.SetPivot(Vector2f(pivot[0], pivot[1]));
    SpriteRenderData& data = sprite.GetRenderData();
    data.textureRect = area;
    data.GenerateQuadMesh(area, sprite.GetOffset(), pixelsPerUnit);
    return true;
}
