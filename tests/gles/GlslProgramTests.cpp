// GLSL programs on Mesa's headless OpenGL ES: the stage-text fix-ups, attribute binding,
// compile and link with their error paths, parameter reflection and a uniform upload that a
// draw reads back.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "apple/EAGLContext.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gles/FakeGLDriver.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLWrapperGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GlslAttributesGLES.h"
#include "gles/GlslCompileGLES.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/GlslReflectionGLES.h"
#include "gles/UniformValueCacheGLES.h"
#include "support/LogCapture.h"

namespace
{
// The expected remainder is not stored: the test checks it by joining both halves and comparing
// them with the whole text.
struct PreambleCase
{
    const char* text;
    const char* preamble;
};

TEST(GlslFixups, ThePreambleEndsAtTheFirstLineOfCode)
{
    const PreambleCase cases[] = {
        {"#version 300 es\n#extension GL_EXT_foo : enable\n// note\nvoid main() {}\n",
         "#version 300 es\n#extension GL_EXT_foo : enable\n// note\n"},
        {"  \t\r\n/* block\n comment */\n#define A 1\nuniform vec4 c;", "  \t\r\n/* block\n comment */\n#define A 1\n"},
        // A block comment inside a directive ends the scan after it, before the define's value.
        {"#define VALUE /* why */ 3\nvoid main() {}", "#define VALUE /* why */ "},
        {"#version 300 es\n/* never closed", "#version 300 es\n/* never closed"},
        {"", ""},
        {"void main() {}", ""},
        {"#version 300 es", "#version 300 es"},
    };
    for (const PreambleCase& c : cases)
    {
        const auto parts = SplitShaderPreamble(c.text);
        EXPECT_EQ(parts.first, c.preamble) << c.text;
        // The two halves must join back to the input. A cut that drops or doubles a character
        // fails here even where the preamble itself matches, and the rows with an empty half go
        // through the same check.
        EXPECT_EQ(parts.first + parts.second, c.text);
    }
    // The define lands between the preamble and the code. Here the preamble is "#version 300
    // es\n", so the define becomes the second line and "void main" moves to the third, because
    // GLSL wants #version ahead of everything but comments and white space.
    EXPECT_EQ(AddAdrenoDefine("#version 300 es\nvoid main() {}"),
              "#version 300 es\n#define TOLVA_ADRENO_ES3 1\nvoid main() {}");
    EXPECT_EQ(AddAdrenoDefine("#version 300 es"), "#version 300 es#define TOLVA_ADRENO_ES3 1\n");
}

TEST(GlslFixups, VectorizedMatrixNamesNeedBothDigits)
{
    int32_t rows = 0, columns = 0;
    // The two digits after the prefix are read as rows, then columns, and what follows them is the
    // parameter's own name. "hlslcc_mtx4x3bones" gives 4 and 3 with "bones" left over, the name
    // the reflection test below looks up.
    EXPECT_TRUE(DecodeVectorizedMatrixName("hlslcc_mtx4x3bones", rows, columns));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 3);
    // These names stop before the first digit, before the "x" or before the second digit, or they
    // carry a 5, a 1 or letters where a dimension belongs. The outputs are not checked after a
    // refusal, so a caller has to go by the return value.
    for (const char* bad : {"hlslcc_mtx", "hlslcc_mtx4", "hlslcc_mtx4x", "hlslcc_mtx5x4m", "hlslcc_mtx4x1m", "hlslcc_mtxAxBm"})
    {
        EXPECT_FALSE(DecodeVectorizedMatrixName(bad, rows, columns)) << bad;
    }
}

TEST(GlslFixups, StageBlocksTakeTheSharedTextUnlessTheyAreTiny)
{
    // Shared text is gathered from before, between and after the blocks, and goes in front of a
    // stage's own body. For the vertex stage that is "shared;\n" and "tail;\n", then "\n vertex
    // body \n" less its trailing blank and line end. The #ifdef and #endif lines themselves do not
    // reach the result.
    const auto stages = SplitGlslStageTexts("shared;\n#ifdef VERTEX\n vertex body \n#endif\n#ifdef FRAGMENT\n#endif\n"
                                            "#ifdef HULL\n\thull\n#endif\ntail;\n");
    EXPECT_EQ(stages[GlslGpuProgramGLES::kVertex], "shared;\ntail;\n\n vertex body");
    // A block of one line end takes no shared text and trims to nothing: no fragment stage.
    EXPECT_TRUE(stages[GlslGpuProgramGLES::kFragment].empty());
    // Trimming works on the end alone: the line feed after "#ifdef HULL" and the tab before the
    // body are both still there.
    EXPECT_EQ(stages[GlslGpuProgramGLES::kHull], "shared;\ntail;\n\n\thull");
    EXPECT_TRUE(stages[GlslGpuProgramGLES::kGeometry].empty());
    EXPECT_TRUE(stages[GlslGpuProgramGLES::kDomain].empty());
    EXPECT_TRUE(stages[0].empty());
}

// One context for the suite, a wrapper brought up on it per test.
class GlslProgramTest : public FakeGLTest
{
protected:
    // Reflection turns names into property IDs, as after the engine's start-up.
    static void SetUpTestSuite()
    {
        InitializePropertyNameRegistry();
        // release() hands the context to a raw static pointer, so the suite owns it until
        // TearDownTestSuite deletes it. A null pointer is kept as it is, and SetUp then skips the
        // tests that need the context.
        context = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
    }
    static void TearDownTestSuite()
    {
        CleanupPropertyNameRegistry();
        // The context is taken off the thread before it is deleted, so that no destroyed context
        // stays current for the suites that run after this one. Deleting a null pointer does
        // nothing, which covers a machine where none was made.
        EAGLContext::ClearCurrent();
        delete context;
        context = nullptr;
    }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // GTEST_SKIP returns from SetUp at once, so the wrapper is not brought up and the test
        // body does not run. TearDown still runs after a skip, which is why it asks IsSkipped
        // before it touches GL.
        if (context == nullptr || !context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        ASSERT_EQ(wrapper.Init(2), 2);
        // The handle can be read once Init has run, and both default records given to Reset carry
        // it, so the order Init, GetCurrentContext, Reset has to stay.
        handle = wrapper.GetCurrentContext();
        wrapper.Reset(GLContextDefaultsGLES{{0, handle}, {0, handle}});
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // program is 0 while nothing was built and kGLNoName after a failed build. Neither
            // names a GL program, so both are kept away from DeleteProgram.
            if (program != 0 && program != kGLNoName)
                wrapper.DeleteProgram(program);
            // GL holds an error until someone asks for it, so a bad call anywhere in a test body
            // shows up here if the body did not read the error itself. This has to come before the
            // context is released, as glGetError needs a current one.
            EXPECT_EQ(wrapper.gl.glGetError(), GLenum(GL_NO_ERROR));
            EAGLContext::ClearCurrent();
        }
        FakeGLTest::TearDown();
    }
    // Compiles and links a vertex and a fragment stage into the fixture's program and returns
    // whether that worked. The member is overwritten by each call, so a test that builds several
    // programs deletes the previous one first.
    bool Build(const char* vertex, const char* fragment)
    {
        // All bits set is a value no test here expects from a good link. It tells a mask that was
        // left alone, as past the attribute limit, from one that was written as 0, as for a text
        // with no known names.
        mask = uint32_t(-1);
        return CompileAndLinkGlslProgram(program, vertex, fragment, nullptr, nullptr, nullptr, mask);
    }
    // GL answers -1 for a name that is not an active attribute of the linked program, so comparing
    // with a location of 0 or more also proves that the attribute survived linking.
    GLint Attribute(const char* name) const { return wrapper.gl.glGetAttribLocation(program, name); }

    // Static because the suite set-up fills it before a fixture object exists. The members below
    // it are new for each test, since GoogleTest constructs a fixture object per test.
    static EAGLContext* context;
    GLWrapperGLES wrapper;
    GLContextHandleGLES handle = kNoContext;
    uint32_t program = 0;
    uint32_t mask = 0;
};
EAGLContext* GlslProgramTest::context = nullptr;

