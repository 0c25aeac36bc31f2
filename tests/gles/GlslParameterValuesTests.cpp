// GLSL parameter values over the recording GL fakes: plain writes into the uniform cache,
// constant-buffer writes and their slot rules, value blocks of a stream, and the device's
// draws with their primitive counts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gles/BufferGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/DeviceStateGLES.h"
#include "gles/FakeDeviceTest.h"
#include "gles/FakeConstantBufferTest.h"
#include "gles/GLESTestSupport.h"
#include "gles/GlslParameterValuesGLES.h"
#include "core/logging/Log.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/UniformValueCacheGLES.h"
#include "support/LogCapture.h"

namespace glsl_parameter_values_tests
{
// Lets a test write parameter values through a GlslValueWriterGLES into either of its two targets,
// the plain uniform cache or a buffer of the constant-buffer list, and then look at the stored
// bytes or at the GL calls that send them.
class ParameterWriteTest : public FakeConstantBufferTest
{
protected:
    // More than one row makes the parameter a matrix; a single row is a vector, or a scalar when
    // it has one column as well. An array size of 0 means that the parameter is not an array.
    static ValueParam Param(int32_t rows, int32_t columns, int32_t type, int32_t arraySize, int32_t index = 0)
    {
        ValueParam param;
        param.index = index;
        param.rowCount = uint8_t(rows);
        param.columnCount = uint8_t(columns);
        param.type = type;
        param.arraySize = arraySize;
        param.flags = rows > 1 ? kValueParamMatrix : 0;
        return param;
    }
    // A cache over uniforms at locations 10, 11, ... made from the parameters.
    void BuildCache(const std::vector<ValueParam>& params)
    {
        // Each uniform's index is its place in the list and its location is 10 plus that place, so
        // the third parameter ends up at location 12. The tests read these locations back from the
        // recorded calls.
        uniforms.clear();
        for (const ValueParam& param : params)
            uniforms.push_back({int32_t(uniforms.size()), int32_t(10 + uniforms.size()), param.arraySize, param.type, param.rowCount,
                                param.columnCount, param.flags});
        cache.Build(uniforms.data(), int32_t(uniforms.size()));
    }
    // A constant buffer of -1 sends the writes to the uniform cache; any other value is an index
    // into the list. The stamp is what a cache entry receives when a write changes it.
    GlslValueWriterGLES Writer(int32_t constantBuffer, uint32_t stamp)
    {
        GlslValueWriterGLES writer;
        writer.cache = &cache;
        writer.constantBuffers = list.get();
        writer.constantBuffer = constantBuffer;
        writer.stamp = stamp;
        return writer;
    }

