// Data-buffer recycling and the uniform value cache on Mesa's headless OpenGL ES.
// Recycler: per round 64 cycles of acquiring a 4 KiB vertex buffer, uploading it whole,
// marking it used and releasing it, with one frame advanced per cycle, against glGenBuffers,
// glBufferData and glDeleteBuffers of the same data. Value cache: Apply of 64 uniforms with
// nothing changed since the last apply against sending all of them.
// "ratio" is the engine path's time over the baseline's.
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "apple/EAGLContext.h"
#include "gles/BufferManagerGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/UniformValueCacheGLES.h"

namespace
{
// One round uploads 64 * 4096 bytes = 256 KiB on each side.
constexpr int kCycles = 64;
constexpr size_t kBufferSize = 4096;
constexpr int kUniforms = 64;

// Both sides upload the same bytes through the same context. They differ in where the storage
// comes from: the manager's recycled buffers, or a new GL name and allocation in each cycle.
void BM_GLESBufferRecycling(benchmark::State& state)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    {
        // The inner scope destroys the manager and the wrapper while the context is still current;
        // ClearCurrent comes after it, because GL calls need a current context.
        GLWrapperGLES wrapper;
        wrapper.Init(2);
        const GLContextHandleGLES handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
        const GLEntryPointsGLES& gl = wrapper.gl;
        BufferManagerGLES manager(wrapper);
        std::vector<uint8_t> bytes(kBufferSize, 3);

        bench::SideBySide sides;
        for (auto _ : state)
        {
            sides.Round(
                [&] {
                    for (int i = 0; i < kCycles; ++i)
                    {
                        // The order within a cycle matters: the use is recorded before the
                        // release, and the frame advances last, so the manager sees each buffer
                        // used and given back within one frame.
                        DataBufferGLES* buffer = manager.AcquireBuffer(kBufferSize, kDataBufferVertexDynamic, false);
                        buffer->Upload(0, kBufferSize, bytes.data());
                        buffer->RecordUse();
                        buffer->Release();
                        manager.AdvanceFrame();
                    }
                    // Each side waits for its own GL work, so commands it has queued are not paid
                    // for by the other side's time.
                    gl.glFinish();
                },
                [&] {
                    for (int i = 0; i < kCycles; ++i)
                    {
                        GLuint name = 0;
                        gl.glGenBuffers(1, &name);
                        gl.glBindBuffer(GL_ARRAY_BUFFER, name);
                        // glBufferData both allocates the storage and fills it, so the baseline
                        // needs no separate upload call.
                        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kBufferSize), bytes.data(), GL_DYNAMIC_DRAW);
                        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
                        gl.glDeleteBuffers(1, &name);
                    }
                    gl.glFinish();
                });
        }
        sides.Report(state);
        wrapper.UnbindBuffer(kGLBufferArray);
    }
    EAGLContext::ClearCurrent();
}
BENCHMARK(BM_GLESBufferRecycling)->Unit(benchmark::kMicrosecond);

// The index depends on gl_VertexID, so the GLSL compiler cannot drop array elements as unused.
// Vertex 70 reads values[6].
const char* const kVertexSource = "#version 300 es\nuniform vec4 values[64];\nvoid main() { gl_Position = values[gl_VertexID % 64]; }\n";
const char* const kFragmentSource = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";

// Measures the cost of finding out that nothing is due. The cache is filled and applied once
// before the rounds; after that no value or stamp changes.
void BM_GLESUniformValueCache(benchmark::State& state)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLContext::kOpenGLES3);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    {
        GLWrapperGLES wrapper;
        wrapper.Init(2);
        const GLContextHandleGLES handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
        const GLEntryPointsGLES& gl = wrapper.gl;
        uint32_t vertex = wrapper.CompileShader(0, kVertexSource);
        uint32_t fragment = wrapper.CompileShader(4, kFragmentSource);
        uint32_t program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
        wrapper.LinkProgram(program);
        // The program is checked together with both shaders before any uniform location is
        // queried, since locations exist only in a linked program.
        if (!wrapper.CheckShader(vertex) || !wrapper.CheckShader(fragment) || !wrapper.CheckProgram(program))
        {
            state.SkipWithError("the benchmark program did not build");
            return;
        }
        // glUniform4fv writes to the program in use, so the program must be bound before the first
        // Apply and stay bound through the rounds.
        wrapper.UseProgram(program, false);
        std::vector<PlainUniformGLES> uniforms(kUniforms);
        // Every array element is entered as a uniform of its own, at the array's base location
        // plus i, so the cache has 64 entries to examine instead of one.
        for (int i = 0; i < kUniforms; ++i)
            uniforms[size_t(i)] = PlainUniformGLES{i, gl.glGetUniformLocation(program, "values") + i, 0, 0, 1, 4, 0};
        UniformValueCacheGLES cache;
        cache.Build(uniforms.data(), kUniforms);
        for (int i = 0; i < kUniforms; ++i)
        {
            // Values gives the cache's own storage, which is filled in place. Uniform 3 gets 3, 4,
            // 5, 6.
            float* values = reinterpret_cast<float*>(cache.Values(i));
            for (int c = 0; c < 4; ++c)
                values[c] = float(i + c);
            // Writing through the pointer does not mark the value as changed; the stamp does that.
            cache.Stamp(i, 1);
        }
        // Stamp 1 is newer than the 0 passed here, so this apply sends everything. The timed
        // applies pass 2, which is above every stamp, and so find nothing to send.
        cache.Apply(wrapper, 0);

        bench::SideBySide sides;
        for (auto _ : state)
        {
            sides.Round([&] { cache.Apply(wrapper, 2); },
                        [&] {
                            // Reads the same cached values, so both sides work from the same
                            // memory.
                            for (int i = 0; i < kUniforms; ++i)
                                gl.glUniform4fv(uniforms[size_t(i)].location, 1, reinterpret_cast<const GLfloat*>(cache.Values(i)));
                        });
        }
        sides.Report(state);
        // The rounds contain no glFinish, so they time the issuing of the calls and not their
        // completion.
        gl.glFinish();
        // GL postpones deleting a program that is in use, so it is unbound first.
        wrapper.UseProgram(0, false);
        wrapper.DeleteProgram(program);
        wrapper.DeleteShader(vertex);
        wrapper.DeleteShader(fragment);
    }
    EAGLContext::ClearCurrent();
}
BENCHMARK(BM_GLESUniformValueCache)->Unit(benchmark::kMicrosecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
