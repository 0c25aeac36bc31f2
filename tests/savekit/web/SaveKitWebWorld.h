#pragma once
// The web storage tests' world: the runtime over the real bridge, the engine's requests and
// the shell's connections, with the script API's images and "SaveKit.dll"; stand-ins keep
// the platform code, a persistent data folder of the program's own, what the kit logs as
// errors, the PNG encoder's calls and the textures made and loaded. A save server on
// 127.0.0.1 parses the posted forms and keeps files by file name and tag as the server
// script would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/String.h"
#include "support/LoopbackHTTPServer.h"

namespace SaveKitWebTests
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

// One part of a posted multipart form.
struct FormField
{
    std::string name;
    std::string value;
    bool hasFileName = false;
    bool hasContentType = false;
};
// The parts in the order sent; empty when the body is not a multipart form.
std::vector<FormField> ParseForm(const LoopbackHTTPServer::Request& request);
const FormField* FindField(const std::vector<FormField>& fields, const std::string& name);

// The save server: upload stores the data field under (file name, tag), download answers it
// ("NF" when missing), delete removes it, the file list answers the stored file names, one
// per line. An override answers every request instead while set.
class SaveServer
{
public:
    SaveServer();
    std::string URL(const std::string& pathAndQuery) const { return m_Server.URL(pathAndQuery); }
    std::vector<LoopbackHTTPServer::Request> Requests() const { return m_Server.Requests(); }
    void Store(const std::string& file, const std::string& tag, const std::string& data);
    std::string Stored(const std::string& file, const std::string& tag) const;
    void Override(std::function<LoopbackHTTPServer::Response(const LoopbackHTTPServer::Request&)> answer);

private:
    LoopbackHTTPServer::Response Answer(const LoopbackHTTPServer::Request& request);
    mutable std::mutex m_Mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_Files;
    std::function<LoopbackHTTPServer::Response(const LoopbackHTTPServer::Request&)> m_Override;
    LoopbackHTTPServer m_Server;
};

// What the stand-ins saw.
struct World
{
    std::string persistentDataPath;
    std::vector<std::string> errors;   // the kit's and the engine's error log lines
    std::vector<void*> encodedTextures;
    std::vector<std::string> createdTextures;                     // "width x height"
    std::vector<std::pair<void*, std::string>> loadedImages;      // texture, bytes
};
World& TheWorld();
void ResetWorld();

// Pumps the engine's main-thread callbacks until done() holds; false after 10 s.
bool PumpUntil(const std::function<bool()>& done);
// Steps the enumerator as the coroutine runner does, from wherever it stands: a yielded
// request is waited for until it is done before the next step. False when one never finished.
bool RunToEnd(Ref<System::Collections::IEnumerator> operation);

// A stream that records being closed, to see a writer disposed.
class ClosingProbe : public System::IO::MemoryStream
{
    CIL_CLASS(ClosingProbe, System::IO::MemoryStream)
public:
    ClosingProbe() {}
    CIL_FIELD(public, int32_t, closes);
    CIL_OVERRIDE_METHOD(public, void, Close, ()) { ++closes; }
};

inline Ref<System::String> S(const std::string& text) { return System::String::New(text); }
inline std::string Utf8(Ref<System::String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }
Ref<Bytes> MakeBytes(const std::string& bytes);
std::string BytesOf(Ref<Bytes> bytes);
std::string Hex(const std::string& bytes);   // "61 62 63"
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Runs f; the class name of the managed exception it raised, or "" when none.
template<class F>
std::string RaisedBy(F f)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        System::Exception* e = wrapper.GetException();
        return e != nullptr ? e->GetClass()->fullName : std::string("<null exception>");
    }
    return "";
}

class SaveKitWebTest : public testing::Test
{
protected:
    void SetUp() override { ResetWorld(); }
    static std::string P() { return TheWorld().persistentDataPath; }
};
} // namespace SaveKitWebTests
