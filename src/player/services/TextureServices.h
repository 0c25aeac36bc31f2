#pragma once
// What the player loop asks of the textures: the back buffer as active render target, the
// render textures that update every frame, the procedural-material system, the transient
// render-texture pool and the splash screen. The texture library installs itself; until
// then there is nothing to update or draw. Main thread only.
#include <cstdint>

class TextureServices
{
public:
    virtual ~TextureServices() = default;
    // Active render target: the back buffer (no texture, mip 0, face -1).
    virtual void SetBackBufferActive() = 0;
    virtual void UpdateEveryFrameRenderTextures() = 0;
    // The procedural-material system's update, when that system exists.
    virtual void UpdateProceduralMaterials() = 0;
    // The transient render-texture pool's frame advance, when the pool exists.
    virtual void AdvanceTransientRenderTexturePool() = 0;
    // Draws the splash screen over the display's frame while the splash sequence runs.
    virtual void DrawSplashScreen(int32_t display) = 0;
};

class NullTextureServices : public TextureServices
{
public:
    void SetBackBufferActive() override {}
    void UpdateEveryFrameRenderTextures() override {}
    void UpdateProceduralMaterials() override {}
    void AdvanceTransientRenderTexturePool() override {}
    void DrawSplashScreen(int32_t) override {}
};

TextureServices& GetTextureServices();
// Null restores the Null textures.
void SetTextureServices(TextureServices* services);
