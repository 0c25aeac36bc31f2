#include "SaveKitWebWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "api/modules/ScriptApiModules.h"
#include "api/web/WWW.h"
#include "cilnat/Registration.h"
#include "cilnat/RuntimeApi.h"
#include "core/jobs/BackgroundWorker.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "support/WebBridgeEnvironment.h"

namespace SaveKitWebTests
{
World& TheWorld()
{
    static World world;
    return world;
}

namespace
{
std::string TextOf(System::Object* s) { return Utf8(Ref<System::String>::FromObject(s)); }

// ---- Stand-ins for the engine --------------------------------------------------------------
int32_t PlatformNative() { return 8; }
System::Object* PersistentDataPathNative() { return S(TheWorld().persistentDataPath).Get(); }
// Other log types are dropped, so an empty error list says nothing about warnings.
void InternalLogNative(int32_t type, System::Object* text, System::Object*)
{
    if (type == 0)   // LogType.Error
        TheWorld().errors.push_back(TextOf(text));
}
// Records the texture before counting, so the first result is "image 1". The count makes every
// encoding's bytes different.
System::Object* EncodeToPNGNative(System::Object* texture)
{
    TheWorld().encodedTextures.push_back(texture);
    return MakeBytes("\x89PNG image " + std::to_string(TheWorld().encodedTextures.size())).Object();
}

void CreateTextureNative(System::Object*, int32_t width, int32_t height, int32_t, bool, bool, void*)
{
    TheWorld().createdTextures.push_back(std::to_string(width) + " x " + std::to_string(height));
}
// Reports success whatever the bytes are, so the tests can use data that is not a real image.
bool LoadImageNative(System::Object* texture, System::Object* data, bool)
{
    TheWorld().loadedImages.emplace_back(texture, BytesOf(Ref<Bytes>::FromObject(data)));
    return true;
}

template<class F>
void Register(const char* signature, F* function)
{
    RuntimeApiRegisterInternalCall(signature, reinterpret_cast<void*>(function));
}
// Whole signatures: they are looked up before the bindings' short names.
void RegisterStandIns()
{
    Register("TolvaEngine.Application::get_platform()", &PlatformNative);
    Register("TolvaEngine.Application::get_persistentDataPath()", &PersistentDataPathNative);
    Register("TolvaEngine.DebugLogHandler::Internal_Log(TolvaEngine.LogType,System.String,TolvaEngine.Object)", &InternalLogNative);
    Register("TolvaEngine.ImageConversion::EncodeToPNG(TolvaEngine.Texture2D)", &EncodeToPNGNative);
    Register("TolvaEngine.ImageConversion::LoadImage(TolvaEngine.Texture2D,System.Byte[],System.Boolean)", &LoadImageNative);
    Register("TolvaEngine.Texture2D::Internal_Create(TolvaEngine.Texture2D,System.Int32,System.Int32,TolvaEngine.TextureFormat,"
             "System.Boolean,System.Boolean,System.IntPtr)",
             &CreateTextureNative);
}

// ClosingProbe gets an image of its own because the tests create it as a runtime object, with
// cilnat::NewObject.
void RegisterImages()
{
    api::RegisterScriptApiImages();
    savekit::RegisterSaveKitImage();
    cilnat::ImageBuilder image("SaveKitWebTests.dll");
    image.Class<ClosingProbe>("SaveKitWebTests", "ClosingProbe");
}

// The program's persistent data folder, made before the world starts and removed after it.
class PersistentFolder : public testing::Environment
{
public:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // has chosen.
        char pattern[] = "/tmp/tolva-savekit-web-P-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        TheWorld().persistentDataPath = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(TheWorld().persistentDataPath, ignored);
    }
};
// GoogleTest sets environments up in the order they were added and tears them down in reverse, so
// the order of these two definitions is what puts the folder around the world. GoogleTest also
// deletes both objects.
testing::Environment* const gFolder = testing::AddGlobalTestEnvironment(new PersistentFolder());
testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new WebBridgeEnvironment(&RegisterImages, "/tmp/tolva-savekit-web-XXXXXX", &RegisterStandIns));

