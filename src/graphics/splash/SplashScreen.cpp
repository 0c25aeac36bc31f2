/*
 * Runs the splash as a state machine over one shared record, gSplash, and draws it with
 * immediate-mode quads. DrawSplashScreen starts the splash on its first call if the settings
 * enable it; after that, each call lets Advance check the clock before DrawContents draws the
 * background and the current logo. The logos are shown one step at a time, then comes a fade, then
 * the finished state. Pausing holds the drawing clock, and resuming moves the start times forward
 * by the length of the pause.
 */
#include "graphics/splash/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "player/platform/PlatformClock.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"

namespace
{
struct SplashLogo
{
    // Stays null for an entry without a usable sprite; DrawLogo then draws nothing.
    Texture2D* texture = nullptr;
    Rectf uvs{0, 0, 1, 1};
    float aspect = 1.0f;
    ColorRGBAf color{1, 1, 1, 1};
};

// Times are in seconds on the clock of Now. stepStart and stepDuration describe the current logo
// or the fade, while splashStart and totalDuration span the whole run of logos.
struct SplashState
{
    SplashScreenState state = kSplashNotStarted;
    double splashStart = 0.0;
    double stepStart = 0.0;
    double stepDuration = 0.0;
    bool paused = false;
    double pauseTime = 0.0;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    Sprite* engineLogo = nullptr;
    float engineLogoAspect = 1.0f;
    // An instance ID, not a pointer: SplashMaterial looks the object up and checks its type at
    // each use.
    int32_t materialID = 0;
    double totalDuration = kSplashMinimumLogoSeconds;
    // Set when the list does not contain the engine logo but the settings ask for it; it is then
    // drawn next to each listed logo.
    bool engineLogoWithLogos = false;
    int32_t logoIndex = -1;
    bool hasLogo = false;
    // The current logo is the engine logo (alone or as an entry of the list): it has its own
    // rectangle.
    bool logoIsEngineLogo = false;
    SplashLogo logo;
};
SplashState gSplash;

double Now() { return GetTimeSinceStartup(); }
// What the drawing is timed by: it stands still while the splash is paused, so a held fade
// stays where it was.
double SplashNow() { return gSplash.paused ? gSplash.pauseTime : Now(); }

SplashScreenSettings* Settings()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}

Sprite* LogoSprite(const SplashScreenLogo& entry)
{
    // An ID of 0, an object that is not found and an object of another type all give null.
    Object* object = entry.logo.m_InstanceID != 0 ? PPtrToObject(entry.logo.m_InstanceID) : nullptr;
    return object != nullptr && object->Is<Sprite>() ? static_cast<Sprite*>(object) : nullptr;
}

float SpriteAspect(const Sprite& sprite)
{
    const Rectf& rect = sprite.GetRect();
    return rect.height > 0.0f ? rect.width / rect.height : 1.0f;
}