    // Backs the pointer given to Build. It is declared before the cache and so is destroyed after
    // it.
    std::vector<PlainUniformGLES> uniforms;
    UniformValueCacheGLES cache;
};

TEST_F(ParameterWriteTest, PlainWritesAreComparedStampedAndSentOnce)
{
    const std::vector<ValueParam> params = {Param(1, 4, kShaderParamFloat, 0), Param(1, 3, kShaderParamInt, 0),
                                            Param(4, 4, kShaderParamFloat, 2)};
    BuildCache(params);
    const float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // The entry starts without this value, so the write stores it and stamps it 5. The repeat with
    // stamp 6 compares equal and leaves the 5, which later keeps the vector out of the upload.
    WriteVectorValues(Writer(-1, 5), 0, params[0], vector, 1);
    EXPECT_EQ(cache.entries[0].stamp, 5u);
    // The same value again keeps the first stamp.
    WriteVectorValues(Writer(-1, 6), 0, params[0], vector, 1);
    EXPECT_EQ(cache.entries[0].stamp, 5u);
    EXPECT_EQ(std::memcmp(cache.Values(0), vector, sizeof(vector)), 0);

    // Integer columns are truncated toward zero and packed without the fourth component.
    const float ints[4] = {2.7f, -2.7f, 0.5f, 99.0f};
    // The parameter has three columns: 2.7 becomes 2, -2.7 becomes -2, 0.5 becomes 0, and the 99
    // in the fourth place is not stored.
    WriteVectorValues(Writer(-1, 6), 1, params[1], ints, 1);
    const int32_t* stored = reinterpret_cast<const int32_t*>(cache.Values(1));
    EXPECT_EQ(stored[0], 2);
    EXPECT_EQ(stored[1], -2);
    EXPECT_EQ(stored[2], 0);
    EXPECT_EQ(cache.entries[1].stamp, 6u);

    // Values of more than 16 components are not compared: every write stamps.
    std::vector<float> matrices(32, 1.0f);
    // Two 4x4 matrices are 32 components, above the limit for comparing. The second write carries
    // identical data and still moves the stamp from 6 to 7.
    WriteMatrixValues(Writer(-1, 6), 2, params[2], matrices.data(), 2);
    WriteMatrixValues(Writer(-1, 7), 2, params[2], matrices.data(), 2);
    EXPECT_EQ(cache.entries[2].stamp, 7u);

    // An upload after stamp 6 sends the matrices alone; one after 8 sends nothing.
    driver->Clear();
    // Apply sends the entries whose stamp is at least the one given. The stamps are now 5, 6 and
    // 7, so 7 picks the matrices alone, 8 picks nothing and 0 picks all three.
    cache.Apply(wrapper, 7);
    EXPECT_EQ(CountGLCalls(*driver, "glUniform"), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glUniformMatrix4fv(12,2"), 1u) << driver->Log();
    driver->Clear();
    cache.Apply(wrapper, 8);
    EXPECT_EQ(CountGLCalls(*driver, "glUniform"), 0u) << driver->Log();
    cache.Apply(wrapper, 0);
    // The arguments are the location, the element count and the first value. A parameter that is
    // no array still goes out with a count of 1.
    EXPECT_EQ(CountGLCalls(*driver, "glUniform3iv(11,1,2)"), 1u) << driver->Log();
}

TEST_F(ParameterWriteTest, PlainMatricesOfEveryShapeAreCutFromTheirColumnsAndSent)
{
    // The source keeps every matrix as columns of four floats, whatever its shape. Writing cuts
    // each column to the rows the shader declares: for two columns of three rows, source floats 0
    // to 2 and 4 to 6 are kept and 3 and 7 are dropped.
    struct Case
    {
        const char* what;
        int32_t rows, columns;
        bool asVectors;
        // The source components stored for the first element, and the call that sends two.
        std::vector<float> stored;
        const char* call;
    };
    // GL names its matrix calls by columns first, so three rows by two columns goes out as
    // glUniformMatrix2x3fv. Matrices declared as vectors keep each column as a whole vec4 with its
    // padding, and the count is in columns: two 3x3 matrices make 6 vectors.
    const Case cases[] = {
        {"2x2", 2, 2, false, {0, 1, 4, 5}, "glUniformMatrix2fv(10,2,0,0)"},
        {"two columns of three rows", 3, 2, false, {0, 1, 2, 4, 5, 6}, "glUniformMatrix2x3fv(10,2,0,0)"},
        {"two columns of four rows", 4, 2, false, {0, 1, 2, 3, 4, 5, 6, 7}, "glUniformMatrix2x4fv(10,2,0,0)"},
        {"three columns of two rows", 2, 3, false, {0, 1, 4, 5, 8, 9}, "glUniformMatrix3x2fv(10,2,0,0)"},
        {"3x3", 3, 3, false, {0, 1, 2, 4, 5, 6, 8, 9, 10}, "glUniformMatrix3fv(10,2,0,0)"},
        {"three columns of four rows", 4, 3, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "glUniformMatrix3x4fv(10,2,0,0)"},
        {"four columns of two rows", 2, 4, false, {0, 1, 4, 5, 8, 9, 12, 13}, "glUniformMatrix4x2fv(10,2,0,0)"},
        {"four columns of three rows", 3, 4, false, {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}, "glUniformMatrix4x3fv(10,2,0,0)"},
        {"3x3 declared as vectors", 3, 3, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "glUniform4fv(10,6,0,1,2,3)"},
        {"2x2 declared as vectors", 2, 2, true, {0, 1, 2, 3, 4, 5, 6, 7}, "glUniform4fv(10,4,0,1,2,3)"},
    };
    std::vector<float> source(32);
    // The values repeat every 16 floats, which is one source matrix. The second element therefore
    // stores the same numbers as the first, and the expected result is the first element's list
    // twice.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i % 16);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValueParam param = Param(c.rows, c.columns, kShaderParamFloat, 2);
        if (c.asVectors)
            param.flags |= kValueParamMatrixAsVectors;
        // The cache is built after the flag is set, because the room an entry gets depends on it:
        // a 3x3 matrix takes 9 floats, or 12 when declared as vectors.
        BuildCache({param});
        ASSERT_EQ(cache.values.size(), c.stored.size() * 2);
        WriteMatrixValues(Writer(-1, 3), 0, param, source.data(), 2);
        std::vector<float> stored(c.stored.size() * 2);
        std::memcpy(stored.data(), cache.Values(0), stored.size() * 4);
        std::vector<float> expected = c.stored;
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
        EXPECT_EQ(stored, expected);
        driver->Clear();
        // The write was stamped 3, so applying from 3 sends it. The whole log is compared, which
        // also shows that one call carries both elements.
        cache.Apply(wrapper, 3);
        EXPECT_EQ(driver->Log(), c.call);
    }
}

TEST_F(ParameterWriteTest, ConstantBufferWritesFollowTheSlotRules)
{
    constexpr uint8_t kFill = 0xEE;
    // One write into a fresh buffer filled with a marker byte. The count of bytes runs from the
    // start of the buffer to the end of the last changed byte, so gaps inside the range are
    // included.
    struct Case
    {
        const char* what;
        ValueParam param;
        int32_t count;
        // Bytes the write changes from the fill, and the words expected at their start.
        uint32_t bytes;
        std::vector<uint32_t> words;
    };
    // Gives the bit pattern of a float, so that float and integer results can be compared as the
    // same kind of word.
    const auto f = [](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    };
    // Array elements and matrix columns start 16 bytes apart: two 3x3 matrices take 2 * 3 * 16 =
    // 96 bytes and three integers take 48. A single value takes just its own size, as the 12 bytes
    // of one float3 show. Padding is written as zero, except in the float3 array, which copies the
    // source's fourth component. Matrices of 2x2 and 4x3 leave the buffer untouched.
    const Case cases[] = {
        {"3x3 matrix, two elements: columns 16 bytes apart",
         Param(3, 3, kShaderParamFloat, 2),
         2,
         96,
         {f(0), f(1), f(2), 0, f(4), f(5), f(6), 0, f(8), f(9), f(10), 0, f(16)}},
        {"2x2 matrix", Param(2, 2, kShaderParamFloat, 0), 1, 0, {}},
        {"4x3 matrix", Param(4, 3, kShaderParamFloat, 0), 1, 0, {}},
        {"4x4 matrix", Param(4, 4, kShaderParamFloat, 0), 1, 64, {f(0), f(1), f(2), f(3)}},
        {"three integers", Param(1, 1, kShaderParamInt, 3), 3, 48, {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"one integer", Param(1, 1, kShaderParamInt, 0), 1, 4, {0}},
        {"one float3", Param(1, 3, kShaderParamFloat, 0), 1, 12, {f(0), f(1), f(2)}},
        {"two float3", Param(1, 3, kShaderParamFloat, 2), 2, 32, {f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)}},
        {"two int2", Param(1, 2, kShaderParamInt, 2), 2, 32, {0, 1, 0, 0, 4, 5, 0, 0}},
    };
    // The fraction of 0.7 makes truncation visible in the integer cases. The float cases drop it
    // further down, so their expected words are whole numbers.
    std::vector<float> source(64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i) + 0.7f;
    // Scalars read one float per element.
    const float scalars[3] = {0.7f, 1.7f, 2.7f};
    for (const Case& c : cases)
    {
        // Clearing the list makes the next FindOrCreate build a new buffer from the marker bytes,
        // so nothing written by the previous case counts as changed. The writer is made afterwards
        // because it needs the new index.
        list->Clear();
        std::vector<uint8_t> fill(256, kFill);
        const int32_t index = list->FindOrCreate(ConstantBufferListGLES::MakeKey(256, 7), fill.data(), 256);
        const GlslValueWriterGLES writer = Writer(index, 1);
        const bool integer = c.param.type != kShaderParamFloat;
        std::vector<float> values = source;
        if (!integer)
            for (float& v : values)
                v = float(int(v));
        // The class of the parameter decides which write function takes it, and each reads its
        // source differently: scalars take one float per element, vectors four and matrices
        // sixteen.
        const ValueParamClass valueClass = GetValueParamClass(c.param);
        if (valueClass == kValueClassScalar)
            WriteScalarValues(writer, 0, c.param, scalars, c.count);
        else if (valueClass == kValueClassVector)
            WriteVectorValues(writer, 0, c.param, values.data(), c.count);
        else
            WriteMatrixValues(writer, 0, c.param, values.data(), c.count);
        const uint8_t* data = (*list)[size_t(index)].buffer->data;
        // Ends as one past the last byte that differs from the marker, or 0 when the write left
        // the buffer alone.
        uint32_t changed = 0;
        for (uint32_t i = 0; i < 256; ++i)
            if (data[i] != kFill)
                changed = i + 1;
        EXPECT_EQ(changed, c.bytes) << c.what;
        std::vector<uint32_t> words(c.words.size());
        std::memcpy(words.data(), data, words.size() * 4);
        EXPECT_EQ(words, c.words) << c.what;
    }
}

TEST_F(ParameterWriteTest, FloatsBecomeIntegersTowardZero)
{
    // A plain cast of a float outside the integer range is undefined in C++, so these edges need
    // rules of their own: values too large or too small stop at the nearest limit, and a NaN
    // becomes 0.
    EXPECT_EQ(TruncateToInt32(2.7f), 2);
    EXPECT_EQ(TruncateToInt32(-2.7f), -2);
    EXPECT_EQ(TruncateToInt32(1e20f), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(-1e20f), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(std::nanf("")), 0);
}

TEST_F(ParameterWriteTest, AValueBlockEndsAtItsMarkOrAtAnUnknownParameter)
{
    const std::vector<ValueParam> params = {Param(1, 1, kShaderParamFloat, 0), Param(1, 4, kShaderParamFloat, 0)};
    BuildCache(params);
    dynamic_array<ValueParam> list(kMemTempAlloc);
    for (const ValueParam& param : params)
        list.push_back(param);
    const float one = 1.5f;
    const float four[4] = {1, 2, 3, 4};
    // Each record is a header word, whose low half is the parameter's place in the list, followed
    // by its values. The first record is for parameter 1 and the second for parameter 0, so
    // records need not follow the order of the list.
    std::vector<uint32_t> stream = {(1u << 16) | 1u, 0, 0, 0, 0, (1u << 16) | 0u, 0, kValueStreamBlockEnd, 0xABCD};
    std::memcpy(&stream[1], four, 16);
    std::memcpy(&stream[6], &one, 4);
    bool malformed = false;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(stream.data());
    const uint8_t* end = ApplyValueRecords(Writer(-1, 3), list, start, &malformed);
    EXPECT_FALSE(malformed);
    // The two records take 5 and 2 words and the end mark takes one. The returned pointer is
    // therefore 8 words in, just past the mark, and the word after it is left for whoever reads
    // on.
    EXPECT_EQ(end - start, 8 * 4);
    EXPECT_EQ(cache.entries[0].stamp, 3u);
    EXPECT_EQ(std::memcmp(cache.Values(1), four, 16), 0);

    // The list holds two parameters, so index 9 names none. The number of values to skip cannot be
    // known then, and the block is reported as malformed.
    stream[0] = (1u << 16) | 9u;
    ApplyValueRecords(Writer(-1, 4), list, start, &malformed);
    EXPECT_TRUE(malformed);
}

TEST(GlesPrimitiveCounts, RangesCountTheirPrimitivesAndNeverBelowZero)
{
    // Incomplete primitives are dropped: 7 vertices make 2 triangles and 5 make 2 lines. Strips
    // subtract the vertices that only start them, so a triangle strip of 5 gives 3 and one of 1 is
    // held at 0 instead of -1. Quads count as two triangles each, so 6 vertices hold one quad and
    // give 2. An unknown topology gives 0.
    const struct
    {
        int32_t topology;
        int32_t n;
        int32_t primitives;
    } cases[] = {
        {kPrimitiveTriangles, 7, 2},     {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveTriangleStrip, 0, 0}, {kPrimitiveQuads, 6, 2},         {kPrimitiveQuads, 8, 4},
        {kPrimitiveLines, 5, 2},         {kPrimitiveLineStrip, 1, 0},     {kPrimitiveLineStrip, 0, 0},
        {kPrimitiveLineStrip, 4, 3},     {kPrimitivePoints, 9, 9},        {17, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GfxDeviceGLES::PrimitiveCount(c.topology, c.n), c.primitives) << c.topology << " " << c.n;
}

// The device's draws over the fakes: one float3 position channel in a buffer of 16 vertices.
class FakeDrawTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        // A fatal assertion in the base set-up leaves only that function. Without this check the
        // code below would go on and use a device that may not exist.
        if (HasFatalFailure())
            return;
        GfxBufferDesc desc;
        desc.size = 16 * 12;
        desc.target = kGfxBufferTargetVertex;
        // Sized for the vertex buffer's 192 bytes and used again for the index buffer, which reads
        // just the first 64 of them.
        std::vector<uint8_t> zeros(size_t(desc.size), 0);
        vertices = device->CreateBuffer(desc, zeros.data());
        desc.size = 64;
        desc.target = kGfxBufferTargetIndex;
        indices = device->CreateBuffer(desc, zeros.data());
        VertexChannelsLayout layout;
        ChannelInfo position;
        position.dimension = 3;
        // Writes the position into the start of the layout, where its first channel lies. The
        // other channels keep their defaults, so the declaration has a single attribute.
        std::memcpy(static_cast<void*>(&layout), &position, sizeof(position));
        declaration = device->GetVertexDeclaration(layout);
        stream.buffer = vertices;
        stream.stride = 12;
        driver->Clear();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed set-up, when there may be no device. The buffers are
        // deleted before the base class takes the device down, since deleting them goes through
        // it.
        if (device != nullptr)
        {
            device->DeleteBuffer(vertices);
            device->DeleteBuffer(indices);
        }
        FakeDeviceTest::TearDown();
    }

    // Both buffers are made in SetUp and deleted in TearDown through the device. The declaration
    // comes from the device as well and is not deleted here.
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamSource stream;
};

TEST_F(FakeDrawTest, DrawsCountPrimitivesAndStereoInstancingDoublesInstances)
{
    ASSERT_NE(declaration, nullptr);
    DrawBuffersRange ranges[3];
    // Six vertices hold one whole quad, counted as 2 triangles. The one-vertex line strip adds no
    // primitive but still counts as a draw call, and the strip of five adds 3 triangles.
    ranges[0].topology = kPrimitiveQuads;
    ranges[0].vertexCount = 6;
    ranges[1].topology = kPrimitiveLineStrip;
    ranges[1].vertexCount = 1;
    ranges[2].topology = kPrimitiveTriangleStrip;
    ranges[2].firstVertex = 2;
    ranges[2].vertexCount = 5;
    device->ResetFrameStats();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, ranges, 3, declaration);
    // This refers to the device's live counters, so it has to be read before the next reset. The
    // three ranges came in one DrawBuffers call and make one batch; the vertices are 6 + 1 + 5 =
    // 12.
    const GfxDeviceDrawStats& stats = device->GetFrameStats().draw;
    EXPECT_EQ(stats.drawCalls, 3);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.triangles, 2 + 0 + 3);
    EXPECT_EQ(stats.vertices, 12);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {GL_TRIANGLE_STRIP, 2, 5})), 1u) << driver->Log();

    // Without a vertex declaration nothing happens.
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, ranges, 1, nullptr);
    EXPECT_EQ(CountGLCalls(*driver, "glDraw"), 0u);

    // Stereo instancing draws each range twice: two instances for none.
    device->SetSinglePassStereo(kSinglePassStereoInstancing);
    DrawBuffersRange single;
    single.vertexCount = 3;
    // No instances is treated as one and then doubled for the two eyes, so the expected call has
    // 2. The single triangle is counted once per instance, and three instances below become six.
    single.instanceCount = 0;
    driver->Clear();
    device->ResetFrameStats();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &single, 1, declaration);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArraysInstanced", {GL_TRIANGLES, 0, 3, 2})), 1u) << driver->Log();
    EXPECT_EQ(device->GetFrameStats().draw.triangles, 2);
    single.instanceCount = 3;
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &single, 1, declaration);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArraysInstanced", {GL_TRIANGLES, 0, 3, 6})), 1u) << driver->Log();
    // Multi-view draws once as asked: the target's views take the eyes.
    device->SetSinglePassStereo(kSinglePassStereoMultiview);
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &single, 1, declaration);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArraysInstanced", {GL_TRIANGLES, 0, 3, 3})), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glDraw"), 1u) << driver->Log();
    // Returns to no stereo before the tear-down, so the mode does not outlast the test.
    device->SetSinglePassStereo(kSinglePassStereoNone);
}

