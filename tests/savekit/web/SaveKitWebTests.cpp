// The web storage against a save server on 127.0.0.1: forms, URLs, the response check, the
// operations' states, typed uploads read back with the typed loads, and file lists.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "SaveKitWebWorld.h"
#include "api/rendering/Texture.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "savekit/SaveKitText.h"
#include "savekit/web/SaveKitWeb.h"
#include "savekit/web/SaveKitWebOperation.h"
#include "savekit/web/SaveKitWebTyped.h"

namespace SaveKitWebTests
{
namespace
{
using savekit::SaveKitSettings;
using savekit::SaveKitWeb;
using savekit::SaveKitWebOperation;
using savekit::SaveKitWebTypedUpload;
using Enumerator = Ref<System::Collections::IEnumerator>;
namespace G = System::Collections::Generic;
namespace text = savekit::text;

// The password field expected in mode zero when the stored password is empty: an empty password is
// digested like any other and is not sent as an empty field.
const std::string kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
// The digest of "pw", the password NewWeb supplies by default, so the expected form fields below
// can share it.
const std::string kPwDigest = "8fe4c11451281c094a6578e6ddbf5eed";

// Sets just the values that become the form's user, password and filename fields. An empty user or
// file name must still arrive as a field that is present and has no content.
Ref<SaveKitSettings> WebSettings(const std::string& user, const std::string& password, const std::string& file)
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>();
    settings->webUsername = S(user);
    settings->webPassword = S(password);
    settings->webFilename = S(file);
    return settings;
}

// The default settings are built anew at each call, because C++ evaluates a default argument every
// time it is used, so one test cannot see another's changes. Options in the query win over them:
// with webuser=a the web object's user is "a", not "ana".
Ref<SaveKitWeb> NewWeb(const SaveServer& server, const std::string& pathAndQuery,
                       Ref<SaveKitSettings> settings = WebSettings("ana", "pw", "f.sav"))
{
    return cilnat::NewObject<SaveKitWeb>(S(server.URL(pathAndQuery)), settings);
}

// The enumerator interface does not show the operation's state field, so the tests go back through
// the underlying object and cast it to the concrete class.
Ref<SaveKitWebOperation> OperationOf(Enumerator e) { return cilnat::Cast<SaveKitWebOperation>(Ref<System::Object>::FromObject(e.Object())); }

using Fields = std::vector<std::pair<std::string, std::string>>;
// Drops the header flags and keeps order and duplicates, so a single comparison catches a missing,
// extra, repeated or misplaced field.
Fields NamesAndValues(const std::vector<FormField>& fields)
{
    Fields out;
    for (const FormField& field : fields)
        out.emplace_back(field.name, field.value);
    return out;
}

// The status is 200 on purpose: whatever the client then reports as a failure must come from
// reading the body, not from the HTTP status.
LoopbackHTTPServer::Response Body(const std::string& body) { return LoopbackHTTPServer::Plain(200, "OK", body); }
} // namespace

// The two identifiers carry different tags, "t" in the URL and "mine" in the settings, so the
// checks show which object each one ended up in. A web object that wrote its URL into the caller's
// settings would change the latter.
TEST_F(SaveKitWebTest, TheSettingsFormWorksOnACopyAndRefusesNull)
{
    SaveServer server;
    Ref<SaveKitSettings> given = cilnat::NewObject<SaveKitSettings>(S("local.sav?tag=mine"));
    given->webUsername = S("ana");
    Ref<SaveKitWeb> web = cilnat::NewObject<SaveKitWeb>(S(server.URL("/s.php?tag=t")), given);
    EXPECT_NE(web->settings.Get(), given.Get());
    EXPECT_EQ(Utf8(web->settings->identifier.tag), "t");
    EXPECT_EQ(Utf8(web->settings->webUsername), "ana");
    EXPECT_TRUE(web->settings->identifier.IsURL());
    EXPECT_EQ(Utf8(given->identifier.rawIdentifier), "local.sav?tag=mine");
    EXPECT_EQ(Utf8(given->identifier.tag), "mine");
    EXPECT_EQ(Utf8(web->errorCode), "");
    EXPECT_EQ(Utf8(web->errorMessage), "");
    EXPECT_EQ(web->passwordMode, 0);
    EXPECT_EQ(web->request.Get(), nullptr);
    // Null settings must fail in the constructor itself, before there is an object on which to
    // start an operation.
    EXPECT_EQ(RaisedBy([&] { cilnat::NewObject<SaveKitWeb>(S(server.URL("/s.php")), Ref<SaveKitSettings>()); }),
              "System.NullReferenceException");
}

