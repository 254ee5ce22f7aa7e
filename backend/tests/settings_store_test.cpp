/*
 * Checks when a settings store may reuse the record it has read and when it must go back to
 * config.json. A table pairs a starting file and an optional step with the outcome of the next
 * read, which is either a movies path or a failure. The steps save through the store or change the
 * file behind its back, with chosen modification times, because time and size decide whether a
 * change is noticed. Two further tests cover a save that cannot reach its folder and threads that
 * read while another one saves.
 */
#include "services/settings_store.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using wayfold::AppConfig;
using wayfold::services::SettingsStore;
using namespace std::chrono_literals;

namespace {

// Both paths derive from one value, "/a" giving "/a" and "/a-tv", so a reader can tell a whole
// record from one mixed out of two saves.
AppConfig with_movies(const std::string& movies_path) {
    AppConfig config;
    config.storage.movies_path = movies_path;
    config.storage.tv_path = movies_path + "-tv";
    return config;
}

std::string text_with(const std::string& movies_path) { return wayfold::config_text(with_movies(movies_path)); }

// A time long past, so that the file's stamp is trusted to name its text.
const fs::file_time_type LONG_AGO = fs::file_time_type::clock::now() - std::chrono::hours(1);

// Writes `text` and gives the file `when` as its modification time.
void write_dated(const fs::path& path, const std::string& text, fs::file_time_type when) {
    write_file(path, text);
    // The time is set after the write, since writing would stamp the file with the present time
    // again.
    fs::last_write_time(path, when);
}

using StoreStep = std::function<void(SettingsStore&, const fs::path&)>;

// Writes "/a" (just now, or long ago) and reads it, then writes `movies_path` `later` than it.
StoreStep rewrite(bool recent, std::string movies_path, std::chrono::seconds later) {
    // The values are captured by copy because the step is kept in a table and runs long after this
    // function has returned.
    return [=](SettingsStore& store, const fs::path& path) {
        const fs::file_time_type first = recent ? fs::file_time_type::clock::now() : LONG_AGO;
        write_dated(path, text_with("/a"), first);
        // This read makes the store hold "/a". Without it the second text would simply be the
        // first one read, and no case would test reuse.
        store.current();
        // With `later` at 0s both writes carry the same time. "/b" also keeps the size of "/a",
        // while "/bb" makes the text two characters longer, one in each path.
        write_dated(path, text_with(movies_path), first + later);
    };
}

// An absent optional and an empty string mean different things here: a `movies_path` of "" expects
// the defaults, and an absent one expects a failure.
struct StoreCase {
    const char* name;
    std::optional<std::string> at_start;  // the file's text when the store is built; empty: no file
    StoreStep then;
    std::optional<std::string> movies_path;  // what a use then reads; empty: the use fails
};

// The two rows with equal time and size differ only in the file's age. The recent file must be
// read again and gives "/b"; the old one is taken as unchanged and gives "/a", although the file
// now holds "/b".
const StoreCase STORE_CASES[] = {
    {"no file at start: the defaults", std::nullopt, {}, ""},
    {"read at start", text_with("/a"), {}, "/a"},
    {"saved, then read", text_with("/a"), [](SettingsStore& store, const fs::path&) { store.save(with_movies("/b")); },
     "/b"},
    {"saved over a broken file", "{not json",
     [](SettingsStore& store, const fs::path&) { store.save(with_movies("/b")); }, "/b"},
    // Within one tick of the file system's clock, two writes can leave the same time and size.
    {"a recent file rewritten by hand at the same time and size", std::nullopt, rewrite(true, "/b", 0s), "/b"},
    {"an old file rewritten by hand at a new time, the same size", std::nullopt, rewrite(false, "/b", 1s), "/b"},
    {"an old file rewritten by hand at the same time, a new size", std::nullopt, rewrite(false, "/bb", 0s), "/bb"},
    {"an old file of the same time and size is not read again", std::nullopt, rewrite(false, "/b", 0s), "/a"},
    {"file removed: the defaults", text_with("/a"),
     [](SettingsStore& store, const fs::path& path) {
         store.current();
         fs::remove(path);
     },
     ""},
    {"broken at start", "{not json", {}, std::nullopt},
    {"broken by hand after a read", text_with("/a"),
     [](SettingsStore& store, const fs::path& path) {
         // The good record is read first, to show that it is not served in place of the error once
         // the file is broken.
         store.current();
         write_dated(path, R"({"plex": 5})", LONG_AGO);
     },
     std::nullopt},
    {"mended by hand after a failed read", "{not json",
     [](SettingsStore& store, const fs::path& path) {
         // The failed read must not be remembered, or the mended file would go on failing.
         EXPECT_THROW(store.current(), std::runtime_error);
         write_file(path, text_with("/b"));
     },
     "/b"},
};

}  // namespace