SplashLogo DescribeSprite(const Sprite& sprite, const ColorRGBAf& color)
{
    SplashLogo logo;
    logo.texture = sprite.GetRenderData().GetTexture();
    const Rectf& rect = sprite.GetRenderData().textureRect;
    if (logo.texture != nullptr && logo.texture->GetDataWidth() > 0 && logo.texture->GetDataHeight() > 0)
    {
        const float w = float(logo.texture->GetDataWidth());
        const float h = float(logo.texture->GetDataHeight());
        // Turns the pixel rectangle into texture fractions: x 128, y 0, size 256 by 128 in a 512
        // by 256 texture gives 0.25, 0, 0.5, 0.5. Without a texture size the default full range
        // stays.
        logo.uvs = Rectf(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
    }
    logo.aspect = SpriteAspect(sprite);
    logo.color = color;
    return logo;
}

ColorRGBAf EngineLogoColor(const SplashScreenSettings& settings)
{
    // Style 0 is a black logo, any other style a white one. OverlaidBackground uses the same split
    // to keep the background apart from the logo.
    return settings.m_LogoStyle == 0 ? ColorRGBAf(0, 0, 0, 1) : ColorRGBAf(1, 1, 1, 1);
}

// Starts logo i; false (no current logo) past the end of the list.
bool StartLogo(const SplashScreenSettings& settings, int32_t index)
{
    gSplash.logoIndex = index;
    if (index < 0 || size_t(index) >= settings.m_Logos.size())
    {
        gSplash.hasLogo = false;
        gSplash.logoIsEngineLogo = false;
        return false;
    }
    const SplashScreenLogo& entry = settings.m_Logos[size_t(index)];
    Sprite* sprite = LogoSprite(entry);
    gSplash.hasLogo = true;
    // The null test keeps an entry without a sprite from matching an engine logo that is null too.
    gSplash.logoIsEngineLogo = sprite != nullptr && sprite == gSplash.engineLogo;
    if (gSplash.logoIsEngineLogo)
        gSplash.logo = DescribeSprite(*sprite, EngineLogoColor(settings));
    else if (sprite != nullptr)
        gSplash.logo = DescribeSprite(*sprite, ColorRGBAf(1, 1, 1, 1));
    else
        gSplash.logo = SplashLogo(); // the time still passes
    gSplash.stepDuration = std::max(entry.duration, kSplashMinimumLogoSeconds);
    return true;
}

// Takes at most one step per call, and the new step starts now, not when the old one was due to
// end. If a 2 second logo is next checked after 5 seconds, the following logo still gets its full
// time.
void Advance()
{
    if (gSplash.state == kSplashNotStarted || gSplash.state == kSplashFinished || gSplash.paused)
        return;
    const double now = Now();
    if (now - gSplash.stepStart < gSplash.stepDuration)
        return;
    if (gSplash.state == kSplashShowingLogos)
    {
        SplashScreenSettings* settings = Settings();
        // A logo index of -1 means no list entry is running (the engine logo alone, or nothing),
        // so the step leads to the fade and not to entry 0.
        const bool next = settings != nullptr && gSplash.logoIndex >= 0 && StartLogo(*settings, gSplash.logoIndex + 1);
        if (!next)
        {
            gSplash.hasLogo = false;
            gSplash.state = kSplashFading;
            gSplash.stepDuration = kSplashFadeSeconds;
        }
    }
    else if (gSplash.state == kSplashFading)
        gSplash.state = kSplashFinished;
    gSplash.stepStart = now;
}

Material* SplashMaterial()
{
    Object* object = gSplash.materialID != 0 ? PPtrToObject(gSplash.materialID) : nullptr;
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// The background colour with the contrast overlay of the logo style.
ColorRGBAf OverlaidBackground(const SplashScreenSettings& settings)
{
    ColorRGBAf c = settings.m_BackgroundColor;
    const float opacity = settings.m_OverlayOpacity;
    if (settings.m_LogoStyle != 0)
    {
        // For a white logo a bright background is darkened, by just enough at full opacity to
        // bring its brightest channel to 0.5. With 0.8, o is 1 - 0.5 / 0.8 = 0.375, and 0.8 *
        // 0.625 = 0.5.
        const float brightest = std::max({c.r, c.g, c.b});
        if (brightest > 0.5f)
        {
            const float o = (1.0f - 0.5f / brightest) * opacity;
            c = ColorRGBAf(c.r * (1 - o), c.g * (1 - o), c.b * (1 - o), o + c.a * (1 - o));
        }
    }
    else
    {
        // The mirror case for a black logo lifts the darkest channel to 0.5 at full opacity: 0.2
        // gives o = 0.375, and 0.375 + 0.2 * 0.625 = 0.5. The test also keeps the divisor above
        // 0.5.
        const float darkest = std::min({c.r, c.g, c.b});
        if (darkest < 0.5f)
        {
            const float o = (1.0f - 0.5f / (1.0f - darkest)) * opacity;
            c = ColorRGBAf(o + c.r * (1 - o), o + c.g * (1 - o), o + c.b * (1 - o), o + c.a * (1 - o));
        }
    }
    return c;
}

void DrawQuad(GfxDevice& device, Material& material, Texture* texture, const Rectf& rect, const Rectf& uvs,
              const ColorRGBAf& color)
{
    // Looked up per quad: a later start-up in the same process may have remade the name registry.
    material.SetTexture(GetPropertyID("_MainTex"), texture);
    // Comes after SetTexture, so that the pass is set up with this quad's texture.
    material.SetPass(0, GetDefaultPassContext(), -1);
    device.ImmediateBegin(kPrimitiveQuads, -1);
    // All four channels are halved, so opaque white is sent as 0.5 in each.
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    device.ImmediateTexCoordAll(uvs.x, uvs.y, 0);
    device.ImmediateVertex(rect.x, rect.y, 0);
    device.ImmediateTexCoordAll(uvs.x, uvs.y + uvs.height, 0);
    device.ImmediateVertex(rect.x, rect.y + rect.height, 0);
    device.ImmediateTexCoordAll(uvs.x + uvs.width, uvs.y + uvs.height, 0);
    device.ImmediateVertex(rect.x + rect.width, rect.y + rect.height, 0);
    device.ImmediateTexCoordAll(uvs.x + uvs.width, uvs.y, 0);
    device.ImmediateVertex(rect.x + rect.width, rect.y, 0);
    device.ImmediateEnd();
}

void DrawLogo(GfxDevice& device, Material& material, const Rectf& rect, const SplashLogo& logo, float scale, bool zoom,
              bool anchor, double now, double start, double end)
{
    // An empty entry (or a sprite without a texture) shows nothing while its time passes: the
    // material would sample its default white texture and draw a white box.
    if (logo.texture == nullptr)
        return;
    // Fades in over the first 0.8 seconds and out over the last 0.8. A 2 second logo has alpha 0.5
    // at 0.4 s, 1 from 0.8 s to 1.2 s and 0.5 again at 1.6 s. Times outside the range give 0.
    const float alpha = std::clamp(float(std::min(now - start, end - now) / 0.8), 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;
    float factor = scale;
    if (zoom)
        factor /= float(0.05 * gSplash.logoZoom * (now - start) + 1.0);
    float width = factor * rect.width;
    float height = factor * rect.height;
    // Fits the largest size of the logo's aspect into the box. Aspect 2 in 400 by 100 gives 200 by
    // 100; in 100 by 100 it gives 100 by 50.
    if (width > logo.aspect * height)
        width = logo.aspect * height;
    else
        height = width / logo.aspect;
    const float x = rect.x + (rect.width - width) * 0.5f;
    // Anchored, the logo is centred in a scaled box that starts at rect.y, so it stays near that
    // edge as it shrinks; otherwise it is centred in the whole rectangle.
    const float y = anchor ? rect.y + (factor * rect.height - height) * 0.5f : rect.y + (rect.height - height) * 0.5f;
    ColorRGBAf color = logo.color;
    color.a *= alpha;
    DrawQuad(device, material, logo.texture, Rectf(x, y, width, height), logo.uvs, color);
}

void DrawContents(GfxDevice& device, Material& material, const SplashScreenSettings& settings, float W, float H)
{
    const double now = SplashNow();
    // Background.
    Rectf uvs;
    float aspect = 1.0f;
    Texture2D* background = ChooseSplashBackground(settings, W, H, uvs, aspect);
    ColorRGBAf color = background != nullptr ? ColorRGBAf(1, 1, 1, 1) : OverlaidBackground(settings);
    if (gSplash.state == kSplashFading)
    {
        // A smooth curve over half a second: at 0.25 s t is 0.5 and alpha 0.5, at 0.125 s t is
        // 0.25 and alpha about 0.84. From 0.5 s on alpha is 0.
        const float t = std::clamp(float(std::min(now - gSplash.stepStart, 0.5) * 2.0), 0.0f, 1.0f);
        color.a = 1.0f - (3 * t * t - 2 * t * t * t);
    }
    if (background != nullptr)
    {
        // The image fills the target without stretching, and what does not fit is cut equally from
        // both sides. Aspect 1 on 200 by 100 keeps the middle half of the height; aspect 2 on 100
        // by 100 keeps the middle half of the width.
        if (W > aspect * H)
        {
            const float h = uvs.height * aspect * H / W;
            uvs = Rectf(uvs.x, uvs.y + (uvs.height - h) * 0.5f, uvs.width, h);
        }
        else if (aspect * H > 0)
        {
            const float w = uvs.width * W / (aspect * H);
            uvs = Rectf(uvs.x + (uvs.width - w) * 0.5f, uvs.y, w, uvs.height);
        }
        const double z = 0.05 * gSplash.backgroundZoom;
        // k is 1 at the start and falls with time, so a smaller part of the image fills the target
        // and the picture seems to grow. With zoom 0.2 and a total of 10 seconds it reaches 1 /
        // 1.1, about 0.91. Zoom 0 keeps it at 1.
        const float k = float((z * (gSplash.totalDuration - (now - gSplash.splashStart)) + 1.0) / (z * gSplash.totalDuration + 1.0));
        const float cw = uvs.width * k, ch = uvs.height * k;
        uvs = Rectf(uvs.x + (uvs.width - cw) * 0.5f, uvs.y + (uvs.height - ch) * 0.5f, cw, ch);
        DrawQuad(device, material, background, Rectf(0, 0, W, H), uvs, color);
    }
    else
        DrawQuad(device, material, GetWhiteTexture(), Rectf(0, 0, W, H), Rectf(0, 0, 1, 1), color);

    // Logos.
    if (gSplash.state != kSplashShowingLogos || !gSplash.hasLogo)
        return;
    const float m = std::min(W, H);
    // A centred area halfway between the largest square and the full target: 1600 by 900 gives x
    // 175, y 0, width 1250, height 900.
    const Rectf area((W - m) / 4, (H - m) / 4, (W + m) / 2, (H + m) / 2);
    const double stepEnd = gSplash.stepStart + gSplash.stepDuration;
    if (gSplash.engineLogoWithLogos)
    {
        DrawLogo(device, material, Rectf(area.x, H / 2, area.width, H / 2), gSplash.logo, 0.8f, true, true, now,
                 gSplash.stepStart, stepEnd);
        if (gSplash.engineLogo != nullptr)
        {
            const SplashLogo engine = DescribeSprite(*gSplash.engineLogo, EngineLogoColor(settings));
            // Centres the engine logo in the band from 0.15 to 0.40 of the area's height. On 1000
            // by 1000 y is 150 + (250 - 210) / 2 = 170. Its fade is timed by the whole splash, so
            // it does not blink when the listed logos change.
            const float y = area.y + 0.15f * area.height + (0.25f * area.height - 0.21f * m) / 2;
            DrawLogo(device, material, Rectf(area.x, y, area.width, 0.21f * m), engine, 1.0f, false, false, now,
                     gSplash.splashStart, gSplash.splashStart + gSplash.totalDuration);
        }
    }
    else if (gSplash.logoIsEngineLogo)
        DrawLogo(device, material, Rectf(area.x, area.y + (area.height - 0.21f * m) / 2, area.width, 0.21f * m),
                 gSplash.logo, 1.0f, false, false, now, gSplash.stepStart, stepEnd);
    else
        DrawLogo(device, material, area, gSplash.logo, 0.8f, true, false, now, gSplash.stepStart, stepEnd);
}
} // namespace

Texture2D* ChooseSplashBackground(const SplashScreenSettings& settings, float width, float height, Rectf& uvs, float& aspect)
{
    const auto texture = [](const TextureReference& reference) -> Texture2D* {
        Object* object = reference.GetInstanceID() != 0 ? PPtrToObject(reference.GetInstanceID()) : nullptr;
        return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
    };
    // The portrait image is used only when the target is taller than wide and the reference
    // resolves to a texture. The UVs and aspect always come from the same orientation as the
    // returned texture, and are set even when the result is null.
    if (height > width)
        if (Texture2D* portrait = texture(settings.m_BackgroundPortrait))
        {
            uvs = settings.m_BackgroundPortraitUvs;
            aspect = settings.m_BackgroundPortraitAspect;
            return portrait;
        }
    uvs = settings.m_BackgroundLandscapeUvs;
    aspect = settings.m_BackgroundLandscapeAspect;
    return texture(settings.m_BackgroundLandscape);
}

void BeginSplashScreen()
{
    SplashScreenSettings* settings = Settings();
    const double now = Now();
    gSplash.state = kSplashShowingLogos;
    gSplash.splashStart = gSplash.stepStart = now;
    gSplash.stepDuration = 0.0;
    gSplash.logoIndex = -1;
    gSplash.hasLogo = false;
    gSplash.logoIsEngineLogo = false;
    const int32_t animation = settings != nullptr ? settings->m_Animation : 0;
    // Animation 2 takes the zooms from the settings, 1 uses fixed ones, and any other value has
    // none. Null settings count as 0, so they are not read here.
    gSplash.backgroundZoom = animation == 2 ? settings->m_BackgroundAnimationZoom : animation == 1 ? 0.2f : 0.0f;
    gSplash.logoZoom = animation == 2 ? settings->m_LogoAnimationZoom : animation == 1 ? 0.6f : 0.0f;

    Object* logo = GetBuiltinResourceManager().GetResource(TypeOf<Sprite>(), kEngineSplashLogoPath);
    gSplash.engineLogo = logo != nullptr && logo->Is<Sprite>() ? static_cast<Sprite*>(logo) : nullptr;
    // The step duration is still 0 here, so the next Advance that is not paused goes straight to
    // the fade.
    if (gSplash.engineLogo == nullptr || settings == nullptr)
        return;
    if (ScriptMapper* mapper = GetScriptMapper())
        if (Shader* shader = mapper->FindShader(kSplashMaterialShaderName))
            if (Material* material = Material::CreateMaterial(shader, 0x3D))
                gSplash.materialID = material->GetInstanceID();
    gSplash.engineLogoAspect = SpriteAspect(*gSplash.engineLogo);
    double total = 0.0;
    bool listsEngineLogo = false;
    for (const SplashScreenLogo& entry : settings->m_Logos)
    {
        // Uses the same minimum as StartLogo, so the total matches the sum of the steps.
        total += std::max(entry.duration, kSplashMinimumLogoSeconds);
        listsEngineLogo = listsEngineLogo || LogoSprite(entry) == gSplash.engineLogo;
    }
    gSplash.totalDuration = std::max(total, double(kSplashMinimumLogoSeconds));
    gSplash.engineLogoWithLogos = !listsEngineLogo && settings->m_ShowLogo;
    // With nothing in the list, the engine logo becomes the only step, under index -1. Clearing
    // engineLogoWithLogos makes DrawContents use the layout for a single logo and not draw it
    // twice.
    if (!StartLogo(*settings, 0) && gSplash.engineLogoWithLogos)
    {
        gSplash.logoIndex = -1;
        gSplash.hasLogo = true;
        gSplash.logoIsEngineLogo = true;
        gSplash.logo = DescribeSprite(*gSplash.engineLogo, EngineLogoColor(*settings));
        gSplash.stepDuration = kSplashMinimumLogoSeconds;
        gSplash.engineLogoWithLogos = false;
    }
}

// Not a plain query: it also moves the splash on when a step's time is up. Before the start, it
// reports finished only if the splash is disabled.
bool IsSplashScreenFinished()
{
    if (gSplash.state == kSplashNotStarted)
        return !IsSplashScreenEnabled();
    Advance();
    return gSplash.state == kSplashFinished;
}

// Depends on the order of the enum values: any state after kSplashShowingLogos counts.
bool IsSplashScreenFading() { return gSplash.state > kSplashShowingLogos; }

void EndSplashScreen()
{
    // Cuts the logos short, whichever one is showing, and the fade begins now.
    gSplash.state = kSplashFading;
    gSplash.hasLogo = false;
    gSplash.stepStart = Now();
    gSplash.stepDuration = kSplashFadeSeconds;
}

void PauseSplashScreen(bool pause)
{
    // A repeated pause is ignored, so the time of the first one is kept.
    if (pause == gSplash.paused)
        return;
    const double now = Now();
    if (pause)
        gSplash.pauseTime = now;
    else
    {
        // Paused at 3 s and resumed at 8 s, both starts move 5 s later, so the time already spent
        // in the step and in the splash is unchanged.
        const double paused = now - gSplash.pauseTime;
        gSplash.stepStart += paused;
        gSplash.splashStart += paused;
    }
    gSplash.paused = pause;
}

bool IsSplashScreenEnabled()
{
    SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowSplashScreen;
}

void DrawSplashScreen(int32_t)
{
    if (gSplash.state == kSplashNotStarted)
    {
        if (!IsSplashScreenEnabled())
            return;
        BeginSplashScreen();
    }
    // The finished check comes first because it also advances the state that is drawn below.
    if (IsSplashScreenFinished() || !IsGfxDevice())
        return;
    SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // A device that cannot render now (a lost context) recovers instead of drawing.
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // Only a frame begun here is ended here; a frame the caller has open stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // The splash covers the whole target, whatever viewport and scissor the last camera left.
    const float W = float(device.GetCurrentTargetWidth());
    const float H = float(device.GetCurrentTargetHeight());
    const RectInt viewport = device.GetViewport();
    const bool scissored = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    device.SetViewport(RectInt(0, 0, int32_t(W), int32_t(H)));
    device.DisableScissor();
    // There is no clear during the fade, so what the target already holds stays beneath the
    // background as its alpha falls.
    if (gSplash.state < kSplashFading)
        GraphicsHelper::Clear(kGfxClearAll, settings->m_BackgroundColor, 1.0f, 0, GetDefaultPassContext());
    // Without the GUI texture material only the background clear is drawn.
    if (Material* material = SplashMaterial())
    {
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        Matrix4x4f pixels;
        // One unit is one target pixel, the unit in which DrawContents lays out its rectangles.
        pixels.SetOrtho(0.0f, W, 0.0f, H, -1.0f, 100.0f);
        device.SetProjectionMatrix(pixels);
        device.SetViewMatrix(Matrix4x4f());
        DrawContents(device, *material, *settings, W, H);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    device.SetViewport(viewport);
    if (scissored)
        device.SetScissorRect(scissor);
    if (beganFrame)
        device.EndFrame();
}

SplashScreenState GetSplashScreenState() { return gSplash.state; }
// -2 means no logo is showing, and -1 the engine logo shown alone.
int32_t GetSplashScreenLogoIndex() { return gSplash.hasLogo ? gSplash.logoIndex : -2; }

void ResetSplashScreen()
{
    // The material has to go first, since resetting the state forgets its ID.
    if (Material* material = SplashMaterial())
        DestroySingleObject(material);
    gSplash = SplashState();
}
