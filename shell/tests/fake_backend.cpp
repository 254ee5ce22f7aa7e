// Stands in for the backend in the launcher tests: listens on 127.0.0.1:<--port> and answers
// every request as FAKE_MODE says. Each request it reads adds a line to requests.log beside it.
#ifdef _WIN32
#include <winsock2.h>
using socket_size = int;
#else
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
// Winsock's name for closing a socket, so that main can use one name on both platforms.
#define closesocket close
using socket_size = ssize_t;
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// FAKE_MODE is a macro, so the mode is fixed when the program is compiled and each mode needs a
// program of its own.
constexpr std::string_view mode = FAKE_MODE;

// Builds the whole reply for the connection numbered count, which starts at 1. A mode without a
// line here keeps status 200.
std::string answer(int count) {
    int status = 200;
    if (mode == "204") status = 204;
    if (mode == "500") status = 500;
    // Connections 1 and 2 get 404 and the third gets 200, so a client has to keep asking after a
    // refusal.
    if (mode == "404-then-200" && count < 3) status = 404;
    // A 204 reply has no body and says Content-Length: 0; the others carry these 15 bytes.
    const std::string body = status == 204 ? "" : "{\"status\":\"ok\"}";
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

bool read_request(int client) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const socket_size got = recv(client, buffer, sizeof buffer, 0);
        // The peer closed or failed before the blank line that ends the headers; main then neither
        // logs nor answers.
        if (got <= 0) return false;
        request.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Ends before the arguments are looked at, so nothing ever listens on the port.
    if (mode == "exit") return 3;
    if (argc != 3 || std::strcmp(argv[1], "--port") != 0) return 2;
    const std::string program = argv[0];
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: the prefix is empty
    // and the log goes to the working folder.
    const std::string log_path = program.substr(0, program.find_last_of("/\\") + 1) + "requests.log";

#ifdef _WIN32
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;
    // The port is ours alone, as the real backend's is.
    const char exclusive = 1;
    const int server = static_cast<int>(socket(AF_INET, SOCK_STREAM, 0));
    setsockopt(server, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, &exclusive, sizeof exclusive);
#else
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets the port be bound again while connections of an earlier run still linger in the system.
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 16) != 0) {
        std::perror("fake backend");
        return 1;
    }
    for (int count = 1;; ++count) {
        const int client = static_cast<int>(accept(server, nullptr, nullptr));
        if (client < 0) continue;
        if (read_request(client)) {
            // Logged and closed before the reply is sent, so a client that has its answer can
            // count on the line being in the file.
            if (FILE* log = std::fopen(log_path.c_str(), "a")) {
                std::fprintf(log, "GET\n");
                std::fclose(log);
            }
            if (mode == "silent") continue;  // keeps the connection open, never answers
            const std::string reply = answer(count);
            [[maybe_unused]] const auto written = send(client, reply.data(), static_cast<int>(reply.size()), 0);
        }
        closesocket(client);
    }
}
