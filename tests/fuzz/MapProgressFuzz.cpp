// Untrusted bytes as the map's progress file and as the object-state file, read as the game
// reads them at a load: the six progress records with the table's shape check, and both object
// groups record by record. Bad input must end in a logged failure (false) with nothing handed
// over, never a crash, a hang or an exception out of the read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SaveKitFuzzRuntime.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/ObjectStateSaver.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/settings/SaveKitSettings.h"

namespace
{
cilnat::Ref<savekit::SaveKitReader> MemoryReader(const cilnat::Ref<cilnat::Array<uint8_t>>& bytes)
{
    return cilnat::NewObject<savekit::SaveKitReader>(bytes, cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = fuzz::StartSaveKitRuntime({});
    if (!started)
        std::abort();
    cilnat::Ref<cilnat::Array<uint8_t>> bytes = cilnat::Array<uint8_t>::New(int32_t(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[int32_t(i)] = data[i];

    Game::MapProgressRecords progress;
    progress.first = -7;
    if (Game::ReadMapProgressFrom(MemoryReader(bytes), progress))
    {
        // A whole load hands over a 10 by 3 table and the item levels.
        if (progress.items.Get() == nullptr || progress.table->GetLength(0) != 10 || progress.table->GetLength(1) != 3)
            std::abort();
    }
    else if (progress.first != -7 || progress.table.Get() != nullptr)
        std::abort();

    for (const char* group : {"scene", "spawned"})
    {
        std::vector<Game::SavedObjectState> states;
        std::string error;
        if (!Game::ReadObjectGroupFrom(MemoryReader(bytes), group, cilnat::Ref<TolvaEngine::Transform>(), states, error) && !states.empty())
            std::abort();
    }
    return 0;
}
