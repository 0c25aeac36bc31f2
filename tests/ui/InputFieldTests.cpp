// The input field's data model: the text setter with its limit and filters, the content-kind
// presets and what turns a field Custom, the keyboard type 8 warning, and the character filters.
#include <gtest/gtest.h>

#include "InputFieldTestKit.h"

namespace UITests
{
TEST_F(InputFieldTest, TheTextSetterStoresOnlyChangesAndCutsToTheLimit)
{
    Ref<TestInputField> field = NewField();
    field->set_text(Str("abc"));
    ASSERT_EQ(events, std::vector<std::string>({"changed:abc"}));
    // The same text again raises nothing, so the count stays at 1.
    field->set_text(Str("abc"));
    EXPECT_EQ(events.size(), 1u);
    // A null text is stored as the empty string, so readers get "" back.
    field->set_text(nullptr);
    EXPECT_EQ(Utf8(field->get_text()), "");

    // A NUL always goes; a one-line field drops line feeds and carriage returns too.
    field->set_text(Units(u"a\0b\nc\rd"));
    // Units takes the length from the array. U would measure up to the first NUL and pass just
    // "a", and the test would prove nothing.
    EXPECT_EQ(Utf8(field->get_text()), "abcd");
    field->set_lineMode(LineMode::ReturnBreaks);
    field->set_text(Units(u"a\0b\nc"));
    // With several lines allowed the line feed stays and the NUL alone goes.
    EXPECT_EQ(Utf8(field->get_text()), "ab\nc");
    field->set_lineMode(LineMode::OneLine);

    field->set_maxLength(5);
    field->set_text(Str("abcdefgh"));
    EXPECT_EQ(Utf8(field->get_text()), "abcde");
    // With a filter the first five are offered one by one: refused ones are not made up for.
    field->set_charFilter(CharFilter::LettersAndDigits);
    // The five offered are a, b, -, c and a point. Two are refused, leaving "abc"; d, e, f and g
    // are never offered although there is room for two more.
    field->set_text(Str("ab-c.defg"));
    EXPECT_EQ(Utf8(field->get_text()), "abc");
    // A negative limit is stored as 0.
    field->set_maxLength(-3);
    EXPECT_EQ(field->get_maxLength(), 0);
    // Positions past the new end come back to it.
    field->set_text(Str("abcdefgh"));
    // Puts both ends of the selection at 8 directly. The next text has length 2, so the setter
    // must bring the anchor and the focus back to 2.
    field->SetRaw(8, 8);
    field->set_text(Str("ab"));
    EXPECT_EQ(field->RawAnchor(), 2);
    EXPECT_EQ(field->RawFocus(), 2);
}

TEST_F(InputFieldTest, ContentKindPresets)
{
    struct Case
    {
        ContentKind kind;
        LineMode line;
        EntryMode entry;
        int32_t keyboard;
        CharFilter filter;
    };
    // The field starts on several lines, which Free and Corrected keep.
    const Case cases[] = {
        {ContentKind::Free, LineMode::ReturnBreaks, EntryMode::Plain, 0, CharFilter::NoFilter},
        {ContentKind::Corrected, LineMode::ReturnBreaks, EntryMode::Autocorrecting, 0, CharFilter::NoFilter},
        {ContentKind::WholeNumber, LineMode::OneLine, EntryMode::Plain, 4, CharFilter::Digits},
        {ContentKind::RealNumber, LineMode::OneLine, EntryMode::Plain, 2, CharFilter::DigitsAndPoint},
        {ContentKind::LettersAndDigits, LineMode::OneLine, EntryMode::Plain, 1, CharFilter::LettersAndDigits},
        {ContentKind::PersonName, LineMode::OneLine, EntryMode::Plain, 6, CharFilter::PersonName},
        {ContentKind::MailAddress, LineMode::OneLine, EntryMode::Plain, 7, CharFilter::MailAddress},
        {ContentKind::Secret, LineMode::OneLine, EntryMode::Masked, 0, CharFilter::NoFilter},
        {ContentKind::SecretDigits, LineMode::OneLine, EntryMode::Masked, 4, CharFilter::Digits},
    };
    // A new field for each row, so no preset inherits settings from the one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.kind));
        Ref<TestInputField> field = NewField();
        // Must come before the kind. Set afterwards, a line mode that a preset does not allow
        // would turn the field Custom instead of showing what the preset chooses.
        field->set_lineMode(LineMode::ReturnBreaks);
        field->set_contentKind(c.kind);
        EXPECT_EQ(field->get_lineMode(), c.line);
        EXPECT_EQ(field->get_entryMode(), c.entry);
        EXPECT_EQ(field->get_keyboardLayout(), c.keyboard);
        EXPECT_EQ(field->get_charFilter(), c.filter);
        // The text view follows the line mode: WholeNumber goes from several lines to one, so its
        // view overflows, while Free keeps its lines and wraps.
        EXPECT_EQ(field->get_textView()->get_horizontalMode(),
                  c.line == LineMode::OneLine ? TextHorizontalMode::Overflow : TextHorizontalMode::Wrap);
    }
}

