// Vertex declarations and the binding of vertex channels to GL attributes, over the GL fakes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gles/BufferGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DeviceServicesGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/VertexDeclarationGLES.h"
#include "support/LogCapture.h"

// Named, so the helpers do not meet those of other sources in a jumbo batch.
namespace vertex_attribute_tests
{
// Runs SetVertexAttributes over a fake GL and reads its log back into lists of attribute pointers
// and disabled attributes. The arguments after the wrapper and device are a channel mask, a
// declaration, the streams, a base vertex, the index of the default stream and the default vertex
// count. Attribute state lives in the wrapper and carries over from one draw to the next within a
// test, so the expected disables depend on the order of the calls. The last test covers the
// declaration cache alone.
constexpr GLContextHandleGLES kContext = 0x1000;

// A device whose default vertex buffer is given by the test.
struct DefaultBufferDevice : DeviceServicesGLES
{
    // Null means the device has no default buffer, which a test uses to check that the channel
    // then stays unbound.
    BufferGLES* defaultBuffer = nullptr;
    std::vector<uint32_t> defaultRequests;
    void AddComputeBuffer(uint32_t, BufferGLES*) override {}
    void RemoveComputeBuffer(uint32_t) override {}
    void FreeBufferID(uint32_t) override {}
    void ReleaseCounterSlot(int32_t, const BufferGLES*) override {}
    void DeleteTexture(uint32_t) override {}
    BufferGLES* GetDefaultVertexBuffer(int32_t kind, uint32_t count, uint32_t& stride) override
    {
        // The tests expect kind 0 alone. The stride of 16 differs from both fixture streams, so an
        // offset shows whether the device's stride was used.
        EXPECT_EQ(kind, 0);
        defaultRequests.push_back(count);
        stride = 16;
        return defaultBuffer;
    }
};

struct AttribPointer
{
    // Type and normalisation are parsed from the log but not kept, so a comparison covers index,
    // size, stride and offset only. The equality operator is what lets whole vectors be compared.
    int index, size;
    long stride, offset;
    bool operator==(const AttribPointer& o) const { return index == o.index && size == o.size && stride == o.stride && offset == o.offset; }
};

class VertexAttributeTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.level = 2;
        caps.gles.bindBuffersToAnyTarget = true;
        caps.gles.hasCopyBuffer = true;
        caps.gles.minBufferSize = 64;
        caps.gles.maxVertexAttribs = 15;
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, caps.gles.level);
        wrapper.Reset(GLContextDefaultsGLES{{0, kContext}, {0, kContext}});
        wrapper.SetCurrentContext(kContext);
        manager = std::make_unique<BufferManagerGLES>(wrapper);
        const uint8_t bytes[256] = {};
        GfxBufferDesc desc;
        desc.size = sizeof(bytes);
        desc.target = kGfxBufferTargetVertex;
        // Two separate buffers with the same contents: their GL names tell in the log which one a
        // channel was bound from.
        vertices = std::make_unique<BufferGLES>(device, *manager, desc, bytes);
        defaults = std::make_unique<BufferGLES>(device, *manager, desc, bytes);
        // Both streams share one buffer and differ in stride. Stream 1 is also the index the tests
        // pass as the default stream.
        streams[0] = {vertices.get(), 32};
        streams[1] = {vertices.get(), 8};
        driver->Clear();
    }
    void TearDown() override
    {
        // The buffers were made with a reference to the manager, and the manager with one to the
        // wrapper, so they go in that order, and before the base class takes the fake GL down.
        vertices.reset();
        defaults.reset();
        manager.reset();
        FakeGLTest::TearDown();
    }
    // Every channel on stream 0 at offset 4 × channel with dimension channel % 4 + 1.
    static VertexDeclarationGLES Declaration()
    {
        VertexDeclarationGLES declaration;
        // The fields are stream, offset, format and dimension. Channel 7, for example, gets offset
        // 28 and dimension 4, and channel 4 gets offset 16 and dimension 1.
        for (int k = 0; k < kVertexChannelCountGLES; ++k)
            declaration.channels[k] = ChannelInfo{0, uint8_t(4 * k), 0, uint8_t(k % 4 + 1)};
        return declaration;
    }
    std::vector<AttribPointer> Pointers() const
    {
        std::vector<AttribPointer> out;
        for (const std::string& call : driver->calls)
        {
            AttribPointer p{};
            int type = 0, norm = 0;
            // Only a call with all six numbers counts. The pointer argument is logged as a number
            // because it is an offset into the bound buffer.
            if (std::sscanf(call.c_str(), "glVertexAttribPointer(%d,%d,%d,%d,%ld,%ld)", &p.index, &p.size, &type, &norm, &p.stride, &p.offset) == 6)
                out.push_back(p);
        }
        return out;
    }
    std::vector<int> Disabled() const
    {
        std::vector<int> out;
        for (const std::string& call : driver->calls)
        {
            int index = 0;
            if (std::sscanf(call.c_str(), "glDisableVertexAttribArray(%d)", &index) == 1)
                out.push_back(index);
        }
        return out;
    }

    GLWrapperGLES wrapper;
    DefaultBufferDevice device;
    std::unique_ptr<BufferManagerGLES> manager;
    std::unique_ptr<BufferGLES> vertices;
    std::unique_ptr<BufferGLES> defaults;
    VertexStreamGLES streams[2];
};