// It reads no varying, so it links with any vertex stage used here. It also declares no float
// precision and so relies on the one the compile step inserts.
constexpr const char* kColourFragment = "#version 300 es\n"
                                        "out vec4 fragColour;\n"
                                        "void main() { fragColour = vec4(1.0); }\n";

TEST_F(GlslProgramTest, AttributesTakeTheLocationsOfTheirChannels)
{
    LogCapture log;
    ASSERT_TRUE(Build("#version 300 es\n"
                      "in vec4 in_POSITION0; in vec3 in_NORMAL0; in vec2 in_TEXCOORD0;\n"
                      "void main() { gl_Position = in_POSITION0 + vec4(in_NORMAL0, 0.0) + in_TEXCOORD0.xyxy; }\n",
                      kColourFragment))
        << log.Text();
    // The mask counts channels while locations are packed. Bits 0, 1 and 3 are set for three
    // attributes, yet their locations are 0, 1 and 2: the last attribute sits in channel 3 and
    // takes the next free location, not number 3.
    EXPECT_EQ(mask, 0b1011u);
    EXPECT_EQ(Attribute("in_POSITION0"), 0);
    EXPECT_EQ(Attribute("in_NORMAL0"), 1);
    EXPECT_EQ(Attribute("in_TEXCOORD0"), 2);
    // Build writes the next program's name over this one, so the program is deleted while its name
    // is still known.
    wrapper.DeleteProgram(program);

    // Both names of the position channel share its one location; the normal stays at 1.
    ASSERT_TRUE(Build("#version 300 es\n"
                      "// was _glesVertex\n"
                      "in vec4 in_POSITION0; in vec3 in_NORMAL0;\n"
                      "void main() { gl_Position = in_POSITION0 + vec4(in_NORMAL0, 0.0); }\n",
                      kColourFragment));
    // The GLSL comment in the vertex text also holds a known name, and names are searched for in
    // the raw text. Both position names set the same bit 0, so the mask is 0b11 and the normal is
    // not pushed to location 2.
    EXPECT_EQ(mask, 0b11u);
    EXPECT_EQ(Attribute("in_POSITION0"), 0);
    EXPECT_EQ(Attribute("in_NORMAL0"), 1);
    wrapper.DeleteProgram(program);

    // A text with none of the known names binds nothing and reads no channel.
    ASSERT_TRUE(Build("#version 300 es\n"
                      "in vec4 position;\n"
                      "void main() { gl_Position = position; }\n",
                      kColourFragment));
    // A 0 here differs from the all-ones value Build put in, so the mask was written and not
    // merely left alone.
    EXPECT_EQ(mask, 0u);
    wrapper.DeleteProgram(program);

    // Past the device's limit the error is logged, the mask keeps the caller's value and the
    // link still goes on with the locations bound so far.
    GetGraphicsCaps().gles.maxVertexAttribs = 2;
    // With a limit of 2 the position and the normal take locations 0 and 1, and the third
    // attribute is one too many. The limit changes in the capability record alone, so the driver
    // still accepts all three and the link succeeds.
    ASSERT_TRUE(Build("#version 300 es\n"
                      "in vec4 in_POSITION0; in vec3 in_NORMAL0; in vec2 in_TEXCOORD0;\n"
                      "void main() { gl_Position = in_POSITION0 + vec4(in_NORMAL0, 0.0) + in_TEXCOORD0.xyxy; }\n",
                      kColourFragment));
    EXPECT_EQ(mask, uint32_t(-1));
    // The log has been open since the first build of this test, so a count of 1 also says that the
    // three earlier builds did not print the message.
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 2)"), 1u) << log.Text();
    EXPECT_EQ(Attribute("in_POSITION0"), 0);
    EXPECT_EQ(Attribute("in_NORMAL0"), 1);
}

TEST_F(GlslProgramTest, FailedStagesLogAndLeaveNoProgram)
{
    LogCapture log;
    const char* vertex = "#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n";
    // The call to an undeclared function breaks the fragment stage alone, and the driver's compile
    // log names it. That makes the function's name a good thing to look for without depending on
    // the driver's wording.
    EXPECT_FALSE(Build(vertex, "#version 300 es\nout vec4 c;\nvoid main() { c = undefined_call(); }\n"));
    EXPECT_EQ(program, kGLNoName);
    EXPECT_TRUE(log.Contains("undefined_call")) << log.Text();
    // The stages that compiled are linked all the same: without a fragment stage that fails too.
    EXPECT_TRUE(log.Contains("-------- GLSL link")) << log.Text();

    // A link error (a varying the vertex stage never writes) prints the link log.
    log.Clear();
    // Both stages compile on their own, so the error can first appear when they are linked. The
    // fragment code has to use the input: GLSL lets an input that is declared but not read go
    // unmatched.
    EXPECT_FALSE(Build(vertex, "#version 300 es\nin vec4 missing;\nout vec4 c;\nvoid main() { c = missing * 2.0; }\n"));
    EXPECT_EQ(program, kGLNoName);
    EXPECT_TRUE(log.Contains("-------- GLSL link error: ")) << log.Text();

    // Vertex texture fetch without vertex texture units: logged, no vertex stage, no program.
    log.Clear();
    // This changes the capability record and not the driver, so the message expected below has to
    // come from the compile step's own check of the vertex text.
    GetGraphicsCaps().gles.hasVertexTextures = false;
    EXPECT_FALSE(Build("#version 300 es\nuniform sampler2D t;\nin vec4 in_POSITION0;\n"
                       "void main() { gl_Position = in_POSITION0 + texture2D(t, vec2(0.0)); }\n",
                       kColourFragment));
    EXPECT_TRUE(log.Contains("GLES20: vprog textures are used, but not supported.\n")) << log.Text();
    EXPECT_EQ(program, kGLNoName);

    // A geometry stage the device lacks fails without a word.
    log.Clear();
    // With this feature bit cleared the geometry text is refused. The vertex and fragment texts
    // are the same kind that link elsewhere in this suite, so the extra stage is what makes the
    // call fail.
    GetGraphicsCaps().featureFlags &= ~0x1000u;
    uint32_t channels = 0;
    EXPECT_FALSE(CompileAndLinkGlslProgram(program, vertex, kColourFragment, "#version 320 es\nvoid main() {}\n", nullptr,
                                           nullptr, channels));
    // The log was cleared just before the call, so the empty text shows that the return value is
    // the one sign of this failure. A caller that wants a message has to write its own.
    EXPECT_EQ(log.Text(), "");
    // A program of 0 makes TearDown skip the deletion. What the refused call leaves in the
    // variable is not checked here, so it is not passed on.
    program = 0;
}

