#include "copy_queue.hpp"

#include <gtest/gtest.h>

using namespace wayfold::shell;

namespace {

TEST(CopyQueue, CountsTheCopiesInTheActivityAnswerAndRefusesAnythingElse) {
    struct Case {
        const char* body;
        std::optional<std::size_t> copies;
    };
    for (const auto& [body, copies] : {
             Case{R"({"copying":[]})", 0},
             Case{R"({"copying":[{"id":"m1","label":"Big Movie","dest_path":"/media/drive/Big Movie.mkv",)"
                  R"("copied_bytes":1048576,"total_bytes":4194304},{"id":"e2"}]})",
                  2},
             Case{R"( {"copying": [ {} ], "later": true} )", 1},
             Case{R"({"detail":"Not Found"})", std::nullopt},
             Case{R"({"copying":{}})", std::nullopt},
             Case{R"([])", std::nullopt},
             Case{R"({"copying":[)", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(copies_in_activity(body), copies) << body;
    }
}

TEST(CopyQueue, OnlyTheBackendsOwnPagesAreItsPages) {
    struct Case {
        const char* address;
        bool own;
    };
    for (const auto& [address, own] : {
             Case{"http://127.0.0.1:7842/", true},
             Case{"http://127.0.0.1:7842", true},
             Case{"http://127.0.0.1:7842/#/queue?x=1", true},
             Case{"HTTP://127.0.0.1:7842/", true},
             Case{"http://localhost:7842/", false},
             Case{"http://127.0.0.1:7843/", false},
             Case{"http://127.0.0.1/", false},
             Case{"https://127.0.0.1:7842/", false},
             Case{"http://127.0.0.1:7842@example.com/", false},
             Case{"http://user@127.0.0.1:7842/", false},
             Case{"http://127.0.0.1.example.com:7842/", false},
             Case{"http://[::1]:7842/", false},
             Case{"about:blank", false},
             Case{"file:///tmp/page.html", false},
             Case{"", false},
         }) {
        EXPECT_EQ(is_backend_page(address, 7842), own) << address;
    }
}

}  // namespace
