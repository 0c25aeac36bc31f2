// The URL of a request from a script's text, and the next URL of a redirect.
#include <gtest/gtest.h>

#include "api/ApiTestSupport.h"
#include "WebNatives.h"
#include "api/web/WebRequestUtils.h"
#include "cilnat/RuntimeApi.h"

using namespace WebTests;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using TolvaEngineInternal::WebRequestUtils;

namespace
{
// The base for most cases; text that already names a host or scheme does not take its host from
// here.
const char* const kBase = "http://localhost/";
}

TEST(WebUrls, InitialUrlsResolveAgainstTheBase)
{
    // Text whose first part looks like a host, such as "page.html", becomes a host of its own,
    // while "scores/page" and "./page.html" are paths under the base. A literal space is escaped
    // to %20, but text that already holds %20 comes back with a space. The data and blob URLs
    // return unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"/x", "http://localhost/x"},
        {"/a/../b?q=1", "http://localhost/b?q=1"},
        {"www.example.com", "http://www.example.com/"},
        {"example.com:8080/scores", "http://example.com:8080/scores"},
        {"https://Example.com/a b", "https://example.com/a%20b"},
        {"https://example.com/a%20b", "https://example.com/a b"},
        {"page.html", "http://page.html/"},
        {"scores/page", "http://localhost/scores/page"},
        {"./page.html", "http://localhost/page.html"},
        {"../up", "http://localhost/up"},
        {"data:text/plain,hi", "data:text/plain,hi"},
        {"blob:http://x/1", "blob:http://x/1"},
        {"file:///home/player/save.dat", "file:///home/player/save.dat"},
        {"FILE:///home/player/save%20one.dat", "FILE:///home/player/save one.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(WebRequestUtils::ResolveInitialUrl(S(c.first), S(kBase))), c.second) << c.first;
    // A leading slash replaces the base's whole path, so "/api/" does not appear in the result.
    EXPECT_EQ(Text(WebRequestUtils::ResolveInitialUrl(S("/x"), S("https://game.example.org/api/"))),
              "https://game.example.org/x");
    // A bare host takes its scheme from the base, here https, where the cases above gave http.
    EXPECT_EQ(Text(WebRequestUtils::ResolveInitialUrl(S("example.com"), S("https://a.b/"))), "https://example.com/");
}

TEST(WebUrls, UnusableInitialUrlsRaise)
{
    // Null and empty text raise different exceptions, and neither falls back to the base URL.
    System::Exception* null = CatchManaged([] { WebRequestUtils::ResolveInitialUrl(S(nullptr), S(kBase)); });
    EXPECT_EQ(ClassNameOf(null), "System.NullReferenceException");
    System::Exception* empty = CatchManaged([] { WebRequestUtils::ResolveInitialUrl(S(""), S(kBase)); });
    EXPECT_EQ(ClassNameOf(empty), "System.IndexOutOfRangeException");
    // The text's own problem is reported, not the one of resolving it against the base.
    System::Exception* badHost = CatchManaged([] { WebRequestUtils::ResolveInitialUrl(S("http://bad host/"), S(kBase)); });
    EXPECT_EQ(ClassNameOf(badHost), "System.UriFormatException");
    EXPECT_EQ(MessageOf(badHost), "Invalid URI: The hostname could not be parsed.");
    // 99999 is above 65535, the highest port a URL can name.
    System::Exception* badPort = CatchManaged([] { WebRequestUtils::ResolveInitialUrl(S("//x.org:99999/"), S(kBase)); });
    EXPECT_EQ(ClassNameOf(badPort), "System.UriFormatException");
    EXPECT_EQ(MessageOf(badPort), "Invalid URI: Invalid port specified.");
}

TEST(WebUrls, RedirectsGiveAbsoluteUris)
{
    // "next" replaces the last segment, so /api/scores becomes /api/next. A leading "//" changes
    // the host but keeps the scheme, and an absolute target replaces everything, with scheme and
    // host put in lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"/x", "http://game.example.org/x"},
        {"/x?y=1#z", "http://game.example.org/x?y=1#z"},
        {"HTTPS://Other.org", "https://other.org/"},
        {"next", "http://game.example.org/api/next"},
        {"//cdn.example.org/f", "http://cdn.example.org/f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(WebRequestUtils::RedirectTo(S("http://game.example.org/api/scores"), S(c.first))), c.second) << c.first;
    // An empty target raises instead of repeating the current URL.
    EXPECT_EQ(ClassNameOf(CatchManaged([] { WebRequestUtils::RedirectTo(S("http://a.b/"), S("")); })),
              "System.IndexOutOfRangeException");
    // The current URL must be absolute, even though the target here is an ordinary rooted path.
    EXPECT_EQ(ClassNameOf(CatchManaged([] { WebRequestUtils::RedirectTo(S("not absolute"), S("/x")); })),
              "System.UriFormatException");
}

TEST(WebUrls, TheEngineFindsAndCallsTheModulesNamesThroughTheRuntime)
{
    // Looks everything up by assembly, namespace and name, so renaming or not registering one of
    // these fails here, although direct C++ calls would still compile.
    const RuntimeAssembly* assembly = RuntimeApiDomainAssemblyOpen(RuntimeApiDomainGet(), "TolvaEngine.TolvaWebRequestModule.dll");
    ASSERT_NE(assembly, nullptr);
    const RuntimeImage* image = RuntimeApiAssemblyGetImage(assembly);
    EXPECT_NE(RuntimeApiClassFromName(image, "TolvaEngine.Networking", "TolvaWebRequestAsyncOperation"), nullptr);
    RuntimeClass* utils = RuntimeApiClassFromName(image, "TolvaEngineInternal", "WebRequestUtils");
    ASSERT_NE(utils, nullptr);
    const RuntimeMethod* redirect = nullptr;
    // The cursor of the enumeration: null starts at the first method, each call advances it, and a
    // null method ends the loop.
    void* iter = nullptr;
    while (const RuntimeMethod* method = RuntimeApiClassGetMethods(utils, &iter))
        if (std::string(RuntimeApiMethodGetName(method)) == "RedirectTo" && RuntimeApiMethodGetParamCount(method) == 2)
            redirect = method;
    ASSERT_NE(redirect, nullptr);

    // Strings are objects, so they are passed as they are, without taking their address.
    void* args[] = {RuntimeApiStringNewUtf8("http://a.org/b/c"), RuntimeApiStringNewUtf8("/d")};
    RuntimeException* exception = nullptr;
    RuntimeObject* next = RuntimeApiInvoke(redirect, nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // "/d" replaces the whole path "/b/c" of the first argument, which also shows that the
    // arguments arrive in order.
    EXPECT_EQ(ApiTests::Utf8(cilnat::Ref<System::String>::FromObject(reinterpret_cast<System::Object*>(next))), "http://a.org/d");

    // The download handler callbacks of script-defined handlers do not exist in this build.
    RuntimeClass* handler = RuntimeApiClassFromName(image, "TolvaEngine.Networking", "DownloadHandler");
    ASSERT_NE(handler, nullptr);
    // Set back to null because the cursor still belongs to the finished walk over the other class.
    iter = nullptr;
    while (const RuntimeMethod* method = RuntimeApiClassGetMethods(handler, &iter))
    {
        std::string name = RuntimeApiMethodGetName(method);
        // Checks every method by name alone, so an overload with any parameters would fail as
        // well.
        EXPECT_TRUE(name != "ReceiveData" && name != "GetProgress" && name != "CompleteContent" && name != "ReceiveContentLength")
            << name;
    }
    EXPECT_NE(RuntimeApiDomainAssemblyOpen(RuntimeApiDomainGet(), "TolvaEngine.WWWModule.dll"), nullptr);
}