TEST_F(SaveKitWebTest, EachOperationPostsItsFieldsInOrder)
{
    SaveServer server;
    const std::string digest = kPwDigest;
    struct Case
    {
        const char* label;
        const char* query;
        // Holds the call that makes the operation, since the overloads and methods differ from row
        // to row; the loop supplies a new web object and runs what comes back.
        std::function<Enumerator(Ref<SaveKitWeb>)> start;
        Fields fields;
    };
    // The byte data is given with its length because a plain literal would end at the zero byte
    // and test just "D". The text case expects the two UTF-8 bytes of one accented letter. For
    // download and delete, a tag in the URL makes type "tag", and without one it is "file" while
    // the tag field stays present but empty.
    const Case cases[] = {
        {"upload bytes", "?tag=t", [](Ref<SaveKitWeb> w) { return w->Upload(MakeBytes(std::string("D\0TA", 4))); },
         {{"filename", "f.sav"}, {"tag", "t"}, {"user", "ana"}, {"password", digest}, {"mode", "upload"}, {"data", std::string("D\0TA", 4)}}},
        {"upload text", "?tag=t", [](Ref<SaveKitWeb> w) { return w->Upload(S("\xC3\xA9")); },
         {{"filename", "f.sav"}, {"tag", "t"}, {"user", "ana"}, {"password", digest}, {"mode", "upload"}, {"data", "\xC3\xA9"}}},
        {"download tagged", "?tag=t", [](Ref<SaveKitWeb> w) { return w->Download(); },
         {{"filename", "f.sav"}, {"tag", "t"}, {"user", "ana"}, {"password", digest}, {"mode", "download"}, {"type", "tag"}}},
        {"download whole file", "", [](Ref<SaveKitWeb> w) { return w->Download(); },
         {{"filename", "f.sav"}, {"tag", ""}, {"user", "ana"}, {"password", digest}, {"mode", "download"}, {"type", "file"}}},
        {"delete tagged", "?tag=t", [](Ref<SaveKitWeb> w) { return w->Delete(); },
         {{"filename", "f.sav"}, {"tag", "t"}, {"user", "ana"}, {"password", digest}, {"mode", "delete"}, {"type", "tag"}}},
        {"delete whole file", "", [](Ref<SaveKitWeb> w) { return w->Delete(); },
         {{"filename", "f.sav"}, {"tag", ""}, {"user", "ana"}, {"password", digest}, {"mode", "delete"}, {"type", "file"}}},
        {"file list", "?tag=t", [](Ref<SaveKitWeb> w) { return w->DownloadFileList(); },
         {{"filename", "f.sav"}, {"tag", "t"}, {"user", "ana"}, {"password", digest}, {"mode", "filelist"}}},
    };
    // The server keeps its requests across the whole loop, so the count has to grow by exactly one
    // per operation; a second, hidden request would show here.
    size_t seen = 0;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(RunToEnd(c.start(NewWeb(server, std::string("/s.php") + c.query)))) << c.label;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), ++seen) << c.label;
        EXPECT_EQ(requests.back().method, "POST") << c.label;
        const std::vector<FormField> fields = ParseForm(requests.back());
        EXPECT_EQ(NamesAndValues(fields), c.fields) << c.label;
        // Uploads alone have a data field. For the other operations the pointer is null and the
        // header checks are skipped.
        const FormField* data = FindField(fields, "data");
        if (data != nullptr)
        {
            // The data part must look like a plain form value, with neither a file name nor a
            // content type in its headers.
            EXPECT_FALSE(data->hasFileName) << c.label;
            EXPECT_FALSE(data->hasContentType) << c.label;
            EXPECT_TRUE(FindField(fields, "mode")->hasContentType) << c.label << ": text fields keep their type";
        }
    }
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>());
}

TEST_F(SaveKitWebTest, PasswordsGoAsLowerCaseDigestsInModeZeroAndAsStoredOtherwise)
{
    SaveServer server;
    // Mode zero digests even an empty password, while mode 2 sends the empty one as it is. The
    // password with non-ASCII letters is there because its digest depends on how the text is
    // turned into bytes first, which "pw" would not reveal.
    const struct
    {
        int32_t mode;
        const char* user;
        const char* password;
        std::string sent;
    } cases[] = {
        {0, "ana", "", kEmptyDigest},
        {0, "", "pw", kPwDigest},
        {0, "ana", "\xC3\x9cn\xC3\xAF", "4d0f201bd997eaf4ab8a93531b0cf6cf"},
        {1, "ana", "pw", "pw"},
        {2, "", "", ""},
    };
    for (const auto& c : cases)
    {
        Ref<SaveKitWeb> web = NewWeb(server, "/s.php", WebSettings(c.user, c.password, ""));
        web->passwordMode = c.mode;
        ASSERT_TRUE(RunToEnd(web->Download()));
        const std::vector<FormField> fields = ParseForm(server.Requests().back());
        // FindField gives null for a missing field, so this has to stop the test before the value
        // is read.
        ASSERT_NE(FindField(fields, "password"), nullptr);
        EXPECT_EQ(FindField(fields, "password")->value, c.sent) << c.mode << " " << c.password;
        EXPECT_EQ(FindField(fields, "user")->value, c.user);
        EXPECT_EQ(FindField(fields, "filename")->value, "") << "an empty setting is an empty field";
    }
}

