// get_movies on a 10,000-movie Radarr answer, served by the fake server over loopback, from the
// request to the records; against CPython's json.loads plus the same filtering into dicts on the
// same bytes (anchor.py), interleaved round by round. Also reports the peak of the memory held
// during get_movies against the answer's size.
//
// Goals: at least 10x faster than the anchor; peak memory at most 3x the answer.
#include "fake_media_server.hpp"
#include "memory_count.hpp"
#include "services/radarr.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace wayfold;

namespace {

constexpr int MOVIES = 10'000;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Radarr's answer for a library of `count` movies, made from the recorded ones with every field
// kept: nine in ten have a file; ids, titles, paths, TMDB ids and sizes differ per movie.
std::string make_answer(int count) {
    const bj::array recorded = bj::parse(read_file(WAYFOLD_UPSTREAM_FIXTURES "/radarr/movie.json")).as_array();
    std::vector<const bj::object*> with_file, without_file;
    for (const auto& movie : recorded)
        (movie.as_object().contains("movieFile") ? with_file : without_file).push_back(&movie.as_object());

    bj::array library;
    library.reserve(count);
    std::mt19937_64 random(4711);
    for (int i = 0; i < count; ++i) {
        const bool has_file = i % 10 != 9;
        bj::object movie = has_file ? *with_file[i % with_file.size()] : *without_file[i % without_file.size()];
        const std::string old_title(movie.at("title").as_string());
        const std::string title = old_title + " " + std::to_string(i + 1);
        std::string text = bj::serialize(movie);
        replace_all(text, old_title, title);  // title, paths and folder names alike
        movie = bj::parse(text).as_object();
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

// anchor.py as a child process, fed and read through pipes.
class Anchor {
public:
    explicit Anchor(const fs::path& answer) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execlp("python3", "python3", WAYFOLD_CATALOGUE_ANCHOR, answer.c_str(), nullptr);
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
T run(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
    auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    io.restart();
    io.run();
    return result.get();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const fs::path folder = fs::temp_directory_path() / ("wayfold-bench-catalogue-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path answer_file = folder / "movie.json";
    std::size_t answer_size = 0;
    {
        const std::string answer = make_answer(MOVIES);
        answer_size = answer.size();
        std::ofstream(answer_file, std::ios::binary) << answer;
    }

    fake::FakeOptions options;
    options.data = folder;
    fake::FakeMediaServer server(options);
    server.radarr().answer("/api/v3/movie", read_file(answer_file));
    Anchor anchor(answer_file);
    boost::asio::io_context io;

    std::printf("catalogue: %d movies, answer %.1f MB of compact JSON\n", MOVIES, answer_size / 1e6);
    std::printf("%5s %12s %12s %8s\n", "round", "wayfold ms", "cpython ms", "ratio");
    std::vector<double> ours, theirs;
    std::size_t peak = 0, records = 0, anchor_records = 0;
    for (int round = 1; round <= rounds; ++round) {
        services::RadarrClient client("127.0.0.1", server.radarr().port(), options.api_key);
        const std::size_t before = bench::reset_peak();
        const auto start = std::chrono::steady_clock::now();
        const auto movies = run(io, client.get_movies());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        peak = std::max(peak, bench::peak_bytes() - before);
        records = movies.size();
        run(io, client.aclose());

        const std::string reply = anchor.ask("time\n");
        const double anchor_ms = std::stod(reply) * 1000;
        anchor_records = std::stoul(reply.substr(reply.find(' ') + 1));
        ours.push_back(took.count());
        theirs.push_back(anchor_ms);
        std::printf("%5d %12.1f %12.1f %7.1fx\n", round, took.count(), anchor_ms, anchor_ms / took.count());
    }
    const double anchor_peak = std::stod(anchor.ask("memory\n"));
    const double ratio = median(theirs) / median(ours);
    std::printf("records: wayfold %zu, cpython %zu\n", records, anchor_records);
    std::printf("median: wayfold %.1f ms, cpython %.1f ms: %.1fx faster (goal: at least 10x)\n", median(ours),
                median(theirs), ratio);
    std::printf(
        "peak memory during get_movies: %.1f MB = %.2fx the answer (goal: at most 3x); "
        "cpython's tracemalloc peak: %.1f MB = %.2fx\n",
        peak / 1e6, double(peak) / answer_size, anchor_peak / 1e6, anchor_peak / answer_size);
    fs::remove_all(folder);
    return records == anchor_records ? 0 : 1;
}