TEST_F(GlslProgramTest, FragmentTextsGetAPrecisionOnlyWhereTheyLackOne)
{
    // Without a default float precision this fragment text does not compile on OpenGL ES.
    const char* bare = "#version 300 es\n// colour\nuniform vec4 colour;\nout vec4 c;\nvoid main() { c = colour; }\n";
    const char* vertex = "#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n";
    LogCapture log;
    // The same bare text passes here and fails below, so the inserted precision line is what makes
    // the difference. The vertex text needs no such help, because GLSL ES gives vertex stages a
    // default float precision.
    EXPECT_TRUE(Build(vertex, bare)) << log.Text();
    wrapper.DeleteProgram(program);
    // On a desktop level nothing is added and the text fails.
    GetGraphicsCaps().gles.level = 5;
    // Level 5 makes the compile step treat the context as desktop GL and leave the text alone. The
    // driver underneath is still OpenGL ES, so it refuses the float uniform that has no precision.
    EXPECT_FALSE(Build(vertex, bare));
    EXPECT_EQ(program, kGLNoName);
}

struct ValueExpectation
{
    const char* name;
    int32_t rows;
    int32_t columns;
    int32_t arraySize;
    uint8_t flags;
};

// Returns the parameter with this name, or null where the list has none. The pointer refers to an
// element of the caller's list, so it lasts as long as that list is neither changed nor destroyed.
const ValueParam* FindValue(const dynamic_array<ValueParam>& list, const char* name)
{
    // Reflection stores names as property IDs, so the string is turned into an ID once and the
    // loop compares integers.
    const int32_t id = GetPropertyID(name);
    for (const ValueParam& param : list)
    {
        if (param.name == id)
            return &param;
    }
    return nullptr;
}

TEST_F(GlslProgramTest, ReflectionDecodesBlocksMatricesArraysStructsAndSamplers)
{
    LogCapture log;
    // Each uniform is read by the code, because GL drops unused ones from the active list. The
    // loops and the run-time index into "pair" keep whole arrays active: with constant indexes GL
    // may report a smaller array. "TolvaInstancinQ" differs from the instancing prefix in its last
    // letter alone, to show that the entire prefix is compared.
    ASSERT_TRUE(Build("#version 300 es\n"
                      "in vec4 in_POSITION0;\n"
                      "uniform vec4 hlslcc_mtx4x4tolva_ObjectToWorld[4];\n"
                      "uniform vec4 hlslcc_mtx4x3bones[6];\n"
                      "uniform vec4 plain[8];\n"
                      "uniform vec4 pair[2];\n"
                      "struct Props { vec4 colour; vec4 offset; };\n"
                      "layout(std140) uniform TolvaInstancingProps { Props props[4]; };\n"
                      "layout(std140) uniform TolvaInstancinQ { vec4 other; };\n"
                      "void main() {\n"
                      "  vec4 p = in_POSITION0;\n"
                      "  for (int i = 0; i < 4; ++i) p += hlslcc_mtx4x4tolva_ObjectToWorld[i] + props[i].colour + props[i].offset;\n"
                      "  for (int i = 0; i < 6; ++i) p += hlslcc_mtx4x3bones[i];\n"
                      "  for (int i = 0; i < 8; ++i) p += plain[i];\n"
                      "  gl_Position = p + other + pair[int(p.x)];\n"
                      "}\n",
                      "#version 300 es\nprecision mediump float;\n"
                      "uniform sampler2D first; uniform mediump sampler3D second; uniform samplerCube third;\n"
                      "out vec4 c;\n"
                      "void main() { c = texture(first, vec2(0.0)) + texture(second, vec3(0.0)) + texture(third, vec3(1.0))"
                      " + vec4(gl_FragCoord.x); }\n"))
        << log.Text();
    // Sampler units are program state that glUniform1i sets on the program in use, so the program
    // is bound before reflection hands out the units.
    wrapper.UseProgram(program, false);
    GpuProgramParamSet params;
    ReferencedPropertyList names;
    ReflectGlslProgramParameters(program, params, &names);

    // The object-to-world matrix is a built-in: it fills its slot as a 4 x 4 matrix of vectors.
    const BuiltinMatrixSlot& world = params.builtinMatrices[0];
    EXPECT_EQ(world.index, wrapper.gl.glGetUniformLocation(program, "hlslcc_mtx4x4tolva_ObjectToWorld"));
    EXPECT_GE(world.index, 0);
    EXPECT_EQ(world.rowCount, 4);
    EXPECT_EQ(world.columnCount, 4);
    EXPECT_TRUE(world.vectorArray);
    // A built-in goes to its slot and is not listed as an ordinary value as well, so it cannot be
    // uploaded from two places.
    EXPECT_EQ(FindValue(params.valueParams, "tolva_ObjectToWorld"), nullptr);
    const ValueParam* bones = FindValue(params.valueParams, "bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->rowCount, 4);
    EXPECT_EQ(bones->columnCount, 3);
    // GL reports six vec4 elements. A matrix with 3 columns takes three of them, so 6 / 3 gives an
    // array of 2 matrices. The "plain" array has no matrix prefix and keeps its count of 8.
    EXPECT_EQ(bones->arraySize, 2);
    const ValueParam* plain = FindValue(params.valueParams, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->arraySize, 8);
    EXPECT_EQ(plain->index, wrapper.gl.glGetUniformLocation(program, "plain"));
    const ValueParam* pair = FindValue(params.valueParams, "pair");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->arraySize, 2);
    // GL reports arrays with their "[0]"; only a name without it would be refused.
    EXPECT_FALSE(log.Contains("GLSL: unsupported array parameter")) << log.Text();

    ASSERT_EQ(params.constantBuffers.size(), 2u);
    // The blocks are told apart by name, since GL is free to list them in either order. The -1
    // stays if the instancing block is absent, and the assertion after the loop then stops the
    // test before it is used as an index.
    int instancing = -1;
    for (size_t i = 0; i < 2; ++i)
    {
        const ConstantBufferParam& buffer = params.constantBuffers[i];
        if (buffer.name == GetPropertyID("TolvaInstancingProps"))
            instancing = int(i);
        else
        {
            EXPECT_EQ(buffer.kind, kConstantBufferOrdinary);
        }
    }
    ASSERT_GE(instancing, 0);
    const ConstantBufferParam& props = params.constantBuffers[size_t(instancing)];
    EXPECT_EQ(props.kind, kConstantBufferInstancing);
    ASSERT_EQ(props.structParams.size(), 1u);
    const StructParam& structParam = props.structParams[0];
    EXPECT_EQ(structParam.name, GetPropertyID("props"));
    // Under std140 a vec4 takes 16 bytes, so the colour and the offset make 32 bytes per element,
    // and element 1 starts at byte 32. Within an element the colour is at 0 and the offset at 16.
    EXPECT_EQ(structParam.structSize, 32);
    EXPECT_EQ(structParam.arraySize, 4);
    EXPECT_EQ(structParam.offset, 0);
    ASSERT_EQ(structParam.members.size(), 2u);
    for (const StructMember& member : structParam.members)
    {
        EXPECT_EQ(member.offset, member.name == GetPropertyID("colour") ? 0 : 16);
    }

    // Samplers take units in GL's order, and GL's own names never reach the set.
    ASSERT_EQ(params.textureParams.size(), 3u);
    for (const TextureParam& texture : params.textureParams)
    {
        // The unit is read back from the program itself, so the check covers both the recorded
        // index and the value that reached GL. Starting at -1 keeps a query that writes nothing
        // from passing as unit 0.
        GLint unit = -1;
        wrapper.gl.glGetUniformiv(program, wrapper.gl.glGetUniformLocation(program, FastPropertyName::GetName(texture.name)),
                                  &unit);
        EXPECT_EQ(unit, texture.index);
    }
    std::vector<int32_t> units;
    for (const TextureParam& texture : params.textureParams)
        units.push_back(texture.index);
    // Which sampler gets which unit depends on GL's listing order, so the units are sorted first.
    // The comparison then asks for 0, 1 and 2 with no gap and no unit used twice.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int32_t>{0, 1, 2}));
    for (const ValueParam& param : params.valueParams)
    {
        EXPECT_NE(std::strncmp(FastPropertyName::GetName(param.name), "gl_", 3), 0);
    }
}

