/*
 * Translates key codes to names by indexing a fixed table, and names to codes by searching a map
 * built from that table. The table fills itself on first use and is constant afterwards, so code
 * to name needs no set-up. Name to code finds nothing until InitializeKeyNameMap has filled the
 * map.
 */
#include "player/input/KeyNames.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/memory/MemoryManager.h"

namespace
{
constexpr size_t kMaxKeyNameLength = 24;

struct KeyNameTable
{
    // Zero-filled, so a code that the constructor does not set keeps an empty name. The longest
    // generated name, "joystick 16 button 19", takes 21 characters plus its terminator and so fits
    // the 24.
    char names[kKeyCodeCount][kMaxKeyNameLength] = {};

    void Set(int32_t code, const char* name) { snprintf(names[code], kMaxKeyNameLength, "%s", name); }

    KeyNameTable()
    {
        Set(8, "backspace");
        Set(9, "tab");
        Set(12, "clear");
        Set(13, "return");
        Set(19, "pause");
        Set(27, "escape");
        Set(32, "space");
        Set(127, "delete");
        // Printable characters name themselves; 37 stays empty and 92 is two backslashes.
        for (int32_t c = 33; c <= 64; ++c)
            if (c != 37)
                snprintf(names[c], kMaxKeyNameLength, "%c", char(c));
        for (int32_t c = 91; c <= 122; ++c)
            snprintf(names[c], kMaxKeyNameLength, "%c", char(c));
        // Has to follow the loop above, which has just written a single backslash into entry 92.
        Set(92, "\\\\");
        for (int32_t i = 0; i <= 95; ++i)
            snprintf(names[160 + i], kMaxKeyNameLength, "world %d", i);
        for (int32_t i = 0; i <= 9; ++i)
            snprintf(names[256 + i], kMaxKeyNameLength, "[%d]", i);
        static const char* const kKeypadAndNavigation[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up",
                                                           "down", "right", "left", "insert", "home", "end", "page up", "page down"};
        for (int32_t i = 0; i < 16; ++i)
            Set(266 + i, kKeypadAndNavigation[i]);
        // Starts at i = 1, so "f1" is code 282, right after "page down" at 281, and "f15" is 296.
        for (int32_t i = 1; i <= 15; ++i)
            snprintf(names[281 + i], kMaxKeyNameLength, "f%d", i);
        static const char* const kModifiersAndSystem[] = {
            "numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl", "right alt",
            "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose", "help",
            "print screen", "sys req", "break", "menu", "power", "euro", "undo"};
        for (int32_t i = 0; i < 23; ++i)
            Set(300 + i, kModifiersAndSystem[i]);
        for (int32_t i = 0; i <= 6; ++i)
            snprintf(names[kMouseButtonKeyCode + i], kMaxKeyNameLength, "mouse %d", i);
        for (int32_t i = 0; i < kJoystickButtonsPerJoystick; ++i)
            snprintf(names[kJoystickButtonKeyCode + i], kMaxKeyNameLength, "joystick button %d", i);
        // Joystick 2, button 3 lands on 350 + 20 * 1 + 3 = 373; the last entry, joystick 16,
        // button 19, is 669.
        for (int32_t j = 1; j <= 16; ++j)
            for (int32_t i = 0; i < kJoystickButtonsPerJoystick; ++i)
                snprintf(names[kFirstJoystickKeyCode + kJoystickButtonsPerJoystick * (j - 1) + i], kMaxKeyNameLength,
                         "joystick %d button %d", j, i);
    }
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable table;
    return table;
}

// Name -> code, filled in code order so a repeated name keeps its last code. Empty names are
// left out: the empty name always answers 0.
typedef std::map<std::string, int32_t> KeyNameMap;
KeyNameMap* gKeyNameMap = nullptr;
} // namespace

const char* KeyCodeToName(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    // Points into the static table: the caller must not free it, and it does not depend on the
    // map.
    return GetKeyNameTable().names[code];
}

int32_t KeyNameToCode(const char* name)
{
    if (gKeyNameMap == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    // The match is exact and case-sensitive: "F1" does not find "f1".
    auto it = gKeyNameMap->find(name);
    return it != gKeyNameMap->end() ? it->second : 0;
}

void InitializeKeyNameMap()
{
    // A repeated call keeps the existing map instead of leaking it behind a new one.
    if (gKeyNameMap != nullptr)
        return;
    gKeyNameMap = TOLVA_NEW(KeyNameMap, kMemInput)();
    const KeyNameTable& table = GetKeyNameTable();
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        if (table.names[code][0] != '\0')
            (*gKeyNameMap)[table.names[code]] = code;
}

void CleanupKeyNameMap()
{
    TOLVA_DELETE(gKeyNameMap, kMemInput);
}
