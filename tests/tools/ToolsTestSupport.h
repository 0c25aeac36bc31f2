#pragma once
// Runs the data tools as the build runs them: as programs, with their output captured.
#include <string>
#include <vector>

struct ToolRun
{
    int status = -1;   // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments (no shell); standard output and error captured apart.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments);