// Reads a quoted value, so boundary="ab" gives ab. The 2 skips the equals sign and the opening
// quote; a missing name or closing quote gives an empty string.
std::string HeaderParameter(const std::string& header, const std::string& name)
{
    const size_t at = header.find(name + "=\"");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 2;
    const size_t end = header.find('"', start);
    return end == std::string::npos ? "" : header.substr(start, end - start);
}
// Turns "%41+b" into "A b". A percent sign with fewer than two characters after it is kept as it
// stands.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}
} // namespace

// Accepts both encodings a form may arrive in and gives the fields in body order. A request
// without a content type has no fields.
std::vector<FormField> ParseForm(const LoopbackHTTPServer::Request& request)
{
    std::vector<FormField> fields;
    const std::string* type = request.Header("Content-Type");
    if (type == nullptr)
        return fields;
    if (*type == "application/x-www-form-urlencoded")
    {
        size_t start = 0;
        // The position after the last pair is one past the size, which ends the loop: for "a=1"
        // the end is 3 and the next start 4. An empty body is excluded, as it would otherwise give
        // one nameless field.
        while (start <= request.body.size() && !request.body.empty())
        {
            size_t end = request.body.find('&', start);
            if (end == std::string::npos)
                end = request.body.size();
            const std::string pair = request.body.substr(start, end - start);
            const size_t equals = pair.find('=');
            FormField field;
            field.name = PercentDecoded(pair.substr(0, equals));
            field.value = equals == std::string::npos ? "" : PercentDecoded(pair.substr(equals + 1));
            field.hasContentType = true;   // URL-encoded fields are text
            fields.push_back(field);
            start = end + 1;
        }
        return fields;
    }
    // The line break belongs to the delimiter, so it is not taken as part of the value before it.
    // The first part is found only if the body starts with a line break too.
    const std::string delimiter = "\r\n--" + HeaderParameter(*type, "boundary");
    const std::string& body = request.body;
    size_t at = body.find(delimiter);
    while (at != std::string::npos)
    {
        const size_t headStart = at + delimiter.size();
        // Two dashes after the boundary mark the end of the form.
        if (body.compare(headStart, 2, "--") == 0)
            break;
        const size_t headEnd = body.find("\r\n\r\n", headStart);
        const size_t next = headEnd == std::string::npos ? std::string::npos : body.find(delimiter, headEnd + 4);
        // A part without the blank line after its headers or without a following delimiter is
        // incomplete, and parsing stops with the fields found so far.
        if (next == std::string::npos)
            break;
        const std::string head = body.substr(headStart, headEnd - headStart);
        FormField field;
        field.name = HeaderParameter(head, "name");
        field.hasFileName = head.find("filename=") != std::string::npos;
        field.hasContentType = head.find("Content-Type:") != std::string::npos;
        // The 4 is the blank line after the headers. With headEnd at 50 and next at 60, the value
        // is the 6 bytes from 54 to 59, zero bytes included.
        field.value = body.substr(headEnd + 4, next - headEnd - 4);
        fields.push_back(field);
        // The delimiter that closes this part also opens the next.
        at = next;
    }
    return fields;
}

