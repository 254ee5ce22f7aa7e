// Router::match on the backend's own route table (the web interface's files included), against
// the matcher it replaced, which split every pattern text again on each request: the anchor below,
// run on the same table and the same paths in the same run. The paths are split and decoded
// beforehand, as both are given them.
//
// Goal: at least as fast as the anchor on every path.
#include "app/app.hpp"
#include "http/router.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace wayfold;

namespace {

// One page held in memory stands in for the web interface, so the table gets its front-end routes
// without any built files on disk.
const EmbeddedFile PAGE[] = {{"index.html", "<!doctype html><title>Wayfold</title>"}};

// The earlier matcher, kept as the anchor.
namespace anchor {

// Drops one leading slash, then cuts at each slash and keeps empty parts: "/api/shows/" gives
// "api", "shows" and "", and "/" gives a single empty part. The parts are views into the pattern,
// whose text has to outlive them.
std::vector<std::string_view> split_pattern(std::string_view pattern) {
    std::vector<std::string_view> parts;
    if (pattern.starts_with('/')) pattern.remove_prefix(1);
    while (true) {
        const auto slash = pattern.find('/');
        parts.push_back(pattern.substr(0, slash));
        if (slash == std::string_view::npos) break;
        pattern.remove_prefix(slash + 1);
    }
    return parts;
}

// The length test leaves "{}" a literal part, as it has no room for a name.
bool is_param(std::string_view part) { return part.size() > 2 && part.front() == '{' && part.back() == '}'; }

// "{id:int}" loses its braces and is cut at the colon, giving "id"; without a colon, find returns
// npos and the whole inside is the name. Call it only on a part that is_param accepts.
std::string_view param_name(std::string_view part) {
    part = part.substr(1, part.size() - 2);
    return part.substr(0, part.find(':'));
}

std::optional<http::Params> match_pattern(std::string_view pattern, const std::vector<std::string>& segments) {
    const auto parts = split_pattern(pattern);
    http::Params params;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool param = is_param(part);
        // A catch-all takes all remaining segments, joined by slashes again, and ends the match at
        // once. The 5 characters cut from the name are "{" and "...}", so "{path...}" gives
        // "path". It needs at least one segment, though that one may be empty.
        if (param && part.ends_with("...}")) {
            std::string rest;
            for (std::size_t k = i; k < segments.size(); ++k) rest += (k > i ? "/" : "") + segments[k];
            if (i >= segments.size()) return std::nullopt;
            params.emplace_back(std::string(part.substr(1, part.size() - 5)), std::move(rest));
            return params;
        }
        if (i >= segments.size()) return std::nullopt;
        if (param) {
            // An empty segment, as between two slashes in a row, does not fill a plain parameter.
            if (segments[i].empty()) return std::nullopt;
            params.emplace_back(std::string(param_name(part)), segments[i]);
        } else if (part != segments[i]) {
            return std::nullopt;
        }
    }
    // The loop only proves that the pattern fits the start of the path; a path with segments left
    // over is no match.
    if (parts.size() != segments.size()) return std::nullopt;
    return params;
}

// Tries the routes in table order, and the first that fits both path and method wins. A path that
// fits under another method is remembered in other_method. The result points into the router's
// table, so the router must outlive it.
http::Match match(const http::Router& router, http::Verb method, const std::vector<std::string>& segments) {
    http::Match result;
    for (const http::Route& route : router.routes()) {
        auto params = match_pattern(route.pattern, segments);
        if (params && route.method == method) return {&route, std::move(*params), result.other_method};
        result.other_method = result.other_method || params;
    }
    return result;
}

}  // namespace anchor

// From the first API route to the last route of all.
const char* const PATHS[] = {"/api/settings", "/api/shows/42/episodes",  "/api/queue/start",
                             "/api/health",   "/assets/index-3fa9c1.js", "/movies/some/page"};

// Prints as usual and keeps the time per iteration under the benchmark's name, for the comparison
// in main. A later run of the same name replaces the earlier time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    const http::Router router = build_router(AppContext{
        std::make_shared<wayfold::services::SettingsStore>("config.json"), FrontendFiles::from_memory(PAGE), {}});
    std::vector<std::vector<std::string>> paths;
    for (const char* path : PATHS) {
        paths.push_back(http::parse_target(path)->segments);
        const http::Match ours = router.match(http::Verb::get, paths.back());
        const http::Match theirs = anchor::match(router, http::Verb::get, paths.back());
        // Times are comparable only if both matchers do the same work, so they must pick the same
        // entry of the table, compared by address, with equal parameters. A path without a GET
        // route fails here too.
        if (!ours.route || ours.route != theirs.route || ours.params != theirs.params) {
            std::fprintf(stderr, "%s: the matchers disagree\n", path);
            return 1;
        }
    }
    // Registration waits until paths is complete, because the lambdas keep references to its
    // elements and another push_back could move them.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& segments = paths[i];
        // The name is also the key under which the time is looked up after the run, so the prefix
        // and path must be spelled alike in both places.
        benchmark::RegisterBenchmark(("anchor " + std::string(PATHS[i])).c_str(),
                                     [&router, &segments](benchmark::State& state) {
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(anchor::match(router, http::Verb::get, segments));
                                     });
        benchmark::RegisterBenchmark(("wayfold " + std::string(PATHS[i])).c_str(),
                                     [&router, &segments](benchmark::State& state) {
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(router.match(http::Verb::get, segments));
                                     });
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-28s %12s %12s %8s\n", "path", "wayfold ns", "anchor ns", "ratio");
    bool met = true;
    for (const char* path : PATHS) {
        // A name that never ran is inserted here with 0, which the test below takes as not
        // measured.
        const double ours = reporter.nanoseconds["wayfold " + std::string(path)];
        const double theirs = reporter.nanoseconds["anchor " + std::string(path)];
        if (ours <= 0 || theirs <= 0) continue;  // filtered out
        // The ratio is the anchor's time over ours: 300 ns against 100 ns prints 3.0x.
        std::printf("%-28s %12.0f %12.0f %7.1fx\n", path, ours, theirs, theirs / ours);
        met = met && ours <= theirs;
    }
    std::printf("goal: at least as fast as the anchor on every path: %s\n", met ? "met" : "NOT met");
    // A missed goal is only printed; status 1 is kept for matchers that disagree.
    return 0;
}
