/*
 * Keeps the engine's screen size, orientation, safe area and rendering surface in step with the
 * view on screen. A layout pass compares the new bounds with the last reported size, marks the
 * surface when they differ and passes the new values on at once. The surface itself is rebuilt
 * later, by RecreateRenderingSurfaceIfNeeded or DidRotate, with the application's render delegate
 * called around the rebuild. The layer class is one file-level value shared by all views, so
 * InitializeForAPI must run before GetEAGLLayer can make a layer.
 */
#include "shell/view/TolvaView.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "apple/EAGLLayer.h"
#include "apple/UIScreen.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/display/DisplayManager.h"
#include "shell/display/DisplaySurface.h"
#include "shell/display/DisplaySurfaceGLES.h"
#include "shell/display/RenderingSurfaceParams.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/TouchPool.h"
#include "shell/view/OrientationSupport.h"

namespace
{
const char* gLayerClass = nullptr;
constexpr char kQuartzCorePath[] = "/System/Library/Frameworks/QuartzCore.framework";
} // namespace

const char* TolvaRenderingView::LayerClass()
{
    return gLayerClass;
}

void TolvaRenderingView::InitializeForAPI(int32_t api)
{
    // An API other than 2, 3 or 4 leaves the layer class as it was, null at first.
    if (api == 2 || api == 3)
    {
        gLayerClass = "CAEAGLLayer";
    }
    else if (api == 4)
    {
        std::error_code ec;
        gLayerClass = std::filesystem::is_directory(kQuartzCorePath, ec) ? "CAMetalLayer" : nullptr;
    }
    // No API: no layer class, and launch ends at the device creation.
}

void TolvaRenderingView::ResetLayerClassForTests()
{
    gLayerClass = nullptr;
}

TolvaRenderingView::~TolvaRenderingView()
{
    // Gives back the reference that GetEAGLLayer got from new.
    if (m_Layer != nullptr)
        m_Layer->Release();
}

CAEAGLLayer* TolvaRenderingView::GetEAGLLayer()
{
    // The null test has to come before the std::string is built, since that can't be made from a
    // null pointer. The text is compared, not the pointer.
    if (m_Layer == nullptr && gLayerClass != nullptr && std::string(gLayerClass) == "CAEAGLLayer")
        m_Layer = new CAEAGLLayer();
    // Size and scale are written on every call, so a layer made earlier catches up with a view
    // that has since been resized.
    if (m_Layer != nullptr)
    {
        // The layer covers the view at the view's scale.
        m_Layer->SetBoundsSize(GetBounds().size);
        m_Layer->SetContentsScale(GetContentScaleFactor());
    }
    return m_Layer;
}

double TolvaScreenScaleFactor(const UIScreen* screen)
{
    double scale = screen != nullptr ? screen->GetNativeScale() : 1;
    if (std::isnan(scale) || scale == 0)
        scale = 1;
    // The override is asked with the already corrected scale, and 0 or a negative answer means
    // there is none.
    const float override = TolvaScreenScaleOverride(scale);
    return override > 0 ? double(override) : scale;
}

void UpdateEngineSafeAreaFromView(const UIView* view)
{
    const geom::Rect bounds = view->GetBounds();
    // Before 11.0 the insets count as zero and the whole view is safe.
    const geom::EdgeInsets insets = GetShellState().systemAtLeast11_0 ? view->GetSafeAreaInsets() : geom::EdgeInsets();
    const float s = float(view->GetContentScaleFactor());
    // For 375 by 812 points at scale 3 with insets of 44 at the top and 34 at the bottom, this
    // sends 0, 102, 1125, 2202.
    TolvaSetSafeArea(float(insets.left) * s, float(insets.bottom) * s, float(bounds.size.width - insets.left - insets.right) * s,
                     float(bounds.size.height - insets.top - insets.bottom) * s);
}

RenderingSurfaceParams WantedRenderingSurfaceParams()
{
    RenderingSurfaceParams params;
    params.sampleCount = GetMsaaSampleSetting(0);
    GetRequestedRenderingSize(&params.renderWidth, &params.renderHeight);
    params.srgb = IsLinearColorSpace() ? 1 : 0;
    params.wideColor = IsWideColorActive() ? 1 : 0;
    params.framebufferOnly = GetFramebufferOnlySetting() ? 1 : 0;
    params.noDepthStencil = GetNoDepthStencilSetting() ? 1 : 0;
    params.useTextureCache = 0;
    return params;
}

TolvaView::TolvaView(const geom::Rect& frame, double scale) : TolvaRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // The scale has to be set before OnUpdateSurfaceSize, which multiplies by it. That call also
    // records the frame's size, so a first layout at the same size doesn't mark the surface.
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
}

Retained<TolvaView> TolvaView::CreateFromMainScreen()
{
    UIScreen* screen = UIScreen::GetMainScreen();
    Retained<TolvaView> view = Retained<TolvaView>::Adopt(new TolvaView(screen->GetBounds(), TolvaScreenScaleFactor(screen)));
    view->SetSafeAreaInsets(screen->GetSafeAreaInsets());
    return view;
}

