#pragma once
// SaveKitLoadedData: every record of one save stream read at once, as a map from each tag
// to the value its record holds (objects and collections of objects, as ReadObject gives
// them). A tag set again keeps its first place.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/String.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitLoadedData : public System::Object
{
    CIL_CLASS(SaveKitLoadedData, System::Object)
public:
    using Values = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    CIL_CONSTRUCTOR(public, SaveKitLoadedData, ());
    // Adds the tag or replaces its value; a null tag raises ArgumentNullException.
    CIL_METHOD(public, void, Set, (Ref<System::String> tag, Ref<System::Object> value));
    // True when the tag has a value, a null value included.
    CIL_METHOD(public, bool, TagExists, (Ref<System::String> tag));
    // The tags in the order they were first added.
    CIL_METHOD(public, Ref<cilnat::Array<Ref<System::String>>>, GetTags, ());

    CIL_FIELD(public, Ref<Values>, values);
};
} // namespace savekit