TEST_F(SaveKitWebTest, RequestsGoToTheIdentifierWithoutItsSecretOptions)
{
    SaveServer server;
    // Secret options are removed whatever their case, as WebPass shows, and the rest keep their
    // order: "?webuser=a&tag=t&WebPass=b&encryptionpassword=c" leaves "?tag=t". When nothing
    // remains, the question mark goes too. Options such as location and version are not secret and
    // stay. A typed upload drops the whole query, even a harmless tag.
    const struct
    {
        const char* query;
        bool typed;
        const char* target;
    } cases[] = {
        {"?tag=t&password=x", false, "/s.php?tag=t"},
        {"?webuser=a&tag=t&WebPass=b&encryptionpassword=c", false, "/s.php?tag=t"},
        {"?webusername=a&webpassword=b", false, "/s.php"},
        {"?tag=t&location=mem&version=2", false, "/s.php?tag=t&location=mem&version=2"},
        {"", false, "/s.php"},
        {"?tag=t&password=x", true, "/s.php"},
        {"?tag=t", true, "/s.php"},
    };
    for (const auto& c : cases)
    {
        Ref<SaveKitWeb> web = NewWeb(server, std::string("/s.php") + c.query);
        // The int32_t argument picks the typed overload; bytes or text would pick the raw upload,
        // which goes through different fields and a different URL rule.
        ASSERT_TRUE(RunToEnd(c.typed ? web->Upload(int32_t(7)) : web->Download())) << c.query;
        EXPECT_EQ(server.Requests().back().target, c.target) << c.query;
    }
    // The options still apply to the settings.
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t&webuser=a&webpass=b&password=c");
    // NewWeb passed "ana" and "pw", so these values also show that options in the URL override the
    // settings given to the constructor.
    EXPECT_EQ(Utf8(web->settings->webUsername), "a");
    EXPECT_EQ(Utf8(web->settings->webPassword), "b");
    EXPECT_EQ(Utf8(web->settings->encryptionPassword), "c");
    EXPECT_EQ(Utf8(web->settings->identifier.tag), "t");
    // The tag remains in the request URL although it has already been copied into the identifier;
    // the three secrets are gone.
    EXPECT_EQ(Utf8(web->RequestURL()), server.URL("/s.php?tag=t"));
}

TEST_F(SaveKitWebTest, TheResponseCheckTellsNetworkAndServerFailuresFromData)
{
    SaveServer server;
    // Network failures put this text before the reason, so the expected messages are built from
    // the same constant that the client uses.
    const std::string prefix = text::kWebNetworkPrefix;
    struct Case
    {
        const char* label;
        LoopbackHTTPServer::Response response;
        bool failed;
        std::string code;
        std::string message;
    };
    // The 500 answer has "NF" as its body and must still give "NE": a bad status is decided before
    // the body is looked at. With a good status, a body counts as a failure only if it is a known
    // code exactly, so "ok", "nf", "NFX" and "N" are ordinary data.
    std::vector<Case> cases = {
        {"404", LoopbackHTTPServer::Plain(404, "Not Found", "no such script"), true, "NE", prefix + "404 Not Found"},
        {"500", LoopbackHTTPServer::Plain(500, "Internal Server Error", "NF"), true, "NE", prefix + "500 Internal Server Error"},
        {"two characters, no code", Body("ok"), false, "", ""},
        {"a code in lower case", Body("nf"), false, "", ""},
        {"three characters", Body("NFX"), false, "", ""},
        {"one character", Body("N"), false, "", ""},
        {"empty", Body(""), false, "", ""},
    };
    // Takes the codes from the client's own table, so a code added there is tested here without a
    // new row.
    for (const text::WebFailure& failure : text::kWebFailures)
        cases.push_back({failure.code, Body(failure.code), true, failure.code, failure.message});
    for (const Case& c : cases)
    {
        // The answer refers to the current row, which stays alive because RunToEnd waits for the
        // response before the loop moves on.
        server.Override([&](const LoopbackHTTPServer::Request&) { return c.response; });
        Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
        ASSERT_TRUE(RunToEnd(web->Download())) << c.label;
        // A failed operation is done as well; callers need the failed flag to tell the two
        // outcomes apart.
        EXPECT_TRUE(web->done) << c.label;
        EXPECT_EQ(web->failed, c.failed) << c.label;
        EXPECT_EQ(Utf8(web->errorCode), c.code) << c.label;
        EXPECT_EQ(Utf8(web->errorMessage), c.message) << c.label;
    }
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>()) << "failures are reported, not logged";

    // Stored data that is exactly a failure code reads as that failure.
    server.Override(nullptr);
    // The two letters are valid saved data for the server, yet on the wire nothing distinguishes
    // them from the code, so the client has to treat them as one.
    server.Store("f.sav", "t", "AU");
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    ASSERT_TRUE(RunToEnd(web->Download()));
    EXPECT_TRUE(web->failed);
    EXPECT_EQ(Utf8(web->errorCode), "AU");

    // Nothing listening.
    Ref<SaveKitWeb> unreachable =
        cilnat::NewObject<SaveKitWeb>(S("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::UnusedPort()) + "/s.php"));
    // No HTTP answer exists in this case, so the client can only learn of the failure from the
    // request's own error.
    ASSERT_TRUE(RunToEnd(unreachable->Upload(MakeBytes("x"))));
    EXPECT_TRUE(unreachable->failed);
    EXPECT_EQ(Utf8(unreachable->errorCode), "NE");
    const std::string message = Utf8(unreachable->errorMessage);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with the prefix.
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << "the engine's error text follows the prefix";
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>());
}