TEST(SettingsStore, ReadsWhatTheFileHolds) {
    for (const StoreCase& test : STORE_CASES) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const fs::path path = dir.path() / "config.json";
        if (test.at_start) write_file(path, *test.at_start);
        // Building the store over a broken file must not throw, because nothing here would catch
        // it; the failure is expected from current().
        SettingsStore store(path);
        // Rows without a step hold an empty function, and calling one would throw
        // std::bad_function_call.
        if (test.then) test.then(store, path);
        if (!test.movies_path) {
            // The same failure as a fresh read's.
            std::string expected;
            try {
                wayfold::load_config(path);
            } catch (const std::runtime_error& error) {
                expected = error.what();
            }
            try {
                store.current();
                ADD_FAILURE() << "read a broken file";
            } catch (const std::runtime_error& error) {
                // One side is a std::string, so the texts are compared and not the pointers.
                EXPECT_EQ(error.what(), expected);
            }
            continue;
        }
        const auto config = store.current();
        EXPECT_EQ(config->storage.movies_path, *test.movies_path);
        // The defaults leave both paths empty, so no "-tv" is expected for them.
        EXPECT_EQ(config->storage.tv_path, test.movies_path->empty() ? "" : *test.movies_path + "-tv");
    }
}

TEST(SettingsStore, SaveWritesTheFileOrFails) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    SettingsStore store(path);
    store.save(with_movies("/a"));
    EXPECT_EQ(read_file(path), text_with("/a"));
    write_file(dir.path() / "blocker");  // a file where the save needs a folder
    SettingsStore blocked(dir.path() / "blocker" / "config.json");
    EXPECT_THROW(blocked.save(with_movies("/b")), std::system_error);
    // The failed save must not leave "/b" behind in the store. A path that runs through a plain
    // file reads like a missing one and gives the defaults.
    EXPECT_EQ(blocked.current()->storage.movies_path, "");
}

TEST(SettingsStore, ReadersDuringSavesGetOneWholeRecord) {
    TempDir dir;
    SettingsStore store(dir.path() / "config.json");
    // Saving before the threads start means that no reader can meet the empty defaults, which
    // would be counted as torn.
    store.save(with_movies("/first"));
    std::atomic<bool> saving{true};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (saving) {
                const auto config = store.current();
                const std::string& movies = config->storage.movies_path;
                // Either saved value is fine at any moment, but the TV path must belong to the
                // same save as the movies path.
                if ((movies != "/first" && movies != "/second-longer") || config->storage.tv_path != movies + "-tv")
                    ++torn;
            }
        });
    // Even rounds save the longer value and odd ones "/first". The last round is 49, so "/first"
    // is what must remain at the end.
    for (int i = 0; i < 50; ++i) store.save(with_movies(i % 2 ? "/first" : "/second-longer"));
    // The flag has to fall before the joins, or the readers would loop for ever.
    saving = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(store.current()->storage.movies_path, "/first");
}
