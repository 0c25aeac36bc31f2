/*
 * Holds the values of a stream by tag and gives the typed getters their two shared steps: Find
 * looks up a tag and logs a miss, and StoredArray checks that a value is an array they can walk.
 */
#include "savekit/io/SaveKitLoadedData.h"

#include "api/logging/Debug.h"
#include "cilnat/System/Exception.h"
#include "savekit/SaveKitText.h"

namespace savekit
{
SaveKitLoadedData::SaveKitLoadedData() { values = Values::New(); }

void SaveKitLoadedData::Set(Ref<System::String> tag, Ref<System::Object> value) { values.Get()->Set(tag, value); }

bool SaveKitLoadedData::TagExists(Ref<System::String> tag) { return values.Get()->ContainsKey(tag); }

Ref<cilnat::Array<Ref<System::String>>> SaveKitLoadedData::GetTags()
{
    Ref<Values> map = values;
    // Sized from the count, so the loop fills every slot exactly once.
    Ref<cilnat::Array<Ref<System::String>>> tags = cilnat::Array<Ref<System::String>>::New(map->Count());
    int32_t i = 0;
    for (const auto entry : *map)
        (*tags)[i++] = entry.Key;
    return tags;
}

bool SaveKitLoadedData::Find(Ref<System::String> tag, Ref<System::Object>& found)
{
    if (values.Get()->TryGetValue(tag, found))
        return true;
    TolvaEngine::Debug::LogError(System::String::New(text::kMissingLoadedTagMessage));
    return false;
}

Ref<System::Array> SaveKitLoadedData::StoredArray(Ref<System::Object> stored, int32_t rank)
{
    Ref<System::Array> array = cilnat::As<System::Array>(stored);
    // Elements reads the array's data as object pointers, so an array of a value type, such as
    // int32_t, must be refused here. The rank must match too, because the callers take one length
    // per dimension.
    if (array.Get() == nullptr || cilnat::ArrayRank(array.Get()) != rank || array->ElementClass()->isValueType)
        cilnat::RaiseNew<System::NullReferenceException>();
    return array;
}
} // namespace savekit