TEST_F(GlslProgramTest, StorageBlocksTakeTheirBindingsAndCountersWithGapsKept)
{
    // Storage buffers and atomic counters come with compute.
    GetGraphicsCaps().featureFlags |= 0x4000;
    LogCapture log;
    // Two storage blocks sit at bindings 0 and 2, which leaves binding 1 empty. The name of
    // "second_counter" without its "_counter" ending matches a block, while "lonely_counter" has
    // no block to go with.
    ASSERT_TRUE(Build("#version 310 es\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n",
                      "#version 310 es\nprecision highp float;\n"
                      "layout(std430, binding = 0) buffer first { uint a[]; };\n"
                      "layout(std430, binding = 2) buffer second { uint b[]; };\n"
                      "layout(binding = 1, offset = 4) uniform atomic_uint second_counter;\n"
                      "layout(binding = 3, offset = 0) uniform atomic_uint lonely_counter;\n"
                      "out vec4 c;\n"
                      "void main() { c = vec4(float(a[0] + b[0] + atomicCounterIncrement(second_counter) + atomicCounter(lonely_counter))); }\n"))
        << log.Text();
    wrapper.UseProgram(program, false);
    GpuProgramParamSet params;
    ReflectGlslProgramParameters(program, params, nullptr);
    struct Expected
    {
        int32_t name;
        int32_t index;
        int32_t counterBinding;
        int32_t counterOffset;
    };
    // Entries stand at their binding: "first" at 0, a nameless filler for the unused 1, "second"
    // at 2. The counter at binding 1, offset 4 is merged into "second". The lonely counter has no
    // buffer, so it is appended after the blocks with index -1 and its own binding 3.
    const std::vector<Expected> expected = {
        {GetPropertyID("first"), 0, -1, 0},
        {-1, 0, -1, -1},
        {GetPropertyID("second"), 2, 1, 4},
        {GetPropertyID("lonely"), -1, 3, 0},
    };
    ASSERT_EQ(params.bufferParams.size(), expected.size()) << log.Text();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const BufferParam& param = params.bufferParams[i];
        EXPECT_EQ(param.name, expected[i].name) << i;
        EXPECT_EQ(param.index, expected[i].index) << i;
        EXPECT_EQ(param.backendValue, expected[i].counterBinding) << i;
        EXPECT_EQ(param.counterOffset, expected[i].counterOffset) << i;
    }
    // The counters are no values.
    EXPECT_TRUE(params.valueParams.empty());
    EXPECT_EQ(params.backendBufferValues.size(), 2u);
}

