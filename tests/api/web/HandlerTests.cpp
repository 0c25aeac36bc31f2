// Download and upload handlers: data and text of a response, the text encoding its content
// type names, and the raw upload body.
#include <gtest/gtest.h>

#include "api/ApiTestSupport.h"
#include "WebNatives.h"

using namespace WebTests;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using TolvaEngine::Networking::DownloadHandler;
using TolvaEngine::Networking::DownloadHandlerBuffer;
using TolvaEngine::Networking::UploadHandlerRaw;

namespace
{
class WebHandlers : public testing::Test
{
protected:
    // Resets the shared native state so that handlers and calls of an earlier test do not show up
    // in this one.
    void SetUp() override { ResetNatives(); }

    // A buffer handler that received the bytes with the content type.
    Ref<DownloadHandler> Received(const std::string& bytes, const std::string& contentType)
    {
        Ref<DownloadHandler> handler = cilnat::NewObject<DownloadHandlerBuffer>();
        // Puts the bytes straight into the native half behind m_Ptr, so no request has to run
        // before the text or data is read.
        HandlerOf(handler->m_Ptr).bytes.assign(bytes.begin(), bytes.end());
        HandlerOf(handler->m_Ptr).contentType = contentType;
        return handler;
    }
};
} // namespace

TEST_F(WebHandlers, TheContentTypesCharsetDecidesTheTextEncoding)
{
    const std::string latin1Bytes = "caf\xE9";          // "café" in Latin-1
    const std::string utf8Text = "caf\xC3\xA9";
    // The bytes as received, and the text expected from them, written as UTF-8.
    struct Case
    {
        const char* contentType;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"text/plain; CharSet= \" ISO-8859-1 \" ; format=flowed", latin1Bytes, utf8Text},
        {"text/plain;charset='us-ascii'", "caf\xE9", "caf?"},
        {"text/html; charset=utf-8", utf8Text, utf8Text},
        {"text/html", utf8Text, utf8Text},
        {"", utf8Text, utf8Text},
        {"text/plain; charset", utf8Text, utf8Text},
    };
    LogRecorder log;
    // The charset name is matched without regard to case, quotes or surrounding spaces. The byte
    // E9 lies outside ASCII and turns into "?", while a "charset" without a value falls back to
    // UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(Text(Received(c.bytes, c.contentType)->get_text()), c.text) << c.contentType;
    // A missing or valueless charset is no reason for a warning; the next test covers the one that
    // is.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WebHandlers, AnUnknownCharsetLogsOneWarningAndDecodesAsUtf8)
{
    LogRecorder log;
    Ref<DownloadHandler> handler = Received("caf\xC3\xA9", "text/plain; charset=x-unknown");
    EXPECT_EQ(Text(handler->get_text()), "caf\xC3\xA9");
    ASSERT_EQ(log.Lines().size(), 1u);
    // The part after the colon is the encoding lookup's own exception message, including its
    // parameter name line.
    EXPECT_EQ(log.Lines()[0],
              "2 The response's charset 'x-unknown' is not supported, decoding the text as UTF-8 instead: 'x-unknown' is not a "
              "supported encoding name. For information on defining a custom encoding, see the documentation for the "
              "Encoding.RegisterProvider method.\nParameter name: name");
}

TEST_F(WebHandlers, BufferDataIsACopyPerReadAndEmptyWithoutBytes)
{
    Ref<DownloadHandler> handler = Received("abc", "");
    Ref<cilnat::Array<uint8_t>> first = handler->get_data();
    EXPECT_EQ(BytesText(first), "abc");
    // Compares object identity while first is still held: each read allocates a new array, so
    // changing one does not affect the next read.
    EXPECT_NE(handler->get_data().Get(), first.Get());
    EXPECT_EQ(BytesText(DownloadHandlerBuffer::GetBufferData(handler)), "abc");

    Ref<DownloadHandler> empty = Received("", "text/plain");
    // A buffer without bytes gives an array of length 0, whereas the base handler below gives
    // null; the text is empty for both.
    EXPECT_EQ(empty->get_data()->Length(), 0);
    EXPECT_EQ(Text(empty->get_text()), "");

    Ref<DownloadHandler> base = cilnat::NewObject<DownloadHandler>();
    EXPECT_EQ(base->get_data().Get(), nullptr);
    EXPECT_EQ(Text(base->get_text()), "");
}

TEST_F(WebHandlers, DisposeReleasesOnceAndADisposedBufferRaises)
{
    Ref<DownloadHandler> handler = Received("abc", "");
    // Taken before Dispose, because the count is checked through it afterwards.
    NativeHandler& native = HandlerOf(handler->m_Ptr);
    handler->Dispose();
    handler->Dispose();
    // The first entry comes from creating the handler in Received; the second Dispose adds
    // nothing, so the native is released once.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Create download buffer", "Release download handler"}));
    EXPECT_EQ(native.refs, 0);
    System::Exception* raised = CatchManaged([&] { handler->get_data(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "DownloadHandler has already been destroyed");
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { handler->get_text(); })), "System.NullReferenceException");
}

TEST_F(WebHandlers, ARawUploadTakesNullOrBytesButNoEmptyArray)
{
    Ref<UploadHandlerRaw> none = cilnat::NewObject<UploadHandlerRaw>(Ref<cilnat::Array<uint8_t>>());
    // A null array still creates a native handler, just one without data.
    ASSERT_NE(none->m_Ptr, nullptr);
    EXPECT_FALSE(HandlerOf(none->m_Ptr).hasData);

    Ref<UploadHandlerRaw> some = cilnat::NewObject<UploadHandlerRaw>(Bytes("xyz"));
    EXPECT_EQ(std::string(HandlerOf(some->m_Ptr).bytes.begin(), HandlerOf(some->m_Ptr).bytes.end()), "xyz");

    // Drops the calls made for the two handlers above, so the list shows what the empty array
    // alone causes.
    Calls().clear();
    System::Exception* raised = CatchManaged([] { cilnat::NewObject<UploadHandlerRaw>(Bytes("")); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
    // The argument is checked before the native handler is created, so the exception leaves
    // nothing to release.
    EXPECT_TRUE(Calls().empty()) << "no native handler for an empty array";
}
