// Untrusted save streams read all at once, as a load of every record does: the records into a
// loaded-data container and the tag walk, then every typed getter of the container on every
// tag. Bad input may raise managed exceptions (format, end-of-stream, cast, null reference);
// it must never crash, hang or allocate beyond what the input can hold.
#include <cstdint>
#include <cstdlib>

#include "SaveKitFuzzRuntime.h"
#include "savekit/io/SaveKitLoadedDataTyped.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/settings/SaveKitSettings.h"

namespace
{
using cilnat::Ref;
using System::Object;
using System::String;

Ref<savekit::SaveKitReader> LoadAllReaderOver(Ref<cilnat::Array<uint8_t>> bytes)
{
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    settings->encrypt = false;
    return cilnat::NewObject<savekit::SaveKitReader>(bytes, settings);
}

template<class T>
void EveryGetter(Ref<savekit::SaveKitLoadedData> data, Ref<String> tag)
{
    fuzz::TryManaged([&] { data->Load<T>(tag); });
    fuzz::TryManaged([&] { data->LoadArray<T>(tag); });
    fuzz::TryManaged([&] { data->Load2DArray<T>(tag); });
    fuzz::TryManaged([&] { data->Load3DArray<T>(tag); });
    fuzz::TryManaged([&] { data->LoadDictionary<T, T>(tag); });
    fuzz::TryManaged([&] { data->LoadList<T>(tag); });
    fuzz::TryManaged([&] { data->LoadHashSet<T>(tag); });
    fuzz::TryManaged([&] { data->LoadQueue<T>(tag); });
    fuzz::TryManaged([&] { data->LoadStack<T>(tag); });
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

    fuzz::TryManaged([&] { LoadAllReaderOver(bytes)->GetTags(); });
    Ref<savekit::SaveKitLoadedData> loaded;
    fuzz::TryManaged([&] { loaded = LoadAllReaderOver(bytes)->ReadAll(); });
    if (loaded.Get() == nullptr)
        return 0;
    for (const Ref<String>& tag : *loaded->GetTags())
    {
        loaded->TagExists(tag);
        EveryGetter<Ref<Object>>(loaded, tag);
        EveryGetter<Ref<String>>(loaded, tag);
        EveryGetter<int32_t>(loaded, tag);
    }
    return 0;
}
