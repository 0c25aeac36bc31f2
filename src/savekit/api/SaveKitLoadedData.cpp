/*
 * Keeps the loaded records in one dictionary that Set fills, and gives the typed getters their two
 * shared steps: finding a tag and checking an array's form.
 */
#include "savekit/api/SaveKitLoadedData.h"

#include "api/logging/Debug.h"
#include "savekit/SaveKitText.h"

namespace savekit
{
using System::String;

SaveKitLoadedData::SaveKitLoadedData() { values = Values::New(); }

void SaveKitLoadedData::Set(Ref<String> tag, Ref<System::Object> value) { values->Set(tag, value); }

bool SaveKitLoadedData::TagExists(Ref<String> tag) { return values->ContainsKey(tag); }

Ref<cilnat::Array<Ref<String>>> SaveKitLoadedData::GetTags()
{
    Ref<cilnat::Array<Ref<String>>> tags = cilnat::Array<Ref<String>>::New(values->Count());
    int32_t i = 0;
    for (const auto& entry : *values)
        (*tags)[i++] = entry.Key;
    return tags;
}

bool SaveKitLoadedData::Find(Ref<String> tag, Ref<System::Object>& found)
{
    // A tag stored with null is still found, so nothing is logged for it.
    if (values->TryGetValue(tag, found))
        return true;
    TolvaEngine::Debug::LogError(String::New(text::kMissingLoadedTagMessage));
    return false;
}

Ref<System::Array> SaveKitLoadedData::StoredArray(Ref<System::Object> stored, int32_t rank)
{
    Ref<System::Array> array = cilnat::As<System::Array>(stored);
    // Elements reads the data as object pointers, so an int32_t array must be refused here even
    // when its rank is right.
    if (array.Get() == nullptr || cilnat::ArrayRank(array.Get()) != rank || array->ElementClass()->isValueType)
        cilnat::RaiseNew<System::NullReferenceException>();
    return array;
}
} // namespace savekit