void TolvaView::OnUpdateSurfaceSize(geom::Size size)
{
    m_SurfaceSize = size;
    const double scale = GetContentScaleFactor();
    // Fractions of a pixel are dropped: 414 points at scale 2.608 give 1079, not 1080.
    const uint32_t width = uint32_t(size.width * scale), height = uint32_t(size.height * scale);
    // The current orientation goes in as a proposal and is replaced by the answer.
    m_CurOrientation = SetScreenSizeAndOrientation(int32_t(width), int32_t(height), m_CurOrientation);
    UpdateSafeArea();
    // A Metal layer's drawable size follows here once layers exist.
}

void TolvaView::UpdateSafeArea()
{
    UpdateEngineSafeAreaFromView(this);
}

void TolvaView::LayoutSubviews()
{
    const geom::Size bounds = GetBounds().size;
    // Must run before OnUpdateSurfaceSize, which overwrites m_SurfaceSize and would hide the
    // change. Only the flag is set here; no surface is rebuilt during layout.
    if (!(m_SurfaceSize == bounds))
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(bounds);
    // A subview may drop itself from the layout: go over a copy.
    const std::vector<Retained<UIView>> subviews = GetSubviews();
    for (const Retained<UIView>& view : subviews)
        view->OnTolvaUpdateViewLayout();
    UIView::LayoutSubviews();
}

void TolvaView::SafeAreaInsetsDidChange()
{
    UpdateSafeArea();
}

void TolvaView::RecreateRenderingSurfaceIfNeeded()
{
    // A set flag goes straight to the rebuild; the comparison is for settings that changed while
    // the view kept its size.
    if (!m_ShouldRecreateView)
    {
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        const TolvaDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
        // Without a surface there is nothing to compare the wanted values with.
        if (surface == nullptr)
            return;
        const RenderingSurfaceParams wanted = WantedRenderingSurfaceParams();
        // The sample count matters only where multisampling is supported; elsewhere a differing
        // wish would ask for a rebuild on every call. The wanted sizes are cast to match the
        // surface's unsigned ones.
        const bool same = uint32_t(wanted.renderWidth) == surface->targetWidth && uint32_t(wanted.renderHeight) == surface->targetHeight &&
                          wanted.noDepthStencil == surface->noDepthStencil &&
                          (!GetSurfaceFeaturesGLES().msaaSupported || wanted.sampleCount == surface->sampleCount) &&
                          wanted.srgb == surface->srgb && wanted.wideColor == surface->wideColor;
        if (same)
            return;
    }
    RecreateRenderingSurface();
}

void TolvaView::RecreateRenderingSurface()
{
    const ShellState& state = GetShellState();
    if (state.renderingInitialized)
    {
        RenderingSurfaceParams params = WantedRenderingSurfaceParams();
        TolvaAppController* controller = GetAppController();
        RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr;
        // The delegate gets the parameters by pointer before they are used, so its edits shape the
        // new surface.
        if (delegate != nullptr)
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        {
            main->RecreateSurface(params);
            // The surface is fetched after the rebuild, so the engine is handed the new buffers.
            // This comes before the delegate's closing call and the hidden frame.
            if (const TolvaDisplaySurfaceBase* surface = main->GetSurface())
                OnMainSurfaceRecreated(surface->engineColorBuffer, surface->engineDepthBuffer);
        }
        if (delegate != nullptr)
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (state.engineStarted && controller != nullptr)
            controller->RunHiddenEngineFrame();
    }
    // Cleared even when rendering isn't initialised or there is no main display, so an early
    // request does not linger.
    m_ShouldRecreateView = false;
}

void TolvaView::WillRotateToOrientation(int32_t to, int32_t from)
{
    to = ToInterfaceOrientation(to);
    from = ToInterfaceOrientation(from);
    // With no known starting orientation the target is taken as it is. Otherwise the content makes
    // the same turn as the interface: content at 3 with a turn from 1 to 3 ends at 2.
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, RotationBetweenOrientations(from, to));
}

void TolvaView::DidRotate()
{
    // A rotation that left the size alone needs no new surface and no extra frame.
    if (!m_ShouldRecreateView)
        return;
    RecreateRenderingSurface();
    TolvaAppController* controller = GetAppController();
    // This frame comes on top of the hidden one from the rebuild, and a paused application doesn't
    // get it.
    if (GetShellState().engineStarted && controller != nullptr && !controller->IsPaused())
        controller->RunEngineFrame();
}

void TolvaView::TouchesBegan(const TouchSet& touches, const UIEvent* event)
{
    // Like the other three touch handlers, this does not call UIView's version; the touch pool
    // gets the whole set with its event.
    ProcessTouchesBegan(touches, event);
}

void TolvaView::TouchesMoved(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchesMoved(touches, event);
}

void TolvaView::TouchesEnded(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchesEnded(touches, event);
}

void TolvaView::TouchesCancelled(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchesCancelled(touches, event);
}