TEST_F(InputFieldTest, SettingAPresetsPartMakesTheFieldCustomButTheLineModeKeepsFreeAndCorrected)
{
    using Set = void (*)(Ref<TestInputField>);
    // The lambdas capture nothing, so they convert to the plain function pointer type.
    const std::pair<const char*, Set> setters[] = {
        {"entry", [](Ref<TestInputField> f) { f->set_entryMode(EntryMode::Masked); }},
        {"keyboard", [](Ref<TestInputField> f) { f->set_keyboardLayout(2); }},
        {"filter", [](Ref<TestInputField> f) { f->set_charFilter(CharFilter::Digits); }},
    };
    for (const auto& [name, set] : setters)
    {
        SCOPED_TRACE(name);
        Ref<TestInputField> field = NewField();
        set(field);
        EXPECT_EQ(field->get_contentKind(), ContentKind::Custom);
    }
    // These two kinds do not fix a line mode, so changing it contradicts nothing and the kind
    // stays.
    for (ContentKind kept : {ContentKind::Free, ContentKind::Corrected})
    {
        Ref<TestInputField> field = NewField();
        field->set_contentKind(kept);
        field->set_lineMode(LineMode::ReturnSubmits);
        EXPECT_EQ(field->get_contentKind(), kept);
    }
    // WholeNumber does fix one line. A submitting line mode departs from the preset, so the field
    // becomes Custom.
    Ref<TestInputField> digits = NewField();
    digits->set_contentKind(ContentKind::WholeNumber);
    digits->set_lineMode(LineMode::ReturnSubmits);
    EXPECT_EQ(digits->get_contentKind(), ContentKind::Custom);

    // Keyboard type 8 warns and is kept.
    Ref<TestInputField> field = NewField();
    // Drops what making the field may have logged, so the count covers the setter alone. The
    // fixture's addsComponents setting is then put back in case clearing resets it.
    Record().Clear();
    Record().addsComponents = true;
    field->set_keyboardLayout(8);
    EXPECT_EQ(field->get_keyboardLayout(), 8);
    int32_t warnings = 0;
    // Entries of type 2 are the warnings; other kinds of log do not count.
    for (const auto& log : Record().logs)
        warnings += log.type == 2 ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(InputFieldTest, CharacterFilters)
{
    struct Case
    {
        CharFilter filter;
        const char16_t* text;
        int32_t index;
        char16_t typed;
        char16_t result;
        int32_t anchor = -1, focus = -1; // -1: the caret at the index
    };
    // A result of 0 means refused; otherwise it is the character to insert, which may differ from
    // the typed one. In Digits, nothing goes in front of an existing minus: 3 at index 0 of "-5"
    // is refused, but with the minus selected it would be replaced, so 3 passes. PersonName raises
    // a letter at the start or after a space, so j becomes J, and lowers the O after "J" to o.
    // MailAddress refuses a second @ and two points in a row, but takes the point in "a.b" at
    // index 3.
    const Case cases[] = {
        {CharFilter::Digits, u"", 0, u'-', u'-'},
        {CharFilter::Digits, u"-5", 1, u'-', 0},
        {CharFilter::Digits, u"-5", 0, u'3', 0},
        {CharFilter::Digits, u"-5", 0, u'-', 0},
        {CharFilter::Digits, u"-5", 0, u'3', u'3', 0, 1},  // the minus selected
        {CharFilter::Digits, u"12", 2, u'.', 0},
        {CharFilter::Digits, u"12", 2, u'7', u'7'},
        {CharFilter::DigitsAndPoint, u"1", 1, u'.', u'.'},
        {CharFilter::DigitsAndPoint, u"1.5", 3, u'.', 0},
        {CharFilter::LettersAndDigits, u"", 0, u'Q', u'Q'},
        {CharFilter::LettersAndDigits, u"", 0, u'_', 0},
        {CharFilter::LettersAndDigits, u"", 0, u'\u00e9', 0},
        {CharFilter::PersonName, u"", 0, u'j', u'J'},
        {CharFilter::PersonName, u"J", 1, u'O', u'o'},
        {CharFilter::PersonName, u"John ", 5, u's', u'S'},
        {CharFilter::PersonName, u"O'", 2, u'B', u'B'},
        {CharFilter::PersonName, u"O'b", 3, u'\'', 0},
        {CharFilter::PersonName, u"O'", 2, u' ', 0},
        {CharFilter::PersonName, u"Jo ", 3, u' ', 0},
        {CharFilter::PersonName, u"Jo", 2, u'7', 0},
        {CharFilter::PersonName, u"", 0, u'\u00e9', u'\u00c9'},
        {CharFilter::MailAddress, u"a", 1, u'@', u'@'},
        {CharFilter::MailAddress, u"a@b", 3, u'@', 0},
        {CharFilter::MailAddress, u"a", 1, u'~', u'~'},
        {CharFilter::MailAddress, u"a.", 2, u'.', 0},
        {CharFilter::MailAddress, u"a.b", 3, u'.', u'.'},
        {CharFilter::MailAddress, u"", 0, u'.', u'.'},
        {CharFilter::MailAddress, u"a", 1, u' ', 0},
        {CharFilter(9), u"", 0, u'a', 0},
        {CharFilter(9), u"", 0, u'1', 0},
    };
    Ref<TestInputField> field = NewField();
    // One field serves all rows: each sets its own filter and selection and passes its text as an
    // argument, so nothing carries over.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(U(c.text)) + " " + std::to_string(int32_t(c.filter)) + " '" + char(c.typed) + "' at " + std::to_string(c.index));
        field->set_charFilter(c.filter);
        // The selection matters as well as the index, so both ends are set; -1 collapses them to a
        // caret at the index.
        field->SetRaw(c.anchor < 0 ? c.index : c.anchor, c.focus < 0 ? c.index : c.focus);
        // Compared as integers so that a failure prints character codes.
        EXPECT_EQ(int32_t(field->Filter(c.text, c.index, c.typed)), int32_t(c.result));
    }
    // Typed one by one, a name gets its capitals.
    field->set_charFilter(CharFilter::NoFilter);
    field->set_text(Str(""));
    field->set_charFilter(CharFilter::PersonName);
    // Each character is judged against what has been stored so far: j comes at the start and s
    // after a space, so both are raised, while the others stay small.
    field->set_text(Str("john smith"));
    EXPECT_EQ(Utf8(field->get_text()), "John Smith");
    // A disabled field does not filter.
    field->set_enabled(false);
    // PersonName is still the filter, yet the # comes back unchanged because the field is
    // disabled.
    EXPECT_EQ(int32_t(field->Filter(u"", 0, u'#')), int32_t(u'#'));
}
} // namespace UITests
