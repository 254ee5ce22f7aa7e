// Stands in for the backend in the display tests: listens on 127.0.0.1:<--port>, serves a page and
// the copy queue's batch, activity and stop. WAYFOLD_STANDIN_ACTIVITY says what is being written:
//   idle   nothing;
//   busy   one copy, until a stop arrives;
//   stuck  one copy that a stop does not end.
// WAYFOLD_STANDIN_BATCH says what the batch answer is:
//   none     404, as before the first batch or from a backend without batches;
//   running  a batch between two files, until a stop arrives; then it is stopped;
//   done     the last batch ended.
// WAYFOLD_STANDIN_PAGE=permissions serves a page that asks for permissions when clicked, shows the
// answers in its title and tries a notification; clicked once more, it goes to another
// origin to ask there. Each request adds a line to requests.log
// beside the program; a stop is refused as the backend's request guard would refuse it.
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Guards stop_received and the appends to the log, since each connection runs on its own thread.
// log_path and port need no lock: main sets them before the first thread starts.
std::mutex state_lock;
bool stop_received = false;
std::string log_path;
int port = 0;

// A variable that is set but empty counts as set, and the fallback is not used.
std::string setting(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value ? value : otherwise;
}

// The handler makes the browser ask before it leaves the page, so closing the window can be tested
// against a page that objects.
constexpr std::string_view close_page = R"(<!doctype html>
<html><head><title>Wayfold</title></head>
<body style="margin:0;background:#1a4d8f;height:100vh">
<script>
// As the real page does while a batch runs.
addEventListener('beforeunload', event => { event.preventDefault(); event.returnValue = ''; });
</script></body></html>)";

constexpr std::string_view permissions_page = R"(<!doctype html>
<html><head><title>ready</title></head>
<body style="margin:0;background:#1a4d8f;height:100vh">
<script>
// Asked from a click, as browsers want.
addEventListener('click', async () => {
  if (document.title !== 'ready') {
    location.href = `http://localhost:${location.port}/`;
    return;
  }
  const notification = typeof Notification === 'undefined' ? 'missing' : await Notification.requestPermission();
  const geolocation = await new Promise(done => navigator.geolocation.getCurrentPosition(
      () => done('granted'), error => done(error.code === error.PERMISSION_DENIED ? 'denied' : 'error')));
  document.title = `${location.origin} notification ${notification} geolocation ${geolocation}`;
  if (notification !== 'missing') new Notification('Wayfold: 1 copied');  // shows only where allowed
});
</script></body></html>)";

// Read anew for each request, so the answer changes from busy to idle as soon as a stop has been
// accepted. A value that is neither "busy" nor "stuck" means that nothing is being copied.
std::string activity_body() {
    const std::string activity = setting("WAYFOLD_STANDIN_ACTIVITY", "idle");
    std::lock_guard guard(state_lock);
    const bool copying = activity == "stuck" || (activity == "busy" && !stop_received);
    if (!copying) return R"({"copying":[]})";
    // The raw string needs the delimiter json because the label contains )", which would end a
    // plain one. The copy stands at 1048576 of 4194304 bytes, a quarter.
    return R"json({"copying":[{"id":"movie-1","label":"Big Movie (2020)","dest_path":"/media/drive/Big Movie.mkv",)json"
           R"json("copied_bytes":1048576,"total_bytes":4194304}]})json";
}

// Finds a header whatever its case and returns its value as it was sent, or "-" when it is
// missing. The name must be given in lower case, because only the head is lowered.
std::string header(const std::string& head, std::string name) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break keeps the name from matching inside the request line or inside a
    // longer header name.
    const auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return "-";
    // Lowering keeps the length, so the position also holds in head. The 3 skips the line break's
    // two characters and the colon; spaces after that are passed over.
    const auto start = head.find_first_not_of(' ', at + name.size() + 3);
    return head.substr(start, head.find("\r\n", start) - start);
}

