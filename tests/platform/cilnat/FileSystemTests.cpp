// The class library's files, folders and paths over a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestClasses.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/File.h"
#include "cilnat/System/IO/FileStream.h"
#include "cilnat/System/IO/Path.h"

namespace
{
using cilnat::Ref;
using namespace System::IO;
using Bytes = cilnat::Array<uint8_t>;
using System::String;

// Takes a std::string, which carries its length, so the tests can pass paths with a NUL character
// inside.
Ref<String> IOText(const std::string& text) { return String::New(text); }
// Shows a null reference as "<null>", which lets the path table tell "no directory" from an empty
// one.
std::string IOUtf8(Ref<String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }

// Returns the class name of the runtime exception, or an empty text if none was raised. The
// message goes to the optional pointer, which is left untouched when nothing is raised.
template<class F>
std::string IORaised(F f, std::string* message = nullptr)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        if (message != nullptr)
            *message = wrapper.GetException()->get_Message()->ToUtf8();
        return wrapper.GetException()->GetClass()->fullName;
    }
    return "";
}

Ref<Bytes> IOBytes(const std::string& text)
{
    Ref<Bytes> bytes = Bytes::New(int32_t(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[int32_t(i)] = uint8_t(text[i]);
    return bytes;
}

// Reads with the standard library, so what the class library wrote is checked without its own
// reading code. Binary mode keeps the bytes as they are, and a file that cannot be opened gives an
// empty text.
std::string IOContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a new folder and removes it afterwards, so names such as "x" or "a.txt" cannot
// clash between tests.
class ClassLibraryFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = TestNs::MakeTempDir();
        // A fatal failure here makes the test framework skip the test body, so no test works with
        // an empty folder name.
        ASSERT_FALSE(m_Dir.empty());
    }
    void TearDown() override
    {
        // With an error code passed in, a folder that cannot be removed does not throw and fail a
        // test that has already passed.
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }
    std::string m_Dir;
};

TEST_F(ClassLibraryFiles, FileStreamModesPositionsAndLength)
{
    const std::string path = Path("f.bin");
    // A buffer of 4 bytes is small enough for the writes below to take both ways, past the buffer
    // and into it.
    Ref<FileStream> created = FileStream::New(IOText(path), FileMode::CreateNew, FileAccess::ReadWrite, FileShare::None, 4);
    created->Write(IOBytes("abcdefgh"), 0, 8);   // larger than the buffer: written through
    created->Write(IOBytes("ij"), 0, 2);         // buffered
    EXPECT_EQ(created->get_Length(), 10) << "the length asks the buffer out first";
    created->set_Position(2);
    Ref<Bytes> read = Bytes::New(3);
    // Reads the bytes at 2, 3 and 4, which leaves the position at 5.
    EXPECT_EQ(created->Read(read, 0, 3), 3);
    EXPECT_EQ(std::string(read->begin(), read->end()), "cde");
    created->SetLength(4);
    // The position was 5 and lay beyond the new end, so cutting the file pulled it back to 4.
    EXPECT_EQ(created->get_Position(), 4);
    // Two past the end of a 4-byte file is position 6. Writing there makes the length 7 and leaves
    // bytes 4 and 5 as zeros.
    created->Seek(2, SeekOrigin::End);
    created->Write(IOBytes("Z"), 0, 1);
    created->Close();
    created->Close();   // twice does nothing
    // The length is given because the text contains NUL characters. Without it the expected string
    // would stop after "abcd".
    EXPECT_EQ(IOContents(path), std::string("abcd\0\0Z", 7));
    EXPECT_EQ(IORaised([&] { created->get_Length(); }), "System.ObjectDisposedException");

    // CreateNew insists on a new file, and this one exists by now.
    EXPECT_EQ(IORaised([&] { FileStream::New(IOText(path), FileMode::CreateNew, FileAccess::Write, FileShare::None, 4); }),
              "System.IO.IOException");
    Ref<FileStream> appending = FileStream::New(IOText(path), FileMode::Append, FileAccess::Write, FileShare::None, 16);
    // Append starts at the end of the 7 bytes already there. Going back before that point or
    // reading is refused, as the next two checks show.
    EXPECT_EQ(appending->get_Position(), 7);
    EXPECT_EQ(IORaised([&] { appending->Seek(0, SeekOrigin::Begin); }), "System.IO.IOException");
    EXPECT_EQ(IORaised([&] { appending->Read(read, 0, 1); }), "System.NotSupportedException");
    appending->Write(IOBytes("!"), 0, 1);
    appending->Dispose();
    EXPECT_EQ(IOContents(path), std::string("abcd\0\0Z!", 8));

    Ref<FileStream> truncated = FileStream::New(IOText(path), FileMode::Truncate, FileAccess::ReadWrite, FileShare::Read, 8);
    // Truncate empties the file on opening, so the 8 bytes from before are gone.
    EXPECT_EQ(truncated->get_Length(), 0);
    truncated->Flush(true);
    truncated->Close();
}

