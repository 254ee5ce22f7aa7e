// The catalogue lists, from the request to the records: Radarr's get_movies on 10,000 movies and
// Sonarr's get_series on 10,000 series, each answer served by the fake server. Two anchors, each
// measured in the same run and interleaved round by round:
// - on loopback, CPython's json.loads plus the same filtering into dicts on the same bytes
//   (anchor.py), which leaves out the transfer. Goal: at most 0.1x the anchor's time.
// - with --paced, the fake server sends at 1 Gbit/s, and the anchor is a raw transfer of the same
//   answer at the same pace, read and thrown away. Goal: at most 1.05x the raw transfer.
// Also reports the peak of the memory held during a list's reading against the answer's size
// (goal: at most 2x) and, on loopback, the raw transfer for reference.
#include "fake_media_server.hpp"
#include "memory_count.hpp"
#include "services/radarr.hpp"
#include "services/sonarr.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace asio = boost::asio;
namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace wayfold;

namespace {

constexpr int ITEMS = 10'000;
constexpr std::uint64_t GIGABIT = 125'000'000;  // bytes per second

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A recorded item renamed as the n-th of the library: its title, and the paths and folder names
// that carry it, end in " n".
bj::object renamed(const bj::object& item, int n) {
    const std::string old_title(item.at("title").as_string());
    std::string text = bj::serialize(item);
    replace_all(text, old_title, old_title + " " + std::to_string(n));
    return bj::parse(text).as_object();
}

// Radarr's answer for a library of `count` movies, made from the recorded ones with every field
// kept: nine in ten have a file; ids, titles, paths, TMDB ids and sizes differ per movie.
std::string movie_answer(int count) {
    const bj::array recorded = bj::parse(read_file(WAYFOLD_RECORDED_ANSWERS "/radarr/movie.json")).as_array();
    std::vector<const bj::object*> with_file, without_file;
    for (const auto& movie : recorded)
        (movie.as_object().contains("movieFile") ? with_file : without_file).push_back(&movie.as_object());

    bj::array library;
    library.reserve(count);
    std::mt19937_64 random(4711);
    for (int i = 0; i < count; ++i) {
        const bool has_file = i % 10 != 9;
        bj::object movie =
            renamed(has_file ? *with_file[i % with_file.size()] : *without_file[i % without_file.size()], i + 1);
        movie["id"] = i + 1;
        movie["tmdbId"] = 100'000 + i;
        if (has_file) {
            bj::object& file = movie["movieFile"].as_object();
            file["movieId"] = i + 1;
            file["id"] = i + 1;
            file["size"] = static_cast<std::int64_t>(random() % 60'000'000'000ull + 500'000'000);
            movie["sizeOnDisk"] = file["size"];
        }
        library.push_back(std::move(movie));
    }
    return bj::serialize(library);  // compact, as Radarr sends it
}

// Sonarr's answer for a library of `count` series, made from the recorded ones with every field
// kept; ids, titles, paths and TVDB ids differ per series.
std::string series_answer(int count) {
    const bj::array recorded = bj::parse(read_file(WAYFOLD_RECORDED_ANSWERS "/sonarr/series.json")).as_array();
    bj::array library;
    library.reserve(count);
    for (int i = 0; i < count; ++i) {
        bj::object series = renamed(recorded[i % recorded.size()].as_object(), i + 1);
        series["id"] = i + 1;
        series["tvdbId"] = 200'000 + i;
        library.push_back(std::move(series));
    }
    return bj::serialize(library);
}

// anchor.py as a child process, fed and read through pipes.
class Anchor {
public:
    Anchor(const char* list, const fs::path& answer) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execlp("python3", "python3", WAYFOLD_CATALOGUE_ANCHOR, list, answer.c_str(), nullptr);
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_ = fdopen(to_child[1], "w");
        out_ = fdopen(from_child[0], "r");
    }
    ~Anchor() {
        fclose(in_);
        fclose(out_);
        waitpid(pid_, nullptr, 0);
    }
    std::string ask(const char* line) {
        std::fputs(line, in_);
        std::fflush(in_);
        char reply[256] = {};
        if (!std::fgets(reply, sizeof reply, out_)) throw std::runtime_error("the anchor did not answer");
        return reply;
    }

private:
    pid_t pid_;
    FILE* in_;
    FILE* out_;
};

template <class T>
T run(asio::io_context& io, asio::awaitable<T> operation) {
    auto result = asio::co_spawn(io, std::move(operation), asio::use_future);
    io.restart();
    io.run();
    return result.get();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The answer read from a fresh connection to its last byte and thrown away, in reads as large as
// the client's; gives the body's size.
std::size_t raw_transfer(unsigned short port, const std::string& path, const std::string& api_key) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port});
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nX-Api-Key: " + api_key + "\r\nConnection: close\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    std::vector<char> chunk(256 * 1024);
    std::size_t total = 0, header_end = std::string::npos;
    std::string head;
    boost::system::error_code ec;
    while (!ec) {
        const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (header_end == std::string::npos) {
            head.append(chunk.data(), std::min<std::size_t>(n, 4096));
            if (const auto at = head.find("\r\n\r\n"); at != std::string::npos) header_end = at + 4;
        }
        total += n;
    }
    return header_end == std::string::npos ? 0 : total - header_end;
}

