// The web texture storage end to end: a data folder whose sprite renderer shows a 4 x 4
// texture through its material, the storage pointed at a save server on 127.0.0.1 that this
// test answers, and the player run on it in upload and download modes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "support/LoopbackHTTPServer.h"

namespace GameTests
{
namespace
{
// Each player run in these tests lasts this many frames. The request, its answer and the log line
// have to fall inside them, because the forms and the output are read once BuildAndRun has
// returned.
constexpr int kWebFrames = 400;

// The fields of a form posted URL-encoded.
std::map<std::string, std::string> WebEncodedFields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < body.size())
    {
        // The last pair has no '&' after it, so it ends with the body; start then becomes size + 1
        // and the loop stops.
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        // A pair without '=' gets an empty value, and substr(0, npos) below then takes the whole
        // pair as its name.
        std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        std::string decoded;
        for (size_t i = 0; i < value.size(); ++i)
        {
            // An escape needs two characters after the '%'. In "a%20b+c" the '%' at 1 passes, as 3
            // < 7, and the result is "a b c"; in "50%" it stays as text.
            if (value[i] == '%' && i + 2 < value.size())
            {
                decoded += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                decoded += value[i] == '+' ? ' ' : value[i];
        }
        // The name is stored as it was sent, without decoding. A name that comes twice keeps its
        // last value.
        fields[pair.substr(0, equals)] = decoded;
        start = end + 1;
    }
    return fields;
}

// The text fields and the data of one posted form (multipart or URL-encoded), by field name.
std::map<std::string, std::string> WebFormFields(const LoopbackHTTPServer::Request& request)
{
    std::map<std::string, std::string> fields;
    const std::string* type = request.Header("Content-Type");
    const size_t at = type != nullptr ? type->find("boundary=") : std::string::npos;
    if (at == std::string::npos)
        return WebEncodedFields(request.body);
    // The 9 is the length of "boundary=". In the body a boundary line has two more dashes in front
    // of the header's text.
    std::string boundary = "--" + type->substr(at + 9);
    // Takes the quotes off a quoted boundary: --"abc" has 7 characters, so substr(3, 3) leaves
    // abc.
    if (boundary.size() > 2 && boundary[2] == '"')
        boundary = "--" + boundary.substr(3, boundary.size() - 4);
    size_t part = request.body.find(boundary);
    while (part != std::string::npos)
    {
        const size_t start = part + boundary.size() + 2;
        const size_t next = request.body.find(boundary, start);
        // No further boundary follows the closing one, so the text behind it makes no field.
        if (next == std::string::npos)
            break;
        const std::string section = request.body.substr(start, next - start);
        const size_t name = section.find("name=\"");
        // The first blank line ends the part's headers; later ones belong to the data, which may
        // be binary.
        const size_t blank = section.find("\r\n\r\n");
        if (name != std::string::npos && blank != std::string::npos && next >= start + 2)
        {
            const size_t nameEnd = section.find('"', name + 6);
            // The 6 is the length of name=" and the 4 that of the blank line. The last 2 bytes are
            // the line break before the next boundary; left in, they would be added to the PNG.
            fields[section.substr(name + 6, nameEnd - name - 6)] = section.substr(blank + 4, section.size() - blank - 4 - 2);
        }
        part = next;
    }
    return fields;
}

// A save server that answers downloads with what the test put there and everything else
// with "OK", unless the test gave the mode an answer of its own; it keeps each form it was sent.
class WebTextureServer
{
public:
    WebTextureServer() : m_Server([this](const LoopbackHTTPServer::Request& r) { return Answer(r); }) {}
    std::string URL() const { return m_Server.URL("/savekit.php"); }
    void SetDownload(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Download = bytes;
    }
    // An empty body takes the mode's answer back.
    void AnswerMode(const std::string& mode, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answers[mode] = body;
    }
    // Returns a copy made under the lock, so the caller can walk it without holding the mutex.
    std::vector<std::map<std::string, std::string>> Forms() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Forms;
    }

private:
    LoopbackHTTPServer::Response Answer(const LoopbackHTTPServer::Request& request)
    {
        std::map<std::string, std::string> fields = WebFormFields(request);
        std::string body;
        {
            // The connection threads answer while the test sets the next answers.
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The form is kept before the lookups below, since fields["mode"] adds an empty "mode"
            // to a form that has none.
            m_Forms.push_back(fields);
            const std::string own = m_Answers[fields["mode"]];
            // The mode's own answer wins, then the stored bytes for a download, then "OK". With
            // "BR" set for "download" the reply is BR; once that is emptied, the same request gets
            // m_Download again.
            body = !own.empty() ? own : (fields["mode"] == "download" ? m_Download : "OK");
        }
        LoopbackHTTPServer::Response response;
        // The status is 200 for "BR" and "DE" as well, as these codes travel in the body.
        response.bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
        return response;
    }
    mutable std::mutex m_Mutex;
    std::vector<std::map<std::string, std::string>> m_Forms;
    std::string m_Download;
    std::map<std::string, std::string> m_Answers;
    // Declared last, so the mutex and the data its handler uses are built before the server and
    // destroyed after it.
    LoopbackHTTPServer m_Server;
};

