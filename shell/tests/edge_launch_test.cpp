// What the Windows desktop layer starts Microsoft Edge with; pure, so it runs everywhere.
#include "edge_launch.hpp"

#include "launch_messages.hpp"
#include "launcher.hpp"
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace wayfold::shell;

namespace {

std::filesystem::path windows_path(const char* utf8) { return std::u8string(utf8, utf8 + std::strlen(utf8)); }

TEST(EdgeLaunch, CommandLineOpensTheAddressAsAnApplicationWithItsOwnProfile) {
    const auto main = wayfold_shell_settings().windows.at(0);
    EXPECT_EQ(edge::edge_command_line(windows_path(R"(C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe)"),
                                      "http://127.0.0.1:7842/",
                                      windows_path(R"(C:\Users\Zoë Doe\AppData\Local\Temp\wayfold-edge)"), main),
              R"("C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe" --app=http://127.0.0.1:7842/ )"
              R"("--user-data-dir=C:\Users\Zoë Doe\AppData\Local\Temp\wayfold-edge" --window-size=1400,900 )"
              R"(--no-first-run --no-default-browser-check)");
}

TEST(EdgeLaunch, ArgumentsAreQuotedAsTheCRuntimeReadsThem) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    for (const auto& [argument, quoted] : {
             Case{"--port", "--port"},
             Case{"", R"("")"},
             Case{R"(C:\Temp\x)", R"(C:\Temp\x)"},
             Case{R"(C:\Temp folder\)", R"("C:\Temp folder\\")"},
             Case{R"(say "hi")", R"("say \"hi\"")"},
             Case{R"(a\"b)", R"("a\\\"b")"},
             Case{"tab\there", "\"tab\there\""},
         }) {
        EXPECT_EQ(platform::quote_windows_argument(argument), quoted) << argument;
    }
}

TEST(EdgeLaunch, TheNavigationScriptOpensItsAddressDirectly) {
    EXPECT_EQ(edge::navigation_target(navigation_script(7842)), "http://127.0.0.1:7842/");
    EXPECT_EQ(edge::navigation_target("window.location.href = 'http://127.0.0.1:7842/api'"),
              "http://127.0.0.1:7842/api");
    for (const char* other : {"document.body.innerHTML='x'", "window.location.href = 'x'",
                              "window.location.href = 'http://a/'; alert(1); 'x'", ""}) {
        EXPECT_FALSE(edge::navigation_target(other)) << other;
    }
    EXPECT_FALSE(edge::navigation_target(failure_page_script("window.location.href = 'http://a/'")));
}

TEST(EdgeLaunch, ThePageRunsTheScriptsOnAnEmptyDocument) {
    const std::string page =
        edge::page_running_scripts("Way<fold>", {failure_page_script("it's"), "document.title = '</script><!--'"});
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Way&lt;fold&gt;</title>"))
        << page;
    // Nothing in the scripts ends the element early; inside their strings "<\/" reads as "</".
    EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));
    EXPECT_NE(page.find("<h2>Failed to start<\\/h2><p>it\\'s<\\/p><\\/div>';\n"), std::string::npos) << page;
    EXPECT_TRUE(page.ends_with(";\ndocument.title = '<\\/script><\\!--';\n</script>\n</body></html>\n")) << page;
}

TEST(EdgeLaunch, FileAddressesOfDrivesAndShares) {
    struct Case {
        const char* path;
        const char* url;
    };
    for (const auto& [path, url] : {
             Case{R"(C:\Users\me\AppData\Local\Temp\wayfold-pages\main.html)",
                  "file:///C:/Users/me/AppData/Local/Temp/wayfold-pages/main.html"},
             Case{R"(C:\Users\Zoë Doe\#1 100%.html)", "file:///C:/Users/Zo%C3%AB%20Doe/%231%20100%25.html"},
             Case{R"(\\nas\home\me\main.html)", "file://nas/home/me/main.html"},
         }) {
        EXPECT_EQ(edge::file_url(windows_path(path)), url);
    }
}

}  // namespace
