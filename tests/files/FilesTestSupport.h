#pragma once
// A fresh temporary folder per test, with the file system created and its current
// directory pointing into the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/vfs/FileSystem.h"

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        char pattern[] = "/tmp/tolva-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_PreviousCurrent = GetFileSystem()->SetCurrentDirectory(m_Root.c_str());
    }

    void TearDown() override
    {
        GetFileSystem()->SetCurrentDirectory(m_PreviousCurrent.c_str());
        std::error_code ec;
        std::filesystem::permissions(m_Root, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_Root, ec);
    }

    std::string P(const std::string& relative) const { return m_Root + "/" + relative; }

    void WriteFile(const std::string& relative, const std::string& contents) const
    {
        std::ofstream out(P(relative), std::ios::binary);
        out << contents;
    }

    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(P(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_Root;
    std::string m_PreviousCurrent;
};
