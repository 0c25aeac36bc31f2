#pragma once
// SaveKitStorage: where the bytes of a save stream live (a file, a preference entry, a
// resource or memory), the stream a reader or writer works on, and how written bytes reach
// their place when the writer commits. Only Commit changes stored data.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/IO.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
class SaveKitStorage : public System::Object
{
    CIL_CLASS(SaveKitStorage, System::Object)
public:
    // By the settings: a URL always in memory, else by save location (the file location on
    // the preferences-only platform logs and uses the preferences). Null for an unknown
    // location. Opening raises the class library's exceptions (a missing file to read, ...).
    CIL_STATIC_METHOD(public, Ref<SaveKitStorage>, Create, (Ref<SaveKitSettings> settings, bool forWriting));
    // A memory storage over the bytes.
    CIL_STATIC_METHOD(public, Ref<SaveKitStorage>, CreateFromBytes, (Ref<cilnat::Array<uint8_t>> bytes));

    CIL_ABSTRACT_METHOD(public, void, Commit, ());
    CIL_ABSTRACT_METHOD(public, bool, HasExistingData, ());
    // The whole stream, read from its start.
    CIL_VIRTUAL_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetBytes, ());

    CIL_METHOD(public, int64_t, GetLength, ()) { return stream->get_Length(); }
    CIL_METHOD(public, void, SetLength, (int64_t length)) { stream->SetLength(length); }
    CIL_METHOD(public, int64_t, GetPosition, ()) { return stream->get_Position(); }
    CIL_METHOD(public, void, SetPosition, (int64_t position)) { stream->set_Position(position); }
    // n new bytes filled by one read from the current position (a short read leaves zeros).
    CIL_METHOD(public, Ref<cilnat::Array<uint8_t>>, ReadBytes, (int32_t n));
    // GetBytes, written to the destination.
    CIL_METHOD(public, void, CopyAllTo, (Ref<System::IO::Stream> destination));
    // From the stream's start, up to bufferSize bytes at a time, until a read gives nothing.
    CIL_METHOD(public, void, CopyChunkedTo, (Ref<System::IO::Stream> destination));

    CIL_FIELD(public, Ref<SaveKitSettings>, settings);
    CIL_FIELD(public, Ref<System::IO::Stream>, stream);

protected:
    SaveKitStorage() {}
};
} // namespace savekit
