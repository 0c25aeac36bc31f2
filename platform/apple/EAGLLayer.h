#pragma once
// The layer an OpenGL ES view renders into. Headless there is nothing to show: its storage is
// an RGBA8 renderbuffer of its pixel size (bounds times contents scale), given by the context
// that renders into it, and a present only counts the frame and tells the present observer
// (the windowed mode shows the picture from there). Main thread, or the presenting thread.
#include <atomic>
#include <cstdint>
#include <functional>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"

inline constexpr char kEAGLColorFormatRGBA8[] = "EAGLColorFormatRGBA8";
inline constexpr char kEAGLColorFormatRGB565[] = "EAGLColorFormat565";

class CAEAGLLayer : public RefCounted
{
public:
    // Runs after each present with the renderbuffer just presented; the context that presents
    // is current.
    typedef std::function<void(CAEAGLLayer& layer, uint32_t renderbuffer)> PresentObserver;

    geom::Size GetBoundsSize() const { return m_Bounds; }
    void SetBoundsSize(geom::Size size) { m_Bounds = size; }
    double GetContentsScale() const { return m_Scale; }
    void SetContentsScale(double scale) { m_Scale = scale; }
    // The storage size in pixels (truncated).
    int32_t GetPixelWidth() const { return int32_t(m_Bounds.width * m_Scale); }
    int32_t GetPixelHeight() const { return int32_t(m_Bounds.height * m_Scale); }

    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    // The drawable properties: retained backing and colour format.
    bool GetRetainedBacking() const { return m_RetainedBacking; }
    const char* GetColorFormat() const { return m_ColorFormat; }
    void SetDrawableProperties(bool retainedBacking, const char* colorFormat)
    {
        m_RetainedBacking = retainedBacking;
        m_ColorFormat = colorFormat;
    }

    uint64_t GetPresentedFrameCount() const { return m_Presented.load(std::memory_order_relaxed); }
    void SetPresentObserver(PresentObserver observer) { m_Observer = std::move(observer); }
    // Runs after the layer's own observer for every layer's presents: a screen that shows
    // them (the windowed mode). Null removes it. Main thread.
    static void SetScreenObserver(PresentObserver observer);
    // The context presented the renderbuffer whose storage is this layer.
    void DidPresent(uint32_t renderbuffer);

private:
    geom::Size m_Bounds;
    double m_Scale = 1;
    bool m_Opaque = false;
    bool m_RetainedBacking = false;
    const char* m_ColorFormat = kEAGLColorFormatRGBA8;
    std::atomic<uint64_t> m_Presented{0};
    PresentObserver m_Observer;
};
