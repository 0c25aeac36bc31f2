// The classes of "TolvaEngine.TolvaWebRequestModule.dll".
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/web/TolvaWebRequest.h"
#include "api/web/WebRequestUtils.h"
#include "api/web/WebTranscoder.h"
#include "cilnat/Registration.h"

namespace api
{
// Types here fall into three namespaces: the request and its handlers are under
// TolvaEngine.Networking, the form and transcoder under TolvaEngine, and the utilities under
// TolvaEngineInternal. The namespace is part of the registered name, so moving a type between them
// changes how it is looked up.
void RegisterTolvaWebRequestModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    using namespace TolvaEngine::Networking;
    using Error = TolvaWebRequest::TolvaWebRequestError;

    // The two handler base shapes stay unsealed, while the buffer and raw handlers add the sealed
    // bit to the same sequential layout.
    image.Class<DownloadHandler>("TolvaEngine.Networking", "DownloadHandler", kLayoutClass);
    image.Class<DownloadHandlerBuffer>("TolvaEngine.Networking", "DownloadHandlerBuffer", kSealed | kTypeAttrSequentialLayout);
    image.Class<UploadHandler>("TolvaEngine.Networking", "UploadHandler", kLayoutClass);
    image.Class<UploadHandlerRaw>("TolvaEngine.Networking", "UploadHandlerRaw", kSealed | kTypeAttrSequentialLayout);
    image.Class<TolvaWebRequestAsyncOperation>("TolvaEngine.Networking", "TolvaWebRequestAsyncOperation",
                                               kSealed | kTypeAttrSequentialLayout);
    // The returned record is kept because the enumeration starts out as a top-level type and is
    // turned into a nested one below.
    ClassInfo* method = EnumWithValues<TolvaWebRequest::TolvaWebRequestMethod>(
        image, "TolvaEngine.Networking", "TolvaWebRequestMethod", {{"Get", 0}, {"Post", 1}, {"Put", 2}, {"Head", 3}});
    // Value 1 is left out: Ok is 0, Unknown is 2, and the rest run without a gap to 38. A numeric
    // code is therefore not the entry's index in this list; Timeout is 14 but stands at index 13.
    ClassInfo* error = EnumWithValues<Error>(
        image, "TolvaEngine.Networking", "TolvaWebRequestError",
        {{"Ok", 0},
         {"Unknown", 2},
         {"BackendInitialization", 3},
         {"UnsupportedProtocol", 4},
         {"MalformedUrl", 5},
         {"CannotResolveProxy", 6},
         {"CannotResolveHost", 7},
         {"CannotConnectToHost", 8},
         {"AccessDenied", 9},
         {"GenericHttpError", 10},
         {"WriteFailed", 11},
         {"ReadFailed", 12},
         {"OutOfMemory", 13},
         {"Timeout", 14},
         {"PostTransmissionFailed", 15},
         {"SslConnectFailed", 16},
         {"Aborted", 17},
         {"RedirectLimitExceeded", 18},
         {"NoDataReceived", 19},
         {"SslUnsupported", 20},
         {"SendFailed", 21},
         {"ReceiveFailed", 22},
         {"SslCertificateError", 23},
         {"SslCipherUnavailable", 24},
         {"SslCaCertificateError", 25},
         {"UnrecognizedContentEncoding", 26},
         {"LoginFailed", 27},
         {"SslShutdownFailed", 28},
         {"RedirectLimitInvalid", 29},
         {"InvalidRedirect", 30},
         {"CannotModifyRequest", 31},
         {"InvalidHeaderName", 32},
         {"InvalidHeaderValue", 33},
         {"SystemHeaderOverride", 34},
         {"AlreadyTransmitted", 35},
         {"InvalidMethod", 36},
         {"NotImplemented", 37},
         {"NoInternetConnection", 38}});
    image.Class<TolvaWebRequest>("TolvaEngine.Networking", "TolvaWebRequest", kLayoutClass);
    // NestIn clears the three visibility bits before setting nested public, since they hold one
    // number and not separate flags: public (1) OR nested public (2) would give 3, which means
    // nested private. It stores a resolver function, so the declaring class is looked up when the
    // registry is finalised.
    NestIn<TolvaWebRequest>(method);
    NestIn<TolvaWebRequest>(error);

    image.Class<WebForm>("TolvaEngine", "WebForm", kSealed);
    // NotPublic is the zero visibility value, so it only spells out that the class is internal.
    // Unlike kStaticClass, this shape does not carry the BeforeFieldInit bit.
    image.Class<WebTranscoder>("TolvaEngine", "WebTranscoder", kTypeAttrNotPublic | kTypeAttrAbstract | kTypeAttrSealed);
    image.Class<TolvaEngineInternal::WebRequestUtils>("TolvaEngineInternal", "WebRequestUtils",
                                                      kTypeAttrNotPublic | kTypeAttrAbstract | kTypeAttrSealed);
}
} // namespace api