TEST_F(VertexAttributeTest, MaskedChannelsTakeAttributesInOrder)
{
    VertexDeclarationGLES declaration = Declaration();
    // Mask 0x91 has bits 0, 4 and 7, which take attributes 0, 1 and 2. Base vertex 2 on a stride
    // of 32 adds 64 bytes to each channel's own offset.
    SetVertexAttributes(wrapper, device, 0x91, declaration, streams, 2, 1, 0);
    EXPECT_EQ(Pointers(), (std::vector<AttribPointer>{{0, 1, 32, 64}, {1, 1, 32, 16 + 64}, {2, 4, 32, 28 + 64}}));
    EXPECT_NE(driver->Log().find("glBindBuffer(" + std::to_string(GL_ARRAY_BUFFER) + "," + std::to_string(vertices->dataBuffer->buffer) + ")"),
              std::string::npos);
    EXPECT_TRUE(Disabled().empty());

    // A masked channel of dimension 0 still takes its index; a stream above the default one is
    // ignored (and takes its index too).
    declaration.channels[4].dimension = 0;
    declaration.channels[1].stream = 2;
    driver->Clear();
    // Mask 0x93 has bits 0, 1, 4 and 7. Channel 1 uses up attribute 1 and channel 4 attribute 2
    // without binding, so channel 7 lands on attribute 3. The draw before had enabled attributes 0
    // to 2, which leaves 1 and 2 to disable.
    SetVertexAttributes(wrapper, device, 0x93, declaration, streams, 0, 1, 0);
    EXPECT_EQ(Pointers(), (std::vector<AttribPointer>{{0, 1, 32, 0}, {3, 4, 32, 28}}));
    // Leftovers from the earlier draw go.
    EXPECT_EQ(Disabled(), (std::vector<int>{1, 2}));
    // Attribute 0 never does.
    driver->Clear();
    // The only channel in the mask is the one on stream 2, so nothing is bound. Attribute 3 goes
    // as a leftover, while attribute 0 stays enabled though nothing uses it.
    SetVertexAttributes(wrapper, device, 0x2, declaration, streams, 0, 1, 0);
    EXPECT_TRUE(Pointers().empty());
    EXPECT_EQ(Disabled(), (std::vector<int>{3}));
}

