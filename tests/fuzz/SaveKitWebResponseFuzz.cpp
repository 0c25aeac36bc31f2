// Untrusted bodies of the save server through the web storage: the response check, the file
// list, the checked bytes and the typed loads of an int, a string array and a dictionary of
// string to bool. The recording request natives answer the body in place of a transfer. Bad
// input may raise managed exceptions (format, end-of-stream); it must never crash, hang or
// allocate beyond what the body can hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SaveKitFuzzRuntime.h"
#include "api/web/WebNatives.h"
#include "savekit/web/SaveKitWeb.h"
#include "savekit/web/SaveKitWebTyped.h"

namespace
{
using cilnat::Ref;
using System::String;

// The form's boundary draws; any letter will do.
int32_t RangeNative(int32_t min, int32_t) { return min; }

// A download over the recording natives, finished with the body as its response.
Ref<savekit::SaveKitWeb> Downloaded(const std::string& body)
{
    Ref<savekit::SaveKitWeb> web = cilnat::NewObject<savekit::SaveKitWeb>(String::New("http://127.0.0.1:9/s.php?tag=t"));
    Ref<System::Collections::IEnumerator> download = web->Download();
    download->MoveNext();
    WebTests::Complete(WebTests::RequestOf(*web->request->_webRequest.Get()), 0, 200, body);
    download->MoveNext();
    return web;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = fuzz::StartSaveKitRuntime(
        {{"TolvaEngine.Random::RandomRangeInt(System.Int32,System.Int32)", reinterpret_cast<void*>(&RangeNative)}});
    if (!started)
        std::abort();
    WebTests::ResetNatives();
    const std::string body(reinterpret_cast<const char*>(data), size);
    Ref<savekit::SaveKitWeb> web;
    fuzz::TryManaged([&] { web = Downloaded(body); });
    if (web.Get() == nullptr || !web->done)
        std::abort();   // a finished request is always examined
    if (web->failed && String::IsNullOrEmpty(web->errorCode))
        std::abort();
    fuzz::TryManaged([&] { web->GetFileList(); });
    fuzz::TryManaged([&] {
        if (size_t(web->LoadBytes()->Length()) != size)
            std::abort();
    });
    fuzz::TryManaged([&] { web->Load<int32_t>(String::New("t")); });
    fuzz::TryManaged([&] { web->LoadArray<Ref<String>>(String::New("t")); });
    fuzz::TryManaged([&] { web->LoadDictionary<Ref<String>, bool>(String::New("t")); });
    return 0;
}