// One web object is used for two operations in turn. The second must clear the code and message
// left by the first, or a good upload after a failed download would still look failed.
TEST_F(SaveKitWebTest, DoneStaysSetWhileTheFailureFlagsDescribeTheLatestOperation)
{
    SaveServer server;
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    EXPECT_FALSE(web->done);
    ASSERT_TRUE(RunToEnd(web->Download()));   // nothing stored: "NF"
    EXPECT_TRUE(web->done);
    EXPECT_TRUE(web->failed);
    EXPECT_EQ(Utf8(web->errorCode), "NF");
    // The server answers "stored", which is longer than a failure code and therefore passes the
    // response check.
    ASSERT_TRUE(RunToEnd(web->Upload(S("save"))));
    EXPECT_TRUE(web->done);
    EXPECT_FALSE(web->failed);
    EXPECT_EQ(Utf8(web->errorCode), "");
    EXPECT_EQ(Utf8(web->errorMessage), "");
    EXPECT_EQ(server.Stored("f.sav", "t"), "save");
}

TEST_F(SaveKitWebTest, TheEnumeratorsStepThroughTheirStatesOnce)
{
    SaveServer server;
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    // Calling Download just builds the enumerator. The work is split in two: the first MoveNext
    // sends the request and yields it, the second reads the response and ends.
    Enumerator e = web->Download();
    Ref<SaveKitWebOperation> operation = OperationOf(e);
    EXPECT_EQ(operation->state, 0);
    EXPECT_EQ(server.Requests().size(), 0u) << "nothing is sent before the first step";
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(operation->state, 1);
    Ref<TolvaEngine::WWW> request = cilnat::As<TolvaEngine::WWW>(e->get_Current());
    ASSERT_NE(request.Get(), nullptr);
    EXPECT_EQ(request.Get(), web->request.Get());
    // Waits for the request without stepping the enumerator, so that the next check can see a
    // finished response that has not been examined yet.
    ASSERT_TRUE(PumpUntil([&] { return request->get_isDone(); }));
    EXPECT_FALSE(web->done) << "the response is examined in the second step";
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(operation->state, -1);
    EXPECT_TRUE(web->done);
    EXPECT_FLOAT_EQ(web->get_downloadProgress(), 1.0f);
    EXPECT_FLOAT_EQ(web->get_uploadProgress(), 1.0f);
    // A finished enumerator must keep answering false and not send the request again.
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(RaisedBy([&] { e->Reset(); }), "System.NotSupportedException");

    // Stopped while waiting: never examined, done stays as it was.
    Ref<SaveKitWeb> stopped = NewWeb(server, "/s.php?tag=t");
    Enumerator s = stopped->Download();
    ASSERT_TRUE(s->MoveNext());
    // IEnumerator has no Dispose, so the object is cast to IDisposable first. Disposing moves the
    // state from 1 straight to -1, which is why the later MoveNext does not set done.
    cilnat::Cast<System::IDisposable>(Ref<System::Object>::FromObject(s.Object()))->Dispose();
    EXPECT_EQ(OperationOf(s)->state, -1);
    EXPECT_FALSE(s->MoveNext());
    EXPECT_FALSE(stopped->done);
}

