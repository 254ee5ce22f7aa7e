/*
 * Checks the shell's fixed texts and its store of values by plain calls, with no process or window
 * involved. The first test covers how a message is escaped, the second the finished scripts and
 * sentences around it, character by character. The third covers the store's rule of one value per
 * type.
 */
#include "launch_messages.hpp"
#include "state_store.hpp"

#include <gtest/gtest.h>

using namespace wayfold::shell;

namespace {

// The message ends up in HTML inside a single-quoted script string, so both kinds of special
// characters must be handled in one pass.
TEST(FailurePage, EscapesTheMessageForTheScriptStringAndTheHtml) {
    struct Case {
        const char* message;
        const char* escaped;
    };
    // In the fourth case the backslash becomes two and the apostrophe gets its own, so \' turns
    // into \\\'. A \r\n pair gives one <br>, and an & that already starts an entity is still
    // escaped.
    for (const auto& [message, escaped] : {
             Case{"plain text: 42", "plain text: 42"},
             Case{"it's", "it\\'s"},
             Case{R"(C:\Users\me\AppData)", R"(C:\\Users\\me\\AppData)"},
             Case{R"(\')", R"(\\\')"},
             Case{"one\ntwo\r\nthree", "one<br>two<br>three"},
             Case{"<b>&amp;\"x\"</b>", "&lt;b&gt;&amp;amp;&quot;x&quot;&lt;/b&gt;"},
             Case{"été ✓", "été ✓"},
         }) {
        EXPECT_EQ(escape_failure_message(message), escaped) << message;
    }
}

TEST(FailurePage, ScriptAndMessagesReadExactly) {
    EXPECT_EQ(failure_page_script(not_healthy_message(7842)),
              "document.body.style='margin:0;background:#111;display:flex;align-items:center;"
              "justify-content:center;height:100vh;font-family:sans-serif';document.body.innerHTML='<div "
              "style=\"color:#f55;text-align:center\"><h2>Failed to start</h2><p>Backend failed to start. Check "
              "that port 7842 is free.</p></div>'");
    EXPECT_EQ(navigation_script(7842), "window.location.href = 'http://127.0.0.1:7842'");
#ifndef _WIN32
    // 26 is ETXTBSY on Linux, the error for writing to a program that is running.
    EXPECT_EQ(extraction_failed_message({26, std::system_category()}),
              "Failed to extract backend: Text file busy (os error 26)");
#endif
}

// A second value of a type already held and a request for a type never stored both throw
// std::logic_error.
TEST(StateStore, HoldsOneValuePerTypeAndRefusesMisuse) {
    StateStore store;
    store.manage<int>(5);
    EXPECT_EQ(store.get<int>(), 5);
    EXPECT_THROW(store.manage<int>(6), std::logic_error);
    EXPECT_THROW(store.get<double>(), std::logic_error);
}

}  // namespace
