#include "api/web/WebForm.h"

#include "api/math/Random.h"
#include "api/web/WebTranscoder.h"
#include "cilnat/System/IO.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::String;
using System::Text::Encoding;
using Bytes = cilnat::Array<uint8_t>;
using Headers = System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>;

namespace
{
constexpr int32_t kBoundaryLength = 40;
constexpr const char* kContentTypeHeader = "Content-Type";
constexpr const char* kUrlEncodedType = "application/x-www-form-urlencoded";
constexpr const char* kMultipartTypePrefix = "multipart/form-data; boundary=\"";
constexpr const char* kTextTypePrefix = "text/plain; charset=\"";
constexpr const char* kClosingQuote = "\"";
constexpr const char* kPngFileSuffix = ".png";
constexpr const char* kDataFileSuffix = ".dat";
constexpr const char* kPngType = "image/png";
constexpr const char* kDataType = "application/octet-stream";
constexpr const char* kPairSeparator = "&";
constexpr const char* kValueSeparator = "=";
constexpr const char* kDelimiter = "--";
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kContentTypePrefix = "Content-Type: ";
constexpr const char* kDispositionPrefix = "Content-disposition: form-data; name=\"";
constexpr const char* kFileNamePrefix = "; filename=\"";
constexpr const char* kWordOpening = "=?";
constexpr const char* kWordQMarker = "?Q?";
constexpr const char* kWordClosing = "?=";
constexpr uint8_t kPngSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};

Ref<Bytes> BytesOf(Ref<Encoding> encoding, Ref<String> text)
{
    return Ref<Bytes>::FromObject(encoding->GetBytes(text).Object());
}
Ref<Bytes> Ascii(const char* text) { return BytesOf(Encoding::ASCII(), String::New(text)); }

void Write(System::IO::MemoryStream& stream, Ref<Bytes> bytes) { stream.Write(bytes, 0, bytes->Length()); }

bool IsPng(Ref<Bytes> bytes)
{
    if (bytes->Length() <= int32_t(sizeof(kPngSignature)))
        return false;
    for (int32_t i = 0; i < int32_t(sizeof(kPngSignature)); ++i)
        if ((*bytes)[i] != kPngSignature[i])
            return false;
    return true;
}

// The text itself when it is printable ASCII and cannot be mistaken for an encoded word,
// else its RFC 2047 Q-encoded word.
Ref<String> HeaderWord(Ref<String> text)
{
    Ref<Encoding> utf8 = Encoding::UTF8();
    if (WebTranscoder::IsPrintableAscii(text, utf8) && !text->Contains(String::New(kWordOpening)))
        return text;
    return kWordOpening + utf8->get_WebName() + kWordQMarker + WebTranscoder::QEncode(text, utf8) + kWordClosing;
}
} // namespace

WebForm::WebForm()
{
    containsFiles = false;
    formData = List<Ref<Bytes>>::New();
    fieldNames = List<Ref<String>>::New();
    fileNames = List<Ref<String>>::New();
    types = List<Ref<String>>::New();
    boundary = Bytes::New(kBoundaryLength);
    for (int32_t i = 0; i < kBoundaryLength; ++i)
        (*boundary)[i] = BoundaryByte(Random::Range(48, 110));
}

Ref<Encoding> WebForm::get_asciiEncoding() { return Encoding::ASCII(); }

void WebForm::AddTextField(Ref<String> fieldName, Ref<String> value)
{
    AddTextField(fieldName, value, Encoding::UTF8());
}

void WebForm::AddTextField(Ref<String> fieldName, Ref<String> value, Ref<Encoding> e)
{
    // The value is encoded before anything is appended: a null value then raises with the
    // four lists still in step, instead of leaving a name without its value that would pair
    // every later name with the wrong value.
    Ref<Bytes> bytes = BytesOf(e, value);
    fieldNames->Add(fieldName);
    fileNames->Add(nullptr);
    formData->Add(bytes);
    types->Add(kTextTypePrefix + e->get_WebName() + kClosingQuote);
}

void WebForm::AddFileField(Ref<String> fieldName, Ref<Bytes> contents)
{
    AddFileField(fieldName, contents, nullptr, nullptr);
}

