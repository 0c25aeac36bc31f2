#pragma once
// A fresh temporary folder per test, with the file system created and its current
// directory pointing into the folder.
#include <gtest/gtest.h>

#include "files/vfs/FileSystem.h"
#include "support/TempFolder.h"

class TempFolderTest : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        TempFolderFixture::SetUp();
        m_PreviousCurrent = GetFileSystem()->SetCurrentDirectory(m_Root.c_str());
    }

    void TearDown() override
    {
        GetFileSystem()->SetCurrentDirectory(m_PreviousCurrent.c_str());
        TempFolderFixture::TearDown();
    }

    std::string m_PreviousCurrent;
};
