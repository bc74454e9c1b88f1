#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch tests: one connection
// at a time, one request per connection, answers from a table of routes.
// It listens on loopback only and stops when dropped.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skv::test {

struct HttpAnswer {
    int status = 200;
    std::string body;
    // Further header lines, as "Location: /next".
    std::vector<std::string> headers = {};
};

class HttpTestServer {
public:
    HttpTestServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpTestServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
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
        while (!stop_) {
            pollfd fd{listener_, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) continue;
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            handle(client);
            close(client);
        }
    }

    void handle(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd fd{client, POLLIN, 0};
            if (poll(&fd, 1, 2000) <= 0) return;
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::string line = request.substr(0, request.find("\r\n"));
        std::string method = line.substr(0, line.find(' '));
        std::string rest = line.substr(line.find(' ') + 1);
        std::string path = rest.substr(0, rest.find(' '));
        HttpAnswer answer{404, "not here"};
        {
            std::lock_guard lock(mutex_);
            std::string depth;
            if (std::size_t at = request.find("\r\nDepth: "); at != std::string::npos)
                depth = request.substr(at + 9, request.find("\r\n", at + 2) - at - 9);
            requests_.push_back(method + " " + path + (depth.empty() ? "" : " depth=" + depth));
            if (auto it = routes_.find(method + " " + path); it != routes_.end()) answer = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                           std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
        for (const std::string& header : answer.headers) head += header + "\r\n";
        head += "\r\n";
        if (send_all(client, head)) send_all(client, answer.body);
    }

    static bool send_all(int client, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, HttpAnswer> routes_;
    std::vector<std::string> requests_;
};

}  // namespace skv::test
