/*
 * Checks the pieces used to load URLs, without going to the network: reading a response head,
 * splitting user info and schemes off URLs, turning curl results into error codes, and the bounded
 * byte pipe and operation queue that pass work between threads. The parsers run mostly on tables
 * of inputs and results. The pipe and queue tests use real threads whose lambdas refer to locals
 * of the test, so each waits for them before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <thread>

#include "apple/BoundStreamPair.h"
#include "apple/HTTPResponse.h"
#include "apple/OperationQueue.h"
#include "apple/URLConnection.h"

TEST(HTTPResponseHeaderReader, ReadsAHeadLineByLine)
{
    HTTPResponseHeaderReader reader;
    const char* lines[] = {"HTTP/1.1 206 Partial Content\r\n", "Content-Length: 12\r\n", "Set-Cookie: a=1\r\n",
                           "set-cookie: b=2\r\n", "X-Folded: one\r\n", "  two\r\n", "Empty:\r\n"};
    for (const char* line : lines)
        ASSERT_EQ(reader.ReadLine(line, strlen(line)), HTTPResponseHeaderReader::kNeedMore) << line;
    // The empty line ends the head; until then the reader keeps asking for more.
    ASSERT_EQ(reader.ReadLine("\r\n", 2), HTTPResponseHeaderReader::kHeadComplete);
    const HTTPResponse& response = reader.GetResponse();
    EXPECT_EQ(response.statusCode, 206);
    EXPECT_EQ(response.expectedContentLength, 12);
    // Seven lines give four headers: the first is the status line, the two cookie lines merge
    // under one name whatever their case, and the indented line continues X-Folded.
    ASSERT_EQ(response.headers.size(), 4u);
    EXPECT_EQ(*response.FindHeader("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(*response.FindHeader("x-folded"), "one two");
    EXPECT_EQ(*response.FindHeader("Empty"), "");
    EXPECT_EQ(reader.ReadLine("More: x\r\n", 9), HTTPResponseHeaderReader::kMalformed) << "a completed head takes no more";
}

TEST(HTTPResponseHeaderReader, MalformedHeadsAndLengths)
{
    struct Case
    {
        std::vector<std::string> lines;
        HTTPResponseHeaderReader::LineResult last;
        int64_t length;
    };
    // A length of -1 means that none is known. A bad Content-Length, be it negative, too large or
    // given twice, does not spoil the head; it just yields -1. A bad status line or header line
    // does. The status must have three digits, so 2000 is refused, and 5000000000 checks that
    // lengths go beyond 32 bits.
    const Case cases[] = {
        {{"HTTP/1.1 200"}, HTTPResponseHeaderReader::kNeedMore, -1},
        {{"HTTP/2 404 \r\n", "\r\n"}, HTTPResponseHeaderReader::kHeadComplete, -1},
        {{"ICY 200 OK"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 2x0 OK"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 2000 OK"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 200 OK", " folded before any header"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 200 OK", "No colon here"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 200 OK", ": no name"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 200 OK", "Bad Name: x"}, HTTPResponseHeaderReader::kMalformed, -1},
        {{"HTTP/1.1 200 OK", "Content-Length: -5", ""}, HTTPResponseHeaderReader::kHeadComplete, -1},
        {{"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999", ""}, HTTPResponseHeaderReader::kHeadComplete, -1},
        {{"HTTP/1.1 200 OK", "Content-Length: 5", "Content-Length: 5", ""}, HTTPResponseHeaderReader::kHeadComplete, -1},
        {{"HTTP/1.1 200 OK", "Content-Length:  7 ", ""}, HTTPResponseHeaderReader::kHeadComplete, 7},
        {{"HTTP/1.1 200 OK", "Content-Length: 5000000000", ""}, HTTPResponseHeaderReader::kHeadComplete, 5000000000},
    };
    for (const Case& c : cases)
    {
        HTTPResponseHeaderReader reader;
        HTTPResponseHeaderReader::LineResult result = HTTPResponseHeaderReader::kNeedMore;
        // Only the result of the last line is kept, so the faulty line has to come last in its
        // case.
        for (const std::string& line : c.lines)
            result = reader.ReadLine(line.data(), line.size());
        EXPECT_EQ(result, c.last) << c.lines.back();
        // The length is compared for completed heads alone; those cases have at least two lines,
        // which makes lines[1] in the message valid.
        if (result == HTTPResponseHeaderReader::kHeadComplete)
        {
            EXPECT_EQ(reader.GetResponse().expectedContentLength, c.length) << c.lines[1];
        }
    }
    HTTPResponseHeaderReader many;
    many.ReadLine("HTTP/1.1 200 OK", 15);
    HTTPResponseHeaderReader::LineResult result = HTTPResponseHeaderReader::kNeedMore;
    // The bound is inclusive, so up to one header more than the maximum is sent. The names differ,
    // H0, H1 and so on, because equal names would merge and not add to the count. The loop stops
    // at the first refusal.
    for (size_t i = 0; i <= HTTPResponseHeaderReader::kMaxHeaderCount && result == HTTPResponseHeaderReader::kNeedMore; ++i)
    {
        const std::string line = "H" + std::to_string(i) + ": v";
        result = many.ReadLine(line.data(), line.size());
    }
    EXPECT_EQ(result, HTTPResponseHeaderReader::kMalformed);
}

TEST(URLLoading, UserPartsSchemesAndErrorCodes)
{
    struct Case
    {
        const char* url;
        bool split;
        const char* rest;
        const char* user;
        const char* password;
    };
    // An "@" counts only in the host part after "//", not in a path, a query or a mailto address.
    // User and password are percent-decoded, "a%20b" becoming "a b", while the invalid "%zz" stays
    // as written. A user without a password gives an empty one.
    const Case cases[] = {
        {"http://u:p@h/x?y#z", true, "http://h/x?y#z", "u", "p"},
        {"http://u@h", true, "http://h", "u", ""},
        {"http://u:@h:8080/", true, "http://h:8080/", "u", ""},
        {"http://a%20b:c%zz@h/", true, "http://h/", "a b", "c%zz"},
        {"http://h/path@x", false, "", "", ""},
        {"http://h?q=a@b", false, "", "", ""},
        {"mailto:a@b", false, "", "", ""},
        {"no scheme@host", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string rest, user, password;
        EXPECT_EQ(SplitURLUserInfo(c.url, rest, user, password), c.split) << c.url;
        // The three outputs are compared only after a split; for the other cases the test makes no
        // claim about them.
        if (c.split)
        {
            EXPECT_EQ(rest, c.rest);
            EXPECT_EQ(user, c.user);
            EXPECT_EQ(password, c.password);
        }
    }
    // The scheme keeps its case. It has to start with a letter, so "1http" gives an empty string,
    // as does text without a scheme.
    EXPECT_EQ(URLScheme("HTTPS://x"), "HTTPS");
    EXPECT_EQ(URLScheme("1http://x"), "");
    EXPECT_EQ(URLScheme("nothing"), "");
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_OPERATION_TIMEDOUT), kURLErrorTimedOut);
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_COULDNT_RESOLVE_HOST), kURLErrorCannotFindHost);
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_COULDNT_CONNECT), kURLErrorCannotConnectToHost);
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_PEER_FAILED_VERIFICATION), kURLErrorServerCertificateUntrusted);
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_UNSUPPORTED_PROTOCOL), kURLErrorUnsupportedURL);
    // A curl result with no closer match falls back to the unknown error.
    EXPECT_EQ(URLConnection::ErrorCodeForCurlResult(CURLE_OUT_OF_MEMORY), kURLErrorUnknown);
}

TEST(BoundStreamPair, WritesWhatFitsAndReadsUntilTheEnd)
{
    // The pair holds 8 bytes, which the counts below follow from.
    Retained<BoundStreamPair> pair = MakeRetained<BoundStreamPair>(8);
    std::atomic<bool> abandon{false};
    EXPECT_EQ(pair->Write("x", 1), -1) << "not open yet";
    pair->OpenWriteEnd();
    // Write does not wait for room: it takes 8 of the 10 bytes and says so. On a full pair it
    // returns 0, which differs from the -1 of an end that is not open.
    EXPECT_EQ(pair->Write("0123456789", 10), 8);
    EXPECT_EQ(pair->Write("x", 1), 0);
    char buffer[16] = {};
    EXPECT_EQ(pair->Read(buffer, 5, abandon), 5);
    EXPECT_EQ(std::string(buffer, 5), "01234");
    // After five bytes were read, "567" remains and five places are free, so "abcde" goes in and
    // "f" does not.
    EXPECT_EQ(pair->Write("abcdef", 6), 5);
    // The delay gives the last read time to find the pair empty and still open, so that it has to
    // wait for the close.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pair->CloseWriteEnd();
    });
    // Asks for 16 and gets the 8 that are there; Read does not wait to fill the buffer.
    EXPECT_EQ(pair->Read(buffer, 16, abandon), 8);
    EXPECT_EQ(std::string(buffer, 8), "567abcde");
    EXPECT_EQ(pair->Read(buffer, 16, abandon), 0) << "waits for the close, then the end";
    closer.join();
    EXPECT_EQ(pair->Write("x", 1), -1);

    Retained<BoundStreamPair> idle = MakeRetained<BoundStreamPair>(4);
    idle->OpenWriteEnd();
    std::thread abandoner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        abandon = true;
    });
    // Nothing is written and the end is never closed, so the flag alone has to wake this read. It
    // answers -1, distinct from the 0 of a normal end.
    EXPECT_EQ(idle->Read(buffer, 4, abandon), -1);
    abandoner.join();
}

TEST(OperationQueue, RunsAtMostItsMaximumAtOnce)
{
    OperationQueue* queue = OperationQueue::Create("test-queue", 3);
    std::atomic<int> running{0}, peak{0}, done{0};
    for (int i = 0; i < 12; ++i)
        queue->AddOperation([&] {
            const int now = ++running;
            int seen = peak.load();
            // Raises peak to now unless another thread has already set it higher. A failed
            // exchange reloads seen, so the loop compares against the newest value.
            while (now > seen && !peak.compare_exchange_weak(seen, now))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
            ++done;
        });
    // The operations use locals by reference, so the test may not return before the twelfth has
    // counted itself done, which is its last act.
    while (done.load() < 12)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(peak.load(), 3);
    // At least two have to overlap, or a queue that runs one operation at a time would pass.
    EXPECT_GE(peak.load(), 2);
    EXPECT_EQ(queue->GetWorkerCount(), 3);
    EXPECT_EQ(queue->GetMaxConcurrentOperationCount(), 3);
}

TEST(OperationQueue, WaitingReturnsOnceEveryOperationAddedHasFinished)
{
    OperationQueue* queue = OperationQueue::Create("test-wait", 2);
    queue->WaitUntilAllOperationsAreFinished(); // nothing added: at once
    std::atomic<int> done{0};
    for (int round = 1; round <= 3; ++round)
    {
        for (int i = 0; i < 6; ++i)
            queue->AddOperation([&] {
                // The sleep makes a wait that returns too early show up as a low count.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                ++done;
            });
        queue->WaitUntilAllOperationsAreFinished();
        // The rounds expect 6, 12 and 18, so the queue has to take new work after a wait.
        EXPECT_EQ(done.load(), 6 * round);
    }
}
