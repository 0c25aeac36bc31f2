// Untrusted save streams through the save kit's reader: the tag walk, the headers, and per
// tag the value by its stored type and the typed reads of int[], int[,] and List<string>, both
// plain and with a password for encrypted bodies. Bad input may raise managed exceptions
// (format, end-of-stream, cryptographic); it must never crash, hang or allocate beyond what
// the input can hold.
#include <cstdint>
#include <cstdlib>

#include "FuzzRuntime.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "savekit/SaveKitImage.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/settings/SaveKitSettings.h"

namespace
{
using cilnat::Ref;
using System::String;

int32_t PlatformNative() { return 8; }
System::Object* PersistentDataPathNative() { return String::New("/nonexistent/tolva-savekit-fuzz").Get(); }
void InternalLogNative(int32_t, System::Object*, System::Object*) {}

bool StartRuntime()
{
    const std::pair<const char*, void*> natives[] = {
        {"TolvaEngine.Application::get_platform()", reinterpret_cast<void*>(&PlatformNative)},
        {"TolvaEngine.Application::get_persistentDataPath()", reinterpret_cast<void*>(&PersistentDataPathNative)},
        {"TolvaEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&InternalLogNative)},
    };
    for (const auto& [name, function] : natives)
        RuntimeApiRegisterInternalCall(name, function);
    return fuzz::StartManagedRuntime([] {
        api::RegisterScriptApiImages();
        savekit::RegisterSaveKitImage();
    });
}

template<class F>
void Try(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper&)
    {
    }
}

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
    static const bool started = StartRuntime();
    if (!started)
        std::abort();
    Ref<cilnat::Array<uint8_t>> bytes = cilnat::Array<uint8_t>::New(int32_t(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[int32_t(i)] = data[i];

    for (bool withPassword : {false, true})
    {
        Ref<System::Collections::Generic::List<Ref<String>>> tags;
        Try([&] { tags = ReaderOver(bytes, withPassword)->GetTags(); });
        Try([&] { ReaderOver(bytes, withPassword)->ReadHeaders(); });
        if (tags.Get() == nullptr)
            continue;
        for (const Ref<String>& tag : *tags)
        {
            Try([&] { ReaderOver(bytes, withPassword)->ReadObject(tag); });
            Try([&] { ReaderOver(bytes, withPassword)->ReadArray<int32_t>(tag); });
            Try([&] { ReaderOver(bytes, withPassword)->ReadList<Ref<String>>(tag); });
            Try([&] { ReaderOver(bytes, withPassword)->Read2DArray<int32_t>(tag); });
            Try([&] { ReaderOver(bytes, withPassword)->Read<int32_t>(tag); });
        }
    }
    return 0;
}