TEST_F(GlslProgramTest, AnUploadedUniformIsWhatTheDrawWrites)
{
    struct Case
    {
        const char* fragment;
        // The matrix values are stored column after column, so a component is at column * 3 + row:
        // m[0].y at 1, m[1].z at 5 and m[2].x at 6, holding 0.25, 0.5 and 0.75. A transposed
        // upload would read places 3, 7 and 2, which hold 0, and draw black.
        std::vector<float> values;
    };
    // Each draw writes (0.25, 0.5, 0.75, 1); the matrix is read off its diagonal, so its
    // columns must arrive in the order they were written.
    const Case cases[] = {
        {"#version 300 es\nuniform vec4 tint;\nout vec4 c;\nvoid main() { c = tint; }\n", {0.25f, 0.5f, 0.75f, 1.0f}},
        {"#version 300 es\nuniform mat3 m;\nout vec4 c;\nvoid main() { c = vec4(m[0].y, m[1].z, m[2].x, 1.0); }\n",
         {0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.5f, 0.75f, 0.0f, 0.0f}},
    };
    const GLEntryPointsGLES& gl = wrapper.gl;
    GLuint renderbuffer = 0, framebuffer = 0, buffer = 0;
    // The draws go to a small renderbuffer of their own, so the result does not depend on the
    // context having a window surface.
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl.glViewport(0, 0, 4, 4);
    // The wrapper's defaults cull and depth-test; these draws want neither.
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // One oversized triangle covers the whole target. Its long edge is the line x + y = 2, and the
    // centre of the top right pixel is at (0.75, 0.75), a sum of 1.5, so all 16 pixels lie inside
    // and no seam crosses them.
    const float triangle[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    // Location 0 is where the position channel is bound, as the first attribute test shows. This
    // set-up can therefore stay in place for both programs of the loop.
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fragment);
        LogCapture log;
        ASSERT_TRUE(Build("#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n", c.fragment))
            << log.Text();
        wrapper.UseProgram(program, false);
        GpuProgramParamSet params;
        ReflectGlslProgramParameters(program, params, nullptr);
        ASSERT_EQ(params.valueParams.size(), 1u);
        std::vector<PlainUniformGLES> uniforms;
        // The first field is a running number, so the one uniform becomes entry 0 of the cache.
        // That is the entry the copy and the stamp below refer to.
        for (const ValueParam& param : params.valueParams)
            uniforms.push_back({int32_t(uniforms.size()), param.index, param.arraySize, param.type, param.rowCount,
                                param.columnCount, param.flags});
        UniformValueCacheGLES cache;
        cache.Build(uniforms.data(), int32_t(uniforms.size()));
        // The cache packs its floats tightly: 4 for the vec4 and 9 for the mat3, with no padding
        // after a column. The copy below relies on that size, so a mismatch stops the test before
        // anything is written.
        ASSERT_EQ(cache.values.size(), c.values.size());
        // The floats are copied straight into the cache's storage, so entry 0 is stamped by hand
        // afterwards and Apply gets the same number, 1. The program must be in use by then,
        // because glUniform calls write to the current program.
        std::memcpy(cache.Values(0), c.values.data(), c.values.size() * sizeof(float));
        cache.Stamp(0, 1);
        cache.Apply(wrapper, 1);

        // The clear colour differs from the expected result in all four channels, so a draw that
        // writes nothing cannot pass.
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        // 16 pixels of 4 bytes. A row is 16 bytes, a multiple of GL's default pack alignment of 4,
        // so the rows follow each other without padding and pixel i starts at i * 4.
        uint8_t pixels[4 * 4 * 4] = {};
        gl.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The floats scaled by 255: 63.75, 127.5, 191.25 and 255. The half-way value may be
        // rounded to 127 or 128, hence the tolerance of 1 below.
        const int expected[4] = {64, 128, 191, 255};
        for (int i = 0; i < 16; ++i)
        {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(int(pixels[i * 4 + k]), expected[k], 1) << "pixel " << i << " channel " << k;
        }
        wrapper.DeleteProgram(program);
    }
    // The context is shared by the suite and outlives this test, so the enabled attribute array
    // and the bindings are put back before their objects are deleted.
    gl.glDisableVertexAttribArray(0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glDeleteBuffers(1, &buffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
}

// One text with a block per stage around shared text, as the shader data carries it.
constexpr const char* kInstancedProgram = "#version 300 es\n"
                                          "uniform vec4 tint;\n"
                                          "#ifdef VERTEX\n"
                                          "#ifndef TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE\n"
                                          "#define TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE 1\n"
                                          "#endif\n"
                                          "uniform vec4 offsets[TOLVA_RUNTIME_INSTANCING_ARRAY_SIZE];\n"
                                          "in vec4 in_POSITION0;\n"
                                          "void main() { gl_Position = in_POSITION0 + offsets[0] + tint; }\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "uniform sampler2D image;\n"
                                          "uniform sampler2D detail;\n"
                                          "out vec4 c;\n"
                                          "void main() { c = tint * texture(image, vec2(0.5)) * texture(detail, vec2(0.5)); }\n"
                                          "#endif\n";

TEST_F(GlslProgramTest, AProgramSplitsItsStagesAndLinksAVariantPerInstancingSize)
{
    LogCapture log;
    GpuProgramCreationParams params;
    GlslGpuProgramGLES glsl(kInstancedProgram, "Tinted", params);
    ASSERT_TRUE(glsl.IsUsable()) << log.Text();
    EXPECT_EQ(glsl.m_BackendValue, GlslGpuProgramGLES::kAllStages);
    for (int32_t stage : {GlslGpuProgramGLES::kVertex, GlslGpuProgramGLES::kFragment})
    {
        // rfind with a start of 0 can match at position 0 alone, so this is a starts-with test:
        // the shared lines, #version first, must head each stage's text.
        EXPECT_EQ(glsl.GetStageText(stage).rfind("#version 300 es\nuniform vec4 tint;\n", 0), 0u) << glsl.GetStageText(stage);
        EXPECT_TRUE(glsl.IsStagePresent(stage));
    }
    EXPECT_EQ(glsl.GetStageText(GlslGpuProgramGLES::kVertex).find("FRAGMENT"), std::string::npos);
    EXPECT_FALSE(glsl.IsStagePresent(GlslGpuProgramGLES::kGeometry));
    EXPECT_EQ(params.reserved, 1);
    // The constructor reflects the linked program and hands the parameters out through the
    // creation record, which the checks below read.
    ASSERT_NE(params.paramSet, nullptr);
    EXPECT_EQ(params.paramSet->textureParams.size(), 2u);
    ASSERT_EQ(glsl.GetVariants().size(), 1u);

    // In this test true goes with a change of variant. Size 0 is the variant the program starts
    // with, so asking for it changes nothing; 8 and then 4 are linked and become current.
    EXPECT_FALSE(glsl.SelectInstancingVariant(0));
    EXPECT_TRUE(glsl.SelectInstancingVariant(8)) << log.Text();
    EXPECT_TRUE(glsl.SelectInstancingVariant(4));
    std::vector<int32_t> sizes;
    for (const ProgramVariantGLES& variant : glsl.GetVariants())
        sizes.push_back(variant.instancingArraySize);
    // The sizes were asked for as 8, then 4, but the list is kept in ascending order. Linking a
    // variant can thus move others to a new position, so find a variant by its size and do not
    // hold on to an index or reference across a selection.
    EXPECT_EQ(sizes, (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(glsl.GetCurrentVariant()->instancingArraySize, 4);
    EXPECT_NE(glsl.GetCurrentVariant()->program, glsl.GetVariants()[0].program);
    // The new variant finds the same uniforms in its own program.
    const ProgramVariantGLES& four = *glsl.GetCurrentVariant();
    ASSERT_EQ(four.uniformLocations.size(), glsl.GetVariants()[0].uniformLocations.size());
    size_t tint = 0;
    // uniformLocations runs parallel to valueParams, so the place of "tint" in one list is its
    // index in the other. If the name is missing the loop ends at the list's size, and the
    // assertion stops the test before the access.
    while (tint < params.paramSet->valueParams.size() && params.paramSet->valueParams[tint].name != GetPropertyID("tint"))
        ++tint;
    ASSERT_LT(tint, four.uniformLocations.size());
    EXPECT_EQ(four.uniformLocations[tint], wrapper.gl.glGetUniformLocation(four.program, "tint"));
    // Found through the active-uniform indexes the first reflection kept; the samplers keep
    // their units (GL would start both at 0).
    const UniformIndexRecordGLES& indexes = glsl.GetUniformIndexes();
    EXPECT_EQ(indexes.valueUniformIndex.size(), params.paramSet->valueParams.size());
    ASSERT_EQ(indexes.samplerUniformIndex.size(), 2u);
    for (const char* sampler : {"image", "detail"})
    {
        GLint first = -1, variantUnit = -1;
        wrapper.gl.glGetUniformiv(glsl.GetVariants()[0].program, wrapper.gl.glGetUniformLocation(glsl.GetVariants()[0].program, sampler),
                                  &first);
        wrapper.gl.glGetUniformiv(four.program, wrapper.gl.glGetUniformLocation(four.program, sampler), &variantUnit);
        EXPECT_EQ(variantUnit, first) << sampler;
    }
    for (int32_t index : indexes.valueUniformIndex)
        EXPECT_GE(index, 0);
    // A size already linked switches without a link.
    EXPECT_TRUE(glsl.SelectInstancingVariant(8));
    // Sizes 0, 4 and 8 are still the whole list, so going back to 8 reused its program.
    EXPECT_EQ(glsl.GetVariants().size(), 3u);
    EXPECT_EQ(log.Text().find("error"), std::string::npos) << log.Text();
}

TEST_F(GlslProgramTest, AProgramThatLinksMoreVariantsKeepsItsDebugNameForThem)
{
    LogCapture log;
    GpuProgramCreationParams params;
    GlslGpuProgramGLES glsl(kInstancedProgram, "Tinted", params);
    ASSERT_TRUE(glsl.IsUsable()) << log.Text();
    // The name is set before the second variant exists. Its label must therefore come from the
    // kept name at link time, while the first program is labelled by this call or earlier.
    glsl.SetDebugName("Tinted");
    EXPECT_EQ(glsl.GetDebugName(), "Tinted") << "its stage texts are kept, so the name is too";
    ASSERT_TRUE(glsl.SelectInstancingVariant(4)) << log.Text();
    ASSERT_EQ(glsl.GetVariants().size(), 2u);
    if (GetGraphicsCaps().gles.hasDebugLabels)
    {
        for (const ProgramVariantGLES& variant : glsl.GetVariants())
        {
            char label[32] = {};
            int32_t length = 0;
            wrapper.GetObjectLabel(kGLLabelProgram, variant.program, sizeof(label), &length, label);
            EXPECT_STREQ(label, "Tinted") << variant.instancingArraySize;
        }
    }
}

TEST_F(GlslProgramTest, FailedOrOversizedProgramsAreUnusable)
{
    LogCapture log;
    {
        // No instancing marker: a new size keeps the current variant.
        GpuProgramCreationParams params;
        // No shared text stands around the blocks, so each carries its own #version line. The text
        // does not mention the instancing array size, so linking it for another size would bring
        // nothing new, and the call reports false.
        GlslGpuProgramGLES plain("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                                 "#ifdef FRAGMENT\n#version 300 es\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                                 nullptr, params);
        ASSERT_TRUE(plain.IsUsable()) << log.Text();
        EXPECT_FALSE(plain.SelectInstancingVariant(4));
        EXPECT_EQ(plain.GetVariants().size(), 1u);
    }
    {
        GpuProgramCreationParams params;
        GlslGpuProgramGLES broken("#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = nothing; }\n#endif\n"
                                  "#ifdef FRAGMENT\n#version 300 es\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                                  nullptr, params);
        EXPECT_FALSE(broken.IsUsable());
        // A first link that fails leaves the list empty, so there is no variant 0 to fall back on
        // and IsUsable has to be asked first.
        EXPECT_TRUE(broken.GetVariants().empty());
        EXPECT_TRUE(log.Contains("nothing")) << log.Text();
        EXPECT_EQ(log.Count("Note: Creation of internal variant of shader '<unknown>' failed.\n"), 1u) << log.Text();
    }
    {
        // Through the factory the note names the shader the creation record gives.
        GpuProgramCreationParams params;
        params.shaderName = "Broken";
        const std::string source = "#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = nothing; }\n#endif\n"
                                   "#ifdef FRAGMENT\n#version 300 es\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
        // The factory takes the text as bytes with a length and returns an object the caller owns.
        // It does so even when the text fails to compile, so a non-null result does not mean a
        // usable program.
        std::unique_ptr<GpuProgram> made(CreateGlslGpuProgramGLES(kGpuProgramGLSLFirst, reinterpret_cast<const uint8_t*>(source.data()),
                                                                  source.size(), params));
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(made->IsUsable());
        EXPECT_EQ(log.Count("Note: Creation of internal variant of shader 'Broken' failed.\n"), 1u) << log.Text();
    }
    {
        GetGraphicsCaps().maxTextureUnits = 0;
        GpuProgramCreationParams params;
        GlslGpuProgramGLES textured(kInstancedProgram, "Tinted", params);
        EXPECT_FALSE(textured.IsUsable());
        // The program did link, which is why it has a variant. The texture count is held against
        // the limit afterwards: two samplers against 0 units mark it unusable.
        EXPECT_EQ(textured.GetVariants().size(), 1u);
        EXPECT_EQ(log.Count("Warning: Shader 'Tinted' exceeds the number of texture image units, marking as unsupported.\n"), 1u);
    }
    {
        GpuProgramCreationParams params;
        GlslGpuProgramGLES empty("", nullptr, params);
        // An empty text counts as usable although nothing is linked. Code that asks for the
        // current variant must not take IsUsable as proof that one exists.
        EXPECT_TRUE(empty.IsUsable());
        EXPECT_TRUE(empty.GetVariants().empty());
        EXPECT_FALSE(empty.SelectInstancingVariant(4));
    }
}

// Reflection over the GL fakes, for what Mesa never reports: array names without "[0]" and
// vectorized matrix names too short to hold their dimensions.
struct FakeUniform
{
    const char* name;
    GLenum type;
    GLint size;
};
// One uniform per rule: "bones" is an array GL names without "[0]", "fine[0]" is the well-formed
// one, "hlslcc_mtx4x" ends before its column digit, and the last is a "gl_" name. Of the four,
// just "fine" should become a value.
const FakeUniform kFakeUniforms[] = {
    {"bones", GL_FLOAT_VEC4, 4},
    {"fine[0]", GL_FLOAT_VEC4, 2},
    {"hlslcc_mtx4x", GL_FLOAT_VEC4, 4},
    {"gl_DepthRange.near", GL_FLOAT, 1},
};

class FakeReflectionTest : public FakeGLTest
{
protected:
    static void SetUpTestSuite() { InitializePropertyNameRegistry(); }
    static void TearDownTestSuite() { CleanupPropertyNameRegistry(); }
};

// The fake entry point that fills this is a lambda without captures, since it has to fit a plain
// GL function pointer. It cannot reach the test's locals, hence the global, and each case clears
// it before compiling.
std::vector<std::string> gCompiledTexts;

TEST_F(FakeReflectionTest, EachStageCompilesTheTextEditedForTheDriver)
{
    const char* kExternalVertex = "#version 100\n#extension GL_OES_EGL_image_external : require\nattribute vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = in_POSITION0; }\n";
    const char* kPlainFragment = "#version 100\n// colour\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const struct
    {
        int32_t level;
        bool adreno, nvidia, vertexTextures, highp;
        const char* vertex;
        const char* fragment;
        const char* compiledVertex;
        const char* compiledFragment;
    } cases[] = {
        // An ES context gives the fragment text a default precision after its preamble.
        {1, false, false, true, false, kExternalVertex, kPlainFragment, kExternalVertex,
         "#version 100\n// colour\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
        {2, false, false, true, true, kExternalVertex, kPlainFragment, kExternalVertex,
         "#version 100\n// colour\nprecision highp float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
        // A precision anywhere in the text, or a desktop context, adds none.
        {1, false, false, true, false, kExternalVertex, "#version 100\nvoid main() { }\nprecision mediump float;\n", kExternalVertex,
         "#version 100\nvoid main() { }\nprecision mediump float;\n"},
        {5, false, false, true, false, kExternalVertex, kPlainFragment, kExternalVertex, kPlainFragment},
        // Adreno: both texts get the define after their preamble; the fragment's precision line is
        // code, so the define lands before it.
        {2, true, false, true, false, kExternalVertex, kPlainFragment,
         "#version 100\n#extension GL_OES_EGL_image_external : require\n#define TOLVA_ADRENO_ES3 1\nattribute vec4 in_POSITION0;\n"
         "void main() { gl_Position = in_POSITION0; }\n",
         "#version 100\n// colour\n#define TOLVA_ADRENO_ES3 1\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
        // NVIDIA without vertex texture units: the external-image extension line goes, its line feed stays.
        {2, false, true, false, false, kExternalVertex, kPlainFragment,
         "#version 100\n\nattribute vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n",
         "#version 100\n// colour\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
        {2, false, true, true, false, kExternalVertex, kPlainFragment, kExternalVertex,
         "#version 100\n// colour\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
    };
    GLWrapperGLES wrapper;
    wrapper.Init(2, ResolveAllFakeGLEntryPoints);
    // Replaced after Init, which fills the table and would otherwise put its own entry back. The
    // driver may be given a text in several pieces, so they are joined before the comparison. The
    // lengths are ignored, which holds as long as each piece ends in a zero.
    wrapper.gl.glShaderSource = [](GLuint, GLsizei count, const GLchar* const* texts, const GLint*) {
        std::string text;
        for (GLsizei i = 0; i < count; ++i)
            text += texts[i];
        gCompiledTexts.push_back(text);
    };
    for (const auto& c : cases)
    {
        // All five settings are written for each case, so no row inherits a flag from the one
        // before it.
        GLESCaps& gles = GetGraphicsCaps().gles;
        gles.level = c.level;
        gles.isAdreno = c.adreno;
        gles.isNVIDIA = c.nvidia;
        gles.hasVertexTextures = c.vertexTextures;
        gles.hasHighpFragmentFloat = c.highp;
        gCompiledTexts.clear();
        uint32_t program = 0, channels = 0;
        EXPECT_TRUE(CompileAndLinkGlslProgram(program, c.vertex, c.fragment, nullptr, nullptr, nullptr, channels));
        // One text per stage, the vertex stage first, which is what the two indexes below rely on.
        // With any other count the indexed reads could run past the end.
        ASSERT_EQ(gCompiledTexts.size(), 2u) << "level " << c.level;
        EXPECT_EQ(gCompiledTexts[0], c.compiledVertex) << "level " << c.level << " adreno " << c.adreno << " nvidia " << c.nvidia;
        EXPECT_EQ(gCompiledTexts[1], c.compiledFragment) << "level " << c.level << " adreno " << c.adreno << " nvidia " << c.nvidia;
        wrapper.DeleteProgram(program);
    }
}

TEST_F(FakeReflectionTest, ArraysWithoutTheirFirstElementAndShortMatrixNamesAreRefused)
{
    GLWrapperGLES wrapper;
    wrapper.Init(2, ResolveAllFakeGLEntryPoints);
    // Without uniform buffers reflection keeps to the plain uniforms, so the block queries need no
    // fakes here.
    GetGraphicsCaps().gles.hasUniformBuffers = false;
    wrapper.gl.glGetProgramiv = [](GLuint, GLenum pname, GLint* value) {
        *value = pname == GL_ACTIVE_UNIFORMS ? GLint(std::size(kFakeUniforms)) : 0;
    };
    wrapper.gl.glGetActiveUniform = [](GLuint, GLuint index, GLsizei bufSize, GLsizei*, GLint* size, GLenum* type, GLchar* name) {
        const FakeUniform& uniform = kFakeUniforms[index];
        *size = uniform.size;
        *type = uniform.type;
        std::snprintf(name, size_t(bufSize), "%s", uniform.name);
    };
    // The location is the length of the name asked for, which lets the test see which spelling was
    // looked up. "fine[0]" gives 7 and "fine" would give 4, so the index of 7 below shows that the
    // full name went to GL.
    wrapper.gl.glGetUniformLocation = [](GLuint, const GLchar* name) -> GLint { return GLint(std::strlen(name)); };
    LogCapture log;
    GpuProgramParamSet params;
    ReflectGlslProgramParameters(700, params, nullptr);
    EXPECT_EQ(log.Count("GLSL: unsupported array parameter 'bones'"), 1u) << log.Text();
    EXPECT_EQ(log.Count("GLSL: Invalid matrix dimensions in shader!"), 1u) << log.Text();
    // The one good array keeps its name without the index; "gl_" names are GL's own.
    ASSERT_EQ(params.valueParams.size(), 1u);
    EXPECT_EQ(params.valueParams[0].name, GetPropertyID("fine"));
    EXPECT_EQ(params.valueParams[0].arraySize, 2);
    EXPECT_EQ(params.valueParams[0].index, 7);
}

// Uniforms of one block (index 0) or of none (-1), at block offsets; names with "]." are
// block members GL gives no location.
struct FakeBlockUniform
{
    const char* name;
    GLenum type;
    // The order of the rows below matters too: the member at offset 16 comes before the one at 0,
    // so the struct's start is first taken too high and must be corrected.
    GLint block, offset;
};
const FakeBlockUniform kFakeBlockUniforms[] = {
    {"hlslcc_mtx4x4wrong", GL_FLOAT, -1, 0},
    {"hlslcc_zcmpshadow", GL_SAMPLER_2D_SHADOW, -1, 0},
    {"later[2].colour", GL_FLOAT_VEC4, 0, 64},
    {"lonely[0].colour", GL_FLOAT_VEC4, 0, 128},
    {"outside[0].colour", GL_FLOAT_VEC4, -1, 0},
    {"props[0].offset", GL_FLOAT_VEC4, 0, 16},
    {"props[0].colour", GL_FLOAT_VEC4, 0, 0},
};

TEST_F(FakeReflectionTest, StructMembersAndVectorizedMatricesGLCannotPlaceAreRefused)
{
    GLWrapperGLES wrapper;
    wrapper.Init(2, ResolveAllFakeGLEntryPoints);
    GetGraphicsCaps().gles.hasUniformBuffers = true;
    wrapper.gl.glGetProgramiv = [](GLuint, GLenum pname, GLint* value) {
        *value = pname == GL_ACTIVE_UNIFORMS ? GLint(std::size(kFakeBlockUniforms)) : pname == GL_ACTIVE_UNIFORM_BLOCKS ? 1 : 0;
    };
    wrapper.gl.glUniformBlockBinding = [](GLuint, GLuint, GLuint) {};
    // The name begins with the instancing prefix, which is what makes the block an instancing one
    // in the checks at the end.
    wrapper.gl.glGetActiveUniformBlockName = [](GLuint, GLuint, GLsizei size, GLsizei*, GLchar* name) {
        std::snprintf(name, size_t(size), "%s", "TolvaInstancingBlock");
    };
    wrapper.gl.glGetActiveUniformBlockiv = [](GLuint, GLuint, GLenum, GLint* value) { *value = 256; };
    wrapper.gl.glGetActiveUniform = [](GLuint, GLuint index, GLsizei bufSize, GLsizei*, GLint* size, GLenum* type, GLchar* name) {
        *size = 1;
        *type = kFakeBlockUniforms[index].type;
        std::snprintf(name, size_t(bufSize), "%s", kFakeBlockUniforms[index].name);
    };
    wrapper.gl.glGetUniformLocation = [](GLuint, const GLchar* name) -> GLint {
        return std::strstr(name, "].") != nullptr ? -1 : GLint(std::strlen(name));
    };
    // Real rows have small indexes, and 100 and 101 stand for the members of props[1], which are
    // not in the active list. They answer with their offsets, 32 and 48, so either member measures
    // the same struct: 32 - 0 or 48 - 16.
    wrapper.gl.glGetActiveUniformsiv = [](GLuint, GLsizei, const GLuint* indices, GLenum pname, GLint* value) {
        // Element 1 of "props" sits 32 bytes after element 0.
        if (indices[0] >= 100)
        {
            *value = indices[0] == 100 ? 32 : 48;
            return;
        }
        const FakeBlockUniform& uniform = kFakeBlockUniforms[indices[0]];
        *value = pname == GL_UNIFORM_BLOCK_INDEX ? uniform.block : uniform.offset;
    };
    wrapper.gl.glGetUniformIndices = [](GLuint, GLsizei, const GLchar* const* names, GLuint* indices) {
        const std::string name(names[0]);
        // The other names get GL_INVALID_INDEX. "lonely" has no element 1 to measure against, so
        // the size of its struct cannot be worked out and it is refused.
        indices[0] = name == "props[1].colour" ? 100u : name == "props[1].offset" ? 101u : GL_INVALID_INDEX;
    };

    // Without instancing no struct member is read.
    GetGraphicsCaps().hasInstancing = false;
    {
        LogCapture log;
        GpuProgramParamSet params;
        ReflectGlslProgramParameters(700, params, nullptr);
        EXPECT_EQ(log.Count("GLSL: ignoring struct parameter 'props[0].colour'."), 1u) << log.Text();
        // The five are "later", "lonely", "outside" and the two members of "props". The bad matrix
        // and the shadow sampler are no struct members and do not add to the count.
        EXPECT_EQ(log.Count("GLSL: ignoring struct parameter"), 5u) << log.Text();
        ASSERT_EQ(params.constantBuffers.size(), 1u);
        EXPECT_TRUE(params.constantBuffers[0].structParams.empty());
    }

    GetGraphicsCaps().hasInstancing = true;
    // A fresh log and parameter set keep the counts and lists of the pass without instancing out
    // of the checks below.
    LogCapture log;
    GpuProgramParamSet params;
    ReflectGlslProgramParameters(700, params, nullptr);
    EXPECT_EQ(log.Count("GLSL: Invalid type in hlslcc vectorized matrix"), 1u) << log.Text();
    EXPECT_EQ(log.Count("GLSL: unexpected struct parameter 'later[2].colour'."), 1u) << log.Text();
    EXPECT_EQ(log.Count("GLSL: Cannot determine the struct size for 'lonely'."), 1u) << log.Text();
    EXPECT_EQ(log.Count("GLSL: struct parameter 'outside[0].colour' resides outside of a uniform block."), 1u) << log.Text();
    // The shadow sampler loses its prefix; the matrix GL gave as floats is not registered.
    ASSERT_EQ(params.textureParams.size(), 1u);
    EXPECT_EQ(params.textureParams[0].name, GetPropertyID("shadow"));
    EXPECT_EQ(params.textureParams[0].index, 0);
    EXPECT_TRUE(params.valueParams.empty());
    // One struct, its start moved down to the lower member, offsets counted from there.
    ASSERT_EQ(params.constantBuffers.size(), 1u);
    EXPECT_EQ(params.constantBuffers[0].kind, kConstantBufferInstancing);
    ASSERT_EQ(params.constantBuffers[0].structParams.size(), 1u);
    const StructParam& props = params.constantBuffers[0].structParams[0];
    EXPECT_EQ(props.name, GetPropertyID("props"));
    EXPECT_EQ(props.offset, 0);
    EXPECT_EQ(props.structSize, 32);
    // The block reports 256 bytes, room for eight structs of 32, yet the array size is 1. It is
    // not worked out from the block's size; element 0 is the one GL listed.
    EXPECT_EQ(props.arraySize, 1);
    ASSERT_EQ(props.members.size(), 2u);
    for (const StructMember& member : props.members)
    {
        // "offset" was read first and stood at 0 from the first start of 16. When "colour" moved
        // the start down to 0, the earlier member had to be shifted to 16 to keep its place in the
        // block.
        EXPECT_EQ(member.offset, member.name == GetPropertyID("colour") ? 0 : 16) << FastPropertyName::GetName(member.name);
    }
}
} // namespace

