#include "shell/windowed/WindowedMode.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apple/Device.h"
#include "apple/EAGLContext.h"
#include "apple/EAGLLayer.h"
#include "apple/RunLoop.h"
#include "apple/Screen.h"
#include "shell/app/TolvaAppController.h"
#include "shell/display/ShellGLES.h"
#include "shell/view/TolvaView.h"
#include "shell/windowed/WindowedEventTranslator.h"
#include "shell/sensors/SDLGameControllers.h"

namespace
{
// How often the run loop looks for window events (seconds).
constexpr double kPumpInterval = 0.004;

SDL_Window* gWindow = nullptr;
std::unique_ptr<WindowedEventTranslator> gTranslator;
// SDL's context for the window: it names the window's EGL display, config and surface, on
// which the engine's contexts are then made. The engine draws each presented frame into the
// window and swaps it; SDL's context itself draws nothing.
SDL_GLContext gWindowContext = nullptr;
EGLWindowTarget gWindowTarget;
// The presenting context's framebuffer the presented renderbuffer is read through (framebuffers
// are not shared between contexts, so it belongs to the one context that made it).
EAGLContext* gBlitContext = nullptr;
GLuint gBlitFramebuffer = 0;
FrameCaptureHook* gBackBufferHook = nullptr;
bool gToldDisplay = false;

// A presented frame, shown in the window: with the presenting context drawing into the window,
// the layer's renderbuffer is blitted on the GPU to the window's back buffer at its pixel size
// and the buffers are swapped.
void ShowPresentedFrame(CAEAGLLayer& layer, uint32_t renderbuffer)
{
    // The window shows the main display.
    auto* mainView = dynamic_cast<TolvaRenderingView*>(TolvaGetMainView());
    if (mainView == nullptr || mainView->GetEAGLLayer() != &layer)
        return;
    EAGLContext* presenting = EAGLContext::GetCurrent();
    const int32_t width = layer.GetPixelWidth(), height = layer.GetPixelHeight();
    if (gWindow == nullptr || gWindowContext == nullptr || presenting == nullptr || width <= 0 || height <= 0)
        return;
    if (!gToldDisplay)
    {
        gToldDisplay = true;
        if (presenting->GetDisplay() == gWindowTarget.display)
            std::fprintf(stderr, "The window shows the engine's frames on its own EGL display\n");
        else
            std::fprintf(stderr, "windowed mode: the presenting context is not on the window's EGL display; frames are not shown\n");
    }
    const GLEntryPointsGLES& gl = ShellGL();
    // A context first attached to a window gets the window's size as viewport and scissor box;
    // the device keeps its own copy of both, so they are put back.
    GLint viewport[4] = {0, 0, 0, 0}, scissorBox[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    gl.glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    if (!presenting->MakeCurrentOnWindow())
        return;
    gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl.glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (gBlitContext != presenting)
    {
        // A framebuffer of another context is not this one's.
        gl.glGenFramebuffers(1, &gBlitFramebuffer);
        gBlitContext = presenting;
    }
    // The presenting context's state is put back as it was: its device keeps its own copy.
    GLint previousRead = 0, previousDraw = 0;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    const GLboolean scissor = gl.glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean discard = gl.glIsEnabled(GL_RASTERIZER_DISCARD);
    if (scissor)
        gl.glDisable(GL_SCISSOR_TEST);
    if (discard)
        gl.glDisable(GL_RASTERIZER_DISCARD);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, gBlitFramebuffer);
    gl.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(gWindow, &drawableWidth, &drawableHeight);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                         drawableWidth == width && drawableHeight == height ? GL_NEAREST : GL_LINEAR);
    if (gBackBufferHook != nullptr && gBackBufferHook->IsFrameCapturePending())
    {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gBackBufferHook->CaptureFrame();
    }
    presenting->SwapWindowBuffers();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    if (scissor)
        gl.glEnable(GL_SCISSOR_TEST);
    if (discard)
        gl.glEnable(GL_RASTERIZER_DISCARD);
    presenting->MakeCurrent();
}

