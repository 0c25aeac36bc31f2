#pragma once
// A temporary folder per test that stands for the user's library directory, so the cache
// root is <folder>/Library/TolvaCache; the caching manager is cleaned up after each test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "files/FilesTestSupport.h"
#include "files/local/PlatformFolders.h"
#include "player/cache/CachingManager.h"

inline std::string S(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

class CacheFolderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetPlatformFoldersRoot(m_Root.c_str());
        m_CacheRoot = m_Root + "/Library/TolvaCache";
    }

    void TearDown() override
    {
        CleanupCachingManager();
        for (int fd : m_Held)
            close(fd);
        SetPlatformFoldersRoot("");
        TempFolderTest::TearDown();
    }

    // Writes a file of `size` bytes, making its folders.
    void WriteSized(const std::string& relative, size_t size)
    {
        std::filesystem::create_directories(std::filesystem::path(P(relative)).parent_path());
        WriteFile(relative, std::string(size, 'x'));
    }

    // Holds an exclusive lock on the file through a descriptor of its own (another holder).
    void HoldLock(const std::string& relative)
    {
        const int fd = open(P(relative).c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        m_Held.push_back(fd);
    }

    bool Exists(const std::string& relative) const { return std::filesystem::exists(P(relative)); }

    // The names of the process's threads, as the system knows them.
    static std::vector<std::string> ThreadNames()
    {
        std::vector<std::string> names;
        DIR* dir = opendir("/proc/self/task");
        if (dir == nullptr)
            return names;
        while (dirent* d = readdir(dir))
        {
            if (d->d_name[0] == '.')
                continue;
            std::ifstream in(std::string("/proc/self/task/") + d->d_name + "/comm");
            std::string name;
            std::getline(in, name);
            names.push_back(name);
        }
        closedir(dir);
        return names;
    }

    static size_t CountThreadsNamed(const std::string& name)
    {
        size_t count = 0;
        for (const std::string& n : ThreadNames())
            count += n == name ? 1 : 0;
        return count;
    }

    std::string m_CacheRoot;
    std::vector<int> m_Held;
};