// Stereo over the fakes: the device starts with the shader name registry, so that each stereo
// buffer is an entry of its own.
class FakeStereoDrawTest : public FakeDrawTest
{
protected:
    // Runs once before the first test of the suite, and so before any of its devices start. It
    // notes whether the registry was already there, because the suite may clean it up only if it
    // made it.
    static void SetUpTestSuite()
    {
        s_MadeRegistry = !IsPropertyNameRegistryCreated();
        InitializePropertyNameRegistry();
    }
    static void TearDownTestSuite()
    {
        if (s_MadeRegistry)
            CleanupPropertyNameRegistry();
    }
    // Both stereo global blocks are 1088 bytes, so the property id in the key is what tells them
    // apart. A result below zero means that the buffer does not exist.
    int32_t StereoBuffer(const char* name)
    {
        return device->GetConstantBufferList().FindIndex(ConstantBufferListGLES::MakeKey(1088, uint32_t(GetPropertyID(name))));
    }

    // Static because the suite-wide set-up and tear-down are static functions and have no fixture
    // object to keep it in.
    static bool s_MadeRegistry;
};
bool FakeStereoDrawTest::s_MadeRegistry = false;

TEST_F(FakeStereoDrawTest, StartUpGivesTheStereoBuffersTheirEyeVariants)
{
    // Eye draws read the stereo globals from the block of both eyes and the eye index from the
    // eye's own buffer.
    const ConstantBufferListGLES& buffers = device->GetConstantBufferList();
    // Turns a name and size into the buffer object, or null when the list has no such entry. The
    // test then compares the eye variants by pointer.
    const auto entry = [&](const char* name, uint32_t size) -> const ConstantBufferGLES* {
        const int32_t index = buffers.FindIndex(ConstantBufferListGLES::MakeKey(size, uint32_t(GetPropertyID(name))));
        return index >= 0 ? buffers[size_t(index)].buffer : nullptr;
    };
    // For the globals both eyes name the same buffer, as it holds the matrices of both. The eye
    // index has a separate buffer for each eye.
    const struct
    {
        const char* target;
        const char* left;
        const char* right;
        uint32_t size;
    } rows[] = {
        {"TolvaStereoGlobals", "TolvaStereoGlobals_LeftRight", "TolvaStereoGlobals_LeftRight", 1088},
        {"TolvaStereoEyeIndex", "TolvaEyeIndex_Left", "TolvaEyeIndex_Right", 16},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.target);
        const ConstantBufferGLES* target = entry(row.target, row.size);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(entry(row.left, row.size), nullptr);
        EXPECT_EQ(target->leftEye, entry(row.left, row.size));
        EXPECT_EQ(target->rightEye, entry(row.right, row.size));
    }
}

