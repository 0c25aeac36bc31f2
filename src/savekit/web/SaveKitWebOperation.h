#pragma once
// The enumerators of the web storage's operations. The first step sends the request and
// yields it (the coroutine runner waits until it is done); the second examines the response
// and ends. State 0 not started, 1 waiting for the request, -1 finished; the state is -1
// while a step runs, so a step that raises leaves the enumerator finished. None can start
// over: Reset raises NotSupportedException.
#include "api/web/WWW.h"
#include "api/web/WebForm.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Markers.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/web/SaveKitWeb.h"

namespace TolvaEngine
{
class Texture2D;
}

namespace savekit
{
class SaveKitWebOperation : public System::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    CIL_CLASS(SaveKitWebOperation, System::Object, System::Collections::IEnumerator, System::IDisposable)
public:
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kFinished = -1;

    CIL_FIELD(public, Ref<SaveKitWeb>, web);
    CIL_FIELD(public, int32_t, state);
    CIL_FIELD(public, Ref<System::Object>, current);
    CIL_FIELD(public, bool, disposing);

    CIL_OVERRIDE_METHOD(public, bool, MoveNext, ());
    CIL_OVERRIDE_METHOD(public, Ref<System::Object>, get_Current, ()) { return current; }
    CIL_OVERRIDE_METHOD(public, void, Reset, ());
    CIL_OVERRIDE_METHOD(public, void, Dispose, ());
    CIL_PROPERTY(Current, get_Current, );

protected:
    SaveKitWebOperation() {}
    // The first step's request, after the running check.
    virtual Ref<TolvaEngine::WWW> Send() = 0;
    // After the second step, also when its response check raised.
    virtual void Finished() {}
    // Dispose while the request runs.
    virtual void DisposeWaiting() {}
    // A request of the form to the raw identifier, secret options taken out.
    Ref<TolvaEngine::WWW> Post(Ref<TolvaEngine::WebForm> form);
};

// Upload of bytes (a text arrives here as its UTF-8 bytes).
class SaveKitWebUpload : public SaveKitWebOperation
{
    CIL_CLASS(SaveKitWebUpload, SaveKitWebOperation)
public:
    SaveKitWebUpload() {}
    CIL_CONSTRUCTOR(public, SaveKitWebUpload, (Ref<SaveKitWeb> owner, Ref<cilnat::Array<uint8_t>> bytes));
    CIL_FIELD(public, Ref<cilnat::Array<uint8_t>>, data);

protected:
    Ref<TolvaEngine::WWW> Send() override;
};

class SaveKitWebImageUpload : public SaveKitWebOperation
{
    CIL_CLASS(SaveKitWebImageUpload, SaveKitWebOperation)
public:
    SaveKitWebImageUpload() {}
    CIL_CONSTRUCTOR(public, SaveKitWebImageUpload, (Ref<SaveKitWeb> owner, Ref<TolvaEngine::Texture2D> image));
    CIL_FIELD(public, Ref<TolvaEngine::Texture2D>, texture);

protected:
    Ref<TolvaEngine::WWW> Send() override;
};

// Upload of a local save's raw bytes.
class SaveKitWebFileUpload : public SaveKitWebOperation
{
    CIL_CLASS(SaveKitWebFileUpload, SaveKitWebOperation)
public:
    SaveKitWebFileUpload() {}
    CIL_CONSTRUCTOR(public, SaveKitWebFileUpload, (Ref<SaveKitWeb> owner, Ref<System::String> localIdentifier));
    CIL_FIELD(public, Ref<System::String>, identifier);

protected:
    Ref<TolvaEngine::WWW> Send() override;
};

// Download, delete and the file list: a form without data.
class SaveKitWebRequest : public SaveKitWebOperation
{
    CIL_CLASS(SaveKitWebRequest, SaveKitWebOperation)
public:
    static constexpr int32_t kDownload = 0;
    static constexpr int32_t kDelete = 1;
    static constexpr int32_t kFileList = 2;
    SaveKitWebRequest() {}
    CIL_CONSTRUCTOR(public, SaveKitWebRequest, (Ref<SaveKitWeb> owner, int32_t requestKind));
    CIL_FIELD(public, int32_t, kind);

protected:
    Ref<TolvaEngine::WWW> Send() override;
};

// A typed upload: the value written as one record into memory by a writer of the web
// object's settings, which lives until the response was examined (or the enumerator is
// disposed while waiting). A value that cannot be written fails the first step after the
// writer was disposed.
class SaveKitWebTypedUpload : public SaveKitWebOperation
{
    CIL_CLASS(SaveKitWebTypedUpload, SaveKitWebOperation)
public:
    using WriteFunction = void (*)(Ref<SaveKitWriter> writer, Ref<System::Object> value, Ref<System::String> tag);
    SaveKitWebTypedUpload() {}
    CIL_FIELD(public, Ref<System::Object>, value);   // boxed for a value type
    CIL_FIELD(public, WriteFunction, write);         // the typed write of the value's form
    CIL_FIELD(public, Ref<SaveKitWriter>, writer);
    CIL_FIELD(public, Ref<cilnat::Array<uint8_t>>, written);

    static Ref<SaveKitWebTypedUpload> New(Ref<SaveKitWeb> owner, Ref<System::Object> data, WriteFunction writeData);

protected:
    Ref<TolvaEngine::WWW> Send() override;
    void Finished() override;
    void DisposeWaiting() override;
};
} // namespace savekit
