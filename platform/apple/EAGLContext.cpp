/*
 * Makes OpenGL ES contexts over EGL, on the display of a window when one was set beforehand and on
 * a surfaceless display otherwise, and tracks the current one per thread. A current context can
 * give the bound renderbuffer a layer's storage, which records the layer under that renderbuffer's
 * name; presenting looks the record up and notifies the layer. The window target is process-wide
 * and has no lock, while each context guards its own records with a mutex.
 */
#include "apple/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <mutex>

#include "apple/EAGLLayer.h"

namespace
{
// Follows the bindings made through this class; an eglMakeCurrent called directly would not update
// it.
thread_local EAGLContext* tCurrent = nullptr;

// The surfaceless display, initialised once for the process; EGL_NO_DISPLAY when the
// machine has none.
EGLDisplay GetSurfacelessDisplay()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    // Concurrent first callers wait here for a single attempt. The display is stored only once
    // eglInitialize has succeeded, so a failure at any step leaves EGL_NO_DISPLAY and is not
    // retried.
    std::call_once(once, [] {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return;
        EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (candidate == EGL_NO_DISPLAY)
            return;
        EGLint major = 0, minor = 0;
        if (eglInitialize(candidate, &major, &minor) != EGL_TRUE)
            return;
        display = candidate;
    });
    return display;
}

EGLWindowTarget gWindowTarget;
bool gHasWindowTarget = false;

// GL entry points the layer storage needs, looked up once (this library does not link GL).
struct DrawableGL
{
    PFNGLGETINTEGERVPROC getIntegerv = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
};

const DrawableGL& GetDrawableGL()
{
    // An entry point that was not found stays null for the rest of the process, so callers check
    // before use.
    static const DrawableGL gl = [] {
        DrawableGL out;
        out.getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(eglGetProcAddress("glGetIntegerv"));
        out.renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
        return out;
    }();
    return gl;
}
} // namespace

void EAGLContext::SetWindowTarget(const EGLWindowTarget* target)
{
    // A target lacking its display or surface counts as none. A missing config is accepted, since
    // Create then chooses one itself.
    gHasWindowTarget = target != nullptr && target->display != nullptr && target->surface != nullptr;
    gWindowTarget = gHasWindowTarget ? *target : EGLWindowTarget();
}

const EGLWindowTarget* EAGLContext::GetWindowTarget()
{
    return gHasWindowTarget ? &gWindowTarget : nullptr;
}

std::unique_ptr<EAGLContext> EAGLContext::Create(int api, EAGLContext* shareWith)
{
    if (api != kOpenGLES2 && api != kOpenGLES3)
        return nullptr;
    const bool onWindow = gHasWindowTarget;
    EGLDisplay display = onWindow ? static_cast<EGLDisplay>(gWindowTarget.display) : GetSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return nullptr;
    const EGLint renderable = api == kOpenGLES3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    EGLint windowRenderable = 0;
    // The window's config is used only if it supports the asked API level; otherwise a
    // pbuffer-capable config is tried, and after that any config of the level.
    if (onWindow && gWindowTarget.config != nullptr &&
        eglGetConfigAttrib(display, static_cast<EGLConfig>(gWindowTarget.config), EGL_RENDERABLE_TYPE, &windowRenderable) == EGL_TRUE &&
        (windowRenderable & renderable) != 0)
    {
        // The window's own config, so that the context can draw into the window.
        config = static_cast<EGLConfig>(gWindowTarget.config);
    }
    else if (eglChooseConfig(display, configAttributes, &config, 1, &found) != EGL_TRUE || found < 1)
    {
        // Surfaceless contexts need no surface type: any config of the level will do.
        const EGLint anyAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
        if (eglChooseConfig(display, anyAttributes, &config, 1, &found) != EGL_TRUE || found < 1)
            return nullptr;
    }
    // The API values are 2 and 3, so api serves directly as the major version.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    const ::EGLContext share = shareWith != nullptr ? static_cast<::EGLContext>(shareWith->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<EAGLContext>(new EAGLContext(api, display, context, shareWith));
}

