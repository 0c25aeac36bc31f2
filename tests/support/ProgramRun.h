#pragma once
// Runs a program of the build (a data tool, the player) as a child process, with its output
// captured.
#include <string>
#include <vector>

struct ProgramRun
{
    int status = -1;   // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments (no shell); standard output and error captured apart.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// The lines of a run's output that start with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
