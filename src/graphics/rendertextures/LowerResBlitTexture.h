#pragma once
// LowerResBlitTexture (class ID 1480428607): the texture through which the display code
// samples the main display's lower-resolution colour buffer. The display sets its size,
// texel size and texture ID; it uploads nothing itself.
#include "graphics/textures/Texture.h"

inline constexpr int32_t kLowerResBlitTextureClassID = 1480428607;

class LowerResBlitTexture : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)
public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    void MainThreadCleanup() override;
    void ApplySettings() override {}
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return 1; }
    int32_t GetDimension() const override { return kTexDim2D; }
    bool IsReadable() const override { return true; }
    void UnloadFromGfxDevice(bool) override {}
    void ReloadToGfxDevice() override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // What the display code sets before sampling the buffer.
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetTextureID(TextureID texture) { m_TexID = texture; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The screen manager's factory: a new texture with an instance ID, reset and awoken as if
// made from code, hidden (flags 61).
LowerResBlitTexture* CreateLowerResBlitTexture();