TEST_F(SaveKitWebTest, StartingWhileARequestRunsLogsAndGoesOn)
{
    SaveServer server;
    // The delay keeps the first request in flight while the second one starts; with an instant
    // answer there might be no overlap to detect.
    server.Override([](const LoopbackHTTPServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return Body("late");
    });
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    Enumerator first = web->Download();
    ASSERT_TRUE(first->MoveNext());
    Enumerator second = web->Upload(S("x"));
    ASSERT_TRUE(second->MoveNext());
    // The overlap is reported once, when the second operation starts, and does not stop it: its
    // MoveNext returned true.
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{text::kWebRunningMessage});
    EXPECT_EQ(web->request.Get(), second->get_Current().Get()) << "the newer request replaces the older";
    // Each enumerator yields its own request and RunToEnd waits on that, so the older operation
    // can still finish after the web object has moved on to the newer request. Neither ending logs
    // again.
    ASSERT_TRUE(RunToEnd(second));
    ASSERT_TRUE(RunToEnd(first));
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{text::kWebRunningMessage});
    EXPECT_TRUE(web->done);
}

TEST_F(SaveKitWebTest, ResultsWithoutARequestRaiseAndWithoutDataLog)
{
    SaveServer server;
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    // None of these may be called before an operation has made a request. They are kept as
    // functions, so the loop can catch what each raises and name the one that differs.
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"bytes", [&] { web->get_bytes(); }},
        {"text", [&] { web->get_text(); }},
        {"LoadBytes", [&] { web->LoadBytes(); }},
        {"GetFileList", [&] { web->GetFileList(); }},
        {"Load<int>", [&] { web->Load<int32_t>(S("t")); }},
        {"downloadProgress", [&] { web->get_downloadProgress(); }},
    };
    for (const auto& read : reads)
        EXPECT_EQ(RaisedBy(read.second), "System.NullReferenceException") << read.first;

    // An empty body is a good response with nothing in it, a different case from having no
    // request: LoadBytes logs and returns an empty array, not null.
    server.Override([](const LoopbackHTTPServer::Request&) { return Body(""); });
    ASSERT_TRUE(RunToEnd(web->Download()));
    // Cleared so that the comparison below sees what LoadBytes logs and nothing from earlier
    // steps.
    TheWorld().errors.clear();
    EXPECT_EQ(web->LoadBytes()->Length(), 0);
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{text::kWebNoDataMessage});
    EXPECT_EQ(RaisedBy([&] { web->Load<int32_t>(S("t")); }), "SaveKitFormatException") << "the reader finds no record";
}

TEST_F(SaveKitWebTest, FileListsDropEmptyLines)
{
    SaveServer server;
    // Names are split at the line feed alone, so "x y\r\nz" keeps its carriage return in the first
    // name. "a\n\nb\n" has an empty piece in the middle and one at the end, and both are dropped;
    // an empty body gives no names, not one empty name.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\n\nb\n", {"a", "b"}},
        {"", {}},
        {"\n\n", {}},
        {"one", {"one"}},
        {"x y\r\nz", {"x y\r", "z"}},
    };
    for (const auto& c : cases)
    {
        server.Override([&](const LoopbackHTTPServer::Request&) { return Body(c.first); });
        Ref<SaveKitWeb> web = NewWeb(server, "/s.php");
        ASSERT_TRUE(RunToEnd(web->DownloadFileList()));
        std::vector<std::string> names;
        for (const Ref<System::String>& name : *web->GetFileList())
            names.push_back(Utf8(name));
        EXPECT_EQ(names, c.second) << c.first;
    }
}

TEST_F(SaveKitWebTest, ImagesAreEncodedWhenTheUploadFirstRuns)
{
    SaveServer server;
    RuntimeObject* object =
        RuntimeObjectNewOrNull(reinterpret_cast<const RuntimeClass*>(cilnat::ClassOf<TolvaEngine::Texture2D>()));
    ASSERT_NE(object, nullptr);
    Ref<TolvaEngine::Texture2D> texture = Ref<TolvaEngine::Texture2D>::FromObject(reinterpret_cast<System::Object*>(object));
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=shot");
    Enumerator e = web->UploadImage(texture);
    // Encoding at the call would already have recorded the texture here. It has to wait for the
    // first MoveNext.
    EXPECT_TRUE(TheWorld().encodedTextures.empty());
    ASSERT_TRUE(RunToEnd(e));
    ASSERT_EQ(TheWorld().encodedTextures.size(), 1u);
    EXPECT_EQ(TheWorld().encodedTextures[0], static_cast<void*>(object));
    // The number comes from the encoder's count of calls, so "image 1" also shows that the bytes
    // of the single encoding are what was stored.
    EXPECT_EQ(server.Stored("f.sav", "shot"), "\x89PNG image 1");
}

// ---- Typed uploads ---------------------------------------------------------------------------

