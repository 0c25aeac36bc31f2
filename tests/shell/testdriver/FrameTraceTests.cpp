// The trace's lines: frame, time, the registered frame fields in registration order (a
// second registration of a name replacing the first in place), then the objects; a file
// that cannot be made is refused with its reason.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/strings/String.h"
#include "scriptdata/json/JSONWrite.h"
#include "shell/testdriver/FrameTrace.h"
#include "support/TempFolder.h"

namespace
{
class FrameTraceFile : public TempFolderFixture
{
protected:
    void TearDown() override
    {
        for (const char* name : {"answer", "label", "half"})
            UnregisterTraceField(name);
        TempFolderFixture::TearDown();
    }
};

void WriteAnswer(GameObject*, JSONWrite& out, const char* name)
{
    int32_t answer = 42;
    out.Transfer(answer, name);
}

void WriteLabel(GameObject*, JSONWrite& out, const char* name)
{
    core::string label("a \"quoted\" label");
    out.Transfer(label, name);
}

void WriteHalf(GameObject*, JSONWrite& out, const char* name)
{
    float half = 0.5f;
    out.Transfer(half, name);
}

void WriteNothing(GameObject*, JSONWrite&, const char*) {}
} // namespace

TEST_F(FrameTraceFile, LinesHoldTheFrameTheTimeAndTheRegisteredFieldsInOrder)
{
    FrameTrace trace;
    std::string problem;
    ASSERT_TRUE(trace.Open(P("t.jsonl"), problem)) << problem;
    trace.SetObjectNames({"Nobody"});
    EXPECT_EQ(trace.FindMissingObjects(), std::vector<std::string>{"Nobody"});

    RegisterTraceField("answer", kTraceFrameField, &WriteAnswer);
    RegisterTraceField("label", kTraceFrameField, &WriteLabel);
    RegisterTraceField("half", kTraceObjectField, &WriteHalf); // no object is traced: never written
    trace.WriteFrame(1, 0.0);
    // Replaced in place: the order stays; a field with nothing to say writes nothing.
    RegisterTraceField("answer", kTraceFrameField, &WriteNothing);
    trace.WriteFrame(2, 0.019999999552965164);
    UnregisterTraceField("label");
    trace.WriteFrame(3, 1e-7);
    EXPECT_TRUE(trace.Close());
    EXPECT_EQ(ReadFile("t.jsonl"), "{\"frame\":1,\"time\":0.0,\"answer\":42,\"label\":\"a \\\"quoted\\\" label\",\"objects\":{}}\n"
                                   "{\"frame\":2,\"time\":0.019999999552965165,\"label\":\"a \\\"quoted\\\" label\",\"objects\":{}}\n"
                                   "{\"frame\":3,\"time\":1e-7,\"objects\":{}}\n");

    // Numbers read back exactly: the float step of the time manager's second frame here.
    EXPECT_EQ(std::strtod("0.019999999552965165", nullptr), double(0.02f));

    FrameTrace unwritable;
    EXPECT_FALSE(unwritable.Open(P("no-folder/t.jsonl"), problem));
    EXPECT_EQ(problem, "No such file or directory");
    unwritable.WriteFrame(1, 0); // nothing to write to: nothing happens
    EXPECT_TRUE(unwritable.Close());
}
