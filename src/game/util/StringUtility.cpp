/*
 * Substring, word-splitting and capitalising helpers that return new managed strings. Characters
 * are handled as single UTF-16 units.
 */
#include "game/util/StringUtility.h"

#include <string>

#include "cilnat/System/Char.h"
#include "cilnat/System/Exception.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using System::String;

Ref<String> StringUtility::Right(Ref<String> text, int32_t n)
{
    const int32_t length = text->Length();
    if (length < n)
    {
        Ref<String> message = String::Format(Text::kRightSubstringFormat, n, length);
        cilnat::RaiseArgument<System::ArgumentOutOfRangeException>(nullptr, message->ToUtf8().c_str());
    }
    // For "battle" and n = 2 the length is 6, so the substring starts at 4 and gives "le".
    return text->Substring(length - n);
}

Ref<String> StringUtility::SplitWords(Ref<String> text)
{
    const int32_t length = text->Length();
    const Ref<String> separatorText = String::New(Text::kWordSeparator);
    const std::u16string separator(separatorText->Chars(), size_t(separatorText->Length()));
    std::u16string joined, word;
    // Empty words are skipped, so a leading capital puts no separator at the front.
    auto closeWord = [&] {
        if (word.empty())
            return;
        if (!joined.empty())
            joined += separator;
        joined += word;
        word.clear();
    };
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text->Chars()[i];
        // A capital ends the word before it and starts the next: "MaxHealth" gives "max" and
        // "health", while in "HPBar" the H and the P become words of their own.
        if (System::Char::IsUpper(c))
            closeWord();
        word += System::Char::ToLower(c);
    }
    // No capital follows the last word, so it is closed here.
    closeWord();
    return String::NewUtf16(joined.data(), int32_t(joined.size()));
}

Ref<String> StringUtility::Capitalize(Ref<String> text)
{
    // The first character's substring: an empty text raises ArgumentOutOfRangeException.
    Ref<String> first = text->Substring(0, 1);
    const char16_t upper = System::Char::ToUpper(first->Chars()[0]);
    return String::NewUtf16(&upper, 1) + text->Substring(1);
}
} // namespace Game
