// The single page and its assets, from a folder and from memory, and paths that try to leave them.
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace wayfold;

namespace {

// Both parameter values use this table: memory runs pass it to the server directly, folder runs
// serve copies the constructor writes under dist. One set of expected bodies therefore fits both.
const EmbeddedFile MEMORY_FILES[] = {
    {"index.html", "<!doctype html><title>Wayfold</title>"},
    {"assets/app.js", "console.log(1)"},
    {"assets/app.css", "body{}"},
};

class FrontendServing : public ::testing::TestWithParam<bool> {
protected:
    // Members are initialised before this body runs, so server_ already holds the dist path when
    // the folder and its files are created here.
    FrontendServing() {
        fs::create_directories(dir_.path() / "dist" / "assets");
        for (const EmbeddedFile& file : MEMORY_FILES)
            std::ofstream(dir_.path() / "dist" / fs::path(file.path)) << file.content;
        // Two bait files at different depths: secret.txt is two levels above dist/assets,
        // private.txt one. Each contains its own name, so a leaked body shows which was reached.
        std::ofstream(dir_.path() / "secret.txt") << "secret";
        std::ofstream(dir_.path() / "dist" / "private.txt") << "private";
    }
    FrontendFiles files() const {
        return GetParam() ? FrontendFiles::from_memory(MEMORY_FILES) : FrontendFiles::from_folder(dir_.path() / "dist");
    }
    // Must stay above server_, whose initialiser reads dir_ both directly and through files().
    TempDir dir_;
    TestServer server_{context_for(dir_.path() / "config.json", files())};
};

}  // namespace

TEST_P(FrontendServing, AnswersAssetsAndThePageForClientPaths) {
    struct Case {
        std::string target;
        unsigned status;
        std::string content_type;
        std::string body;
    };
    const std::string page = "<!doctype html><title>Wayfold</title>";
    const std::string html = "text/html; charset=utf-8";
    // An unknown path gets the page with 200, but a missing asset or API path gets a JSON 404.
    // Bodies are compared exactly, including "Not Found" for assets against "Not found" for the
    // API.
    for (const Case& c : std::vector<Case>{
             {"/", 200, html, page},
             {"/movies/123", 200, html, page},
             {"/api", 200, html, page},
             {"/assets/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
             {"/assets/app.css", 200, "text/css; charset=utf-8", "body{}"},
             {"/assets/missing.js", 404, "application/json", R"({"detail":"Not Found"})"},
             {"/api/nonexistent", 404, "application/json", R"({"detail":"Not found"})"},
             {"/api/health", 200, "application/json", R"({"status":"ok"})"},
         }) {
        const auto r = http_get(server_.port(), c.target);
        EXPECT_EQ(r.result_int(), c.status) << c.target;
        EXPECT_EQ(r["Content-Type"], c.content_type) << c.target;
        EXPECT_EQ(r.body(), c.body) << c.target;
    }
}

TEST_P(FrontendServing, AssetPathsNeverLeaveTheAssetsFolder) {
    for (const char* target :
         {"/assets/../index.html", "/assets/%2e%2e/private.txt", "/assets/..%2fprivate.txt",
          "/assets/..%2F..%2Fsecret.txt", "/assets/%2E%2E/%2E%2E/secret.txt", "/assets/..\\..\\secret.txt",
          "/assets/..%5c..%5csecret.txt", "/assets//etc/passwd", "/assets/./app.js", "/assets/app.js%00.png"}) {
        const auto r = http_get(server_.port(), target);
        // Either refusal status will do. Example: /assets/..%2F..%2Fsecret.txt decodes to
        // assets/../../secret.txt, which from dist would land on the bait beside it.
        EXPECT_TRUE(r.result_int() == 404 || r.result_int() == 400) << target << " answered " << r.result_int();
        EXPECT_EQ(r.body().find("secret"), std::string::npos) << target;
        EXPECT_EQ(r.body().find("private"), std::string::npos) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(FromFolderAndMemory, FrontendServing, ::testing::Bool());
