/*
 * Serves canned answers to HTTP requests from a background thread that the constructor starts and
 * the destructor joins. Tests fill the route table and read the request log from their own thread
 * while the server thread uses both, so one mutex guards the two. Each accepted connection is read
 * up to the end of its headers, logged, answered and finished before the next is accepted.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch tests: one connection
// at a time, one request per connection, answers from a table of routes.
// It listens on loopback only and stops when dropped.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loopback_socket.h"

namespace skv::test {

struct HttpAnswer {
    int status = 200;
    std::string body;
    // Further header lines, as "Location: /next".
    std::vector<std::string> headers = {};
};

class HttpTestServer {
public:
    // If no listener can be opened, port_ stays 0 and the serving thread returns at once, so the
    // destructor's join still has a thread to wait for.
    HttpTestServer() {
        auto listener = platform::LoopbackListener::open();
        if (listener) {
            listener_ = std::move(*listener);
            port_ = listener_.port();
        }
        // Started in the constructor's body, not its initializer list: the mutex, routes and log
        // are declared after thread_ and have to exist before serve() can touch them.
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpTestServer() {
        // The shutdown has to come before the join: it is what makes a waiting accept() return
        // nothing and end the loop.
        listener_.shut_down();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Answers `method path` (the path as sent, with its query).
    void route(const std::string& method, const std::string& path, HttpAnswer answer) {
        std::lock_guard lock(mutex_);
        routes_[method + " " + path] = std::move(answer);
    }

    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        if (port_ == 0) return;
        for (;;) {
            auto client = listener_.accept();
            if (!client) return;
            handle(*client);
        }
    }

    void handle(platform::LoopbackStream& client) {
        std::string request;
        char buffer[4096];
        // The blank line ends the headers. A request body isn't waited for, and bytes of it that
        // arrive along with the headers are ignored.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            // The two seconds start anew with each read. A client that stalls or closes early gets
            // no answer and no entry in the log.
            auto n = client.read_some(buffer, sizeof buffer, std::chrono::steady_clock::now() + std::chrono::seconds(2));
            if (!n || *n == 0) return;
            request.append(buffer, *n);
        }
        std::string line = request.substr(0, request.find("\r\n"));
        std::string method = line.substr(0, line.find(' '));
        std::string rest = line.substr(line.find(' ') + 1);
        std::string path = rest.substr(0, rest.find(' '));
        HttpAnswer answer{404, "not here"};
        {
            std::lock_guard lock(mutex_);
            std::string depth;
            // The 9 is the length of the searched text, line break included. For "Depth: 1" the
            // next break lies 10 past `at`, and 10 - 9 leaves the one character "1". Searching
            // from at + 2 skips the break in front.
            if (std::size_t at = request.find("\r\nDepth: "); at != std::string::npos)
                depth = request.substr(at + 9, request.find("\r\n", at + 2) - at - 9);
            // Requests without a route are logged too, so a test can see what was asked even when
            // the answer was 404.
            requests_.push_back(method + " " + path + (depth.empty() ? "" : " depth=" + depth));
            // The answer is copied while the lock is held, so the slow socket writes below can run
            // without it.
            if (auto it = routes_.find(method + " " + path); it != routes_.end()) answer = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                           std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
        for (const std::string& header : answer.headers) head += header + "\r\n";
        head += "\r\n";
        if (client.write_all(head)) (void)client.write_all(answer.body);
    }

    platform::LoopbackListener listener_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpAnswer> routes_;
    std::vector<std::string> requests_;
};

}  // namespace skv::test
