#pragma once
// The view the engine renders into. TolvaRenderingView names the layer class its surface is
// made on (chosen once the rendering API is known); TolvaView turns its size, orientation and
// safe area into the screen manager's state, marks the rendering surface for recreation when
// its size changes and forwards the platform's touches to the engine's touch pool.
// Main thread only.
#include <cstdint>

#include "apple/UIView.h"

class CAEAGLLayer;
class UIScreen;
struct RenderingSurfaceParams;

class TolvaRenderingView : public UIView
{
public:
    using UIView::UIView;
    ~TolvaRenderingView() override;
    // The OpenGL ES layer the view renders into, made on first use; null unless the layer
    // class is "CAEAGLLayer".
    CAEAGLLayer* GetEAGLLayer();
    // The layer class: null until InitializeForAPI found one ("CAEAGLLayer" for the OpenGL ES
    // APIs 2 and 3, "CAMetalLayer" for Metal (4) when its framework bundle is there).
    static const char* LayerClass();
    static void InitializeForAPI(int32_t api);
    // No layer class again (tests).
    static void ResetLayerClassForTests();

private:
    CAEAGLLayer* m_Layer = nullptr;
};

class TolvaView : public TolvaRenderingView
{
public:
    explicit TolvaView(const geom::Rect& frame, double scale = 1);
    // The main screen's bounds at its scale factor (TolvaScreenScaleFactor).
    static Retained<TolvaView> CreateFromMainScreen();

    int32_t GetContentOrientation() const { return m_CurOrientation; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }
    void SetShouldRecreateView() { m_ShouldRecreateView = true; }
    geom::Size GetSurfaceSize() const { return m_SurfaceSize; }

    // A new size in points: the screen manager hears the pixel size and orientation (and
    // answers the orientation that fits the size's shape), then the engine the safe area.
    void OnUpdateSurfaceSize(geom::Size size);
    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() override;

    void RecreateRenderingSurfaceIfNeeded();
    // Before graphics are initialised this only clears the recreation flag.
    void RecreateRenderingSurface();

    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();

    void TouchesBegan(const TouchSet& touches, const UIEvent* event) override;
    void TouchesMoved(const TouchSet& touches, const UIEvent* event) override;
    void TouchesEnded(const TouchSet& touches, const UIEvent* event) override;
    void TouchesCancelled(const TouchSet& touches, const UIEvent* event) override;

private:
    void UpdateSafeArea();

    int32_t m_CurOrientation = 0;
    bool m_ShouldRecreateView = false;
    geom::Size m_SurfaceSize;
};

// The scale the rendering view works at on a screen: its native scale (1 when that is not a
// number or 0), or the engine's fixed-density override when that is above 0.
double TolvaScreenScaleFactor(const UIScreen* screen);
// The engine's safe area (pixels, origin at the bottom) from a view's bounds, insets and
// content scale.
void UpdateEngineSafeAreaFromView(const UIView* view);
// What a surface recreation asks for (the requested size; the surface settings come with the
// surfaces themselves).
RenderingSurfaceParams WantedRenderingSurfaceParams();
