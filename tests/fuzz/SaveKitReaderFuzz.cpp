// Untrusted save streams through the save kit's reader: the tag walk, the headers, every
// record at once, and per tag the value by its stored type and the typed reads of int[],
// int[,] and List<string>, both plain and with a password for encrypted bodies. Bad input may raise managed exceptions
// (format, end-of-stream, cryptographic); it must never crash, hang or allocate beyond what
// the input can hold.
#include <cstdint>
#include <cstdlib>

#include "SaveKitFuzzRuntime.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/settings/SaveKitSettings.h"

namespace
{
using cilnat::Ref;
using System::String;

Ref<savekit::SaveKitReader> ReaderOver(Ref<cilnat::Array<uint8_t>> bytes, bool withPassword)
{
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    settings->encrypt = false;
    settings->encryptionPassword = String::New(withPassword ? "fuzz" : "");
    return cilnat::NewObject<savekit::SaveKitReader>(bytes, settings);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = fuzz::StartSaveKitRuntime({});
    if (!started)
        std::abort();
    Ref<cilnat::Array<uint8_t>> bytes = cilnat::Array<uint8_t>::New(int32_t(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[int32_t(i)] = data[i];

    for (bool withPassword : {false, true})
    {
        Ref<System::Collections::Generic::List<Ref<String>>> tags;
        fuzz::TryManaged([&] { tags = ReaderOver(bytes, withPassword)->GetTags(); });
        fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->ReadHeaders(); });
        fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->ReadAll(); });
        if (tags.Get() == nullptr)
            continue;
        for (const Ref<String>& tag : *tags)
        {
            fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->ReadObject(tag); });
            fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->ReadArray<int32_t>(tag); });
            fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->ReadList<Ref<String>>(tag); });
            fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->Read2DArray<int32_t>(tag); });
            fuzz::TryManaged([&] { ReaderOver(bytes, withPassword)->Read<int32_t>(tag); });
        }
    }
    return 0;
}
