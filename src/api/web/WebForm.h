#pragma once
// TolvaEngine.WebForm: form fields and files collected for a POST, with the request body and
// its content-type header. Text fields alone give an URL-encoded body; one file or byte part switches the
// whole form to a multipart body (RFC 2046) with a boundary of 40 random letters and digits,
// fixed for the life of the form. Names and file names that are not printable ASCII are
// written as RFC 2047 encoded words. A form only grows, and its body and headers are made
// anew on every read.
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Text/Encoding.h"

namespace TolvaEngine
{
class WebForm : public System::Object
{
    CIL_CLASS(WebForm, System::Object)
    using Bytes = cilnat::Array<uint8_t>;
    template<class T>
    using List = System::Collections::Generic::List<T>;

public:
    // Parallel lists: entry i of each describes field i, in the order added.
    CIL_FIELD(private, cilnat::Ref<List<cilnat::Ref<Bytes>>>, formData);
    CIL_FIELD(private, cilnat::Ref<List<cilnat::Ref<System::String>>>, fieldNames);
    CIL_FIELD(private, cilnat::Ref<List<cilnat::Ref<System::String>>>, fileNames);
    CIL_FIELD(private, cilnat::Ref<List<cilnat::Ref<System::String>>>, types);
    CIL_FIELD(private, cilnat::Ref<Bytes>, boundary);
    CIL_FIELD(private, bool, containsFiles);

public:
    WebForm();

    // Code page 20127.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Text::Encoding>, get_asciiEncoding, ());
    CIL_METHOD(public, void, AddTextField, (cilnat::Ref<System::String> fieldName, cilnat::Ref<System::String> value));
    // The value is encoded before anything is added, so a value the encoding refuses (null)
    // raises and leaves the form as it was.
    CIL_METHOD(public, void, AddTextField,
               (cilnat::Ref<System::String> fieldName, cilnat::Ref<System::String> value, cilnat::Ref<System::Text::Encoding> e));
    CIL_METHOD(public, void, AddFileField, (cilnat::Ref<System::String> fieldName, cilnat::Ref<Bytes> contents));
    // A file switches the form to multipart even when the call then raises (null contents:
    // NullReferenceException, nothing added). More than 8 bytes starting with the PNG
    // signature count as PNG for the default file name and mime type.
    CIL_METHOD(public, void, AddFileField,
               (cilnat::Ref<System::String> fieldName, cilnat::Ref<Bytes> contents, cilnat::Ref<System::String> fileName,
                cilnat::Ref<System::String> mimeType));
    // A bare byte part: no file name and no content-type line. It switches the form to
    // multipart; null bytes raise NullReferenceException and leave the form as it was.
    CIL_METHOD(public, void, AddBytes, (cilnat::Ref<System::String> fieldName, cilnat::Ref<Bytes> contents));
    // One entry: the content type of the body.
    CIL_METHOD(public, (cilnat::Ref<System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, cilnat::Ref<System::String>>>),
               get_requestHeaders, ());
    CIL_METHOD(public, cilnat::Ref<Bytes>, get_body, ());
    CIL_PROPERTY(asciiEncoding, get_asciiEncoding, );
    CIL_PROPERTY(requestHeaders, get_requestHeaders, );
    CIL_PROPERTY(body, get_body, );

    // The boundary byte of a draw r from 48 (inclusive) to 110 (exclusive): digits, then
    // upper-case letters, then lower-case letters, each of the 62 equally likely.
    static uint8_t BoundaryByte(int32_t r) { return uint8_t(r < 58 ? r : (r + 7 <= 90 ? r + 7 : r + 13)); }

private:
    cilnat::Ref<Bytes> UrlEncodedBody();
    cilnat::Ref<Bytes> MultipartBody();
};
} // namespace TolvaEngine