TEST_F(FakeStereoDrawTest, TransformChangesRefreshTheMonoStereoGlobals)
{
    // The left-eye entries of "TolvaStereoGlobals" are what shaders read outside a single-pass
    // pass: each transform change brings the ones it alters up to the device's own matrices.
    ConstantBufferListGLES& buffers = device->GetConstantBufferList();
    const int32_t index = StereoBuffer("TolvaStereoGlobals");
    ASSERT_GE(index, 0);
    // If the two names shared one entry, the markers written below would also land in the block of
    // both eyes and the checks could not tell the two apart.
    ASSERT_NE(index, StereoBuffer("TolvaStereoGlobals_LeftRight"));
    // Taken once and read after each update, so the test relies on UpdateData and the refresh
    // writing into the same memory.
    const uint8_t* globals = buffers[size_t(index)].buffer->data;
    const Matrix4x4f* builtins = device->GetBuiltinParamValues().matrices;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 40.0f);

    enum : uint32_t
    {
        kProj = 1,
        kView = 2,
        kInvView = 4,
        kViewProj = 8
    };
    // Each change is listed with the entries it must refresh. The view also alters its inverse and
    // the product, the projection alters itself and the product, and the explicit update alters
    // the product alone. The rows build on each other: the last one multiplies the matrices the
    // first two have set.
    const struct
    {
        const char* name;
        void (*change)(GfxDeviceGLES&, const Matrix4x4f&, const Matrix4x4f&);
        uint32_t refreshed;
    } rows[] = {
        {"view", [](GfxDeviceGLES& d, const Matrix4x4f& v, const Matrix4x4f&) { d.SetViewMatrix(v); }, kView | kInvView | kViewProj},
        {"projection", [](GfxDeviceGLES& d, const Matrix4x4f&, const Matrix4x4f& p) { d.SetProjectionMatrix(p); }, kProj | kViewProj},
        {"view-projection", [](GfxDeviceGLES& d, const Matrix4x4f&, const Matrix4x4f&) { d.UpdateViewProjectionMatrix(); }, kViewProj},
    };
    // Each matrix kind takes 128 bytes, a 64-byte matrix for the left eye and then one for the
    // right. The offsets are therefore multiples of 128, and each points to the left eye's matrix.
    const struct
    {
        uint32_t bit;
        uint32_t offset;
        int builtin;
    } entries[] = {{kProj, 0, kShaderMatProj}, {kView, 128, kShaderMatView}, {kInvView, 256, kShaderMatInvView}, {kViewProj, 384, kShaderMatViewProj}};
    float marker[16];
    std::fill(std::begin(marker), std::end(marker), 7.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every entry is overwritten with sevens before the change. A refreshed entry must then
        // equal the device's matrix, and one the change does not concern must still hold the
        // sevens, so needless writes show up too.
        for (const auto& entry : entries)
            buffers.UpdateData(index, entry.offset, marker, sizeof(marker));
        row.change(*device, view, projection);
        for (const auto& entry : entries)
        {
            SCOPED_TRACE(entry.offset);
            if ((row.refreshed & entry.bit) != 0)
            {
                EXPECT_EQ(std::memcmp(globals + entry.offset, builtins[entry.builtin].m_Data, 64), 0);
            }
            else
            {
                EXPECT_EQ(std::memcmp(globals + entry.offset, marker, 64), 0);
            }
        }
    }
    // The values are the device's: the view-projection is its projection times its view.
    Matrix4x4f product;
    // The multiplication is done again here, with the projection on the left, and compared with
    // float tolerance. This catches a wrong factor order, which the byte comparison against the
    // device's own matrix would not.
    MultiplyMatrices4x4(builtins[kShaderMatProj], view, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(globals + 384)[i], product.m_Data[i]) << i;
}

