/*
 * SetUp makes the folder and stores its path in m_Root, the helpers resolve relative names against
 * that path, and TearDown deletes the tree.
 */
#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tolva-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }

    void TearDown() override
    {
        std::error_code ec;
        // Rights on the root come back first, so a test that removed them does not stop the
        // deletion; errors land in ec and fail nothing.
        std::filesystem::permissions(m_Root, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_Root, ec);
    }

    std::string P(const std::string& relative) const { return m_Root + "/" + relative; }

    void WriteFile(const std::string& relative, const std::string& contents) const
    {
        std::ofstream out(P(relative), std::ios::binary);
        out << contents;
    }

    // A file that cannot be opened reads as an empty string.
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(P(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_Root;
};
