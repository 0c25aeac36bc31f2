// URIs, patterns, encodings by name and suppressed finalizers of the class library.
#include <gtest/gtest.h>

#include <string>

#include "TestClasses.h"
#include "cilnat/System/GC.h"
#include "cilnat/System/Text/Encoding.h"
#include "cilnat/System/Text/Regex.h"
#include "cilnat/System/Uri.h"

using namespace TestNs;
using cilnat::Ref;
using System::String;
using System::Uri;
using System::UriKind;

namespace
{
Ref<String> S(const char* text) { return String::New(text); }
// A null reference becomes visible text, so a missing string fails a comparison instead of being
// dereferenced.
std::string Text(Ref<String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }

// One input with its two expected forms: absoluteUri keeps escapes, display is what ToString gives
// after undoing those that can be undone.
struct UriCase
{
    const char* text;
    const char* absoluteUri;
    const char* display;
};
} // namespace

// The second row shows most of the clean-up at once: outer spaces go, the default port 80 goes,
// and "/a/./b/../c" shrinks to "/a/c" while query and fragment stay. Port 8080 is not the default
// for http, so it is kept. In "%41%2F%25" only the letter is unescaped for display; a bare slash
// or percent sign would change how the text is read. A stray "%" is itself escaped to "%25".
TEST(ClassLibraryUri, AbsoluteTextGivesTheCanonicalAndTheUnescapedForms)
{
    const UriCase cases[] = {
        {"HTTP://Example.COM", "http://example.com/", "http://example.com/"},
        {"  http://example.com:80/a/./b/../c?q=1#f  ", "http://example.com/a/c?q=1#f", "http://example.com/a/c?q=1#f"},
        {"https://example.com:443/x", "https://example.com/x", "https://example.com/x"},
        {"http://example.com:8080/x", "http://example.com:8080/x", "http://example.com:8080/x"},
        {"http://example.com/a b", "http://example.com/a%20b", "http://example.com/a b"},
        {"http://example.com/%41%2F%25", "http://example.com/%41%2F%25", "http://example.com/A%2F%25"},
        {"http://example.com/\xC3\xA9", "http://example.com/%C3%A9", "http://example.com/\xC3\xA9"},
        {"http://example.com/100%", "http://example.com/100%25", "http://example.com/100%25"},
        {"http://example.com\\dir\\file", "http://example.com/dir/file", "http://example.com/dir/file"},
        {"http://user@[::1]:81/", "http://user@[::1]:81/", "http://user@[::1]:81/"},
        {"file:///home/player/save%20one.dat", "file:///home/player/save%20one.dat", "file:///home/player/save one.dat"},
        {"mailto:someone@example.com", "mailto:someone@example.com", "mailto:someone@example.com"},
    };
    for (const UriCase& c : cases)
    {
        Ref<Uri> uri = Uri::New(S(c.text));
        EXPECT_TRUE(uri->get_IsAbsoluteUri()) << c.text;
        EXPECT_EQ(Text(uri->get_AbsoluteUri()), c.absoluteUri) << c.text;
        EXPECT_EQ(Text(uri->ToString()), c.display) << c.text;
    }
    // The scheme is lower-cased too, whatever the case of the input.
    EXPECT_EQ(Text(Uri::New(S("HTTPS://x.org"))->get_Scheme()), "https");
}

TEST(ClassLibraryUri, UnusableTextRaisesTheFormatException)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Invalid URI: The URI is empty."},
        {"   ", "Invalid URI: The URI is empty."},
        {"/relative/path", "Invalid URI: The format of the URI could not be determined."},
        {"example.com", "Invalid URI: The format of the URI could not be determined."},
        {"c:/drive", "Invalid URI: The format of the URI could not be determined."},
        {"http://", "Invalid URI: The hostname could not be parsed."},
        {"http://bad host/", "Invalid URI: The hostname could not be parsed."},
        {"http://[::1/", "Invalid URI: The hostname could not be parsed."},
        {"http://host:port/", "Invalid URI: Invalid port specified."},
        {"http://host:65536/", "Invalid URI: Invalid port specified."},
        {"http:no-authority", "Invalid URI: The Authority/Host could not be parsed."},
    };
    for (const auto& c : cases)
    {
        // Declared afresh for each case: Raised does not write it when nothing is raised, so a
        // shared string could pass with the previous case's class.
        std::string className;
        EXPECT_EQ(Raised([&] { Uri::New(S(c.first)); }, &className), c.second) << c.first;
        EXPECT_EQ(className, "System.UriFormatException") << c.first;
    }
    // A null string is an argument error, unlike the empty string above, which is a format error.
    std::string className;
    Raised([] { Uri::New(Ref<String>()); }, &className);
    EXPECT_EQ(className, "System.ArgumentNullException");
}