TEST_F(VertexAttributeTest, TheDefaultStreamNeedsAVertexCount)
{
    VertexDeclarationGLES declaration = Declaration();
    // Channel 2, at offset 8 with dimension 3, moves to the default stream.
    declaration.channels[2].stream = 1;
    device.defaultBuffer = defaults.get();
    // Without a default vertex count the channel on the default stream stays unbound.
    SetVertexAttributes(wrapper, device, 0x7, declaration, streams, 0, 1, 0);
    EXPECT_EQ(Pointers(), (std::vector<AttribPointer>{{0, 1, 32, 0}, {1, 2, 32, 4}}));
    EXPECT_TRUE(device.defaultRequests.empty());
    driver->Clear();
    // Base vertex 3 counts in each stream's own stride: 3 x 32 = 96 for channels 0 and 1, but 3 x
    // 16 = 48 for channel 2. The buffer and stride come from the device, not from streams[1].
    SetVertexAttributes(wrapper, device, 0x7, declaration, streams, 3, 1, 20);
    EXPECT_EQ(device.defaultRequests, std::vector<uint32_t>{20});
    EXPECT_EQ(Pointers(), (std::vector<AttribPointer>{{0, 1, 32, 96}, {1, 2, 32, 100}, {2, 3, 16, 8 + 48}}));
    EXPECT_NE(driver->Log().find("glBindBuffer(" + std::to_string(GL_ARRAY_BUFFER) + "," + std::to_string(defaults->dataBuffer->buffer) + ")"),
              std::string::npos);
    // No default buffer: unbound.
    device.defaultBuffer = nullptr;
    driver->Clear();
    SetVertexAttributes(wrapper, device, 0x4, declaration, streams, 0, 1, 20);
    EXPECT_TRUE(Pointers().empty());
}

TEST_F(VertexAttributeTest, ChannelsPastTheAttributeLimitWarnAndStayUnbound)
{
    LogCapture log;
    GetGraphicsCaps().gles.maxVertexAttribs = 6;
    SetVertexAttributes(wrapper, device, 0xFF, Declaration(), streams, 0, 1, 0);
    // Channels 0 to 5 fill the six attributes. Channels 6 and 7 warn once each, and the number in
    // the message is the attribute index they would have taken.
    EXPECT_EQ(Pointers().size(), 6u);
    EXPECT_EQ(Pointers().back().index, 5);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"OpenGL warning: Trying to bind too many vertex attributes (got 6 max is 6).\n",
                                                     "OpenGL warning: Trying to bind too many vertex attributes (got 7 max is 6).\n"}));
    EXPECT_TRUE(Disabled().empty());

    // A device reporting 16 works with 15: attributes 1 to 14 are the ones cleaned up.
    GetGraphicsCaps().gles.maxVertexAttribs = 16;
    // Attributes 0 to 5 are still enabled from the draw above; this enables the rest, so that the
    // clean-up has every one to visit.
    for (int32_t index = 6; index < GLWrapperGLES::kMaxVertexAttribs; ++index)
        wrapper.SetVertexAttrib(index, vertices->dataBuffer->buffer, 0, 4, 16, 0);
    driver->Clear();
    SetVertexAttributes(wrapper, device, 0x1, Declaration(), streams, 0, 1, 0);
    EXPECT_EQ(Disabled(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // Still the two lines from the first draw: the second one warns about nothing.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(VertexDeclarationCacheGLESTest, DeclarationsCopyTheLayout)
{
    VertexDeclarationCacheGLES cache;
    VertexChannelsLayout layout;
    ChannelInfo channels[kVertexChannelCountGLES] = {};
    channels[0] = ChannelInfo{0, 0, 0, 3};
    channels[7] = ChannelInfo{1, 12, 2, 4};
    // Fills the layout through its bytes, which requires it to begin with the channel array and to
    // be no smaller than it.
    std::memcpy(static_cast<void*>(&layout), channels, sizeof(channels));
    VertexDeclaration* made = cache.FindOrCreateDeclaration(layout);
    ASSERT_NE(made, nullptr);
    // An equal layout must give back the same object, not a second copy.
    EXPECT_EQ(cache.FindOrCreateDeclaration(layout), made);
    const VertexDeclarationGLES* declaration = static_cast<VertexDeclarationGLES*>(made);
    EXPECT_EQ(declaration->channels[7].offset, 12);
    EXPECT_EQ(declaration->channels[7].format, 2);
    EXPECT_EQ(declaration->channels[0].dimension, 3);
    // Channels the layout leaves zeroed keep dimension 0, the value that marks a channel as not
    // supplied.
    EXPECT_EQ(declaration->channels[3].dimension, 0);
    VertexDeclarationGLES empty;
    EXPECT_EQ(empty.channels[0].dimension, 0);
    VertexDeclarationCacheGLES::DestroyVertexDeclaration(nullptr);
}
} // namespace vertex_attribute_tests
