// Untrusted bytes as the flow manager's save, read as the manager reads it at Play: all eight
// loaded records, then the checks on what it indexes. Bad input must end in a logged failure
// (false), never a crash, a hang or an exception out of the read.
#include <cstdint>
#include <cstdlib>

#include "SaveKitFuzzRuntime.h"
#include "game/flow/ProgressSave.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/settings/SaveKitSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = fuzz::StartSaveKitRuntime({});
    if (!started)
        std::abort();
    cilnat::Ref<cilnat::Array<uint8_t>> bytes = cilnat::Array<uint8_t>::New(int32_t(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[int32_t(i)] = data[i];
    cilnat::Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    Game::ProgressRecords records;
    if (Game::ReadProgressFrom(cilnat::NewObject<savekit::SaveKitReader>(bytes, settings), records))
    {
        // A read that succeeds hands over what the manager indexes without a check.
        if (records.weaponLevels->Length() != 5 || records.areas.Get() == nullptr || records.completion.Get() == nullptr)
            std::abort();
    }
    return 0;
}