TEST_F(SaveKitWebTest, TypedUploadsReadBackThroughTheTypedLoads)
{
    SaveServer server;
    // The sides differ and each cell has its own value, 10 * i + j, so swapped dimensions or a
    // changed cell order would alter the result: row 1, column 2 holds 12.
    Ref<cilnat::MultiArray<int32_t, 2>> grid = cilnat::MultiArray<int32_t, 2>::New({2, 3});
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            (*grid)(i, j) = 10 * i + j;
    Ref<G::Dictionary<Ref<System::String>, bool>> levels = G::Dictionary<Ref<System::String>, bool>::New();
    levels->Add(S("L1"), true);
    levels->Add(S("L2"), false);
    // Reading a stack back by pushing its items in top-first order would turn it over. Peek then
    // would give "bottom", which the expected text rules out.
    Ref<G::Stack<Ref<System::String>>> stack = G::Stack<Ref<System::String>>::New();
    stack->Push(S("bottom"));
    stack->Push(S("top"));

    // Every row pairs an upload with the load that must undo it. The load gives text, so that
    // values of unlike types can be compared in one loop.
    const struct
    {
        const char* tag;
        std::function<Enumerator(Ref<SaveKitWeb>)> upload;
        std::function<std::string(Ref<SaveKitWeb>)> load;
        std::string expected;
    } cases[] = {
        {"coins", [](Ref<SaveKitWeb> w) { return w->Upload(int32_t(23)); },
         [](Ref<SaveKitWeb> w) { return std::to_string(w->Load<int32_t>(S("coins"))); }, "23"},
        {"grid", [&](Ref<SaveKitWeb> w) { return w->Upload(grid); },
         [](Ref<SaveKitWeb> w) {
             Ref<cilnat::MultiArray<int32_t, 2>> g = w->Load2DArray<int32_t>(S("grid"));
             std::string out = std::to_string(g->GetLength(0)) + "x" + std::to_string(g->GetLength(1)) + ":";
             // Walks the cells row by row, which gives 0 1 2 and then 10 11 12.
             for (int32_t value : *g)
                 out += " " + std::to_string(value);
             return out;
         },
         "2x3: 0 1 2 10 11 12"},
        {"levels", [&](Ref<SaveKitWeb> w) { return w->Upload(levels); },
         [](Ref<SaveKitWeb> w) {
             std::string out;
             // The expected text relies on the entries coming back in the order in which they were
             // added.
             for (const auto& entry : *w->LoadDictionary<Ref<System::String>, bool>(S("levels")))
                 out += Utf8(entry.Key) + "=" + (entry.Value ? "true " : "false ");
             return out;
         },
         "L1=true L2=false "},
        {"route", [&](Ref<SaveKitWeb> w) { return w->Upload(stack); },
         [](Ref<SaveKitWeb> w) {
             Ref<G::Stack<Ref<System::String>>> s = w->LoadStack<Ref<System::String>>(S("route"));
             std::string out = std::to_string(s->Count()) + " top " + Utf8(s->Peek());
             return out;
         },
         "2 top top"},
    };
    for (const auto& c : cases)
    {
        Ref<SaveKitWeb> web = NewWeb(server, std::string("/s.php?tag=") + c.tag);
        ASSERT_TRUE(RunToEnd(c.upload(web))) << c.tag;
        EXPECT_FALSE(web->failed) << c.tag;
        // The tag is missing from the URL but not lost: the download that follows finds the data
        // under the same tag.
        EXPECT_EQ(server.Requests().back().target, "/s.php") << c.tag;
        // The typed loads read from the latest response, and after the upload that is just
        // "stored". The data must be downloaded before it can be loaded.
        ASSERT_TRUE(RunToEnd(web->Download())) << c.tag;
        EXPECT_FALSE(web->failed) << c.tag;
        EXPECT_EQ(c.load(web), c.expected) << c.tag;
    }
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>());
    // One whole record: start marker, tag, header, the int and the end marker.
    EXPECT_EQ(Hex(server.Stored("f.sav", "coins")), "7e 05 63 6f 69 6e 73 0a 00 00 00 ff 56 08 a8 e2 17 00 00 00 7b");
}

