// Web forms and their body encodings.
#include <gtest/gtest.h>

#include <set>

#include "api/ApiTestSupport.h"
#include "api/TestClasses.h"
#include "WebNatives.h"
#include "api/web/WebForm.h"
#include "api/web/WebTranscoder.h"

using namespace WebTests;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using TolvaEngine::WebForm;
using TolvaEngine::WebTranscoder;

namespace
{
// The test natives' random range gives its lower end, so every boundary byte is "0".
const std::string kBoundary(40, '0');

std::string ContentType(Ref<WebForm> form)
{
    std::string out;
    for (auto header : *form->get_requestHeaders())
        out += Text(header.Key) + ": " + Text(header.Value);
    return out;
}
} // namespace

TEST(WebFormBody, TextFieldsAreUrlEncodedInTheOrderAdded)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("player name"), S("Ana L\xC3\xAD" "a"));
    form->AddTextField(S("score"), S("10&20=30"));
    form->AddTextField(S("ascii"), S("caf\xC3\xA9"), WebForm::get_asciiEncoding());
    EXPECT_EQ(BytesText(form->get_body()), "player%20name=Ana%20L%c3%ada&score=10%2620%3d30&ascii=caf%3f");
    EXPECT_EQ(ContentType(form), "Content-Type: application/x-www-form-urlencoded");
    // Read again, the same.
    EXPECT_EQ(BytesText(form->get_body()), "player%20name=Ana%20L%c3%ada&score=10%2620%3d30&ascii=caf%3f");
}

TEST(WebFormBody, ANullValueRaisesAndLeavesTheFormUnchanged)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("a"), S("1"));
    System::Exception* raised = CatchManaged([&] { form->AddTextField(S("b"), Ref<System::String>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentNullException");
    form->AddTextField(S("c"), S("3"));
    EXPECT_EQ(BytesText(form->get_body()), "a=1&c=3") << "later values keep their names";
}

TEST(WebFormBody, OneFileSwitchesTheWholeFormToMultipart)
{
    ApiTests::NativeLog().clear();
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    int draws = 0;
    for (const std::string& line : ApiTests::NativeLog())
        draws += line == "RandomRangeInt 48 110";
    EXPECT_EQ(draws, 40);

    form->AddTextField(S("slot"), S("1"));
    form->AddFileField(S("save"), Bytes("DATA"));
    form->AddFileField(S("shot"), Bytes(std::string("\x89PNG\r\n\x1A\n!", 9)));
    form->AddFileField(S("n\xC3\xA4me one"), Bytes("x"), S("f.txt"), S("text/plain"));
    EXPECT_EQ(ContentType(form), "Content-Type: multipart/form-data; boundary=\"" + kBoundary + "\"");
    const std::string expected =
        "\r\n--" + kBoundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"slot\"\r\n\r\n1" +
        "\r\n--" + kBoundary + "\r\nContent-Type: application/octet-stream\r\nContent-disposition: form-data; name=\"save\"; filename=\"save.dat\"\r\n\r\nDATA" +
        "\r\n--" + kBoundary + "\r\nContent-Type: image/png\r\nContent-disposition: form-data; name=\"shot\"; filename=\"shot.png\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1A\n!", 9) +
        "\r\n--" + kBoundary + "\r\nContent-Type: text/plain\r\nContent-disposition: form-data; name=\"=?utf-8?Q?n=C3=A4me_one?=\"; filename=\"f.txt\"\r\n\r\nx" +
        "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(BytesText(form->get_body()), expected);
}

TEST(WebFormBody, ABytePartHasNeitherFileNameNorContentType)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("mode"), S("upload"));
    form->AddBytes(S("data"), Bytes(std::string("\x89PNG\r\n\x1A\n!\0", 10)));
    EXPECT_EQ(ContentType(form), "Content-Type: multipart/form-data; boundary=\"" + kBoundary + "\"");
    const std::string expected =
        "\r\n--" + kBoundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-disposition: form-data; name=\"mode\"\r\n\r\nupload" +
        "\r\n--" + kBoundary + "\r\nContent-disposition: form-data; name=\"data\"\r\n\r\n" + std::string("\x89PNG\r\n\x1A\n!\0", 10) +
        "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(BytesText(form->get_body()), expected) << "even PNG bytes get no file name or type";
}