// Points into the caller's vector, so the result is valid only while that vector exists unchanged.
// The first of several equal names wins.
const FormField* FindField(const std::vector<FormField>& fields, const std::string& name)
{
    for (const FormField& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// The handler holds this object's address, so a SaveServer has to stay where it was made while its
// server runs.
SaveServer::SaveServer() : m_Server([this](const LoopbackHTTPServer::Request& r) { return Answer(r); }) {}

void SaveServer::Store(const std::string& file, const std::string& tag, const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[{file, tag}] = data;
}

// A marker, not an empty string, so that data never stored differs from data stored empty.
std::string SaveServer::Stored(const std::string& file, const std::string& tag) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Files.find({file, tag});
    return it != m_Files.end() ? it->second : "<none>";
}

void SaveServer::Override(std::function<LoopbackHTTPServer::Response(const LoopbackHTTPServer::Request&)> answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Override = std::move(answer);
}

LoopbackHTTPServer::Response SaveServer::Answer(const LoopbackHTTPServer::Request& request)
{
    // The override is copied under the lock and called outside it, so one that sleeps does not
    // hold up a Store or Override from the test.
    std::function<LoopbackHTTPServer::Response(const LoopbackHTTPServer::Request&)> answer;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        answer = m_Override;
    }
    if (answer)
        return answer(request);
    const std::vector<FormField> fields = ParseForm(request);
    auto value = [&](const char* name) {
        const FormField* field = FindField(fields, name);
        return field != nullptr ? field->value : std::string();
    };
    const std::string mode = value("mode");
    const std::pair<std::string, std::string> key{value("filename"), value("tag")};
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Files are keyed by name and tag, so the file list repeats a name for each of its tags. Short
    // codes such as "NF" stand for failures, while "stored" and "deleted" are too long to be taken
    // for one.
    std::string body;
    if (mode == "upload")
        m_Files[key] = value("data"), body = "stored";
    else if (mode == "download")
        body = m_Files.count(key) != 0 ? m_Files[key] : "NF";
    else if (mode == "delete")
        body = m_Files.erase(key) != 0 ? "deleted" : "NF";
    else if (mode == "filelist")
        for (const auto& entry : m_Files)
            body += entry.first.first + "\n";
    else
        body = "BR";
    // Failures go out with status 200 as well; the client has to recognise them by the body.
    return LoopbackHTTPServer::Plain(200, "OK", body);
}

void ResetWorld()
{
    World& world = TheWorld();
    world.errors.clear();
    world.encodedTextures.clear();
    world.createdTextures.clear();
    world.loadedImages.clear();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(world.persistentDataPath, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    // Forgets the cached path, so a test does not start from one left by an earlier test.
    savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
    // The world has no engine resources: the registry starts by its static path.
    if (!savekit::SaveKitTypeRegistry::initialised)
        savekit::SaveKitInit::Init();
}

// The leading colons matter: without them the function would call itself without end.
bool PumpUntil(const std::function<bool()>& done) { return ::PumpUntil(done); }

// Works on a new operation and on one already waiting: if the current value is a request it is
// awaited first, otherwise the operation is stepped at once. False means that a request did not
// finish in PumpUntil; exceptions from a step go on to the caller.
bool RunToEnd(Ref<System::Collections::IEnumerator> operation)
{
    for (;;)
    {
        Ref<TolvaEngine::WWW> request = cilnat::As<TolvaEngine::WWW>(operation->get_Current());
        if (request.Get() != nullptr && !PumpUntil([&] { return request->get_isDone(); }))
            return false;
        if (!operation->MoveNext())
            return true;
    }
}

Ref<Bytes> MakeBytes(const std::string& bytes)
{
    Ref<Bytes> array = Bytes::New(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*array)[int32_t(i)] = uint8_t(bytes[i]);
    return array;
}

std::string BytesOf(Ref<Bytes> bytes)
{
    // Null gets a text of its own, so it is not confused with an empty array.
    return bytes.Get() != nullptr ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char digits[4];
    // Unsigned, because a negative char would be widened and 0xff printed as ffffffff.
    for (unsigned char b : bytes)
    {
        std::snprintf(digits, sizeof(digits), text.empty() ? "%02x" : " %02x", b);
        text += digits;
    }
    return text;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes missing folders and replaces old content. The stream closes on return, so the bytes can be
// read back straight away.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace SaveKitWebTests
