#include "datatools/BuiltinSplash.h"

#include <cmath>

#include "core/math/Color.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"

namespace
{
constexpr const char* kSplashLogoName = "TolvaSplash-cube";
// The hexagon's corner radius and the seams' half width, in pixels.
constexpr float kCubeRadius = 112.0f;
constexpr float kSeamHalfWidth = 3.0f;
constexpr float kSqrt3 = 1.7320508f;

// Distance from p to the ray from the centre along (dx, dy); far when p lies behind it.
float RayDistance(float x, float y, float dx, float dy)
{
    return x * dx + y * dy > 0.0f ? std::fabs(x * dy - y * dx) : kCubeRadius;
}

// The logo's opacity at a pixel centre, relative to the image centre (y up). The hexagon has
// corners up and down; the inner edges run from the centre to the upper-right, upper-left and
// bottom corners. The top face is fully opaque, the left one 80 %, the right one 60 %; outside
// the hexagon and on the inner edges it is clear.
uint8_t CubeOpacity(float x, float y)
{
    const float ax = std::fabs(x);
    if (ax > kCubeRadius * kSqrt3 * 0.5f || std::fabs(y) > kCubeRadius - ax / kSqrt3)
        return 0;
    if (RayDistance(x, y, kSqrt3 * 0.5f, 0.5f) < kSeamHalfWidth || RayDistance(x, y, -kSqrt3 * 0.5f, 0.5f) < kSeamHalfWidth ||
        RayDistance(x, y, 0.0f, -1.0f) < kSeamHalfWidth)
        return 0;
    if (y > ax / kSqrt3)
        return 255;
    return x < 0.0f ? 204 : 153;
}
} // namespace

void MakeBuiltinSplashLogo(std::vector<std::pair<Object*, int64_t>>& objects)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetName(kSplashLogoName);
    texture->InitStorage(kSplashLogoSize, kSplashLogoSize, kTexFormatRGBA32, 0, 1, 1, 0);
    std::vector<ColorRGBA32> pixels(size_t(kSplashLogoSize * kSplashLogoSize));
    const float centre = float(kSplashLogoSize) * 0.5f;
    for (int32_t y = 0; y < kSplashLogoSize; ++y)
        for (int32_t x = 0; x < kSplashLogoSize; ++x)
            pixels[size_t(y * kSplashLogoSize + x)] =
                ColorRGBA32(255, 255, 255, CubeOpacity(float(x) + 0.5f - centre, float(y) + 0.5f - centre));
    texture->SetPixels32(0, pixels.data(), int32_t(pixels.size()));
    objects.emplace_back(texture, kSplashLogoTextureLocalID);

    Sprite* sprite = Sprite::CreateSprite();
    sprite->SetName(kSplashLogoName);
    const Rectf area(0.0f, 0.0f, float(kSplashLogoSize), float(kSplashLogoSize));
    sprite->SetPixelsToUnits(100.0f);
    sprite->SetRect(area);
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture.SetInstanceID(texture->GetInstanceID());
    data.textureRect = area;
    data.GenerateQuadMesh(area, sprite->GetOffset(), 100.0f);
    objects.emplace_back(sprite, kSplashLogoSpriteLocalID);
}