// The reasons the backend's guard would refuse a stop from the shell, or nothing.
const char* refusal(const std::string& head, const std::string& body) {
    // The checks run in order and the first failure decides. Each text starts with the status
    // code, which answer() reads back from it.
    if (header(head, "host") != "127.0.0.1:" + std::to_string(port)) return "421 Invalid Host";
    const std::string origin = header(head, "origin");
    // A request without an Origin header passes; one that names an origin must name this server.
    if (origin != "-" && origin != "http://127.0.0.1:" + std::to_string(port)) return "403 Cross-origin";
    if (header(head, "content-type") != "application/json") return "415 Not JSON";
    std::string compact = body;
    // Spaces are dropped before the comparison, so {"when": "now"} is accepted like
    // {"when":"now"}.
    std::erase_if(compact, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (compact != R"({"when":"now"})") return "422 Not a stop now";
    return nullptr;
}

// The length is counted in bytes from the body itself, and Connection: close tells the client that
// one connection carries one request.
std::string reply(int status, std::string_view type, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The batch record, without the members the shell does not read.
std::string batch_answer() {
    const std::string batch = setting("WAYFOLD_STANDIN_BATCH", "none");
    std::lock_guard guard(state_lock);
    if (batch == "none") return reply(404, "application/json", R"({"detail":"No batch has run yet"})");
    const bool running = batch == "running" && !stop_received;
    const std::string state = running ? "running" : batch == "running" ? "stopped" : "done";
    return reply(200, "application/json", R"({"id":3,"state":")" + state + R"(","seq":12})");
}

std::string answer(const std::string& head, const std::string& body) {
    const std::string line = head.substr(0, head.find(' ', head.find(' ') + 1));  // "GET /path"
    std::string logged = line;
    std::string result;
    if (line == "GET /api/health") {
        result = reply(200, "application/json", R"({"status":"ok"})");
    } else if (line == "GET /") {
        const bool permissions = setting("WAYFOLD_STANDIN_PAGE", "close") == "permissions";
        result = reply(200, "text/html", permissions ? permissions_page : close_page);
    } else if (line == "GET /api/queue/batch?items=false") {
        result = batch_answer();
    } else if (line == "GET /api/queue/activity") {
        result = reply(200, "application/json", activity_body());
    } else if (line == "POST /api/queue/stop") {
        logged += " " + body;
        if (const char* refused = refusal(head, body)) {
            logged += std::string(" refused: ") + refused;
            result = reply(std::atoi(refused), "application/json", R"({"detail":"refused"})");
        } else {
            std::lock_guard guard(state_lock);
            stop_received = true;
            result = reply(200, "application/json", R"({"stopping":true})");
        }
    } else {
        result = reply(404, "application/json", R"({"detail":"Not Found"})");
    }
    std::lock_guard guard(state_lock);
    if (FILE* log = std::fopen(log_path.c_str(), "a")) {
        std::fprintf(log, "%s\n", logged.c_str());
        std::fclose(log);
    }
    return result;
}

// Handles one connection on its own thread: reads the head, then as much body as the head
// announces, and answers once. A client that closes early gets no answer and leaves no line in the
// log.
void serve(int client) {
    std::string request;
    char buffer[4096];
    size_t head_end;
    while ((head_end = request.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return (void)close(client);
        request.append(buffer, static_cast<size_t>(got));
    }
    // Keeps the line break after the last header, because header() looks for one at the end of
    // every value.
    const std::string head = request.substr(0, head_end + 2);
    const std::string length = header(head, "content-length");
    // Without a Content-Length there is no body to wait for, as with a GET.
    const size_t body_size = length == "-" ? 0 : std::strtoul(length.c_str(), nullptr, 10);
    // The 4 is the length of the blank-line marker. Part of the body may have arrived together
    // with the head, so the total size is what counts.
    while (request.size() < head_end + 4 + body_size) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return (void)close(client);
        request.append(buffer, static_cast<size_t>(got));
    }
    const std::string reply_text = answer(head, request.substr(head_end + 4, body_size));
    // Without MSG_NOSIGNAL, writing to a connection that the client has closed would raise SIGPIPE
    // and end the whole program.
    [[maybe_unused]] const auto written = send(client, reply_text.data(), reply_text.size(), MSG_NOSIGNAL);
    // Ends the sending side first and then reads until the client closes. Closing with unread data
    // could reset the connection and lose the reply on its way.
    shutdown(client, SHUT_WR);
    while (recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    close(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--port") != 0) return 2;
    const std::string program = argv[0];
    // A name without a slash gives npos + 1, which is 0, so the log then goes to the working
    // folder.
    log_path = program.substr(0, program.find_last_of('/') + 1) + "requests.log";
    // Set before the first connection is accepted, since refusal() compares the Host and Origin
    // headers with it.
    port = std::atoi(argv[2]);

    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 16) != 0) {
        std::perror("stand-in backend");
        return 1;
    }
    for (;;) {
        const int client = accept(server, nullptr, nullptr);
        if (client >= 0) std::thread(serve, client).detach();  // the web view may hold idle connections open
    }
}
