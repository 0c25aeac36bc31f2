/*
 * Builds the message for a malformed stream and raises the exception, locating the problem either
 * by stream position or by record tag; neither method returns to its caller.
 */
#include "savekit/format/SaveKitFormatException.h"

#include <string>

#include "savekit/SaveKitText.h"

namespace savekit
{
void SaveKitFormatException::Raise(const char* field, int64_t position)
{
    const std::string message = std::string(text::kMalformedStreamMessage) + field + text::kAtPosition + std::to_string(position);
    cilnat::Raise(cilnat::NewObject<SaveKitFormatException>(System::String::New(message)).Get());
}

void SaveKitFormatException::RaiseForTag(const char* problem, cilnat::Ref<System::String> tag)
{
    // A null tag is shown as an empty name, so the format error is still the one raised.
    const std::string name = tag.Get() != nullptr ? tag->ToUtf8() : std::string();
    const std::string message = std::string(text::kMalformedStreamMessage) + problem + text::kInRecord + name + text::kQuoteClose;
    cilnat::Raise(cilnat::NewObject<SaveKitFormatException>(System::String::New(message)).Get());
}
} // namespace savekit