// gtest builds a new fixture for each test, so a test starts with no forms and no set answers. The
// rows of a table inside one test share the server.
class WebTexturePlayer : public GamePlayerTest
{
protected:
    // The data description with the storage in the mode, pointed at the server.
    std::string Description(int mode, const char* mainTexture = "Stored")
    {
        // The arguments go into the JSON unescaped: mode as a bare number, the texture name and
        // the URL between quotes. mainTexture has to name an asset of the list, "Stored" for the
        // Texture2D or "Target" for the RenderTexture.
        const std::string text = R"({
 "managers": [
  {"class": "PlayerSettings", "fields": {"m_ShowTolvaSplashScreen": false}},
  {"class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/Web.tolva"], "m_Version": "2017.3.1f1"}},
  {"class": "InputManager"}, {"class": "TagManager"}, {"class": "GraphicsSettings"},
  {"class": "TimeManager", "fields": {"Fixed Timestep": 0.02, "Maximum Allowed Timestep": 0.33333334}},
  {"class": "DelayedCallManager"}, {"class": "QualitySettings"}, {"class": "ResourceManager", "fields": {"m_Container": [{"first": "savekitinit", "second": "SaveKitInit"}]}},
  {"class": "RuntimeInitializeOnLoadManager"}, {"class": "AudioManager"}, {"class": "Physics2DSettings"}],
 "assets": [
  {"name": "SaveKitInitScript", "class": "MonoScript", "fields": {"m_ClassName": "SaveKitInit", "m_AssemblyName": "SaveKit.dll"}},
  {"name": "SaveKitPlatformSettings", "class": "MonoScript", "fields": {"m_ClassName": "SaveKitPlatformSettings", "m_AssemblyName": "SaveKit.dll"}},
  {"name": "WebTextureStorage", "class": "MonoScript", "fields": {"m_ClassName": "WebTextureStorage", "m_AssemblyName": "GameScripts.dll"}},
  {"name": "Stored", "class": "Texture2D", "fields": {"m_TextureSettings": {"m_FilterMode": 0}},
   "image": {"width": 4, "height": 4, "checker": 2, "colors": [[200, 40, 40, 255], [40, 40, 200, 255]]}},
  {"name": "Target", "class": "RenderTexture", "fields": {"m_Width": 4, "m_Height": 4}},
  {"name": "WebMat", "class": "Material", "fields": {"m_Shader": {"builtin": "Sprites/Default"},
   "m_SavedProperties": {"m_TexEnvs": [{"first": "_MainTex", "second": {"m_Texture": ")" +
                                 std::string(mainTexture) + R"(", "m_Scale": {"x": 1, "y": 1}}}]}}}],
 "prefabs": [{"name": "SaveKitInit", "components": [{"class": "MonoBehaviour", "script": "SaveKitInitScript"},
   {"class": "MonoBehaviour", "script": "SaveKitPlatformSettings", "fields": {"saveLocation": 1, "bufferMode": 0, "bufferSize": 4098}}]}],
 "scenes": [{"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "transform": {"m_LocalPosition": [0, 0, -10]},
   "components": [{"class": "Camera", "fields": {"orthographic": true, "orthographic size": 3.75}}]},
  {"name": "Board", "components": [{"class": "SpriteRenderer", "fields": {"m_Materials": ["WebMat"]}},
   {"class": "MonoBehaviour", "script": "WebTextureStorage", "fields": {"mode": )" +
                                 std::to_string(mode) + R"(, "url": ")" + m_Server.URL() + R"("}}]}]}]
})";
        // Each call overwrites the same file, so a description has to be run before the next one
        // is made.
        const std::string path = P("web.json");
        std::ofstream(path) << text;
        return path;
    }
    static size_t Lines(const TracedRun& run, const char* text)
    {
        return LinesStartingWith(run.run.err, text).size() + LinesStartingWith(run.run.out, text).size();
    }

    WebTextureServer m_Server;
};
} // namespace