TEST_F(ClassLibraryFiles, FileStreamOpenFailures)
{
    struct OpenCase
    {
        // A std::string and not a C string, because the last case has a NUL character in the
        // middle of its path.
        std::string path;
        FileMode mode;
        FileAccess access;
        int32_t bufferSize;
        const char* exception;
    };
    // The first three cases fail on what is on disk: no file, no parent folder, a folder in place
    // of a file. The rest fail on their arguments: creating needs write access, appending does not
    // go with reading, the buffer may not be 0, and the path may not be empty or contain NUL.
    const OpenCase cases[] = {
        {Path("missing"), FileMode::Open, FileAccess::Read, 8, "System.IO.FileNotFoundException"},
        {Path("no/such/folder/x"), FileMode::Create, FileAccess::Write, 8, "System.IO.DirectoryNotFoundException"},
        {m_Dir, FileMode::Open, FileAccess::Read, 8, "System.UnauthorizedAccessException"},
        {Path("x"), FileMode::Create, FileAccess::Read, 8, "System.ArgumentException"},
        {Path("x"), FileMode::Append, FileAccess::ReadWrite, 8, "System.ArgumentException"},
        {Path("x"), FileMode::Create, FileAccess::Write, 0, "System.ArgumentOutOfRangeException"},
        {"", FileMode::Create, FileAccess::Write, 8, "System.ArgumentException"},
        {Path("nul") + std::string(1, '\0') + "x", FileMode::Create, FileAccess::Write, 8, "System.ArgumentException"},
    };
    for (const OpenCase& c : cases)
    {
        // Names the path of the failing case, since one expectation serves the whole table.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IORaised([&] { FileStream::New(IOText(c.path), c.mode, c.access, FileShare::None, c.bufferSize); }), c.exception);
    }
    // Had the path been cut at the NUL, the last case would have created a file called "nul".
    EXPECT_FALSE(std::filesystem::exists(Path("nul"))) << "a NUL character never cuts a path short";
    EXPECT_EQ(IORaised([] { FileStream::New(nullptr, FileMode::Open); }), "System.ArgumentNullException");
    std::string message;
    IORaised([&] { FileStream::New(IOText(Path("missing")), FileMode::Open); }, &message);
    EXPECT_EQ(message, "Could not find file '" + Path("missing") + "'.");
}

TEST_F(ClassLibraryFiles, NoSharingRefusesASecondStream)
{
    const std::string path = Path("locked");
    // It is this stream's FileShare::None that shuts out the next one, although that one asks for
    // no more than reading and is willing to share.
    Ref<FileStream> first = FileStream::New(IOText(path), FileMode::Create, FileAccess::ReadWrite, FileShare::None, 8);
    std::string message;
    EXPECT_EQ(IORaised([&] { FileStream::New(IOText(path), FileMode::Open, FileAccess::Read, FileShare::Read, 8); }, &message),
              "System.IO.IOException");
    // The wording speaks of another process even though both streams belong to this one.
    EXPECT_EQ(message, "The process cannot access the file '" + path + "' because it is being used by another process.");
    // Closing gives up the claim on the file, so the two opens that follow succeed.
    first->Close();
    Ref<FileStream> shared = FileStream::New(IOText(path), FileMode::Open, FileAccess::Read, FileShare::Read, 8);
    Ref<FileStream> second = FileStream::New(IOText(path), FileMode::Open, FileAccess::Read, FileShare::ReadWrite, 8);
    // Sharing is checked in the other direction too: a newcomer that wants the file to itself is
    // refused while others have it open.
    EXPECT_EQ(IORaised([&] { FileStream::New(IOText(path), FileMode::Open, FileAccess::Read, FileShare::None, 8); }), "System.IO.IOException");
    shared->Close();
    second->Close();
}