struct List {
    const char* name;  // also anchor.py's argument
    const char* path;
    fake::FakeService& (fake::FakeMediaServer::*service)();
    std::string answer;
    // Reads the list once with a fresh client; gives how many records it made.
    std::function<std::size_t(asio::io_context&, unsigned short, const std::string&)> read;
};

template <class Client, class Get>
std::function<std::size_t(asio::io_context&, unsigned short, const std::string&)> reader(Get get) {
    return [get](asio::io_context& io, unsigned short port, const std::string& key) {
        Client client("127.0.0.1", port, key);
        const std::size_t records = run(io, (client.*get)()).size();
        run(io, client.aclose());
        return records;
    };
}

struct Outcome {
    bool correct;  // as many records as the anchor made, and whole raw transfers
    bool met;
};

// One list's rounds.
Outcome measure(List& list, bool paced, int rounds, const fs::path& folder) {
    fake::FakeOptions options;
    options.data = folder;
    fake::FakeMediaServer server(options);
    fake::FakeService& service = (server.*list.service)();
    service.answer(list.path, list.answer);
    if (paced) service.set_fault(list.path, fake::Fault{.bytes_per_second = GIGABIT});
    const fs::path answer_file = folder / (std::string(list.name) + ".json");
    std::ofstream(answer_file, std::ios::binary) << list.answer;
    std::optional<Anchor> anchor;
    if (!paced) anchor.emplace(list.name, answer_file);
    asio::io_context io;

    std::printf("\n%s: %d items, answer %.1f MB of compact JSON%s\n", list.name, ITEMS, list.answer.size() / 1e6,
                paced ? ", sent at 1 Gbit/s" : " on loopback");
    std::printf("%5s %12s %12s %12s %8s\n", "round", "wayfold ms", "transfer ms", paced ? "" : "cpython ms", "ratio");
    std::vector<double> ours, transfers, theirs;
    std::size_t records = 0, anchor_records = 0;
    bool complete = true;
    for (int round = 1; round <= rounds; ++round) {
        auto start = Clock::now();
        records = list.read(io, service.port(), options.api_key);
        ours.push_back(ms_since(start));

        start = Clock::now();
        complete = complete && raw_transfer(service.port(), list.path, options.api_key) == list.answer.size();
        transfers.push_back(ms_since(start));

        double ratio = ours.back() / transfers.back();
        if (anchor) {
            const std::string reply = anchor->ask("time\n");
            theirs.push_back(std::stod(reply) * 1000);
            anchor_records = std::stoul(reply.substr(reply.find(' ') + 1));
            ratio = ours.back() / theirs.back();
            std::printf("%5d %12.1f %12.1f %12.1f %7.3fx\n", round, ours.back(), transfers.back(), theirs.back(),
                        ratio);
        } else {
            std::printf("%5d %12.1f %12.1f %12s %7.3fx\n", round, ours.back(), transfers.back(), "", ratio);
        }
    }
    // Memory in a round of its own: counting each allocation would slow the timed ones.
    bench::start_counting();
    list.read(io, service.port(), options.api_key);
    const std::size_t peak = bench::stop_counting();
    const double answer_size = double(list.answer.size());
    bool correct = complete;
    bool met = double(peak) <= 2 * answer_size;
    if (anchor) {
        const double ratio = median(ours) / median(theirs);
        std::printf("records: wayfold %zu, cpython %zu\n", records, anchor_records);
        std::printf(
            "median: wayfold %.1f ms, cpython %.1f ms: %.3fx the anchor's time (goal: at most 0.1x); "
            "raw transfer %.1f ms\n",
            median(ours), median(theirs), ratio, median(transfers));
        const double anchor_peak = std::stod(anchor->ask("memory\n"));
        std::printf("cpython's tracemalloc peak: %.1f MB = %.2fx the answer\n", anchor_peak / 1e6,
                    anchor_peak / answer_size);
        correct = correct && records == anchor_records;
        met = met && ratio <= 0.1;
    } else {
        const double ratio = median(ours) / median(transfers);
        std::printf("records: wayfold %zu\n", records);
        std::printf("median: wayfold %.1f ms, raw transfer %.1f ms: %.3fx the transfer (goal: at most 1.05x)\n",
                    median(ours), median(transfers), ratio);
        met = met && ratio <= 1.05;
    }
    std::printf("peak memory while reading the list: %.1f MB = %.2fx the answer (goal: at most 2x)\n", peak / 1e6,
                double(peak) / answer_size);
    if (!complete) std::printf("a raw transfer did not get the whole answer\n");
    return {correct, met};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    bool paced = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0)
            paced = true;
        else
            rounds = std::atoi(argv[i]);
    }
    const fs::path folder = fs::temp_directory_path() / ("wayfold-bench-catalogue-" + std::to_string(getpid()));
    fs::create_directories(folder);

    List lists[] = {
        {"movies", "/api/v3/movie", &fake::FakeMediaServer::radarr, movie_answer(ITEMS),
         reader<services::RadarrClient>(&services::RadarrClient::get_movies)},
        {"series", "/api/v3/series", &fake::FakeMediaServer::sonarr, series_answer(ITEMS),
         reader<services::SonarrClient>(&services::SonarrClient::get_series)},
    };
    bool correct = true, met = true;
    for (List& list : lists) {
        const Outcome outcome = measure(list, paced, rounds, folder);
        correct = correct && outcome.correct;
        met = met && outcome.met;
    }
    fs::remove_all(folder);
    std::printf("\n%s\n", met ? "goals met" : "goals not met");
    return correct ? 0 : 1;
}
