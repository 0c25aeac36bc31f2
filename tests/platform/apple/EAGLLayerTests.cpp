// OpenGL ES contexts and the view layer on Mesa: a context made with another shares its
// objects; a layer gives the bound renderbuffer RGBA8 storage of its pixel size, and presenting
// that renderbuffer counts the frame and tells the layer's and the screen's observers.
#include <gtest/gtest.h>

#include <EGL/egl.h>
// Has to stand before the include: it keeps the header from declaring the GL functions, so that
// the test calls them through looked-up pointers and needs no GL library at link time.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <memory>

#include "apple/EAGLContext.h"
#include "apple/EAGLLayer.h"

namespace
{
// Finds a GL entry point by name at run time. Nothing checks that T fits the name, so the two have
// to be kept in step at each call.
template<class T>
T LayerTestGL(const char* name)
{
    return reinterpret_cast<T>(eglGetProcAddress(name));
}

TEST(EAGLLayerStorage, TheLayerStoresTheRenderbufferAndPresentsCountFrames)
{
    std::unique_ptr<EAGLContext> master = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (master == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    // Passing master makes the two contexts share objects. The link is one-way to ask about:
    // shared names master, master names none.
    std::unique_ptr<EAGLContext> shared = EAGLContext::Create(EAGLContext::kOpenGLES3, master.get());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetShareContext(), master.get());
    EXPECT_EQ(master->GetShareContext(), nullptr);

    const auto genRenderbuffers = LayerTestGL<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    const auto bindRenderbuffer = LayerTestGL<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    const auto getParameter = LayerTestGL<PFNGLGETRENDERBUFFERPARAMETERIVPROC>("glGetRenderbufferParameteriv");
    const auto isRenderbuffer = LayerTestGL<PFNGLISRENDERBUFFERPROC>("glIsRenderbuffer");
    ASSERT_TRUE(genRenderbuffers && bindRenderbuffer && getParameter && isRenderbuffer);

    Retained<CAEAGLLayer> layer = MakeRetained<CAEAGLLayer>();
    // A size of 8 by 4 at scale 2 has to give storage of 16 by 8 pixels, which is read back from
    // GL below.
    layer->SetBoundsSize(geom::Size{8, 4});
    layer->SetContentsScale(2);
    int layerPresents = 0, screenPresents = 0;
    // A present of some other layer would add 100, so the final count of 2 also proves which layer
    // was passed.
    layer->SetPresentObserver([&](CAEAGLLayer& presented, uint32_t) { layerPresents += &presented == layer.Get() ? 1 : 100; });
    CAEAGLLayer::SetScreenObserver([&](CAEAGLLayer&, uint32_t) { ++screenPresents; });

    GLuint renderbuffer = 0;
    // No context has been made current yet, so the call has to fail even though target and layer
    // are good.
    EXPECT_FALSE(master->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get())) << "not current";
    ASSERT_TRUE(master->MakeCurrent());
    genRenderbuffers(1, &renderbuffer);
    bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    EXPECT_FALSE(master->RenderbufferStorageFromDrawable(GL_FRAMEBUFFER, layer.Get())) << "another target";
    // The renderbuffer is bound here but has no storage from a layer, which is what presenting
    // depends on.
    EXPECT_FALSE(master->PresentRenderbuffer(GL_RENDERBUFFER)) << "no layer storage yet";
    ASSERT_TRUE(master->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()));
    GLint width = 0, height = 0, format = 0;
    getParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    getParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    getParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(format, GL_RGBA8);

    EXPECT_TRUE(master->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_TRUE(master->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer->GetPresentedFrameCount(), 2u);
    EXPECT_EQ(layerPresents, 2);
    EXPECT_EQ(screenPresents, 2);

    // The shared context sees the renderbuffer; the storage taken away, presents show nothing.
    ASSERT_TRUE(shared->MakeCurrent());
    // Asked in the other context: the name was generated and first bound in master, so it is known
    // here only through sharing.
    EXPECT_EQ(isRenderbuffer(renderbuffer), GL_TRUE);
    ASSERT_TRUE(master->MakeCurrent());
    // The renderbuffer binding is state of a context and is not shared, so it is set for master
    // before storage is changed.
    bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A null layer is a valid request that detaches the renderbuffer; it succeeds, and the frame
    // count then stays at 2.
    EXPECT_TRUE(master->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(master->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer->GetPresentedFrameCount(), 2u);

    // The screen observer is static and its lambda refers to a local counter, so it has to go
    // before the test returns.
    CAEAGLLayer::SetScreenObserver(nullptr);
    EAGLContext::ClearCurrent();
}
} // namespace
