#pragma once
// A temporary folder as the current directory with a persistent manager over it, for tests
// that write serialized files and load objects from them. The asynchronous read manager made
// here is released here, so its worker never outlives the test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/FilesTestSupport.h"
#include "files/async/AsyncReadManager.h"
#include "files/persistent/PersistentManager.h"
#include "files/serialized/SerializedFileWriter.h"

class PersistentPlayerTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_OwnsAsyncReads = GetAsyncReadManager() == nullptr;
        if (m_OwnsAsyncReads)
            CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        ReleasePersistentManager();
        if (GetAsyncReadManager() != nullptr)
            GetAsyncReadManager()->CloseAllCachedFiles();
        if (m_OwnsAsyncReads)
            ReleaseAsyncReadManager();
        TempFolderTest::TearDown();
    }
    // Writes the builder's objects as the serialized file `name` in the folder.
    void Write(const std::string& name, SerializedFileBuilder& builder)
    {
        SerializedFileDescription description;
        ASSERT_TRUE(builder.Build(description));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSerializedFile(description, bytes));
        std::ofstream(P(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    bool m_OwnsAsyncReads = false;
};