TEST_F(WebTexturePlayer, AnUploadSendsTheTextureUnderItsTag)
{
    const TracedRun run = BuildAndRun(Description(0), kWebFrames, "");
    ASSERT_EQ(run.build.status, 0) << run.build.err;
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    // Calling front() here needs a list that is not empty; gtest evaluates the message only when
    // the check has failed, which is just that case.
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
    const auto forms = m_Server.Forms();
    ASSERT_EQ(forms.size(), 1u);
    // Not const, because a map's operator[] may insert: a field that was not sent reads as "" and
    // fails its check.
    auto form = forms[0];
    EXPECT_EQ(form["mode"], "upload");
    EXPECT_EQ(form["tag"], "texture");
    EXPECT_EQ(form["filename"], "textures.sav");
    ASSERT_GE(form["data"].size(), 8u);
    EXPECT_EQ(form["data"].substr(1, 3), "PNG") << "the 4 x 4 texture as PNG";
    EXPECT_EQ(Lines(run, "The texture was uploaded"), 1u);
}

// The refusal is a log line, not a failed run: the player still exits with 0 and no request
// reaches the server.
TEST_F(WebTexturePlayer, ARenderTextureIsNotUploaded)
{
    const TracedRun run = BuildAndRun(Description(0, "Target"), kWebFrames, "");
    ASSERT_EQ(run.build.status, 0) << run.build.err;
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(m_Server.Forms().empty());
    EXPECT_EQ(Lines(run, "There is no texture to upload: the material's main texture is missing or not a Texture2D"), 1u);
    EXPECT_EQ(Lines(run, "The texture was uploaded"), 0u);
}

TEST_F(WebTexturePlayer, DownloadsApplyThenDeleteOrEndQuietlyTable)
{
    // A stored copy: the PNG an upload run sends.
    const TracedRun upload = BuildAndRun(Description(0), kWebFrames, "");
    ASSERT_EQ(upload.run.status, 0) << upload.run.err;
    ASSERT_EQ(m_Server.Forms().size(), 1u);
    auto uploaded = m_Server.Forms()[0];
    const std::string png = uploaded["data"];
    const struct
    {
        const char* what;
        int mode;
        const char* downloadAnswer;   // empty: the PNG
        const char* deleteAnswer;     // empty: "OK"
        std::vector<std::string> modes;
        size_t doneLines;
        bool deleteFails;             // its logged failure comes before the done text
    } rows[] = {
        {"mode 2 downloads, applies and deletes", 2, "", "", {"download", "delete"}, 1, false},
        {"the fifth web response code ends quietly", 1, "BR", "", {"download"}, 0, false},
        {"a failed delete is logged before the done text", 1, "", "DE", {"download", "delete"}, 1, true},
    };
    for (const auto& row : rows)
    {
        // The server's list grows over the rows and already holds the upload, so a row looks only
        // at what came after this count: 1 for the first row, 3 for the second, 4 for the third.
        const size_t before = m_Server.Forms().size();
        m_Server.SetDownload(png);
        // Set again for each row, since an answer outlives its run: the third row's empty string
        // is what takes the second row's "BR" back.
        m_Server.AnswerMode("download", row.downloadAnswer);
        m_Server.AnswerMode("delete", row.deleteAnswer);
        const TracedRun run = BuildAndRun(Description(row.mode), kWebFrames, "");
        ASSERT_EQ(run.run.status, 0) << row.what << run.run.err;
        const auto forms = m_Server.Forms();
        std::vector<std::string> modes;
        for (size_t i = before; i < forms.size(); ++i)
        {
            auto form = forms[i];
            modes.push_back(form["mode"]);
            EXPECT_EQ(form["tag"], "texture") << row.what;
            EXPECT_EQ(form["filename"], "textures.sav") << row.what;
        }
        // Compares the order too: the delete may come only after the download, and not at all when
        // the download was answered with "BR".
        EXPECT_EQ(modes, row.modes) << row.what;
        EXPECT_EQ(Lines(run, "The texture was downloaded"), row.doneLines) << row.what;
        // This holds for the failed delete as well: its line is in the error output but does not
        // count as a problem of the run.
        EXPECT_TRUE(run.problems.empty()) << row.what << run.problems.front();
        EXPECT_EQ(run.run.err.find("BR: "), std::string::npos) << "a quiet end logs nothing";
        const size_t failure = run.run.err.find("DE: Save kit: the web server could not delete the data");
        EXPECT_EQ(failure != std::string::npos, row.deleteFails) << row.what;
        if (row.deleteFails)
        {
            // Both offsets are in the same error text, so the smaller one was written first.
            EXPECT_LT(failure, run.run.err.find("The texture was downloaded")) << "the failure first";
        }
    }
}
} // namespace GameTests
