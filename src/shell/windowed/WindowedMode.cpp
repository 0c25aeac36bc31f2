#include "shell/windowed/WindowedMode.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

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
// The window's OpenGL ES 3.0 context and, in it, the texture a presented frame is shown from.
SDL_GLContext gWindowContext = nullptr;
GLuint gFrameTexture = 0;
GLuint gFrameFramebuffer = 0;
std::vector<uint8_t> gFramePixels;

// A presented frame, read from the layer's renderbuffer in the presenting context, shown in
// the window: drawn into its default framebuffer at the window's pixel size, then swapped.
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
    const GLEntryPointsGLES& gl = ShellGL();
    // Through a framebuffer of its own; the presenting context's binding is put back.
    GLint previousRead = 0, packAlignment = 4;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    GLuint reader = 0;
    gl.glGenFramebuffers(1, &reader);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    gl.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    gFramePixels.resize(size_t(width) * size_t(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gFramePixels.data());
    gl.glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    gl.glDeleteFramebuffers(1, &reader);

    if (SDL_GL_MakeCurrent(gWindow, gWindowContext) != 0)
    {
        SDL_GL_MakeCurrent(gWindow, nullptr);
        presenting->MakeCurrent();
        return;
    }
    if (gFrameTexture == 0)
    {
        gl.glGenTextures(1, &gFrameTexture);
        gl.glGenFramebuffers(1, &gFrameFramebuffer);
    }
    gl.glBindTexture(GL_TEXTURE_2D, gFrameTexture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, gFramePixels.data());
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, gFrameFramebuffer);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gFrameTexture, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(gWindow, &drawableWidth, &drawableHeight);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(gWindow);
    // Released through SDL, which otherwise takes its context for current next time.
    SDL_GL_MakeCurrent(gWindow, nullptr);
    presenting->MakeCurrent();
}

// The window's OpenGL ES 3.0 context over EGL; without one the window shows no pictures.
void CreateWindowContext()
{
    gWindowContext = SDL_GL_CreateContext(gWindow);
    if (gWindowContext == nullptr)
    {
        std::fprintf(stderr, "windowed mode: no OpenGL ES context for the window (%s); frames are not shown\n", SDL_GetError());
        return;
    }
    SDL_GL_SetSwapInterval(0);
    SDL_GL_MakeCurrent(gWindow, nullptr);
    CAEAGLLayer::SetScreenObserver(&ShowPresentedFrame);
}

void DestroyWindowContext()
{
    CAEAGLLayer::SetScreenObserver(nullptr);
    if (gWindowContext == nullptr)
        return;
    EAGLContext* previous = EAGLContext::GetCurrent();
    if (gFrameTexture != 0 && SDL_GL_MakeCurrent(gWindow, gWindowContext) == 0)
    {
        ShellGL().glDeleteFramebuffers(1, &gFrameFramebuffer);
        ShellGL().glDeleteTextures(1, &gFrameTexture);
    }
    gFrameTexture = gFrameFramebuffer = 0;
    SDL_GL_MakeCurrent(gWindow, nullptr);
    SDL_GL_DeleteContext(gWindowContext);
    gWindowContext = nullptr;
    gFramePixels.clear();
    if (previous != nullptr)
        previous->MakeCurrent();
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
    CreateWindowContext();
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
    DestroyWindowContext();
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    gTranslator.reset();
    SDL_Quit();
}

bool IsWindowedModeRunning()
{
    return gWindow != nullptr;
}