TEST_F(ClassLibraryFiles, FileOperations)
{
    const std::string a = Path("a.txt");
    EXPECT_FALSE(File::Exists(IOText(a)));
    // A null path is answered with false and not with an exception.
    EXPECT_FALSE(File::Exists(nullptr));
    EXPECT_FALSE(File::Exists(IOText(m_Dir))) << "a folder is no file";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line looks for it.
    std::ofstream(a) << "hello";
    EXPECT_TRUE(File::Exists(IOText(a)));
    Ref<Bytes> bytes = File::ReadAllBytes(IOText(a));
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
    EXPECT_EQ(IORaised([&] { File::ReadAllBytes(IOText(Path("none"))); }), "System.IO.FileNotFoundException");

    std::ofstream(Path("b.txt")) << "other";
    // Without the third argument an existing target is not replaced. The source stays where it is,
    // which the next call relies on.
    EXPECT_EQ(IORaised([&] { File::Move(IOText(a), IOText(Path("b.txt"))); }), "System.IO.IOException");
    // The true allows the target to be replaced: "other" gives way to "hello".
    File::Move(IOText(a), IOText(Path("b.txt")), true);
    EXPECT_FALSE(File::Exists(IOText(a)));
    EXPECT_EQ(IOContents(Path("b.txt")), "hello");
    EXPECT_EQ(IORaised([&] { File::Move(IOText(a), IOText(Path("c.txt"))); }), "System.IO.FileNotFoundException");

    File::Delete(IOText(Path("b.txt")));
    File::Delete(IOText(Path("b.txt")));   // missing: nothing happens
    // A missing file is ignored, but a missing folder on the way to it is an error.
    EXPECT_EQ(IORaised([&] { File::Delete(IOText(Path("none/x"))); }), "System.IO.DirectoryNotFoundException");
    EXPECT_EQ(IORaised([&] { File::Delete(IOText(m_Dir)); }), "System.UnauthorizedAccessException");
}

TEST(ClassLibraryPath, SplitsPathsAsTheClassLibraryDoes)
{
    struct PathCase
    {
        const char* path;
        const char* directory;
        const char* name;
        const char* stem;
        const char* extension;
    };
    // The edge cases: a trailing slash leaves an empty name, and the root has no directory. The
    // dot in "a." gives no extension, while ".hidden" is all extension and has no stem. A dot in a
    // folder name does not count, and a double slash is dropped whole from the directory.
    const PathCase cases[] = {
        {"saves/game.dat", "saves", "game.dat", "game", ".dat"},
        {"saves/", "saves", "", "", ""},
        {"/tmp/x.dat", "/tmp", "x.dat", "x", ".dat"},
        {"/x", "/", "x", "x", ""},
        {"/", "<null>", "", "", ""},
        {"a", "", "a", "a", ""},
        {"a.", "", "a.", "a", ""},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"a.b/c", "a.b", "c", "c", ""},
        {"a//b", "a", "b", "b", ""},
        {"", "<null>", "", "", ""},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IOUtf8(Path::GetDirectoryName(IOText(c.path))), c.directory);
        EXPECT_EQ(IOUtf8(Path::GetFileName(IOText(c.path))), c.name);
        EXPECT_EQ(IOUtf8(Path::GetFileNameWithoutExtension(IOText(c.path))), c.stem);
        EXPECT_EQ(IOUtf8(Path::GetExtension(IOText(c.path))), c.extension);
    }
    EXPECT_EQ(Path::GetDirectoryName(nullptr).Get(), nullptr);
    EXPECT_EQ(IOUtf8(Path::Combine(IOText("a"), IOText("b"))), "a/b");
    // A slash already at the end of the first part is not doubled.
    EXPECT_EQ(IOUtf8(Path::Combine(IOText("a/"), IOText("b"))), "a/b");
    // A second part that starts at the root replaces the first one altogether.
    EXPECT_EQ(IOUtf8(Path::Combine(IOText("a"), IOText("/b"))), "/b");
    // The explicit length of 3 keeps the NUL inside the string. The path functions refuse it too,
    // not just the file streams.
    EXPECT_EQ(IORaised([] { Path::GetExtension(IOText(std::string("a\0b", 3))); }), "System.ArgumentException");
}
} // namespace

namespace
{
TEST(ClassLibraryMemoryStream, SetLengthCutsAndBytesCutOffReadAsZeros)
{
    Ref<MemoryStream> stream = MemoryStream::New();
    stream->Write(IOBytes("abcdef"), 0, 6);
    stream->SetLength(2);
    // The position was 6 after the write, and cutting the length to 2 moves it back to the new
    // end.
    EXPECT_EQ(stream->get_Position(), 2);
    // The position may lie past the end. The write below then lands at index 4 and makes the
    // length 5.
    stream->set_Position(4);
    stream->Write(IOBytes("Z"), 0, 1);   // past the end: the gap is zeros, not the old "cd"
    Ref<Bytes> all = stream->ToArray();
    EXPECT_EQ(std::string(all->begin(), all->end()), std::string("ab\0\0Z", 5));
    // Growing the stream fills the new bytes with zeros, here the two after "Z".
    stream->SetLength(7);
    all = stream->ToArray();
    EXPECT_EQ(std::string(all->begin(), all->end()), std::string("ab\0\0Z\0\0", 7));
    EXPECT_EQ(IORaised([&] { stream->SetLength(-1); }), "System.ArgumentOutOfRangeException");
}
} // namespace