TEST(ClassLibraryUri, KindsDecideBetweenRelativeAndAbsolute)
{
    // A relative URI keeps its text as given, and asking for its absolute form raises instead of
    // returning null.
    Ref<Uri> relative = Uri::New(S("/x/y?z"), UriKind::Relative);
    EXPECT_FALSE(relative->get_IsAbsoluteUri());
    EXPECT_EQ(Text(relative->ToString()), "/x/y?z");
    std::string className;
    EXPECT_EQ(Raised([&] { relative->get_AbsoluteUri(); }, &className), "This operation is not supported for a relative URI.");
    EXPECT_EQ(className, "System.InvalidOperationException");

    EXPECT_FALSE(Uri::New(S("page.html"), UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    EXPECT_TRUE(Uri::New(S("http://a.b/"), UriKind::RelativeOrAbsolute)->get_IsAbsoluteUri());
    EXPECT_EQ(Raised([] { Uri::New(S("http://a.b/"), UriKind::Relative); }, &className),
              "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.");
    EXPECT_EQ(className, "System.UriFormatException");
    // Allowing both kinds does not turn a broken absolute URI into a relative one: the scheme is
    // recognised, so the bad host still raises.
    EXPECT_EQ(Raised([] { Uri::New(S("http://bad host"), UriKind::RelativeOrAbsolute); }),
              "Invalid URI: The hostname could not be parsed.");
}

// A reference replaces the base from the first part it supplies. For "../g", the last segment
// "d;p" is dropped from "/b/c/d;p", ".." removes "c", and "/b/g" remains. Surplus ".." steps stop
// at the root, so "../../../g" gives "/g". "g;x=1" counts as one whole segment, which the
// following ".." removes. An empty reference keeps the base query, while "?y" replaces it.
TEST(ClassLibraryUri, ReferencesResolveAgainstTheBase)
{
    Ref<Uri> base = Uri::New(S("http://a.org/b/c/d;p?q"));
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a.org/b/c/g"},
        {"./g", "http://a.org/b/c/g"},
        {"g/", "http://a.org/b/c/g/"},
        {"/g", "http://a.org/g"},
        {"//g.net/x", "http://g.net/x"},
        {"?y", "http://a.org/b/c/d;p?y"},
        {"#s", "http://a.org/b/c/d;p?q#s"},
        {"", "http://a.org/b/c/d;p?q"},
        {"../g", "http://a.org/b/g"},
        {"../../../g", "http://a.org/g"},
        {"g;x=1/../y", "http://a.org/b/c/y"},
        {"ftp://other.net/f", "ftp://other.net/f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Uri::New(base, S(c.first))->get_AbsoluteUri()), c.second) << c.first;

    Ref<Uri> relative = Uri::New(S("/x"), UriKind::Relative);
    EXPECT_EQ(Text(Uri::New(base, relative)->get_AbsoluteUri()), "http://a.org/x");
    Ref<Uri> absolute = Uri::New(S("https://z.org/"));
    // Compares addresses: an absolute second argument is handed back as the same object, not as an
    // equal copy.
    EXPECT_EQ(Uri::New(base, absolute).Get(), absolute.Get());
    EXPECT_EQ(Raised([&] { Uri::New(base, S("//bad host/")); }), "Invalid URI: The hostname could not be parsed.");
    // The base itself must be absolute; a relative one raises even for a simple reference.
    EXPECT_EQ(Raised([&] { Uri::New(relative, S("x")); }), "This operation is not supported for a relative URI.");
}

TEST(ClassLibraryRegex, PatternsMatchAnywhereAndBadPatternsRaise)
{
    using System::Text::RegularExpressions::Regex;
    Ref<Regex> domain = Regex::New(S("^\\s*[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:[0-9]+)?([/?#]|$)"));
    EXPECT_TRUE(domain->IsMatch(S("www.example.com")));
    EXPECT_TRUE(domain->IsMatch(S(" example.com:8080/path?x")));
    EXPECT_FALSE(domain->IsMatch(S("localhost/x")));
    EXPECT_FALSE(domain->IsMatch(S("http://example.com")));
    // Without anchors the match may start anywhere, here at the second character.
    EXPECT_TRUE(Regex::New(S("b+"))->IsMatch(S("abbbc")));
    // The four UTF-8 bytes are one code point that takes two UTF-16 units, so a dot matching
    // single units would fail between the anchors.
    EXPECT_TRUE(Regex::New(S("^.$"))->IsMatch(S("\xF0\x9F\x98\x80"))) << "a character outside the first plane is one character";
    // Long text is matched without deep recursion.
    std::string longText(200000, 'a');
    // The star takes all 200000 letters, "b" then fails and "$" succeeds at the end. A matcher
    // that recursed per letter could exhaust the stack here.
    EXPECT_TRUE(Regex::New(S("^a*(b|$)"))->IsMatch(S(longText.c_str())));
    EXPECT_EQ(Text(domain->ToString()), "^\\s*[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:[0-9]+)?([/?#]|$)");

    std::string className;
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(Raised([] { Regex::New(S("(unclosed")); }, &className).rfind("parsing \"(unclosed\" - ", 0), 0u);
    EXPECT_EQ(className, "System.ArgumentException");
    Raised([] { Regex::New(Ref<String>()); }, &className);
    EXPECT_EQ(className, "System.ArgumentNullException");
    Raised([&] { domain->IsMatch(Ref<String>()); }, &className);
    EXPECT_EQ(className, "System.ArgumentNullException");
}

TEST(ClassLibraryText, EncodingsByWebNameAndAlias)
{
    using System::Text::Encoding;
    const std::pair<const char*, const char*> cases[] = {
        {"utf-8", "utf-8"},       {"UTF8", "utf-8"},           {"us-ascii", "us-ascii"}, {"ASCII", "us-ascii"},
        {"utf-16", "utf-16"},     {"Unicode", "utf-16"},       {"ISO-8859-1", "iso-8859-1"}, {"latin1", "iso-8859-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Encoding::GetEncoding(S(c.first))->get_WebName()), c.second) << c.first;
    // Looking up by name must give the shared UTF-8 instance, not a second object.
    EXPECT_EQ(Encoding::GetEncoding(S("utf-8")).Get(), Encoding::UTF8().Get());
    EXPECT_EQ(Encoding::GetEncoding(S("iso-8859-1"))->CodePage(), 28591);

    Ref<Encoding> latin1 = Encoding::Latin1();
    // Five UTF-8 bytes make two characters. U+00E9 fits in one Latin-1 byte, 0xE9; the euro sign,
    // U+20AC, lies above 0xFF and becomes "?", a loss that decoding cannot undo.
    Ref<System::Array> bytes = latin1->GetBytes(S("\xC3\xA9\xE2\x82\xAC"));   // e-acute, euro sign
    ASSERT_EQ(bytes->Length(), 2);
    EXPECT_EQ(bytes->Data()[0], 0xE9);
    EXPECT_EQ(bytes->Data()[1], '?');
    EXPECT_EQ(Text(latin1->GetString(bytes)), "\xC3\xA9?");

    std::string className;
    EXPECT_EQ(Raised([] { Encoding::GetEncoding(S("klingon-8")); }, &className),
              "'klingon-8' is not a supported encoding name. For information on defining a custom encoding, see the "
              "documentation for the Encoding.RegisterProvider method.\nParameter name: name");
    EXPECT_EQ(className, "System.ArgumentException");
    Raised([] { Encoding::GetEncoding(Ref<String>()); }, &className);
    EXPECT_EQ(className, "System.ArgumentNullException");
}

TEST(ClassLibraryGC, ASuppressedFinalizerNeverRuns)
{
    // Records outlive a test and add up by id, so these ids must not be used by another test in
    // the same program.
    const int suppressed = 7001, kept = 7002;
    uint32_t weakSuppressed = 0, weakKept = 0;
    // The weak handles are made while both objects are still referenced; they let the test ask
    // later whether the objects are gone without keeping them alive.
    OnTemporaryThread([&] {
        Ref<Finalizable> a = cilnat::NewObject<Finalizable>();
        a->id = suppressed;
        System::GC::SuppressFinalize(a);
        Ref<Finalizable> b = cilnat::NewObject<Finalizable>();
        b->id = kept;
        weakSuppressed = RuntimeApiGcHandleNewWeak(a.Get(), false);
        weakKept = RuntimeApiGcHandleNewWeak(b.Get(), false);
    });
    // Several rounds, because an object awaiting its finalizer has to survive until that has run
    // and can only be reclaimed by a later collection.
    for (int i = 0; i < 3; ++i)
    {
        RuntimeApiGcCollect(0);
        RuntimeApiRunFinalizers();
    }
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakSuppressed), nullptr) << "collected all the same";
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakKept), nullptr);
    // Zero shows that suppression held through the rounds; exactly one for the other object shows
    // that its finalizer ran and was not repeated.
    EXPECT_EQ(FinalizerRecordFor(suppressed).count.load(), 0);
    EXPECT_EQ(FinalizerRecordFor(kept).count.load(), 1);
    RuntimeApiGcHandleFree(weakSuppressed);
    RuntimeApiGcHandleFree(weakKept);

    std::string className;
    Raised([] { System::GC::SuppressFinalize(Ref<System::Object>()); }, &className);
    EXPECT_EQ(className, "System.ArgumentNullException");
}