TEST_F(FakeStereoDrawTest, AnEyeOfItsOwnInAnInstancedPassHidesTheOtherEyeForTheDraw)
{
    // The per-eye stereo globals as the draw's upload carries them: the eye the pass is not
    // drawing has a zero projection and view-projection, so its instance is culled; the kept
    // matrices are back in the buffer after the draw.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.5f, 40.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    // Both eyes get the same matrices, so any difference between the eyes in an upload comes from
    // the hiding and not from the input.
    for (int32_t eye : {kStereoscopicEyeLeft, kStereoscopicEyeRight})
    {
        device->SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device->SetStereoMatrix(eye, kStereoMatrixView, view);
    }
    const uint8_t* kept = device->GetStereoImpl().GetStereoConstantBlock(1);
    ConstantBufferListGLES& buffers = device->GetConstantBufferList();
    const int32_t index = StereoBuffer("TolvaStereoGlobals_LeftRight");
    const int32_t globals = StereoBuffer("TolvaStereoGlobals");
    ASSERT_GE(index, 0);
    ASSERT_GE(globals, 0);
    ASSERT_NE(index, globals);
    // This is the buffer's memory on the CPU side, which the draw changes for its upload and must
    // put back. The kept block is what it is compared with.
    const uint8_t* copy = buffers[size_t(index)].buffer->data;
    // A program reads the stereo globals at binding 0.
    buffers.SetBinding(globals, 0);
    // The per-eye block's uploads (the eye scale-offsets tell it from the mono block).
    const auto perEyeUploads = [&] {
        // Collects pointers into the driver's list of uploads, in the order they were made. They
        // are good until that list changes, so every draw is followed by a new call. The 32 bytes
        // compared are the last ones of the 1088-byte block.
        std::vector<const std::vector<unsigned char>*> found;
        for (const auto& upload : driver->uploads)
            if (upload.size() == 1088 && std::memcmp(upload.data() + 1056, kept + 1056, 32) == 0)
                found.push_back(&upload);
        return found;
    };
    const uint8_t zero[64] = {};
    DrawBuffersRange range;
    range.vertexCount = 3;

    // Both eyes in one instanced draw: the stereo globals' binding holds the block of both eyes.
    device->SetSinglePassStereo(kSinglePassStereoInstancing);
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    // Fetched after the draw, when the upload has made sure that a GPU buffer exists. The binding
    // was given to the mono globals, yet the call expected at index 0 names the per-eye buffer:
    // the eye variant takes its place for the draw.
    const DataBufferGLES* perEye = buffers[size_t(index)].buffer->gpuBuffer;
    ASSERT_NE(perEye, nullptr);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindBufferBase", {GL_UNIFORM_BUFFER, 0, perEye->buffer})), 1u) << driver->Log();
    ASSERT_FALSE(perEyeUploads().empty()) << driver->Log();
    EXPECT_EQ(std::memcmp(perEyeUploads().back()->data(), kept, 1088), 0);

    // The left eye's matrix comes first in each pair, so drawing the left eye hides the one at
    // byte 64 and drawing the right eye hides the one at byte 0. Multi-view follows the same rule
    // as instancing.
    const struct
    {
        int32_t mode;
        int32_t activeEye;
        uint32_t hidden; // byte offset of the hidden eye's entries in each pair
    } rows[] = {
        {kSinglePassStereoInstancing, kStereoActiveEyeLeft, 64},
        {kSinglePassStereoInstancing, kStereoActiveEyeRight, 0},
        {kSinglePassStereoMultiview, kStereoActiveEyeRight, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mode * 10 + row.activeEye);
        device->SetSinglePassStereo(row.mode);
        device->SetStereoActiveEye(row.activeEye);
        driver->Clear();
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
        // What the draw read is the last upload, and none comes after the draw.
        const auto uploads = perEyeUploads();
        ASSERT_FALSE(uploads.empty()) << driver->Log();
        const unsigned char* drawn = uploads.back()->data();
        // Finds the first draw call, so that the buffer calls after it can be counted. There must
        // be none: the matrices are put back in the CPU copy, and an upload at this point would
        // only be wasted.
        const auto draw = std::find_if(driver->calls.begin(), driver->calls.end(),
                                       [](const std::string& call) { return call.rfind("glDraw", 0) == 0; });
        ASSERT_NE(draw, driver->calls.end()) << driver->Log();
        EXPECT_EQ(std::count_if(draw, driver->calls.end(), [](const std::string& call) { return call.rfind("glBuffer", 0) == 0; }), 0)
            << driver->Log();
        // Gives the other matrix of the pair: 0 when 64 is hidden and 64 when 0 is hidden.
        const uint32_t shown = 64 - row.hidden;
        // These are the offsets of the projection pair and the view-projection pair. In each, the
        // hidden eye must be all zero and the shown eye must match the kept block.
        for (uint32_t entry : {0u, 384u})
        {
            EXPECT_EQ(std::memcmp(drawn + entry + row.hidden, zero, 64), 0) << entry;
            EXPECT_EQ(std::memcmp(drawn + entry + shown, kept + entry + shown, 64), 0) << entry;
        }
        // Bytes 128 to 255 hold the view matrices of both eyes. Zeroing the projections is enough
        // to cull an instance, so the views stay as they are.
        EXPECT_EQ(std::memcmp(drawn + 128, kept + 128, 128), 0) << "views are not hidden";
        EXPECT_EQ(std::memcmp(copy, kept, 1088), 0) << "the kept matrices are back after the draw";
    }

    // Both eyes again: the draw's upload carries both eyes' matrices.
    device->SetSinglePassStereo(kSinglePassStereoInstancing);
    // The hiding must leave nothing behind: with both eyes active again the whole uploaded block
    // equals the kept one, and the draw has its two instances back.
    device->SetStereoActiveEye(kStereoActiveEyeBoth);
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    const auto uploads = perEyeUploads();
    ASSERT_FALSE(uploads.empty()) << driver->Log();
    EXPECT_EQ(std::memcmp(uploads.back()->data(), kept, 1088), 0);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArraysInstanced", {GL_TRIANGLES, 0, 3, 2})), 1u) << driver->Log();
    device->SetSinglePassStereo(kSinglePassStereoNone);
}

TEST_F(FakeDrawTest, SideBySideStereoDrawsOncePerEyeInItsViewport)
{
    // The eyes get the left and right halves of a 32 by 32 target, so the x offset in a viewport
    // call tells which eye it belongs to.
    device->SetStereoViewport(kStereoscopicEyeLeft, RectInt(0, 0, 16, 32));
    device->SetStereoViewport(kStereoscopicEyeRight, RectInt(16, 0, 16, 32));
    device->SetSinglePassStereo(kSinglePassStereoSideBySide);
    DrawBuffersRange range;
    range.vertexCount = 3;
    driver->Clear();
    device->ResetFrameStats();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    const std::string log = driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {GL_TRIANGLES, 0, 3})), 2u) << log;
    const size_t left = log.find(GLCallText("glViewport", {0, 0, 16, 32}));
    const size_t right = log.find(GLCallText("glViewport", {16, 0, 16, 32}));
    ASSERT_NE(left, std::string::npos) << log;
    ASSERT_NE(right, std::string::npos) << log;
    EXPECT_LT(left, right);
    // The range is submitted once but drawn for each eye in turn, and the statistics count both
    // passes as draw calls and as batches. Instanced stereo, by contrast, keeps one call with
    // twice the instances.
    EXPECT_EQ(device->GetFrameStats().draw.drawCalls, 2);
    EXPECT_EQ(device->GetFrameStats().draw.batches, 2);
    // An eye of its own (a per-eye pass) draws into its viewport alone.
    device->SetStereoActiveEye(kStereoActiveEyeRight);
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {GL_TRIANGLES, 0, 3})), 1u) << driver->Log();
    // Only the left viewport's absence is checked. The right one is still set from the draw
    // before, so it need not be sent again.
    EXPECT_EQ(driver->Log().find(GLCallText("glViewport", {0, 0, 16, 32})), std::string::npos) << driver->Log();
    // Both eyes again: the stereo part starts with the eye it left current (the right one) and
    // switches to the left, so no eye change is spent between draws.
    device->SetStereoActiveEye(kStereoActiveEyeBoth);
    driver->Clear();
    device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
    const std::string again = driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {GL_TRIANGLES, 0, 3})), 2u) << again;
    // The right eye's viewport is still set: the first draw comes before the left one's.
    const size_t firstDraw = again.find(GLCallText("glDrawArrays", {GL_TRIANGLES, 0, 3}));
    const size_t leftViewport = again.find(GLCallText("glViewport", {0, 0, 16, 32}));
    ASSERT_NE(leftViewport, std::string::npos) << again;
    // The order is the reverse of the first draw: the right eye needs no viewport call and is
    // drawn at once, and then the left viewport is set for the second draw. The left eye is the
    // current one afterwards.
    EXPECT_LT(firstDraw, leftViewport) << again;
    EXPECT_EQ(device->GetStereoImpl().GetActiveEye(), kStereoscopicEyeLeft);
    device->SetSinglePassStereo(kSinglePassStereoNone);

    // Procedural geometry draws from no buffers at all.
    driver->Clear();
    device->DrawNullGeometry(kPrimitivePoints, 7, 1);
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {GL_POINTS, 0, 7})), 1u) << driver->Log();
}