void WebForm::AddFileField(Ref<String> fieldName, Ref<Bytes> contents, Ref<String> fileName, Ref<String> mimeType)
{
    containsFiles = true;
    bool png = IsPng(contents);
    if (fileName.Get() == nullptr)
        fileName = fieldName + (png ? kPngFileSuffix : kDataFileSuffix);
    if (mimeType.Get() == nullptr)
        mimeType = String::New(png ? kPngType : kDataType);
    fieldNames->Add(fieldName);
    fileNames->Add(fileName);
    formData->Add(contents);
    types->Add(mimeType);
}

void WebForm::AddBytes(Ref<String> fieldName, Ref<Bytes> contents)
{
    if (contents.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    containsFiles = true;
    fieldNames->Add(fieldName);
    fileNames->Add(nullptr);
    formData->Add(contents);
    types->Add(nullptr);
}

Ref<Headers> WebForm::get_requestHeaders()
{
    Ref<Headers> headers = Headers::New();
    Ref<String> type = containsFiles ? kMultipartTypePrefix + Encoding::UTF8()->GetString(boundary) + kClosingQuote
                                     : String::New(kUrlEncodedType);
    headers->Add(String::New(kContentTypeHeader), type);
    return headers;
}

Ref<Bytes> WebForm::get_body() { return containsFiles ? MultipartBody() : UrlEncodedBody(); }

Ref<Bytes> WebForm::UrlEncodedBody()
{
    Ref<System::IO::MemoryStream> stream = System::IO::MemoryStream::New();
    Ref<Bytes> pairSeparator = Ascii(kPairSeparator);
    Ref<Bytes> valueSeparator = Ascii(kValueSeparator);
    for (int32_t i = 0; i < formData->Count(); ++i)
    {
        if (i > 0)
            Write(*stream.Get(), pairSeparator);
        Write(*stream.Get(), WebTranscoder::PercentEncode(BytesOf(Encoding::UTF8(), (*fieldNames)[i])));
        Write(*stream.Get(), valueSeparator);
        Write(*stream.Get(), WebTranscoder::PercentEncode((*formData)[i]));
    }
    return stream->ToArray();
}

Ref<Bytes> WebForm::MultipartBody()
{
    Ref<Bytes> delimiter = Ascii(kDelimiter);
    Ref<Bytes> lineBreak = Ascii(kLineBreak);
    Ref<Bytes> contentType = Ascii(kContentTypePrefix);
    Ref<Bytes> disposition = Ascii(kDispositionPrefix);
    Ref<Bytes> closingQuote = Ascii(kClosingQuote);
    Ref<Bytes> fileNamePrefix = Ascii(kFileNamePrefix);
    Ref<Encoding> utf8 = Encoding::UTF8();
    Ref<System::IO::MemoryStream> stream = System::IO::MemoryStream::New();
    System::IO::MemoryStream& out = *stream.Get();
    for (int32_t i = 0; i < formData->Count(); ++i)
    {
        Write(out, lineBreak);
        Write(out, delimiter);
        Write(out, boundary);
        Write(out, lineBreak);
        Ref<String> type = (*types)[i];
        if (type.Get() != nullptr)
        {
            Write(out, contentType);
            Write(out, BytesOf(utf8, type));
            Write(out, lineBreak);
        }
        Write(out, disposition);
        Write(out, BytesOf(utf8, HeaderWord((*fieldNames)[i])));
        Write(out, closingQuote);
        Ref<String> fileName = (*fileNames)[i];
        if (fileName.Get() != nullptr)
        {
            Write(out, fileNamePrefix);
            Write(out, BytesOf(utf8, HeaderWord(fileName)));
            Write(out, closingQuote);
        }
        Write(out, lineBreak);
        Write(out, lineBreak);
        Write(out, (*formData)[i]);
    }
    Write(out, lineBreak);
    Write(out, delimiter);
    Write(out, boundary);
    Write(out, delimiter);
    Write(out, lineBreak);
    return stream->ToArray();
}
} // namespace TolvaEngine