TEST_F(SaveKitWebTest, ATypedUploadThatCannotWriteFailsInItsFirstStep)
{
    SaveServer server;
    Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
    // The null list is accepted when the operation is made; the error appears when the first step
    // tries to write it.
    Enumerator e = web->Upload(Ref<G::List<int32_t>>());
    EXPECT_EQ(RaisedBy([&] { e->MoveNext(); }), "System.NullReferenceException");
    Ref<SaveKitWebTypedUpload> upload = cilnat::Cast<SaveKitWebTypedUpload>(Ref<System::Object>::FromObject(e.Object()));
    EXPECT_NE(upload->writer.Get(), nullptr) << "the writer was made before the write failed";
    // An exception ends the enumerator for good: the next MoveNext returns false, and neither a
    // request nor the done flag is left behind.
    EXPECT_EQ(upload->state, -1);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(web->done);
    EXPECT_EQ(web->request.Get(), nullptr);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(SaveKitWebTest, TypedUploadsDisposeTheirWriterWhenDoneOrStopped)
{
    SaveServer server;
    // The first pass runs the upload to its end, the second disposes it while it waits. Both ways
    // out have to release the writer.
    for (bool stop : {false, true})
    {
        Ref<SaveKitWeb> web = NewWeb(server, "/s.php?tag=t");
        Enumerator e = web->Upload(int32_t(5));
        ASSERT_TRUE(e->MoveNext()) << stop;
        Ref<SaveKitWebTypedUpload> upload = cilnat::Cast<SaveKitWebTypedUpload>(Ref<System::Object>::FromObject(e.Object()));
        // The record is already complete after the first step, so replacing the stream below
        // cannot affect what is sent.
        EXPECT_GT(upload->written->Length(), 0) << stop;
        // From here the writer's stream is a probe that counts closes.
        Ref<ClosingProbe> probe = cilnat::NewObject<ClosingProbe>();
        // Disposing the writer closes its binary writer, and that closes the stream under it, so
        // one disposal counts as one close on the probe.
        upload->writer->binaryWriter = cilnat::NewObject<System::IO::BinaryWriter>(Ref<System::IO::Stream>::FromObject(probe.Object()));
        if (stop)
            cilnat::Cast<System::IDisposable>(Ref<System::Object>::FromObject(e.Object()))->Dispose();
        else
            ASSERT_TRUE(RunToEnd(e));
        EXPECT_EQ(probe->closes, 1) << stop;
        EXPECT_EQ(web->done, !stop);
        // Stepping a finished or stopped operation again must not dispose the writer a second
        // time, so the count stays at 1.
        EXPECT_FALSE(e->MoveNext());
        EXPECT_EQ(probe->closes, 1) << stop;
    }
}
} // namespace SaveKitWebTests