TEST_F(FakeDrawTest, IndirectDrawsNeedAnArgumentBufferTheDeviceKnows)
{
    // No buffer has the id 77 yet, so neither form finds its arguments and both leave GL undrawn.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(77), 0);
    device->DrawBuffersIndirect(indices, &stream, 1, declaration, kPrimitiveTriangles, ComputeBufferID(77), 0);
    EXPECT_EQ(CountGLCalls(*driver, "glDraw"), 0u) << driver->Log();

    // Set before the argument buffer is created, because such buffers belong to the compute
    // feature.
    GetGraphicsCaps().featureFlags |= kGfxFeatureCompute;
    GfxBufferDesc desc;
    // Five 32-bit words, which is the size of the arguments GL reads for an indexed indirect draw.
    desc.size = 20;
    desc.target = 0x4;
    // The id is the link between the buffer and the indirect draws, which receive the number 77
    // and not the buffer object.
    desc.bufferID = 77;
    std::vector<uint8_t> zeros(20, 0);
    GfxBuffer* arguments = device->CreateBuffer(desc, zeros.data());
    const uint32_t name = static_cast<BufferGLES*>(arguments)->dataBuffer->buffer;
    driver->Clear();
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(77), 4);
    device->DrawBuffersIndirect(indices, &stream, 1, declaration, kPrimitiveLines, ComputeBufferID(77), 0);
    // Has neither an index buffer nor a vertex declaration and must draw nothing, so the three
    // calls leave two draws in the log.
    device->DrawBuffersIndirect(nullptr, &stream, 1, nullptr, kPrimitiveLines, ComputeBufferID(77), 0);
    const std::string log = driver->Log();
    EXPECT_NE(log.find(GLCallText("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, int64_t(name)})), std::string::npos) << log;
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArraysIndirect", {GL_TRIANGLES, 4})), 1u) << log;
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawElementsIndirect", {GL_LINES, GL_UNSIGNED_SHORT, 0})), 1u) << log;
    EXPECT_EQ(CountGLCalls(*driver, "glDraw"), 2u) << log;
    device->DeleteBuffer(arguments);
    // Gone with its buffer.
    driver->Clear();
    // Deleting the buffer also removes its id from the device, so the same call that worked above
    // finds nothing now.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(77), 4);
    EXPECT_EQ(CountGLCalls(*driver, "glDraw"), 0u);
}

TEST_F(FakeDrawTest, ATopologyTheGeometryStageDoesNotExpectIsToldOnceAndStillDrawn)
{
    InitializeLogMessageOnceSet();
    // The set remembers which messages were already logged. A mismatch reported by an earlier test
    // would otherwise silence the one expected here.
    ClearLogMessageOnceSet();
    GetGraphicsCaps().featureFlags |= kGfxFeatureGeometryShaders;
    // The fake driver gives this answer when the program asks for its geometry input type. It has
    // to be in place before the program below is created, as that is when the topology is read.
    driver->programIntegers[GL_GEOMETRY_INPUT_TYPE] = GL_TRIANGLES;
    GpuProgramCreationParams params;
    GlslGpuProgramGLES program("#version 320 es\n"
                               "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                               "#ifdef GEOMETRY\nlayout(triangles) in;\nvoid main() {}\n#endif\n"
                               "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                               "Spikes", params);
    ASSERT_TRUE(program.IsStagePresent(GlslGpuProgramGLES::kGeometry));
    ASSERT_EQ(program.GetGeometryInputTopology(), int32_t(kPrimitiveTriangles));
    // The braces set every stage to null. One GLSL program holds all its stages, so filling the
    // vertex slot alone is enough to set it.
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {};
    programs[kShaderVertex] = &program;
    sets[kShaderVertex] = params.paramSet;
    device->SetShadersThreadable(programs, sets, nullptr);

    const char* const kMismatch = "The given primitive topology does not match with the topology expected by the geometry shader";
    struct Case
    {
        int32_t topology;
        uint32_t glMode;
        size_t messages;
    };
    // The matching topology says nothing; the first other one is told, later ones not again.
    const Case cases[] = {{kPrimitiveTriangles, GL_TRIANGLES, 0}, {kPrimitivePoints, GL_POINTS, 1}, {kPrimitiveLines, GL_LINES, 0}};
    for (const Case& c : cases)
    {
        // A new capture for each case counts that case's messages alone. This is how the third
        // case can show that a second mismatch stays silent while its draw still goes out.
        LogCapture log;
        DrawBuffersRange range;
        range.topology = GfxPrimitiveType(c.topology);
        range.vertexCount = 3;
        driver->Clear();
        device->DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, declaration);
        EXPECT_EQ(log.Count(kMismatch), c.messages) << c.topology << log.Text();
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDrawArrays", {c.glMode, 0, 3})), 1u) << driver->Log();
    }
    // The program is a local object, so the device has to let go of it before the test ends.
    device->SetShadersThreadable(nullptr, nullptr, nullptr);
    ClearLogMessageOnceSet();
}

TEST_F(FakeDrawTest, WithoutBaseVertexDrawsTheAttributesMoveWhenTheBaseVertexChanges)
{
    // The test depends on the fake device lacking this capability; with it the base vertex could
    // be passed to the draw and the attributes would not have to move.
    ASSERT_FALSE(GetGraphicsCaps().gles.hasDrawBaseVertex);
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& range : ranges)
    {
        range.indexCount = 3;
        range.vertexCount = 3;
        range.baseVertex = 4;
    }
    // The first two ranges share base vertex 4 and differ in where their indices start, so the
    // attribute pointer is set once for both. The third range moves it to vertex 8.
    ranges[1].firstIndex = 3;
    ranges[2].baseVertex = 8;
    device->DrawBuffers(indices, kGfxIndexFormat16, &stream, 1, ranges, 3, declaration);
    const std::string log = driver->Log();
    // Position attribute 0 points at vertex 4 once, then at vertex 8.
    EXPECT_EQ(CountGLCalls(*driver, "glVertexAttribPointer(0,3"), 2u) << log;
    // The last argument is the byte offset into the vertex buffer, the base vertex times the
    // stride of 12: 4 * 12 = 48 here and 8 * 12 = 96 for the third range.
    EXPECT_NE(log.find("glVertexAttribPointer(0,3," + std::to_string(GL_FLOAT) + ",0,12,48)"), std::string::npos) << log;
    EXPECT_NE(log.find("glVertexAttribPointer(0,3," + std::to_string(GL_FLOAT) + ",0,12,96)"), std::string::npos) << log;
    // The draws themselves start at index offsets 0, 6 and 0 without a base vertex.
    EXPECT_EQ(CountGLCalls(*driver, "glDrawElements("), 3u) << log;
    EXPECT_EQ(CountGLCalls(*driver, "glDrawElementsBaseVertex"), 0u) << log;
    // The second range starts at index 3, and 16-bit indices take 2 bytes each, so its offset is
    // 6.
    EXPECT_NE(log.find(GLCallText("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 6})), std::string::npos) << log;
}

TEST_F(FakeDrawTest, BufferWritesMapDynamicBuffersAndShadowTheOthers)
{
    GetGraphicsCaps().gles.hasMapBufferRange = true;
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* dynamic = device->CreateBuffer(desc, nullptr);
    // The fake driver hands out this memory when a buffer is mapped, so it must be as large as the
    // buffer.
    driver->mapped.assign(32, 0);
    driver->Clear();
    // A size of 0 asks for everything from the offset on. With 32 bytes and an offset of 8 the
    // mapped length is 24, which is the second number in the text expected below.
    void* mapped = device->BeginBufferWrite(dynamic, 8, 0);
    EXPECT_NE(mapped, nullptr);
    EXPECT_NE(driver->Log().find("glMapBufferRange"), std::string::npos) << driver->Log();
    EXPECT_NE(driver->Log().find(",8,24,58)"), std::string::npos) << driver->Log();
    // The byte count is what the caller really wrote. That part is flushed explicitly, and then
    // the buffer is unmapped.
    device->EndBufferWrite(dynamic, 24);
    EXPECT_EQ(CountGLCalls(*driver, "glFlushMappedBufferRange"), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glUnmapBuffer"), 1u) << driver->Log();
    // A static buffer cannot be mapped; a range past the end is refused.
    EXPECT_EQ(device->BeginBufferWrite(vertices, 0, 0), nullptr);
    LogCapture log;
    // The range would end at byte 48 of a 32-byte buffer. The refusal gives null and a log
    // message, so a caller has to check the pointer before writing.
    EXPECT_EQ(device->BeginBufferWrite(dynamic, 16, 32), nullptr);
    EXPECT_TRUE(log.Contains("buffer write range lies outside the buffer")) << log.Text();

    // Without mapping the write goes through the shadow copy and one upload.
    GetGraphicsCaps().gles.hasMapBufferRange = false;
    // The same static buffer that gave null while mapping was available now gives memory: the
    // write goes into a copy on the CPU, and EndBufferWrite uploads it. The range is one vertex of
    // 12 bytes.
    uint8_t* shadow = static_cast<uint8_t*>(device->BeginBufferWrite(vertices, 12, 12));
    ASSERT_NE(shadow, nullptr);
    std::memset(shadow, 7, 12);
    driver->Clear();
    device->EndBufferWrite(vertices, 12);
    EXPECT_EQ(CountGLCalls(*driver, "glBufferSubData"), 1u) << driver->Log();
    // The copy lives for one write and is dropped after its upload, so the pointer from
    // BeginBufferWrite must not be used any more.
    EXPECT_TRUE(static_cast<BufferGLES*>(vertices)->shadowData.empty());
    device->DeleteBuffer(dynamic);
}

TEST_F(FakeDrawTest, BufferUploadsAreCountedByTheBuffersTargets)
{
    // A reference to the live counters, which ResetFrameStats sets back in place. All the checks
    // below read through it.
    const GfxDeviceUploadStats& upload = device->GetFrameStats().upload;
    device->ResetFrameStats();
    EXPECT_EQ(upload.vertexBufferCount, 0);

    GfxBufferDesc desc;
    desc.size = 48;
    desc.target = kGfxBufferTargetVertex | kGfxBufferTargetIndex;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* both = device->CreateBuffer(desc, nullptr);
    // As long as the fixture's vertex buffer of 16 * 12 bytes, because updating it reads its whole
    // size from here. The smaller buffer uses the first 48 bytes.
    const std::vector<uint8_t> bytes(192, 3);
    struct Case
    {
        const char* what;
        int step; // 0 make a vertex buffer with data, 1 update one, 2 write the two-target buffer
        bool mapping;
        int32_t vertexCount;
        uint64_t vertexBytes;
        int32_t indexCount;
        uint64_t indexBytes;
    };
    // The counters are not reset between the rows, so each row lists running totals. The first has
    // a step of -1, which runs no branch: it checks that making the two-target buffer without data
    // has counted nothing.
    const Case cases[] = {
        {"a buffer made without data counts nothing", -1, false, 0, 0, 0, 0},
        {"a buffer made with data counts its size", 0, false, 1, 48, 0, 0},
        {"updating a vertex buffer counts its whole size", 1, false, 2, 48 + 192, 0, 0},
        {"a mapped write counts the bytes written, once per target flag", 2, true, 3, 48 + 192 + 20, 1, 20},
        {"a shadowed write counts the bytes written", 2, false, 4, 48 + 192 + 20 + 10, 2, 20 + 10},
    };
    GfxBuffer* made = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Chooses the path of the write: mapped with the capability and through the shadow copy
        // without it. Both must count alike.
        GetGraphicsCaps().gles.hasMapBufferRange = c.mapping;
        if (c.step == 0)
        {
            GfxBufferDesc vertexDesc;
            vertexDesc.size = 48;
            vertexDesc.target = kGfxBufferTargetVertex;
            made = device->CreateBuffer(vertexDesc, bytes.data());
        }
        else if (c.step == 1)
        {
            device->UpdateBuffer(vertices, bytes.data());
        }
        else if (c.step == 2)
        {
            driver->mapped.assign(48, 0);
            void* target = device->BeginBufferWrite(both, 0, 0);
            ASSERT_NE(target, nullptr);
            // The whole 48 bytes are opened, but 20 or 10 are reported as written, and that is the
            // amount counted. The buffer is both a vertex and an index buffer, so the bytes are
            // added to both totals.
            device->EndBufferWrite(both, c.mapping ? 20 : 10);
        }
        EXPECT_EQ(upload.vertexBufferCount, c.vertexCount);
        EXPECT_EQ(upload.vertexBufferBytes, c.vertexBytes);
        EXPECT_EQ(upload.indexBufferCount, c.indexCount);
        EXPECT_EQ(upload.indexBufferBytes, c.indexBytes);
    }
    device->ResetFrameStats();
    EXPECT_EQ(upload.vertexBufferBytes, 0u);
    device->DeleteBuffer(made);
    device->DeleteBuffer(both);
}
TEST_F(FakeDrawTest, AProgramsStorageBuffersAreBoundFromTheirBufferProperties)
{
    // Properties are matched to parameters by the id of their name, so the registry has to exist
    // before the parameter set and the sheets are filled.
    InitializePropertyNameRegistry();
    GpuProgramCreationParams creation;
    GlslGpuProgramGLES program("#version 310 es\n"
                               "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                               "#ifdef FRAGMENT\nlayout(std430, binding = 3) buffer _Points { vec4 p[]; };\n"
                               "out vec4 c;\nvoid main() { c = p[0]; }\n#endif\n",
                               "Points", creation);
    // What the reflection gives for that block: a buffer parameter at binding 3, after one no
    // property names.
    GpuProgramParamSet set;
    // No sheet sets this name, so binding 1 must stay empty. It stands before the real parameter
    // to show that an unmatched entry neither stops the search nor takes over the other's buffer.
    set.AddBufferParam("_Unnamed", 1, -1, nullptr);
    set.AddBufferParam("_Points", 3, -1, nullptr);
    set.SealParameters();
    // Storage buffers come with compute (turned on after the link: the fakes reflect nothing).
    GetGraphicsCaps().featureFlags |= 0x4000;
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {};
    programs[kShaderVertex] = &program;
    // Uses the set built by hand above instead of the one from the program's creation, which has
    // no storage block in it.
    sets[kShaderVertex] = &set;

    struct Case
    {
        const char* what;
        bool sheetStream; // the material's own values, or the full stream at SetShaders
        bool global;      // the property is in the global sheet, not the material's
    };
    const Case cases[] = {
        {"the material's property, set on its own", true, false},
        {"the material's property in the full stream", false, false},
        {"a global property in the full stream", false, true},
    };
    // Goes up with each case, so a binding or a lookup left over from the case before cannot pass
    // for the new one.
    uint32_t bufferID = 60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GfxBufferDesc desc;
        desc.size = 64;
        desc.target = 0x4;
        desc.bufferID = bufferID;
        GfxBuffer* points = device->CreateBuffer(desc, nullptr);
        ShaderPropertySheet material(kMemTempAlloc);
        ShaderPropertySheet global(kMemTempAlloc);
        (c.global ? global : material).SetBuffer(GetPropertyID("_Points"), int32_t(bufferID));
        driver->Clear();
        if (c.sheetStream)
        {
            // The program is set without any value stream, so the buffer can be bound only by the
            // material's properties in the next call.
            device->SetShadersThreadable(programs, sets, nullptr);
            device->SetShaderPropertiesCopied(material);
        }
        else
        {
            // The stream is a local of this block and is gone once the block ends, while the
            // program stays set. The test therefore relies on SetShadersThreadable reading the
            // values during the call.
            dynamic_array<uint8_t> values(kMemTempAlloc);
            set.WriteValueStream(&material, &global, nullptr, values, 0, nullptr, nullptr);
            const uint8_t* streams[kShaderTypeCount] = {};
            streams[kShaderVertex] = values.data();
            device->SetShadersThreadable(programs, sets, streams);
        }
        // Looks the buffer up by id to learn its GL name. Both levels are checked for null because
        // the next lines need that name.
        const BufferGLES* buffer = device->FindComputeBuffer(ComputeBufferID(bufferID));
        ASSERT_NE(buffer, nullptr);
        ASSERT_NE(buffer->dataBuffer, nullptr);
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 3, buffer->dataBuffer->buffer})), 1u)
            << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, GLCallText("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 1, buffer->dataBuffer->buffer})), 0u)
            << driver->Log();
        // Takes the program off the device before its buffer is deleted, so that nothing set
        // refers to a deleted buffer and the next case starts without a program.
        device->SetShadersThreadable(nullptr, nullptr, nullptr);
        device->DeleteBuffer(points);
        ++bufferID;
    }
}

