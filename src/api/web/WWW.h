#pragma once
// TolvaEngine.WWW: a download that starts when it is made, a GET of a URL or a POST of a form,
// through one web request with a buffer download handler. A coroutine yields the object and
// resumes when the transfer is done; then the body reads as bytes or text, and the error text
// covers both transport failures and HTTP error statuses. Reading the body early waits only
// for a local file and otherwise gives empty results after logging an error.
#include "api/audio/AudioClip.h"
#include "api/time/YieldInstructions.h"
#include "api/web/TolvaWebRequest.h"

namespace TolvaEngine
{
class WWW : public CustomYieldInstruction, public System::IDisposable
{
    CIL_CLASS(WWW, CustomYieldInstruction, System::IDisposable)
public:
    CIL_FIELD(internal, cilnat::Ref<Networking::TolvaWebRequest>, _webRequest);

public:
    WWW() {}
    // Raise what the web request raises (URL resolution, a refused form header).
    CIL_CONSTRUCTOR(public, explicit WWW, (cilnat::Ref<System::String> url));
    // Sent with chunked transfer off.
    CIL_CONSTRUCTOR(public, WWW, (cilnat::Ref<System::String> url, cilnat::Ref<WebForm> form));

    // The body, also of an HTTP error page; empty after a network error or while the
    // download runs.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, get_responseBytes, ());
    CIL_METHOD(public, cilnat::Ref<System::String>, get_responseText, ());
    // Null while running and after success; the native text after a network error; the
    // status with its text for a status of 400 or more.
    CIL_METHOD(public, cilnat::Ref<System::String>, get_error, ());
    CIL_METHOD(public, bool, get_isDone, ());
    // From 0 to 1, never below 0.
    CIL_METHOD(public, float, get_progress, ());
    CIL_METHOD(public, float, get_uploadProgress, ());
    CIL_METHOD(public, cilnat::Ref<System::String>, get_url, ());
    CIL_OVERRIDE_METHOD(public, bool, get_keepWaiting, ());
    // Ends the request (aborting it when it runs) and frees its handlers.
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());
    CIL_PROPERTY(responseBytes, get_responseBytes, );
    CIL_PROPERTY(responseText, get_responseText, );
    CIL_PROPERTY(error, get_error, );
    CIL_PROPERTY(isDone, get_isDone, );
    CIL_PROPERTY(progress, get_progress, );
    CIL_PROPERTY(uploadProgress, get_uploadProgress, );
    CIL_PROPERTY(url, get_url, );

    // The reason phrase of an HTTP status; the empty text for codes without one.
    CIL_STATIC_METHOD(internal, cilnat::Ref<System::String>, GetStatusText, (int64_t errorCode));

    // A clip of a finished download's audio, of the kind the URL's file extension names. The
    // clip keeps its own copy of the bytes, so the download may be disposed. An empty body,
    // or bytes the engine cannot decode, log why and give null. A null download raises
    // NullReferenceException.
    CIL_STATIC_METHOD(public, cilnat::Ref<AudioClip>, CreateAudioClip, (cilnat::Ref<WWW> download));

private:
    // True once the request is done. A local file is waited for (the engine finishes it
    // while this thread polls); any other unfinished download logs an error and gives false.
    CIL_METHOD(private, bool, WaitForLocalCompletion, ());
    // The download handler when the body may be read now, else null.
    cilnat::Ref<Networking::DownloadHandler> ReadableHandler();
    // The engine's decoding of audio bytes into a clip (null, with the reason logged).
    CIL_STATIC_METHOD(private, cilnat::Ref<AudioClip>, INTERNAL_CALL_CreateAudioClip,
                      (cilnat::Ref<cilnat::Array<uint8_t>> data, cilnat::Ref<System::String> url));
};
} // namespace TolvaEngine