namespace SaveKitWebTests
{
namespace
{
using savekit::SaveKitSettings;
using savekit::SaveKitWeb;
namespace text = savekit::text;

// Uses default settings without a web file name, so the tests below find this object's data on the
// server under an empty name and the tag "t".
Ref<SaveKitWeb> LocalWeb(const SaveServer& server)
{
    return cilnat::NewObject<SaveKitWeb>(S(server.URL("/s.php?tag=t")), cilnat::NewObject<SaveKitSettings>());
}
// Keeps zero bytes, since the string is built from a range and not from a C string. A file that
// does not exist reads as empty text.
std::string FileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

// ---- Local copies ----------------------------------------------------------------------------

TEST_F(SaveKitWebTest, LocalCopiesAreWrittenOnlyFromAGoodDownload)
{
    SaveServer server;
    const std::string prefix = text::kWebNetworkPrefix;
    const std::string kept = text::kWebKeptLocalMessage;
    // Longer than the downloaded body, so a save that wrote over the start without cutting off the
    // rest would leave a visible tail.
    const std::string old = "an older and longer save";
    // The good body contains a zero byte to show that nothing treats it as text. A refused copy
    // logs the reason after the "kept" message, except for an empty body, which logs the no-data
    // message by itself.
    const struct
    {
        const char* label;
        LoopbackHTTPServer::Response response;
        std::string saved;       // the local file afterwards, by save and by append
        std::string appended;
        std::vector<std::string> errors;
    } cases[] = {
        {"good", Body(std::string("N\0W", 3)), std::string("N\0W", 3), old + std::string("N\0W", 3), {}},
        {"404", LoopbackHTTPServer::Plain(404, "Not Found", "no such script"), old, old, {kept + prefix + "404 Not Found"}},
        {"failure code", Body("NF"), old, old, {kept + text::kWebFailures[0].message}},
        {"empty", Body(""), old, old, {text::kWebNoDataMessage}},
    };
    enum Form
    {
        kSave,
        kSaveWithSettings,
        kAppend,
        kAppendWithSettings
    };
    for (const auto& c : cases)
        for (Form form : {kSave, kSaveWithSettings, kAppend, kAppendWithSettings})
        {
            // Must come before the file is written, because it empties the persistent folder. It
            // also clears the errors, so each of the 16 combinations is judged alone.
            ResetWorld();
            WriteFile(P() + "/local.sav", old);
            server.Override([&](const LoopbackHTTPServer::Request&) { return c.response; });
            Ref<SaveKitWeb> web = LocalWeb(server);
            ASSERT_TRUE(RunToEnd(web->Download())) << c.label;
            // Has a file name of its own, to show that the name passed to the call decides where
            // the data goes and that the settings are not altered on the way.
            Ref<SaveKitSettings> template_ = cilnat::NewObject<SaveKitSettings>(S("template.sav"));
            bool copied = false;
            switch (form)
            {
            case kSave:
                copied = web->SaveToLocal(S("local.sav"));
                break;
            case kSaveWithSettings:
                copied = web->SaveToLocal(S("local.sav"), template_);
                break;
            case kAppend:
                copied = web->AppendToLocal(S("local.sav"));
                break;
            case kAppendWithSettings:
                copied = web->AppendToLocal(S("local.sav"), template_);
                break;
            }
            const bool append = form == kAppend || form == kAppendWithSettings;
            // A copy succeeds exactly when the row expects no error, so the table needs no
            // separate column for the result.
            EXPECT_EQ(copied, c.errors.empty()) << c.label << " " << form;
            EXPECT_EQ(FileText(P() + "/local.sav"), append ? c.appended : c.saved) << c.label << " " << form;
            EXPECT_EQ(TheWorld().errors, c.errors) << c.label << " " << form;
            EXPECT_EQ(Utf8(template_->identifier.rawIdentifier), "template.sav") << "the template stays as it was";
        }
}

TEST_F(SaveKitWebTest, LocalCopiesWaitForTheRequestAndNeedOne)
{
    SaveServer server;
    WriteFile(P() + "/local.sav", "old");
    Ref<SaveKitWeb> web = LocalWeb(server);
    // With no operation started there is no response to judge, so this raises, unlike a running or
    // failed request, which returns false.
    EXPECT_EQ(RaisedBy([&] { web->SaveToLocal(S("local.sav")); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { web->AppendToLocal(S("local.sav")); }), "System.NullReferenceException");

    server.Override([](const LoopbackHTTPServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return Body("new");
    });
    Enumerator download = web->Download();
    ASSERT_TRUE(download->MoveNext());
    // Called between the two steps of the download: the copy is refused and logged, and the old
    // file stays whole.
    EXPECT_FALSE(web->SaveToLocal(S("local.sav")));
    EXPECT_EQ(TheWorld().errors, std::vector<std::string>{text::kWebRunningMessage});
    EXPECT_EQ(FileText(P() + "/local.sav"), "old");
    ASSERT_TRUE(RunToEnd(download));
    // The download is good by now, so the null settings are the sole reason for failing, and they
    // must fail before the file is touched.
    EXPECT_EQ(RaisedBy([&] { web->SaveToLocal(S("local.sav"), Ref<SaveKitSettings>()); }), "System.NullReferenceException");
    EXPECT_EQ(FileText(P() + "/local.sav"), "old");
    EXPECT_TRUE(web->SaveToLocal(S("local.sav")));
    EXPECT_EQ(FileText(P() + "/local.sav"), "new");
}

TEST_F(SaveKitWebTest, LocalFilesUploadTheirRawBytesWhenTheUploadFirstRuns)
{
    SaveServer server;
    Ref<SaveKitWeb> web = LocalWeb(server);
    // The file does not exist yet at this point. The upload can succeed only if it opens the file
    // in its first step, after the next line has written it.
    Enumerator upload = web->UploadFile(S("up.sav"));
    WriteFile(P() + "/up.sav", std::string("LOCAL\0BYTES", 11));
    ASSERT_TRUE(RunToEnd(upload));
    EXPECT_EQ(server.Stored("", "t"), std::string("LOCAL\0BYTES", 11));

    Enumerator missing = web->UploadFile(S("missing.sav"));
    EXPECT_EQ(RaisedBy([&] { missing->MoveNext(); }), "System.IO.FileNotFoundException");
    // Still the one request of the first upload: the missing file was noticed before anything was
    // sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(SaveKitWebTest, ImagesLoadIntoANewTextureFromTheCheckedBody)
{
    SaveServer server;
    server.Store("", "t", "\x89PNG pixels");
    Ref<SaveKitWeb> web = LocalWeb(server);
    ASSERT_TRUE(RunToEnd(web->Download()));
    Ref<TolvaEngine::Texture2D> texture = web->LoadImage();
    ASSERT_NE(texture.Get(), nullptr);
    // The texture starts at 1 x 1, a placeholder size, and the image bytes are then loaded into
    // that same object, as the address check below confirms.
    EXPECT_EQ(TheWorld().createdTextures, std::vector<std::string>{"1 x 1"});
    ASSERT_EQ(TheWorld().loadedImages.size(), 1u);
    EXPECT_EQ(TheWorld().loadedImages[0].first, static_cast<void*>(texture.Get()));
    EXPECT_EQ(TheWorld().loadedImages[0].second, "\x89PNG pixels");
}
} // namespace SaveKitWebTests
