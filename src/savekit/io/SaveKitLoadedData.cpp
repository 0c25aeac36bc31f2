#include "savekit/io/SaveKitLoadedData.h"

namespace savekit
{
SaveKitLoadedData::SaveKitLoadedData() { values = Values::New(); }

void SaveKitLoadedData::Set(Ref<System::String> tag, Ref<System::Object> value) { values.Get()->Set(tag, value); }

bool SaveKitLoadedData::TagExists(Ref<System::String> tag) { return values.Get()->ContainsKey(tag); }

Ref<cilnat::Array<Ref<System::String>>> SaveKitLoadedData::GetTags()
{
    Ref<Values> map = values;
    Ref<cilnat::Array<Ref<System::String>>> tags = cilnat::Array<Ref<System::String>>::New(map->Count());
    int32_t i = 0;
    for (const auto entry : *map)
        (*tags)[i++] = entry.Key;
    return tags;
}
} // namespace savekit