TEST_F(FakeDrawTest, TheGeometryStagesInputPrimitiveGivesTheProgramsTopologyOrFailsItsCreation)
{
    GetGraphicsCaps().featureFlags |= kGfxFeatureGeometryShaders;
    const char* const kUnsupported = "GLSL shader program has a geometry shader with unsupported primitive input type";
    // The input is GL's answer and the topology is the device's own number for the same primitive.
    // Triangles are 0, so failure is marked by -1 and tested with >= 0. The loop and the adjacency
    // forms have no counterpart and are refused.
    const struct
    {
        const char* name;
        int32_t input;
        int32_t topology;  // -1: the creation fails
    } cases[] = {
        {"points", GL_POINTS, 5},
        {"lines", GL_LINES, 3},
        {"line strip", GL_LINE_STRIP, 4},
        {"triangles", GL_TRIANGLES, 0},
        {"triangle strip", GL_TRIANGLE_STRIP, 1},
        {"line loop", GL_LINE_LOOP, -1},
        {"triangles with adjacency", GL_TRIANGLES_ADJACENCY, -1},
        {"lines with adjacency", GL_LINES_ADJACENCY, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Set before the program is created, because the answer is read during creation. It
        // decides the result even though the source below always declares points.
        driver->programIntegers[GL_GEOMETRY_INPUT_TYPE] = c.input;
        GpuProgramCreationParams params;
        GlslGpuProgramGLES program("#version 320 es\n"
                                   "#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                                   "#ifdef GEOMETRY\nlayout(points) in;\nvoid main() {}\n#endif\n"
                                   "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                                   "Spikes", params);
        if (c.topology >= 0)
        {
            EXPECT_TRUE(program.IsUsable()) << log.Text();
            EXPECT_EQ(program.GetGeometryInputTopology(), c.topology);
            EXPECT_EQ(log.Count(kUnsupported), 0u) << log.Text();
        }
        else
        {
            // A refused input type fails the creation as a whole: the program is unusable and
            // keeps no variant. The reason and the note with the shader's name are each logged
            // once.
            EXPECT_FALSE(program.IsUsable());
            EXPECT_TRUE(program.GetVariants().empty());
            EXPECT_EQ(log.Count(kUnsupported), 1u) << log.Text();
            EXPECT_EQ(log.Count("Note: Creation of internal variant of shader 'Spikes' failed.\n"), 1u) << log.Text();
        }
    }
}

TEST_F(FakeDrawTest, TheClipDistancesTheVertexStageWritesAreEnabledForItsDraws)
{
    const struct
    {
        const char* name;
        bool hasClipDistance;
        std::vector<int64_t> enabled;
    } cases[] = {
        // The numbers after the markers, 1 and 4, are ORed into the mask: distances 0 and 2.
        {"with clip distances", true, {0x3000, 0x3002}},
        {"a context without them", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the program is created, so that both creation and draw see the same answer.
        // Without the capability the shader's markers must not lead to any enable.
        GetGraphicsCaps().gles.hasClipDistance = c.hasClipDistance;
        GpuProgramCreationParams params;
        GlslGpuProgramGLES program("#version 300 es\n"
                                   "#ifdef VERTEX\nout float HLSLcc_ClipDistances_1;\nout float HLSLcc_ClipDistances_4;\n"
                                   "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                                   "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                                   "Clipped", params);
        ASSERT_TRUE(program.IsUsable());
        driver->Clear();
        ASSERT_NE(gDeviceStateGLES, nullptr);
        // Calls the step before a draw directly, so no geometry is needed. The log was cleared
        // after the creation and holds just what this step sends.
        program.ApplyBeforeDraw(1, 0, *GLWrapperGLES::GetCurrent(), *gDeviceStateGLES);
        std::vector<int64_t> enabled;
        // Tries all eight enables from 0x3000 on and keeps those found in the log. The whole list
        // is then compared, so a distance enabled by mistake fails the test just like a missing
        // one.
        for (int64_t distance = 0x3000; distance < 0x3008; ++distance)
            if (CountGLCalls(*driver, GLCallText("glEnable", {distance})) > 0)
                enabled.push_back(distance);
        EXPECT_EQ(enabled, c.enabled) << driver->Log();
        // Back to none for the next program.
        GLWrapperGLES::GetCurrent()->SetClipDistances(0);
    }
}
} // namespace glsl_parameter_values_tests
