/*
 * Pins down the rules for request headers, the joining of response headers, the redirect counter
 * and the web error texts by calling the helpers directly, without a network. SetRequestHeader
 * answers 0 or an error number and stores the header when the answer is 0, while RedirectHelper
 * keeps a running count between calls, so the order of its checks matters.
 */
#include <gtest/gtest.h>

#include "online/web/HeaderHelper.h"
#include "online/web/WebError.h"

namespace
{
struct HeaderCase
{
    const char* name;
    std::string value;
    int32_t expected;
};

TEST(HeaderRules, SetRequestHeaderAnswersByNameAndValueRules)
{
    // The answers are 34 for a reserved name, 32 for a malformed name and 33 for a refused value.
    // Full names such as Content-Length match by exact case, so content-length passes, while the
    // prefixes Sec- and Proxy- match in either case.
    const HeaderCase cases[] = {
        {"Content-Length", "1", 34},
        {"Host", "example", 34},
        {"X-Tolva-Version", "1", 34},
        {"Sec-x", "1", 34},
        {"SEC-Fetch", "1", 34},
        {"proxy-x", "1", 34},
        {"PROXY-Authorization", "1", 34},
        {"content-length", "1", 0},
        {"A Name", "1", 32},
        {"A:Name", "1", 32},
        {"", "1", 32},
        {"X-\x80", "1", 32},
        {"X-Comment", "text (a comment)", 0},
        {"From", "me (a comment)", 33},
        {"accept-language", "en (x)", 33},
        {"X-Quote", "\"unmatched", 33},
        {"X-Quote", "\"matched \\\" escape\"", 0},
        {"X-Tab", "a\tb", 33},
        {"X-Fold", "a\r\n b", 0},
        {"X-Fold", "a\r\n\tb", 0},
        {"X-Fold", "a\r\nb", 33},
        {"X-Fold", "a\r\n", 33},
        {"X-Paren", "((a)", 33},
        {"X-Paren", "a)", 33},
        {"X-Byte", "caf\xc3\xa9", 33},
        {"X-Byte", "a\x7f", 33},
        {"X-Backslash", "a\\b", 33},
        {"X-Empty", "", 0},
    };
    for (const HeaderCase& c : cases)
    {
        // A fresh helper for each row lets the size tell whether this header was stored.
        HeaderHelper headers;
        EXPECT_EQ(SetRequestHeader(headers, c.name, c.value, true), c.expected) << "name '" << c.name << "' value '" << c.value << "'";
        EXPECT_EQ(headers.Size(), c.expected == 0 ? 1u : 0u) << c.name;
    }
}

TEST(HeaderRules, SetTwiceReplacesAndResponseHeadersJoin)
{
    HeaderHelper request;
    EXPECT_EQ(SetRequestHeader(request, "X-A", "one", true), 0);
    // The name is matched without regard to case; the value is replaced but the first spelling
    // stays.
    EXPECT_EQ(SetRequestHeader(request, "x-a", "two", true), 0);
    ASSERT_EQ(request.Size(), 1u);
    EXPECT_EQ(*request.Find("X-A"), "two");
    EXPECT_EQ(request.GetHeaders()[0].first, "X-A");

    HeaderHelper response;
    // With false as the last argument, a repeated name appends its value after a comma.
    response.Set("Set-Cookie", "a", false);
    response.Set("set-cookie", "b", false);
    ASSERT_NE(response.Find("SET-COOKIE"), nullptr);
    EXPECT_EQ(*response.Find("SET-COOKIE"), "a,b");
    EXPECT_EQ(response.Find("Missing"), nullptr);
}

TEST(HeaderRules, RedirectCountAndLimit)
{
    RedirectHelper redirects;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(redirects.Check(302), 0) << i;
    EXPECT_EQ(redirects.Check(302), kWebErrorRedirectLimitExceeded);
    // These statuses are not counted as redirects, so they pass even though the limit is used up.
    EXPECT_EQ(redirects.Check(304), 0);
    EXPECT_EQ(redirects.Check(306), 0);
    EXPECT_EQ(redirects.Check(200), 0);

    RedirectHelper limits;
    EXPECT_EQ(limits.SetLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(limits.SetLimit(-5), 0);
    // A negative limit is stored as -1 and means no limit, which is why 200 redirects pass below.
    EXPECT_EQ(limits.GetLimit(), -1);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(limits.Check(307), 0);
    // Below the count already followed.
    EXPECT_EQ(limits.SetLimit(10), kWebErrorRedirectLimitInvalid);
}

TEST(WebErrors, TextsCoverTwoToThirtyEight)
{
    // Numbers outside 2 to 38 give null, so a caller must check before using the text.
    EXPECT_EQ(GetWebErrorString(0), nullptr);
    EXPECT_EQ(GetWebErrorString(1), nullptr);
    EXPECT_EQ(GetWebErrorString(39), nullptr);
    EXPECT_EQ(GetWebErrorString(-1), nullptr);
    EXPECT_STREQ(GetWebErrorString(2), "Unknown Error");
    EXPECT_STREQ(GetWebErrorString(30), "Encountered invalid redirect (missing Location header?)");
    EXPECT_STREQ(GetWebErrorString(38), "No Internet Connection");
}
} // namespace
