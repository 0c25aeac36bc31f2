/*
 * Runs the web operations as two-step state machines. MoveNext owns the order of events, and the
 * subclasses supply only the request through Send and, where something must be released, the
 * Finished and DisposeWaiting hooks. Most build a form from the web object and pass it to Post;
 * the typed upload keeps a writer alive between the steps and releases it in the hooks.
 */
#include "savekit/web/SaveKitWebOperation.h"

#include "api/rendering/ImageConversion.h"
#include "cilnat/System/Exception.h"
#include "savekit/api/SaveKit.h"

namespace savekit
{
using TolvaEngine::WWW;

bool SaveKitWebOperation::MoveNext()
{
    switch (state)
    {
    case kNotStarted:
    {
        // Set before anything can raise: if Send fails, the next MoveNext returns false instead of
        // sending again.
        state = kFinished;
        // Must come before the request field is replaced, as it looks at the previous operation's
        // request.
        web->RunningCheck();
        Ref<WWW> sent = Send();
        web->request = sent;
        current = sent;
        // If Dispose ran while Send was working, the state has to stay finished; setting it to
        // waiting would revive a disposed enumerator.
        if (!disposing)
            state = kWaiting;
        return true;
    }
    // Nothing here waits: the caller must resume only when the yielded request is done. The
    // response is read through the web object's request field, so operations on one object have to
    // run one after another.
    case kWaiting:
        state = kFinished;
        try
        {
            web->CheckResponse();
        }
        catch (...)
        {
            Finished();
            throw;
        }
        // Reached only if the check did not raise. A failure reported by the server still counts
        // as done; failed tells the two apart.
        web->done = true;
        Finished();
        return false;
    default:
        return false;
    }
}

void SaveKitWebOperation::Reset() { cilnat::RaiseNew<System::NotSupportedException>(); }

void SaveKitWebOperation::Dispose()
{
    disposing = true;
    // Only a waiting operation has something to release; a second Dispose finds the state finished
    // and skips the hook.
    if (state == kWaiting)
        DisposeWaiting();
    state = kFinished;
}

Ref<WWW> SaveKitWebOperation::Post(Ref<TolvaEngine::WebForm> form) { return cilnat::NewObject<WWW>(web->RequestURL(), form); }

SaveKitWebUpload::SaveKitWebUpload(Ref<SaveKitWeb> owner, Ref<cilnat::Array<uint8_t>> bytes)
{
    web = owner;
    data = bytes;
}

Ref<WWW> SaveKitWebUpload::Send() { return Post(web->UploadForm(data)); }

SaveKitWebImageUpload::SaveKitWebImageUpload(Ref<SaveKitWeb> owner, Ref<TolvaEngine::Texture2D> image)
{
    web = owner;
    texture = image;
}

Ref<WWW> SaveKitWebImageUpload::Send() { return Post(web->UploadForm(TolvaEngine::ImageConversion::EncodeToPNG(texture))); }

SaveKitWebFileUpload::SaveKitWebFileUpload(Ref<SaveKitWeb> owner, Ref<System::String> localIdentifier)
{
    web = owner;
    identifier = localIdentifier;
}

Ref<WWW> SaveKitWebFileUpload::Send() { return Post(web->UploadForm(SaveKit::LoadRaw(identifier))); }

SaveKitWebRequest::SaveKitWebRequest(Ref<SaveKitWeb> owner, int32_t requestKind)
{
    web = owner;
    kind = requestKind;
}

Ref<WWW> SaveKitWebRequest::Send()
{
    switch (kind)
    {
    case kDownload:
        return Post(web->DownloadForm());
    case kDelete:
        return Post(web->DeleteForm());
    // Any kind other than download and delete asks for the file list.
    default:
        return Post(web->FileListForm());
    }
}

Ref<SaveKitWebTypedUpload> SaveKitWebTypedUpload::New(Ref<SaveKitWeb> owner, Ref<System::Object> data, WriteFunction writeData)
{
    Ref<SaveKitWebTypedUpload> upload = cilnat::NewObject<SaveKitWebTypedUpload>();
    upload->web = owner;
    upload->value = data;
    upload->write = writeData;
    return upload;
}

Ref<WWW> SaveKitWebTypedUpload::Send()
{
    // A URL identifier gives the writer a memory storage; its commit keeps the bytes.
    writer = SaveKitWriter::Create(web->settings);
    try
    {
        write(writer, value, web->settings->GetTag());
        // The bytes are fetched from the storage after Save, because its commit is what makes them
        // available.
        writer->Save();
        written = writer->storage->GetBytes();
        return cilnat::NewObject<WWW>(web->settings->identifier.fullPath, web->UploadForm(written));
    }
    catch (...)
    {
        // Covers building the form and the request too. Once this step has raised, the state is
        // finished and neither hook will run, so the writer must be released here.
        writer->Dispose();
        throw;
    }
}

void SaveKitWebTypedUpload::Finished() { writer->Dispose(); }

void SaveKitWebTypedUpload::DisposeWaiting() { writer->Dispose(); }
} // namespace savekit
