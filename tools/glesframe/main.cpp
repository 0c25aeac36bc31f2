// tolva-glesframe: starts an OpenGL ES 3 context (headless on Mesa's surfaceless platform),
// brings up the GL layer at level 2, clears a renderbuffer-backed framebuffer to a colour,
// reads it back and writes it as PNG.
//
// usage: tolva-glesframe <out.png> [width height [r g b a]]
// Exit status: 0 written, 1 bad arguments, 2 no context or framebuffer, 3 write failed.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/config/CommandLine.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gles/GLWrapperGLES.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "apple/EAGLContext.h"

namespace
{
// Does the GL work and returns the exit status. The inner block makes the wrapper go away while
// the context is still current; only then is the context cleared, and it is destroyed on return.
int Run(const char* outPath, int width, int height, const float color[4])
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (context == nullptr || !context->MakeCurrent())
    {
        std::fprintf(stderr, "tolva-glesframe: no OpenGL ES 3 context\n");
        return 2;
    }
    int status = 0;
    {
        GLWrapperGLES wrapper;
        const int level = wrapper.Init(2);
        std::printf("Level: %d%s\n", level, GetContextLevelName(level));
        const GLContextHandleGLES handle = wrapper.GetCurrentContext();
        // The surfaceless context has no default framebuffer and its vertex array is 0.
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});

        const GLEntryPointsGLES& gl = wrapper.gl;
        GLuint renderbuffer = 0;
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        FramebufferHandleGLES framebuffer = wrapper.GenFramebuffer();
        // GL keeps separate bindings for drawing and reading. The clear goes to one and
        // glReadPixels takes from the other, so the framebuffer is bound to both targets.
        wrapper.BindFramebuffer(0, framebuffer);
        wrapper.BindFramebuffer(1, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            std::fprintf(stderr, "tolva-glesframe: the framebuffer is not complete\n");
            status = 2;
        }
        else
        {
            gl.glViewport(0, 0, width, height);
            gl.glClearColor(color[0], color[1], color[2], color[3]);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            Image image(width, height, kTexFormatRGBA32);
            // An RGBA row is a multiple of 4 bytes long, so GL's default pack alignment adds no
            // padding between rows.
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.GetImageData());
            const uint8_t* first = image.GetImageData();
            // A quick check of the first pixel without opening the PNG: a red of 0.2 should read
            // back as 0.2 * 255 = 51.
            std::printf("Read back: %d %d %d %d\n", first[0], first[1], first[2], first[3]);
            dynamic_array<uint8_t> png;
            FILE* file = nullptr;
            // The order matters: the file is opened only after encoding has worked, so a failed
            // encode neither creates nor empties it. In that case file stays null, while after a
            // short write it is still open and is closed below.
            if (!EncodeImageToPNG(image, png) || (file = std::fopen(outPath, "wb")) == nullptr ||
                std::fwrite(png.data(), 1, png.size(), file) != png.size())
            {
                std::fprintf(stderr, "tolva-glesframe: could not write %s\n", outPath);
                status = 3;
            }
            // Buffered bytes may reach the disk only here, so a full disk can show up in fclose
            // although fwrite reported success.
            if (file != nullptr && std::fclose(file) != 0)
                status = 3;
            if (status == 0)
                std::printf("Wrote %s (%d x %d)\n", outPath, width, height);
        }
        // Both the complete and the incomplete framebuffer come through here, so the GL objects
        // are released on either path.
        wrapper.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, handle});
        gl.glDeleteRenderbuffers(1, &renderbuffer);
        // Waits until GL has carried out the deletions and everything before them, ahead of the
        // wrapper and the context going away.
        gl.glFinish();
    }
    EAGLContext::ClearCurrent();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    ParseCommandLine(argc, argv);
    int width = 320;
    int height = 180;
    float color[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    // argc counts the program's name, so these are the path alone, the path with a size, and the
    // path with a size and all four colour values. A colour without a size, or with fewer than
    // four values, is refused.
    if (argc != 2 && argc != 4 && argc != 8)
    {
        std::fprintf(stderr, "usage: tolva-glesframe <out.png> [width height [r g b a]]\n");
        return 1;
    }
    if (argc >= 4)
    {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        // atoi gives 0 for text that is not a number, so a width of "abc" is caught here too.
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        {
            std::fprintf(stderr, "tolva-glesframe: bad size %s x %s\n", argv[2], argv[3]);
            return 1;
        }
    }
    // Without colour arguments the loop ends at once and the defaults stay. Values outside 0 to 1
    // are not refused; GL clamps them when it clears the 8-bit buffer, so 2 reads back as 255.
    for (int i = 0; i < 4 && argc == 8; ++i)
        color[i] = float(std::atof(argv[4 + i]));
    const int status = Run(argv[1], width, height, color);
    // Comes after Run, whose local image, PNG bytes, wrapper and context have all been destroyed
    // by then.
    GetMemoryManager().ThreadCleanup();
    return status;
}