EAGLContext::~EAGLContext()
{
    // Without this the thread's pointer would dangle. EGL also puts off destroying a context for
    // as long as it is current.
    if (tCurrent == this)
        ClearCurrent();
    eglDestroyContext(static_cast<EGLDisplay>(m_Display), static_cast<::EGLContext>(m_Context));
}

bool EAGLContext::MakeCurrent()
{
    // A refusal returns before tCurrent changes, so the context recorded earlier stays recorded.
    if (eglMakeCurrent(static_cast<EGLDisplay>(m_Display), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<::EGLContext>(m_Context)) != EGL_TRUE)
        return false;
    tCurrent = this;
    return true;
}

bool EAGLContext::MakeCurrentOnWindow()
{
    // An EGL surface can only be used with its own display, so a context made on the surfaceless
    // one is turned away here.
    if (!gHasWindowTarget || gWindowTarget.display != m_Display)
        return false;
    EGLSurface surface = static_cast<EGLSurface>(gWindowTarget.surface);
    if (eglMakeCurrent(static_cast<EGLDisplay>(m_Display), surface, surface, static_cast<::EGLContext>(m_Context)) != EGL_TRUE)
        return false;
    tCurrent = this;
    return true;
}

bool EAGLContext::SwapWindowBuffers()
{
    if (!gHasWindowTarget || gWindowTarget.display != m_Display || tCurrent != this)
        return false;
    return eglSwapBuffers(static_cast<EGLDisplay>(m_Display), static_cast<EGLSurface>(gWindowTarget.surface)) == EGL_TRUE;
}

bool EAGLContext::ClearCurrent()
{
    // Saved because the release below still needs the old context's display after tCurrent is
    // cleared.
    EAGLContext* current = tCurrent;
    tCurrent = nullptr;
    if (current == nullptr)
        return true;
    return eglMakeCurrent(static_cast<EGLDisplay>(current->m_Display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

EAGLContext* EAGLContext::GetCurrent()
{
    return tCurrent;
}

uint32_t EAGLContext::BoundRenderbuffer() const
{
    // The query answers for whichever context is current in GL, so callers first check that it is
    // this one. A result of 0 means that nothing is bound or that the entry point is missing.
    const DrawableGL& gl = GetDrawableGL();
    if (gl.getIntegerv == nullptr)
        return 0;
    GLint bound = 0;
    gl.getIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    return uint32_t(bound);
}

bool EAGLContext::RenderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer)
{
    const DrawableGL& gl = GetDrawableGL();
    if (target != GL_RENDERBUFFER || tCurrent != this || gl.renderbufferStorage == nullptr)
        return false;
    const uint32_t renderbuffer = BoundRenderbuffer();
    if (renderbuffer == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (layer == nullptr)
    {
        // With the record gone, a later present of this renderbuffer returns false.
        m_Drawables.erase(renderbuffer);
        return true;
    }
    // Sizes truncate to whole pixels: a width of 0.4 points at scale 2 becomes 0 and is refused,
    // leaving any earlier record in place.
    const int32_t width = layer->GetPixelWidth(), height = layer->GetPixelHeight();
    if (width <= 0 || height <= 0)
        return false;
    // The size is read at this moment; after the layer's bounds or scale change, this method must
    // run again for the renderbuffer to follow.
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    m_Drawables[renderbuffer] = Retained<CAEAGLLayer>::Retain(layer);
    return true;
}

bool EAGLContext::PresentRenderbuffer(uint32_t target)
{
    if (target != GL_RENDERBUFFER || tCurrent != this)
        return false;
    const uint32_t renderbuffer = BoundRenderbuffer();
    Retained<CAEAGLLayer> layer;
    {
        // The lock covers only the lookup. DidPresent runs observers, and one that called
        // RenderbufferStorageFromDrawable on this context with the mutex still held would
        // deadlock, as std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Drawables.find(renderbuffer);
        if (found == m_Drawables.end())
            return false;
        layer = found->second;
    }
    layer->DidPresent(renderbuffer);
    return true;
}
