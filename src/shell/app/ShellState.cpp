/*
 * Holds the single shell state object and fills its version flags by comparing the running
 * system's version text with a table of thresholds.
 */
#include "shell/app/ShellState.h"

#include <cstdlib>
#include <new>
#include <string>

namespace
{
ShellState gState;
}

ShellState& GetShellState()
{
    return gState;
}

void ResetShellStateForTests()
{
    // Rebuilt in place because its atomic members rule out assignment. The address stays the same,
    // but no other thread may touch the state meanwhile.
    gState.~ShellState();
    new (&gState) ShellState();
}

// Compares numbers, not text: "10.0" against "9.3" gives 1, although '1' sorts before '9'.
int CompareSystemVersions(const char* a, const char* b)
{
    // Component by component; a missing component counts as 0, so "9" equals "9.0".
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const long partA = *a != '\0' ? std::strtol(a, &endA, 10) : 0;
        const long partB = *b != '\0' ? std::strtol(b, &endB, 10) : 0;
        if (partA != partB)
            return partA < partB ? -1 : 1;
        a = *a != '\0' ? endA : a;
        b = *b != '\0' ? endB : b;
        // Anything but a dot ends the number text.
        a = *a == '.' ? a + 1 : (*a != '\0' ? a + std::char_traits<char>::length(a) : a);
        // Jumping to the end means later components read as 0, so "11.2b3" compares as 11.2, and
        // the loop always finishes.
        b = *b == '.' ? b + 1 : (*b != '\0' ? b + std::char_traits<char>::length(b) : b);
    }
    return 0;
}

void FillSystemVersionFlags(const char* systemVersion)
{
    // Null is treated as empty text, which compares as version 0 and clears every flag.
    const char* version = systemVersion != nullptr ? systemVersion : "";
    const struct
    {
        const char* text;
        bool ShellState::*flag;
    } flags[] = {
        {"8.0", &ShellState::systemAtLeast8_0},   {"8.1", &ShellState::systemAtLeast8_1},
        {"8.2", &ShellState::systemAtLeast8_2},   {"8.3", &ShellState::systemAtLeast8_3},
        {"9.0", &ShellState::systemAtLeast9_0},   {"9.1", &ShellState::systemAtLeast9_1},
        {"10.0", &ShellState::systemAtLeast10_0}, {"10.1", &ShellState::systemAtLeast10_1},
        {"10.2", &ShellState::systemAtLeast10_2}, {"10.3", &ShellState::systemAtLeast10_3},
        {"11.0", &ShellState::systemAtLeast11_0}, {"11.1", &ShellState::systemAtLeast11_1},
        {"11.2", &ShellState::systemAtLeast11_2},
    };
    // Each call rewrites all the flags: "10.2" sets those from 8.0 to 10.2 and clears 10.3 and
    // above.
    for (const auto& entry : flags)
        gState.*entry.flag = CompareSystemVersions(version, entry.text) >= 0;
}
