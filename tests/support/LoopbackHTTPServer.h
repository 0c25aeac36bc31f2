/*
 * Accepts loopback connections on one thread and hands each to a thread of its own, which parses a
 * request, records it, calls the handler and sends the handler's raw bytes back. Every wait is a
 * short poll that also checks a shared stop flag, which is how the destructor ends threads blocked
 * on a silent client. The mutex guards the recorded requests and the list of connection threads;
 * the handler runs outside it, possibly on several threads at once.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the URL loading: every connection is
// served by its own thread, which reads one request (with a body of announced length or
// chunked) and writes what the test's handler answers. Nothing leaves the machine.
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class LoopbackHTTPServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool chunked = false;

        // Header names compare without regard to case and the first match wins. The pointer refers
        // into this request's own list, so it lasts only as long as the request does.
        const std::string* Header(const char* name) const
        {
            for (const auto& h : headers)
                if (strcasecmp(h.first.c_str(), name) == 0)
                    return &h.second;
            return nullptr;
        }
    };
    struct Response
    {
        // Sent exactly as given, status line and headers included, so a test can also answer with
        // malformed or partial HTTP.
        std::string bytes;
        // Keep the connection open after writing, until the server stops.
        bool holdOpen = false;
    };
    typedef std::function<Response(const Request&)> Handler;

    // port 0: any free port; another: that port (a server that comes back where one was).
    explicit LoopbackHTTPServer(Handler handler, int port = 0) : m_Handler(std::move(handler))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        // Lets a new server bind a port whose earlier connections are still winding down, as when
        // a test restarts a server on the same port.
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        // With port 0 the system picks the port during bind, so the real number has to be read
        // back from the socket.
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 16);
        // Started last, once the socket is listening and the members the loop uses are
        // constructed.
        m_Acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHTTPServer()
    {
        m_Stop = true;
        // The acceptor ends first, so no connection thread can be added after the list is taken
        // below.
        m_Acceptor.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            threads.swap(m_Connections);
        }
        // Joined without holding the mutex, because a connection thread may still need it to
        // record its request.
        for (std::thread& t : threads)
            t.join();
        close(m_Listener);
    }

    int Port() const { return m_Port; }
    std::string URL(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    // Builds a complete answer whose length is computed from the body: 200, "OK" and "hi" give the
    // status line, any extra headers, Content-Length: 2, Connection: close, a blank line and "hi".
    static Response Plain(int status, const std::string& reason, const std::string& body,
                          const std::vector<std::string>& extraHeaders = {})
    {
        std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
        for (const std::string& h : extraHeaders)
            bytes += h + "\r\n";
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return Response{bytes, false};
    }

    // A port on which nothing listens (the connection is refused).
    static int UnusedPort()
    {
        // Binding to port 0 reserves a free number; the socket never listens and is closed once
        // the number is read.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

private:
    bool WaitReadable(int fd)
    {
        while (!m_Stop)
        {
            // The 20 ms timeout bounds how long a thread takes to notice the stop flag. False is
            // returned only when the server is stopping.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void AcceptLoop()
    {
        while (WaitReadable(m_Listener))
        {
            const int fd = accept(m_Listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads until the buffer holds `count` bytes past `from`, or a line end when count is 0.
    bool Fill(int fd, std::string& buffer, size_t wanted)
    {
        // The wanted size is the total the buffer must reach, not an amount to add. A read may
        // bring more than that, and the surplus stays in the buffer for the next parsing step.
        while (buffer.size() < wanted)
        {
            if (!WaitReadable(fd))
                return false;
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            // Zero means the peer closed its side, so the request can no longer be completed.
            if (n <= 0)
                return false;
            buffer.append(chunk, size_t(n));
        }
        return true;
    }
    bool FillUntil(int fd, std::string& buffer, const char* marker, size_t from, size_t& at)
    {
        // Each round asks for at least one more byte and searches again from the same start, so a
        // marker split between two reads is still found.
        while ((at = buffer.find(marker, from)) == std::string::npos)
            if (!Fill(fd, buffer, buffer.size() + 1))
                return false;
        return true;
    }

    void Serve(int fd)
    {
        std::string buffer;
        size_t headEnd = 0;
        Request request;
        bool complete = FillUntil(fd, buffer, "\r\n\r\n", 0, headEnd);
        if (complete)
        {
            const std::string head = buffer.substr(0, headEnd);
            size_t lineEnd = head.find("\r\n");
            const std::string requestLine = head.substr(0, lineEnd);
            // The target lies between the first and last space: in "GET /a HTTP/1.1" these are at
            // 3 and 6, giving the two characters "/a".
            const size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
            request.method = requestLine.substr(0, s1);
            request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
            while (lineEnd != std::string::npos && lineEnd < head.size())
            {
                const size_t next = head.find("\r\n", lineEnd + 2);
                // The head was cut before its blank line, so the last header has no line end after
                // it and runs to the end of the string.
                const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
                const size_t colon = line.find(':');
                if (colon != std::string::npos)
                {
                    size_t v = colon + 1;
                    while (v < line.size() && line[v] == ' ')
                        ++v;
                    request.headers.emplace_back(line.substr(0, colon), line.substr(v));
                }
                lineEnd = next;
            }
            // Skips the four bytes of the blank-line marker; body bytes that arrived together with
            // the head are already in the buffer from here on.
            size_t position = headEnd + 4;
            const std::string* length = request.Header("Content-Length");
            const std::string* encoding = request.Header("Transfer-Encoding");
            // Chunked encoding takes precedence over an announced length. With neither header the
            // body stays empty.
            if (encoding != nullptr && strcasecmp(encoding->c_str(), "chunked") == 0)
            {
                request.chunked = true;
                for (;;)
                {
                    size_t sizeEnd = 0;
                    if (!(complete = FillUntil(fd, buffer, "\r\n", position, sizeEnd)))
                        break;
                    // Chunk sizes are hexadecimal: "1a" announces 26 bytes. Parsing stops at the
                    // first character that is not a digit, so an extension after the size is
                    // ignored.
                    const size_t size = std::stoul(buffer.substr(position, sizeEnd - position), nullptr, 16);
                    position = sizeEnd + 2;
                    // The two extra bytes are the line end that follows the chunk's data. The
                    // zero-size chunk has one too, so it is consumed before the loop ends.
                    if (!(complete = Fill(fd, buffer, position + size + 2)))
                        break;
                    request.body += buffer.substr(position, size);
                    position += size + 2;
                    if (size == 0)
                        break;
                }
            }
            else if (length != nullptr)
            {
                const size_t size = std::stoul(*length);
                if ((complete = Fill(fd, buffer, position + size)))
                    request.body = buffer.substr(position, size);
            }
        }
        // A request cut short by a disconnect or by the server stopping is neither recorded nor
        // answered; its connection is just closed.
        if (complete)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Recorded before the handler runs, so a test that has received its answer is sure
                // to find the request in the list.
                m_Requests.push_back(request);
            }
            const Response response = m_Handler(request);
            size_t sent = 0;
            while (sent < response.bytes.size())
            {
                // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // client that has gone away into an error return instead of a SIGPIPE that would
                // end the test process.
                const ssize_t n = send(fd, response.bytes.data() + sent, response.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            if (response.holdOpen)
                while (!m_Stop)
                    usleep(5000);
        }
        close(fd);
    }

    Handler m_Handler;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Acceptor;
    mutable std::mutex m_Mutex;
    std::vector<std::thread> m_Connections;
    std::vector<Request> m_Requests;
};
