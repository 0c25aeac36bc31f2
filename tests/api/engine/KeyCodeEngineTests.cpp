// TolvaEngine.KeyCode against the input manager's key-name table: every key of the table has
// a name in the script image, each name stands for its key's code, and nothing else is named.
#include "EngineTestWorld.h"

#include <string>

#include "api/input/KeyCode.h"
#include "cilnat/System/Reflection.h"
#include "player/input/KeyNames.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::KeyCode;

// Adds nothing to the base fixture; it only groups these tests under a suite name of their own.
class KeyCodeTest : public EngineTest
{
};

// The image's name of the code, or the code's digits when it has none.
std::string ImageName(int32_t code) { return cilnat::EnumToString(cilnat::ClassOf<KeyCode>(), code, "G"); }

// Walks the whole code range and holds the two sources of names against each other, so a key added
// to only one of them fails here.
TEST_F(KeyCodeTest, EveryKeyOfTheNameTableHasANameAndNoOtherCodeHasOne)
{
    int32_t named = 0;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string tableName = KeyCodeToName(code);
        const std::string imageName = ImageName(code);
        // Code 0 has to be taken first: the table has no name for it, yet the image calls it None,
        // so the next branch would wrongly expect "0".
        if (code == 0)
            EXPECT_EQ(imageName, "None");
        else if (tableName.empty())
            EXPECT_EQ(imageName, std::to_string(code)) << "a code without a key has no name";
        else
        {
            // The image falls back to the digits for an unnamed code, so a result that differs
            // from the digits is the sign of a real name.
            EXPECT_NE(imageName, std::to_string(code)) << code << " \"" << tableName << "\" has no name";
            ++named;
        }
    }
    // Counts the keys without None. The comparison above would still pass if a key vanished from
    // both sides; this total would not, and it has to change whenever a key is added or removed.
    EXPECT_EQ(named, 578);
}

TEST_F(KeyCodeTest, TheImageNamesEachCodeAsTheEnumerationDoes)
{
    struct Entry
    {
        const char* name;
        int32_t code;
    };
    // Expanded from the same macro list that carries the key codes, with #name turning each
    // identifier into text, so a new entry in the list is tested without an edit here.
    static const Entry kEntries[] = {
#define KEY_CODE_TEST_ENTRY(name, code) {#name, code},
        TOLVA_KEY_CODES(KEY_CODE_TEST_ENTRY)
#undef KEY_CODE_TEST_ENTRY
    };
    for (const Entry& entry : kEntries)
    {
        // One code yields one name, so two entries sharing a code under different names would fail
        // for one of them.
        EXPECT_EQ(ImageName(entry.code), entry.name);
        // Stops the test before a code outside the table's range reaches the lookup below.
        ASSERT_TRUE(entry.code >= 0 && entry.code < kKeyCodeCount) << entry.name;
        // Compares two truth values, so it checks both directions: None must have no table name,
        // and every other entry must have one.
        EXPECT_EQ(std::string(KeyCodeToName(entry.code)).empty(), entry.code == 0) << entry.name << " names no key";
    }
}

TEST_F(KeyCodeTest, NamedKeysAreTheirKeysInTheNameTableTable)
{
    // Written out by hand, so it does not depend on the macro list. It pins the spellings where
    // the table and the enumerators part ways: Alpha0 is "0" but Keypad0 is "[0]", and Exclaim is
    // "!".
    const struct
    {
        KeyCode key;
        const char* tableName;
    } rows[] = {
        {KeyCode::Backspace, "backspace"}, {KeyCode::Clear, "clear"},         {KeyCode::Pause, "pause"},
        {KeyCode::Space, "space"},         {KeyCode::Exclaim, "!"},           {KeyCode::DoubleQuote, "\""},
        {KeyCode::Ampersand, "&"},         {KeyCode::Slash, "/"},             {KeyCode::Alpha0, "0"},
        {KeyCode::Alpha9, "9"},            {KeyCode::Colon, ":"},             {KeyCode::At, "@"},
        {KeyCode::LeftBracket, "["},       {KeyCode::Backslash, "\\\\"},      {KeyCode::BackQuote, "`"},
        {KeyCode::A, "a"},                 {KeyCode::E, "e"},                 {KeyCode::Q, "q"},
        {KeyCode::Z, "z"},                 {KeyCode::Delete, "delete"},       {KeyCode::World0, "world 0"},
        {KeyCode::World95, "world 95"},    {KeyCode::Keypad0, "[0]"},         {KeyCode::Keypad9, "[9]"},
        {KeyCode::KeypadPeriod, "[.]"},    {KeyCode::KeypadPlus, "[+]"},      {KeyCode::KeypadEnter, "enter"},
        {KeyCode::KeypadEquals, "equals"}, {KeyCode::UpArrow, "up"},          {KeyCode::LeftArrow, "left"},
        {KeyCode::Insert, "insert"},       {KeyCode::PageDown, "page down"},  {KeyCode::F1, "f1"},
        {KeyCode::F15, "f15"},             {KeyCode::Numlock, "numlock"},     {KeyCode::LeftShift, "left shift"},
        {KeyCode::RightControl, "right ctrl"}, {KeyCode::LeftCommand, "left cmd"}, {KeyCode::RightSuper, "right super"},
        {KeyCode::AltGr, "alt gr"},        {KeyCode::PrintScreen, "print screen"}, {KeyCode::Undo, "undo"},
        {KeyCode::Mouse0, "mouse 0"},      {KeyCode::Mouse6, "mouse 6"},      {KeyCode::JoystickButton0, "joystick button 0"},
        {KeyCode::JoystickButton19, "joystick button 19"}, {KeyCode::Joystick1Button0, "joystick 1 button 0"},
        {KeyCode::Joystick8Button7, "joystick 8 button 7"}, {KeyCode::Joystick16Button19, "joystick 16 button 19"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(KeyCodeToName(int32_t(row.key)), row.tableName) << ImageName(int32_t(row.key));
}
} // namespace
} // namespace EngineTests