TEST(WebFormBody, NullBytesRaiseAndLeaveTheFormAsItWas)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("a"), S("1"));
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { form->AddBytes(S("data"), Ref<cilnat::Array<uint8_t>>()); })),
              "System.NullReferenceException");
    EXPECT_EQ(ContentType(form), "Content-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(BytesText(form->get_body()), "a=1");
}

TEST(WebFormBody, ThePngSignatureCountsOnlyWithMoreThanEightBytes)
{
    const std::string signature("\x89PNG\r\n\x1A\n", 8);
    const std::pair<std::string, const char*> cases[] = {
        {signature + "x", "image/png"},
        {signature, "application/octet-stream"},
        {"\x89PNX\r\n\x1A\nxx", "application/octet-stream"},
    };
    for (const auto& c : cases)
    {
        Ref<WebForm> form = cilnat::NewObject<WebForm>();
        form->AddFileField(S("f"), Bytes(c.first));
        EXPECT_NE(BytesText(form->get_body()).find(std::string("Content-Type: ") + c.second + "\r\n"), std::string::npos)
            << c.first.size();
    }
}

TEST(WebFormBody, NullFileBytesRaiseAfterSwitchingToMultipart)
{
    Ref<WebForm> form = cilnat::NewObject<WebForm>();
    form->AddTextField(S("a"), S("1"));
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { form->AddFileField(S("f"), Ref<cilnat::Array<uint8_t>>()); })),
              "System.NullReferenceException");
    EXPECT_EQ(ContentType(form), "Content-Type: multipart/form-data; boundary=\"" + kBoundary + "\"");
    EXPECT_EQ(BytesText(form->get_body()).find("name=\"f\""), std::string::npos) << "nothing was added";
}

TEST(WebFormBody, BoundaryBytesCoverTheLettersAndDigitsEvenly)
{
    std::set<uint8_t> seen;
    for (int32_t r = 48; r < 110; ++r)
    {
        uint8_t b = WebForm::BoundaryByte(r);
        EXPECT_TRUE((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) << r;
        seen.insert(b);
    }
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_EQ(WebForm::BoundaryByte(57), '9');
    EXPECT_EQ(WebForm::BoundaryByte(58), 'A');
    EXPECT_EQ(WebForm::BoundaryByte(83), 'Z');
    EXPECT_EQ(WebForm::BoundaryByte(84), 'a');
}

TEST(WebTranscoderBytes, PercentDecodingOfBlanksEscapesAndTheLastTwoPositions)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a+b", "a b"},
        {"%41%62", "Ab"},
        {"%4", "%4"},
        {"x%", "x%"},
        {"%41%", "A%"},
        {"%zz", "?"},
        {"%4z", "?"},
        {"ab%4", "ab%4"},
        {"%A%", "?"},
        {"100%25", "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesText(WebTranscoder::PercentDecode(Bytes(c.first))), c.second) << c.first;
    // A pattern that matches everywhere does not hold the position still.
    EXPECT_EQ(BytesText(WebTranscoder::DecodeBytes(Bytes("ab"), 37, Bytes(""))), "  ");
}

TEST(WebTranscoderBytes, EncodingsEscapeWhatTheirTablesForbid)
{
    EXPECT_EQ(BytesText(WebTranscoder::PercentEncode(Bytes(std::string("a b/\x7F\xFF~", 7)))), "a%20b%2f%7f%ff~");
    EXPECT_EQ(Text(WebTranscoder::QEncode(S("a b=?_\xC3\xA9"), System::Text::Encoding::UTF8())), "a_b=3D=3F=5F=C3=A9");
    EXPECT_TRUE(WebTranscoder::IsPrintableAscii(Bytes(" ~")));
    EXPECT_FALSE(WebTranscoder::IsPrintableAscii(Bytes("\t")));
    EXPECT_TRUE(WebTranscoder::MatchesAt(Bytes("abc"), 3, Bytes("")));
    EXPECT_FALSE(WebTranscoder::MatchesAt(Bytes("abc"), 2, Bytes("cd")));
}
