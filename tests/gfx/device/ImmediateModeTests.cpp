/*
 * Drives the device's immediate mode through a recording device and checks what it asks of the
 * dynamic vertex buffer. A test sends Begin, attributes, vertices and End, then reads the recorded
 * chunk requests, draws and releases, along with the bytes of the last released chunk. Vertices
 * are numbered by their position, so a copied, lost or misplaced vertex shows up as a wrong
 * number. The cases centre on the 768-vertex chunk limit, calls made in the wrong state, a failed
 * chunk request and a missing vertex program. The recorded calls build up in the device, so tests
 * clear them before a step whose calls they count.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/device/ImmediateMode.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "support/LogCapture.h"

namespace
{
// Bytes per vertex in a released chunk; the recorded chunk request below shows it as 88.
constexpr uint32_t kStride = sizeof(ImmediateVertexData);

// A recording device with a vertex program bound, so that chunks are drawn.
class ImmediateModeTest : public testing::Test
{
protected:
    void SetUp() override { BindVertexProgram(true); }
    // Unbinds while the program still exists: members are destroyed in reverse order, so program
    // goes before device.
    void TearDown() override { BindVertexProgram(false); }

    void BindVertexProgram(bool bind)
    {
        // Slots other than the vertex one stay null, so a vertex program alone is enough for
        // chunks to be drawn.
        const GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = bind ? &program : nullptr;
        device.SetShadersThreadable(programs, nullptr, nullptr);
        // Drops the calls recorded by the binding itself, so a test starts with an empty call
        // list.
        device.ClearCalls();
    }

    // Vertex i sits at (i, 2i, 3i) with colour (i, 0, 0, 1).
    void EmitVertices(int32_t first, int32_t count)
    {
        for (int32_t i = first; i < first + count; ++i)
        {
            // The colour comes first because a vertex takes the attributes current at the moment
            // it is emitted.
            device.ImmediateColor(float(i), 0, 0, 1);
            device.ImmediateVertex(float(i), float(2 * i), float(3 * i));
        }
    }

    // The vertex counts of every released chunk, in order.
    std::vector<uint32_t> ReleasedCounts() const
    {
        // Parses the recorded argument text "id, vertices, indices"; a release whose text does not
        // yield all three numbers is not counted.
        std::vector<uint32_t> counts;
        for (const GfxRecordedCall& call : device.GetCalls())
        {
            unsigned id = 0, vertices = 0, indices = 0;
            if (call.name == "DynamicVBO::ReleaseChunk" &&
                std::sscanf(call.arguments.c_str(), "%u, %u, %u", &id, &vertices, &indices) == 3)
                counts.push_back(vertices);
        }
        return counts;
    }

    // Reads from the last released chunk, so index 0 is that chunk's first vertex and not the
    // primitive's. After a strip of 1000, index 0 gives vertex 766.
    ImmediateVertexData ReleasedVertex(size_t index) const
    {
        const std::vector<uint8_t>& bytes = device.GetLastReleasedChunkVertices();
        ImmediateVertexData vertex;
        // The whole vertex has to fit: index 767 needs 768 * 88 = 67584 bytes.
        if ((index + 1) * kStride <= bytes.size())
            std::memcpy(&vertex, bytes.data() + index * kStride, kStride);
        return vertex;
    }

    GfxDeviceRecording device;
    GpuProgram program;
};
}

TEST_F(ImmediateModeTest, FullChunksAreDrawnAndTheNextChunkStartsEmptyOrWithTheStripsLastTwoVertices)
{
    struct Case
    {
        const char* name;
        GfxPrimitiveType type;
        int32_t vertices;
        // Released chunk sizes after ImmediateEnd; draws made.
        std::vector<uint32_t> released;
        // Can be lower than the number of released chunks, because a chunk without one whole
        // primitive is released undrawn: two vertices of a triangle list give 2 / 3 = 0 triangles.
        size_t draws;
        // The first vertex of the last chunk (-1: not checked).
        int32_t lastChunkFirstVertex;
    };
    // Strip sizes: 1000 - 768 = 232 vertices remain, and the two repeated ones make 234. The line
    // strip repeats none, so 800 - 768 = 32. Five quad vertices make one quad, yet all five are
    // released.
    const Case cases[] = {
        {"triangle list of two vertices", kPrimitiveTriangles, 2, {2}, 0, -1},
        {"quads of five vertices", kPrimitiveQuads, 5, {5}, 1, 0},
        {"a single point", kPrimitivePoints, 1, {1}, 1, 0},
        {"line list across the limit", kPrimitiveLines, 770, {768, 2}, 2, 768},
        // 766 triangles from the first chunk; the second goes on with vertices 766 and 767.
        {"triangle strip of 1000", kPrimitiveTriangleStrip, 1000, {768, 234}, 2, 766},
        // The line strip is not joined: the second chunk starts at vertex 768.
        {"line strip of 800", kPrimitiveLineStrip, 800, {768, 32}, 2, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.ClearCalls();
        device.ImmediateBegin(c.type, -1);
        EmitVertices(0, c.vertices);
        device.ImmediateEnd();
        EXPECT_EQ(ReleasedCounts(), c.released);
        EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), c.draws);
        // One request per release: no case ends exactly on the limit, so no extra empty chunk is
        // opened.
        EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunkWithIndexSize"), c.released.size());
        // A null write pointer is how the state shows that no primitive is open.
        EXPECT_EQ(device.GetImmediateModeState().writePointer, nullptr);
        if (c.lastChunkFirstVertex < 0)
            continue;
        const ImmediateVertexData first = ReleasedVertex(0);
        const float at = float(c.lastChunkFirstVertex);
        EXPECT_EQ(first.position.x, at);
        EXPECT_EQ(first.position.y, 2 * at);
        EXPECT_EQ(first.color.r, at);
        if (c.type == kPrimitiveTriangleStrip)
        {
            // Slots 0 and 1 hold the repeated vertices 766 and 767, so the first new vertex, 768,
            // lands in slot 2.
            EXPECT_EQ(ReleasedVertex(1).position.x, at + 1);
            EXPECT_EQ(ReleasedVertex(2).position.x, 768.0f);
        }
        else if (c.released.size() > 1)
        {
            EXPECT_EQ(ReleasedVertex(1).position.x, at + 1);
        }
    }
    // A strip of n vertices has n - 2 triangles, here 766. Counts too short for one primitive must
    // give 0 and not a wrapped or negative number, and so must a type value outside the known
    // ones.
    EXPECT_EQ(GetImmediatePrimitiveCount(kPrimitiveTriangleStrip, 768), 766u);
    EXPECT_EQ(GetImmediatePrimitiveCount(kPrimitiveTriangleStrip, 1), 0u);
    EXPECT_EQ(GetImmediatePrimitiveCount(kPrimitiveLineStrip, 0), 0u);
    EXPECT_EQ(GetImmediatePrimitiveCount(GfxPrimitiveType(9), 100), 0u);
}

TEST_F(ImmediateModeTest, ATriangleListOf768DrawsOneFullChunkAndOpensAnEmptyOne)
{
    device.ImmediateBegin(kPrimitiveTriangles, -1);
    device.ImmediateNormal(0, 1, 0);
    device.ImmediateTexCoordAll(0.5f, 0.25f, 0);
    // Has to follow the call that sets all units, which would otherwise overwrite unit 2.
    device.ImmediateTexCoord(2, 7, 8, 9);
    device.ImmediateTexCoord(4, 100, 100, 100);
    // The 768th vertex fills the chunk, which is drawn and released at once, before any End.
    EmitVertices(0, 768);

    // 768 / 3 = 256 triangles from one chunk of 768 vertices, drawn with every channel.
    EXPECT_EQ(ReleasedCounts(), std::vector<uint32_t>{768});
    EXPECT_EQ(GetImmediatePrimitiveCount(kPrimitiveTriangles, 768), 256u);
    ASSERT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
    for (const GfxRecordedCall& call : device.GetCalls())
    {
        if (call.name == "DynamicVBO::GetChunkWithIndexSize")
        {
            // The first two arguments are the vertex stride, 88, and the chunk capacity, 768.
            EXPECT_EQ(call.arguments, "88, 768, 0, 0, 0");
        }
        if (call.name == "DynamicVBO::DrawChunk")
        {
            // Shader channels and the chunk's format channels: the immediate vertex's seven.
            EXPECT_EQ(call.arguments.find(", 127, 127, "), call.arguments.find(','));
        }
    }
    const ImmediateModeState& state = device.GetImmediateModeState();
    EXPECT_NE(state.writePointer, nullptr);
    EXPECT_EQ(state.vertexCount, 0u);
    // The mask -1 passed to Begin is cut down to the seven channels that exist, 127.
    EXPECT_EQ(state.channelMask, 127);
    // One request came from Begin, the other from the chunk filling up.
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunkWithIndexSize"), 2u);

    // Every vertex carries the attributes set before it; unit 4 changed nothing.
    const ImmediateVertexData last = ReleasedVertex(767);
    EXPECT_EQ(last.position.z, 3 * 767.0f);
    EXPECT_EQ(last.normal.y, 1.0f);
    // Units 0 and 3 keep the values set for all units; unit 2 has its own.
    EXPECT_EQ(last.texCoords[0].x, 0.5f);
    EXPECT_EQ(last.texCoords[2].z, 9.0f);
    EXPECT_EQ(last.texCoords[3].y, 0.25f);

    // The fresh chunk is empty: ending now draws nothing.
    device.ClearCalls();
    // The empty chunk still has to be released, with a count of 0, even though nothing is drawn.
    device.ImmediateEnd();
    EXPECT_EQ(ReleasedCounts(), std::vector<uint32_t>{0});
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST_F(ImmediateModeTest, BeginWhileOpenAndVerticesWhileClosedChangeNothing)
{
    device.ImmediateVertex(1, 1, 1);
    EXPECT_TRUE(device.GetCalls().empty());

    device.ImmediateBegin(kPrimitiveLines, 1 | 4);
    device.ImmediateColor(0, 1, 0, 1);
    EmitVertices(0, 1);
    // Ignored because the line list is open: type, mask 5 and the vertex already written all
    // survive, and no second chunk is requested.
    device.ImmediateBegin(kPrimitivePoints, -1);
    // A reference into the device, so the later checks through it see the current state and not a
    // copy.
    const ImmediateModeState& state = device.GetImmediateModeState();
    EXPECT_EQ(state.primitiveType, kPrimitiveLines);
    EXPECT_EQ(state.channelMask, 5);
    EXPECT_EQ(state.vertexCount, 1u);
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunkWithIndexSize"), 1u);
    // Completes the line begun before the ignored Begin, giving two vertices and one draw.
    EmitVertices(1, 1);
    device.ImmediateEnd();
    EXPECT_EQ(ReleasedCounts(), std::vector<uint32_t>{2});
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);

    // Invalidation resets the current vertex but leaves an open primitive alone.
    device.ImmediateBegin(kPrimitiveTriangles, -1);
    device.ImmediateNormal(1, 2, 3);
    device.InvalidateState();
    EXPECT_NE(state.writePointer, nullptr);
    EXPECT_EQ(state.current.normal.x, 0.0f);
    EXPECT_EQ(state.current.color.a, 1.0f);
    // Closes the triangle list; otherwise the next Begin would be ignored and the failure path
    // never reached.
    device.ImmediateEnd();

    // A failed chunk request leaves the state closed: later vertices and the end do nothing.
    device.SetFailStorage(true);
    device.ClearCalls();
    device.ImmediateBegin(kPrimitiveTriangles, -1);
    EmitVertices(0, 3);
    device.ImmediateEnd();
    device.SetFailStorage(false);
    // The failed request is the sole recorded call: no release and no draw follow it.
    EXPECT_EQ(device.GetCallNames(), std::vector<std::string>{"DynamicVBO::GetChunkWithIndexSize"});
    EXPECT_EQ(state.writePointer, nullptr);
}

TEST_F(ImmediateModeTest, WithoutAVertexProgramTheEndLogsAndDrawsNothing)
{
    // Undoes the binding made by SetUp.
    BindVertexProgram(false);
    LogCapture capture;
    device.ImmediateBegin(kPrimitiveTriangles, -1);
    // Six vertices make two whole triangles, so the missing program is the one reason for no draw.
    EmitVertices(0, 6);
    device.ImmediateEnd();
    EXPECT_EQ(capture.Count("GL.End requires material.SetPass before!"), 1u);
    EXPECT_EQ(capture.Levels(), std::vector<int>{0});
    // The chunk is released with its six vertices even when the draw is refused, and the primitive
    // is closed as usual.
    EXPECT_EQ(ReleasedCounts(), std::vector<uint32_t>{6});
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0u);
    EXPECT_EQ(device.GetImmediateModeState().writePointer, nullptr);
}