// SDL's OpenGL ES 3.0 context over EGL, asked for the window's EGL display, config and surface;
// without them the window shows no pictures.
void FindWindowTarget()
{
    gWindowContext = SDL_GL_CreateContext(gWindow);
    if (gWindowContext == nullptr)
    {
        std::fprintf(stderr, "windowed mode: no OpenGL ES context for the window (%s); frames are not shown\n", SDL_GetError());
        return;
    }
    SDL_GL_SetSwapInterval(0);
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint configID = 0, found = 0;
    EGLConfig config = nullptr;
    if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE &&
        eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &configID) == EGL_TRUE)
    {
        const EGLint attributes[] = {EGL_CONFIG_ID, configID, EGL_NONE};
        if (eglChooseConfig(display, attributes, &config, 1, &found) != EGL_TRUE || found < 1)
            config = nullptr;
    }
    SDL_GL_MakeCurrent(gWindow, nullptr);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE || config == nullptr)
    {
        std::fprintf(stderr, "windowed mode: the window's context is not an EGL one; frames are not shown\n");
        return;
    }
    gWindowTarget.display = display;
    gWindowTarget.config = config;
    gWindowTarget.surface = surface;
    EAGLContext::SetWindowTarget(&gWindowTarget);
    CAEAGLLayer::SetScreenObserver(&ShowPresentedFrame);
}

void ForgetWindowTarget()
{
    CAEAGLLayer::SetScreenObserver(nullptr);
    EAGLContext::SetWindowTarget(nullptr);
    gWindowTarget = EGLWindowTarget();
    // The engine's contexts, the blit framebuffer's with them, are gone by now.
    gBlitContext = nullptr;
    gBlitFramebuffer = 0;
    gToldDisplay = false;
    if (gWindowContext == nullptr)
        return;
    SDL_GL_DeleteContext(gWindowContext);
    gWindowContext = nullptr;
}

void OnIdleTimerChange(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void Pump()
{
    if (gWindow == nullptr)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        gTranslator->Translate(event);
    if (gWindow != nullptr)
        RunLoop::GetMain().PerformAfterDelay(&Pump, kPumpInterval);
}
} // namespace

bool StartWindowedMode(const char* title)
{
    if (gWindow != nullptr)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "windowed mode: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; unless that driver was
    // asked for, the player says so instead of running on unseen.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0))
    {
        std::fprintf(stderr, "windowed mode: there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset). "
                             "Run the game headless with scripts/run-player <build folder> (make run), or give it a display "
                             "(for example xvfb-run make play).\n");
        SDL_Quit();
        return false;
    }
    const Screen::Bounds bounds = Screen::GetMainBounds();
    // An OpenGL ES 3.0 window over EGL (as the player's own contexts are).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    gWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(bounds.width), int(bounds.height),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    if (gWindow == nullptr)
    {
        std::fprintf(stderr, "windowed mode: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    FindWindowTarget();
    gTranslator = std::make_unique<WindowedEventTranslator>();
    int width = 0, height = 0;
    SDL_GetWindowSize(gWindow, &width, &height);
    gTranslator->SetWindowSize(width, height);
    OnIdleTimerChange(Device::IsIdleTimerEnabled());
    Device::SetIdleTimerObserver(&OnIdleTimerChange);
    // Without controller support the window still runs: no controllers are listed.
    StartSDLGameControllers();
    RunLoop::GetMain().PerformAfterDelay(&Pump, 0);
    return true;
}

void StopWindowedMode()
{
    if (gWindow == nullptr)
        return;
    Device::SetIdleTimerObserver(nullptr);
    StopSDLGameControllers();
    ForgetWindowTarget();
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    gTranslator.reset();
    SDL_Quit();
}

bool IsWindowedModeRunning()
{
    return gWindow != nullptr;
}

void SetWindowBackBufferHook(FrameCaptureHook* hook)
{
    gBackBufferHook = hook;
}

bool ReadWindowBackBuffer(CapturedFramePixels& out)
{
    int width = 0, height = 0;
    if (gWindow == nullptr)
        return false;
    SDL_GL_GetDrawableSize(gWindow, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    const GLEntryPointsGLES& gl = ShellGL();
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    GLint packAlignment = 4;
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    const bool read = gl.glGetError() == GL_NO_ERROR;
    gl.glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return read;
}
