// Pre-flight warnings and the TV folder's delete endpoint, over a real socket against real files,
// and the file-system rules as tables.
#include "core/config.hpp"
#include "core/json/records.hpp"
#include "core/json/writer.hpp"
#include "core/platform/file_system_type.hpp"
#include "core/platform/remove_below.hpp"
#include "log_capture.hpp"
#include "posix_only.hpp"
#include "services/preflight.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace bj = boost::json;
namespace fs = std::filesystem;
using wayfold::services::destination_problems;
using wayfold::services::NameRules;

namespace {

// Plain substring search, case included. An empty list answers false, so a test that expects a
// mention also fails when there is no warning at all.
bool mentions(const std::vector<std::string>& problems, std::string_view text) {
    return std::ranges::any_of(problems, [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// The type comes as the system spells it, so FUSE drivers have names of their own and the case may
// differ. A type with no rules of its own, the empty one included, falls back to the POSIX rules,
// under which the table below lets names such as "CON.mkv" pass.
TEST(PreflightRules, FileSystemNamesFromTheMountTable) {
    EXPECT_EQ(wayfold::services::name_rules_for("vfat"), NameRules::fat32);
    EXPECT_EQ(wayfold::services::name_rules_for("msdos"), NameRules::fat32);
    EXPECT_EQ(wayfold::services::name_rules_for("fuse.fusefat"), NameRules::fat32);
    EXPECT_EQ(wayfold::services::name_rules_for("exfat"), NameRules::exfat);
    EXPECT_EQ(wayfold::services::name_rules_for("ntfs3"), NameRules::ntfs);
    EXPECT_EQ(wayfold::services::name_rules_for("NTFS"), NameRules::ntfs);
    EXPECT_EQ(wayfold::services::name_rules_for("ext4"), NameRules::posix);
    EXPECT_EQ(wayfold::services::name_rules_for(""), NameRules::posix);
}

// Each row checks one relative path under one set of rules. A row with nullptr demands an empty
// list; the others only look for a fragment, so a further warning on the same path does not fail
// them. That is why "Who?/a*b.mkv" stands twice: its folder and its file are each at fault, and
// each row looks for one of the two.
TEST(PreflightRules, NamesTheWindowsFileSystemsRefuse) {
    struct Case {
        std::string below;
        NameRules rules;
        const char* expected;  // a fragment of the one warning, or nullptr for none
    };
    // The suffix ".wayfold-part" takes 13 characters, so there are two limits: 255 for the name
    // itself and 255 - 13 = 242 for a name that can be copied. This one keeps the first and breaks
    // the second, hence "too long to copy" even on a POSIX file system; one more "x" makes 256 and
    // breaks the first.
    const std::string long_name = std::string(251, 'a') + ".mkv";  // 255 characters
    // 242 characters: 255 once written as "<name>.wayfold-part".
    const std::string longest_copied = std::string(238, 'a') + ".mkv";
    // 128 four-byte characters: 512 bytes, 256 UTF-16 units.
    std::string emoji;
    // This character lies outside the 16-bit range and takes a surrogate pair in UTF-16. The name
    // is thus one unit over 255, though a count of code points would see 128 and let it pass.
    for (int i = 0; i < 128; ++i) emoji += "\xF0\x9F\x8E\xAC";
    // 200 two-byte characters: 400 bytes but 200 UTF-16 units, within the limit.
    std::string accents;
    // The counterpart of the emoji: each character is a single UTF-16 unit. The same name passes
    // under NTFS, even with the 13 of the suffix added (213), and fails under POSIX, where bytes
    // are counted.
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
    // The rows come in near pairs. "Lpt9.en.srt" is reserved by what stands before its first dot,
    // in any case, while "Console" and "COM10" merely begin like device names. The "Show/" before
    // a name of 243 characters shows that the limit holds for each part of the path, not for their
    // sum. The POSIX rows at the end repeat names refused above to show that those rules belong to
    // the Windows file systems.
    const std::vector<Case> cases{
        {"Heat (1995)/Heat.mkv", NameRules::fat32, nullptr},
        {"Alien: Resurrection (1997)/a.mkv", NameRules::fat32, "':'"},
        {"Who?/a*b.mkv", NameRules::exfat, "'?'"},
        {"Who?/a*b.mkv", NameRules::exfat, "'*'"},
        {"a<b>\"c|d.mkv", NameRules::ntfs, "'<', '>', '\"', '|'"},
#ifndef _WIN32  // on Windows "\" separates folders
        {"back\\slash.mkv", NameRules::ntfs, "'\\'"},
#endif
        {"tab\there.mkv", NameRules::fat32, "control character 9"},
        {"Mr. Robot./e.mkv", NameRules::fat32, "ends in a dot or a space"},
        {"Show /e.mkv", NameRules::exfat, "ends in a dot or a space"},
        {"CON/e.mkv", NameRules::ntfs, "reserved device name"},
        {"nul.mkv", NameRules::fat32, "reserved device name"},
        {"Lpt9.en.srt", NameRules::exfat, "reserved device name"},
        {"Console/COM10.mkv", NameRules::fat32, nullptr},
        {longest_copied, NameRules::fat32, nullptr},
        {"Show/" + longest_copied + "x", NameRules::fat32, "too long to copy: with '.wayfold-part' added"},
        {long_name, NameRules::posix, "too long to copy"},
        {long_name + "x", NameRules::fat32, "longer than the 255 characters"},
        {emoji, NameRules::ntfs, "longer than the 255 characters"},
        {accents, NameRules::ntfs, nullptr},
        {accents, NameRules::posix, "longer than the 255 bytes"},
        {"Alien: Resurrection/CON.mkv", NameRules::posix, nullptr},
        {"Mr. Robot./e.mkv", NameRules::posix, nullptr},
    };
    for (const auto& c : cases) {
        // A size of 10 bytes and a short mount point keep the file size and path length checks
        // quiet, so that a row with nullptr can demand an empty list.
        const auto problems = destination_problems(c.below, "/media/usb/" + c.below, 10, c.rules);
        // The front of the list is read only when there is one: the message is built even if the
        // expectation holds, and front() on an empty vector is undefined.
        if (c.expected == nullptr)
            EXPECT_TRUE(problems.empty()) << c.below << ": " << (problems.empty() ? "" : problems.front());
        else
            EXPECT_TRUE(mentions(problems, c.expected)) << c.below << " should mention " << c.expected;
    }
}

// FAT32 holds a file's size in 32 bits, so the largest file is 4 GiB less one byte: 4294967295
// passes and 4294967296 is warned about. The message gives that in decimal units, hence 4.3 GB.
TEST(PreflightRules, FileSizeLimitOfFat32AndPathLength) {
    constexpr std::int64_t four_gib = 4LL << 30;
    EXPECT_TRUE(destination_problems("a.mkv", "/m/a.mkv", four_gib - 1, NameRules::fat32).empty());
    EXPECT_TRUE(
        mentions(destination_problems("a.mkv", "/m/a.mkv", four_gib, NameRules::fat32), "4.3 GB (the FAT32 limit)"));
    EXPECT_TRUE(destination_problems("a.mkv", "/m/a.mkv", four_gib * 3, NameRules::exfat).empty());
    // A size that could not be learnt gives no size warning, even under FAT32.
    EXPECT_TRUE(destination_problems("a.mkv", "/m/a.mkv", std::nullopt, NameRules::fat32).empty());

    // 4090 characters and the 6 of "/a.mkv" make 4096 bytes, one over the limit. Only the full
    // destination is that long; the relative path stays "a.mkv", so the warning cannot come from
    // the check on single names.
    const std::string deep = std::string(4090, 'd') + "/a.mkv";
    EXPECT_TRUE(mentions(destination_problems("a.mkv", deep, 1, NameRules::posix), "4095 bytes"));
}

TEST(FileSystemType, TypeOfADeviceFromTheMountTable) {
    // Lines in the form of /proc/self/mountinfo: the device stands third as major:minor, and the
    // type follows the lone "-". The fields before that dash vary in number (none, "shared:1",
    // "shared:5 master:2"), so the type cannot be read from a fixed column.
    const std::string table =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 27 8:17 / /media/usb rw,nosuid,nodev,relatime shared:5 master:2 - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 27 8:33 / /media/big rw,relatime - exfat /dev/sdc1 rw\n";
    EXPECT_EQ(wayfold::platform::mount_type_of_device(table, 8, 17), "vfat");
    EXPECT_EQ(wayfold::platform::mount_type_of_device(table, 8, 33), "exfat");
    EXPECT_EQ(wayfold::platform::mount_type_of_device(table, 8, 1), "ext4");
    // A device that is not in the table, and a table that cannot be parsed, both give no type
    // instead of an error.
    EXPECT_EQ(wayfold::platform::mount_type_of_device(table, 8, 2), std::nullopt);
    EXPECT_EQ(wayfold::platform::mount_type_of_device("garbage\n\n", 8, 1), std::nullopt);
}

TEST(FileSystemType, AFolderNotYetMadeTakesItsParentsFileSystem) {
    TempDir dir;
    const auto existing = wayfold::platform::file_system_type(dir.path());
    // Asserted first, because two empty results would compare equal and the next line would then
    // pass without showing anything.
    ASSERT_TRUE(existing.has_value());
    // Two levels are missing here, so looking at the direct parent alone would not be enough: the
    // search has to climb until it meets a folder that exists.
    EXPECT_EQ(wayfold::platform::file_system_type(dir.path() / "not" / "yet"), existing);
}

TEST(DriveCareSettings, OlderSettingsFilesWithoutTheNewOptionsStillLoad) {
    TempDir dir;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // load_config opens the file.
    std::ofstream(dir.path() / "config.json") << R"({"storage": {"tv_path": "/mnt/tv", "skip_existing": false}})";
    const auto config = wayfold::load_config(dir.path() / "config.json");
    EXPECT_EQ(config.storage.tv_path, "/mnt/tv");
    EXPECT_FALSE(config.storage.skip_existing);
    // The file does not name these two options. They must read as off, so that an older settings
    // file does not start copying subtitles or reading copies back.
    EXPECT_FALSE(config.storage.copy_subtitles);
    EXPECT_FALSE(config.storage.verify_copies);
}

// Member order matters: the folder is made before the server that is given a path in it, and is
// destroyed after it. The server is also built before SetUp writes config.json, so these tests,
// and those that write the file again halfway, rely on the settings being read after the start.
class DriveCareTest : public ::testing::Test {
protected:
    TempDir dir;
    TestServer server{context_for(dir.path() / "config.json")};
    // The two folders are siblings, so "../outside" from the TV folder leads to a real place.
    // Neither is made here; each test makes what it needs.
    fs::path tv = dir.path() / "tv";
    fs::path outside = dir.path() / "outside";

    void SetUp() override {
        wayfold::AppConfig config;
        config.storage.tv_path = tv.string();
        wayfold::save_config(dir.path() / "config.json", config);
    }

    // Posts the names and returns the parsed answer. A refused name is no error of the request:
    // the status is 200 all the same, and the refusal stands under "failed". Tests that expect the
    // whole request to be turned away therefore call http_post themselves.
    bj::object remove(const bj::array& files) {
        const auto response =
            http_post(server.port(), "/api/storage/delete", bj::serialize(bj::object{{"files", files}}));
        EXPECT_EQ(response.result_int(), 200) << response.body();
        return bj::parse(response.body()).as_object();
    }
};

TEST_F(DriveCareTest, PreflightWarnsPerItemAndLeavesCleanItemsOut) {
    write_file(dir.path() / "src" / "Heat.mkv");
    // 264 characters are too many under every set of rules, so the outcome does not hang on the
    // file system that holds the temporary folder. For the same reason the check below stops at
    // "longer than the 255", before the unit, which differs between them.
    const auto long_name = std::string(260, 'n') + ".mkv";
    bj::array items{
        {{"id", "movie-1"},
         {"label", "Heat"},
         {"src_path", (dir.path() / "src" / "Heat.mkv").string()},
         {"dest_dir", (dir.path() / "drive").string()},
         {"relative_path", "Heat (1995)/Heat.mkv"}},
        {{"id", "ep-2"},
         {"label", "Long"},
         {"src_path", "/nowhere/x.mkv"},
         {"dest_dir", (dir.path() / "drive").string()},
         {"relative_path", "Show/Season 1/" + long_name}},
        {{"id", "a-3"},
         {"label", "Long too"},
         {"src_path", "/nowhere/y.mkv"},
         {"dest_dir", (dir.path() / "drive").string()},
         {"relative_path", "Show/Season 2/" + long_name}},
    };
    const auto response = http_post(server.port(), "/api/queue/preflight", bj::serialize(bj::object{{"items", items}}));
    ASSERT_EQ(response.result_int(), 200) << response.body();
    const auto answer = bj::parse(response.body()).as_object();
    const auto& warnings = answer.at("warnings").as_object();
    EXPECT_FALSE(warnings.contains("movie-1"));
    ASSERT_TRUE(warnings.contains("ep-2"));
    EXPECT_NE(bj::value_to<std::string>(warnings.at("ep-2").at(0)).find("longer than the 255"), std::string::npos);
    // The folder does not exist yet: the type is that of the folder holding it.
    EXPECT_TRUE(answer.at("file_systems").at((dir.path() / "drive").string()).is_string());
    // Items in the batch's order, and the compact text.
    std::vector<std::string> ids;
    // A Boost.JSON object keeps its members in the order they were read. "ep-2" before "a-3" is
    // the order of the request; a sorted map on the server would have turned them round.
    for (const auto& member : warnings) ids.emplace_back(member.key());
    EXPECT_EQ(ids, (std::vector<std::string>{"ep-2", "a-3"}));
    EXPECT_TRUE(response.body().starts_with(R"({"file_systems":{")")) << response.body();
    // Writing the parsed answer again must give the same bytes, which rules out stray spaces or
    // line breaks in the body.
    EXPECT_EQ(response.body(), wayfold::json::write(answer));
}

TEST_F(DriveCareTest, PreflightRefusesABodyWithoutItems) {
    EXPECT_EQ(http_post(server.port(), "/api/queue/preflight", "{}").result_int(), 422);
}

// One request mixes a single good name with eleven bad ones: paths that climb out, an absolute
// path, links at the end and in the middle, a folder, odd spellings, an empty name and a missing
// file. The bad ones must neither stop the good one nor touch anything.
TEST_F(DriveCareTest, DeletesFilesInsideTheTvFolderOnly) {
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    write_file(tv / "Show" / "Season 1" / "e1.mkv");
    write_file(tv / "Show" / "Season 1" / "e2.mkv");
    write_file(outside / "keep.mkv");
    write_file(outside / "Season 1" / "e1.mkv");
    fs::create_symlink(outside / "keep.mkv", tv / "Show" / "link.mkv");
    fs::create_directory_symlink(outside, tv / "Linked");
    // A folder with a video's extension: the rule on file kinds lets the name through, so it has
    // to be refused for being a folder.
    fs::create_directories(tv / "Show" / "Folder.mkv");

    const auto answer =
        remove({"Show/Season 1/e1.mkv", "../outside/keep.mkv", (outside / "keep.mkv").string(),
                "Show/../../outside/keep.mkv", "Show/link.mkv", "Linked/keep.mkv", "Linked/Season 1/e1.mkv",
                "Show/Folder.mkv", "Show//Season 1/e2.mkv", "./Show/Season 1/e2.mkv", "", "Show/Season 1/missing.mkv"});
    EXPECT_EQ(answer.at("deleted"), (bj::array{"Show/Season 1/e1.mkv"}));
    EXPECT_EQ(answer.at("failed").as_array().size(), 11u);
    for (const auto& failure : answer.at("failed").as_array())
        EXPECT_FALSE(failure.at("message").as_string().empty()) << failure.at("path");

    EXPECT_FALSE(fs::exists(tv / "Show" / "Season 1" / "e1.mkv"));
    // "Show//Season 1/e2.mkv" and "./Show/Season 1/e2.mkv" both lead to this file, yet it is still
    // there: a path is taken only in its plain form. The next request deletes it by that form,
    // which shows that the spelling alone was refused.
    EXPECT_TRUE(fs::exists(tv / "Show" / "Season 1" / "e2.mkv"));
    EXPECT_TRUE(fs::exists(outside / "keep.mkv"));
    EXPECT_TRUE(fs::exists(outside / "Season 1" / "e1.mkv"));
    EXPECT_TRUE(fs::is_symlink(tv / "Show" / "link.mkv"));
    EXPECT_TRUE(fs::is_directory(tv / "Show" / "Folder.mkv"));

    const auto text =
        http_post(server.port(), "/api/storage/delete", R"({"files": ["Show/Season 1/e2.mkv", "notes.txt"]})").body();
    // The text is compared whole, so the order of the members counts too. No notes.txt was ever
    // written, and still the message speaks of its kind: the kind is judged before the file is
    // looked for.
    EXPECT_EQ(text, R"({"deleted":["Show/Season 1/e2.mkv"],)"
                    R"("failed":[{"path":"notes.txt","message":"Not a video or subtitle file"}]})");
}

// The page names the episode's file as the queue would copy it; a copy converted on the way has
// its container's extension.
TEST_F(DriveCareTest, DeletesTheConvertedCopyOfAnEpisode) {
    write_file(tv / "Show" / "Season 1" / "e1.mp4");
    write_file(tv / "Show" / "Season 1" / "e2.mkv");
    write_file(tv / "Show" / "Season 1" / "e2.mp4");
    // Three situations in turn: only the .mp4 is there and goes in place of the .mkv asked for;
    // both are there and only the one named goes; neither is there, which is a failure. "deleted"
    // lists the file that really went, so the first entry ends in .mp4.
    const auto answer = remove({"Show/Season 1/e1.mkv", "Show/Season 1/e2.mkv", "Show/Season 1/e3.mkv"});
    EXPECT_EQ(answer.at("deleted"), (bj::array{"Show/Season 1/e1.mp4", "Show/Season 1/e2.mkv"}));
    EXPECT_EQ(answer.at("failed").as_array().size(), 1u);
    EXPECT_TRUE(fs::exists(tv / "Show" / "Season 1" / "e2.mp4")) << "the file named was there: only it goes";
}

// A delete takes the folders it leaves empty, from the deepest up: never one that still holds a
// file or an empty folder of its own, nor the TV folder itself, nor anything through a link.
TEST_F(DriveCareTest, FoldersLeftEmptyByADeleteGo) {
    // Each show tests one reason to stay or go. "Lone" empties only once both its video and its
    // subtitle are gone, and then both levels go. "Kept" has another season, "Notes" a file that
    // was not deleted, and "Held" an empty folder which this delete did not empty and so must
    // leave.
    write_file(tv / "Lone" / "Season 01" / "e1.mkv");
    write_file(tv / "Lone" / "Season 01" / "e1.en.srt");
    write_file(tv / "Kept" / "Season 01" / "e1.mkv");
    write_file(tv / "Kept" / "Season 02" / "e1.mkv");
    write_file(tv / "Notes" / "Season 01" / "e1.mkv");
    write_file(tv / "Notes" / "Season 01" / "season.nfo");
    write_file(tv / "Held" / "Season 01" / "e1.mkv");
    fs::create_directories(tv / "Held" / "Extras");
    write_file(tv / "top.mkv");
    const auto answer = remove({"Lone/Season 01/e1.mkv", "Lone/Season 01/e1.en.srt", "Kept/Season 01/e1.mkv",
                                "Notes/Season 01/e1.mkv", "Held/Season 01/e1.mkv", "top.mkv"});
    EXPECT_EQ(answer.at("failed").as_array().size(), 0u) << answer;
    struct Case {
        fs::path folder;
        bool stays;
    };
    const Case cases[] = {
        {tv / "Lone", false},
        {tv / "Kept" / "Season 01", false},
        {tv / "Kept", true},
        {tv / "Notes" / "Season 01", true},
        {tv / "Held" / "Season 01", false},
        {tv / "Held" / "Extras", true},
        {tv, true},
    };
    for (const Case& c : cases) EXPECT_EQ(fs::is_directory(c.folder), c.stays) << c.folder;
#ifndef _WIN32
    // A link in an empty folder's place is not followed: the empty folder it names stays, and so
    // does the link, and the folders above it.
    fs::create_directories(outside / "Empty");
    fs::create_directories(tv / "Linked");
    fs::create_directory_symlink(outside / "Empty", tv / "Linked" / "Season 09");
    // The clean-up is called directly, with no file deleted, so the link alone decides the
    // outcome. Were it followed, the folder behind it would be found empty and removed.
    wayfold::platform::FolderBelow(tv, false).remove_empty_folders("Linked/Season 09");
    EXPECT_TRUE(fs::is_directory(outside / "Empty"));
    EXPECT_TRUE(fs::is_symlink(tv / "Linked" / "Season 09"));
#endif
}

TEST_F(DriveCareTest, DeleteNeedsATvFolderInTheSettings) {
    // Saved over the file from SetUp while the server runs: the next request must already go by
    // the new settings, which name no TV folder.
    wayfold::save_config(dir.path() / "config.json", wayfold::AppConfig{});
    const auto response = http_post(server.port(), "/api/storage/delete", R"({"files": ["a.mkv"]})");
    EXPECT_EQ(response.result_int(), 400);
    EXPECT_NE(response.body().find("No TV folder is set"), std::string::npos);
}

// The endpoint frees episodes: videos and their subtitles go, any other kind of file stays.
TEST_F(DriveCareTest, DeletesVideosAndSubtitlesOnly) {
    struct Case {
        std::string name;
        bool deleted;
    };
    // Only the last extension counts, in any case: "e1.en.forced.SRT" goes and "e1.mkv.part"
    // stays. ".mkv" is a bare name that starts with a dot and has no extension, so it stays as
    // well.
    const std::vector<Case> cases{
        {"e1.mkv", true},       {"e2.MP4", true},      {"e1.srt", true},       {"e1.en.forced.SRT", true},
        {"e1.vtt", true},       {"notes.txt", false},  {"config.json", false}, {".mkv", false},
        {"e1.mkv.part", false}, {"season.nfo", false}, {"folder.jpg", false},
    };
    bj::array files;
    for (const Case& c : cases) {
        write_file(tv / "Show" / c.name);
        files.emplace_back("Show/" + c.name);
    }
    const auto answer = remove(files);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(tv / "Show" / c.name), !c.deleted) << c.name;
        const auto& failed = answer.at("failed").as_array();
        // The parentheses are needed: with braces Boost.JSON could build an array of one string,
        // which would equal no path in the answer.
        const bj::value path(bj::string("Show/" + c.name));
        const auto refusal = std::ranges::find_if(failed, [&](const bj::value& f) { return f.at("path") == path; });
        // Together with the check on the disk this ties the two accounts to each other: a file is
        // gone and not reported, or still there and reported as refused.
        EXPECT_EQ(refusal == failed.end(), c.deleted) << c.name;
        if (refusal != failed.end()) {
            EXPECT_EQ(refusal->at("message"), "Not a video or subtitle file") << c.name;
        }
    }
}

// A TV folder that would reach the whole disk or the backend's own folder is refused, though a
// config.json written by hand may hold it; so is a request of more names than any season has.
TEST_F(DriveCareTest, DeleteRefusesUnusableFoldersAndOverlongLists) {
    write_file(dir.path() / "x" / "victim.mkv");
    for (const std::string& folder :
         {std::string("/"), std::string("."), std::string("relative/tv"), (dir.path() / "tv" / ".." / "x").string()}) {
        // Written by hand and not through save_config, to put the bare value into the file. The
        // last folder, "tv/../x", comes down to the one that holds the victim, so "victim.mkv"
        // would be deleted if the path were tidied up and accepted.
        std::ofstream(dir.path() / "config.json")
            << bj::serialize(bj::object{{"storage", bj::object{{"tv_path", folder}}}});
        const auto response =
            http_post(server.port(), "/api/storage/delete", R"({"files": ["x/victim.mkv", "victim.mkv"]})");
        EXPECT_EQ(response.result_int(), 400) << folder;
        EXPECT_NE(response.body().find("The TV folder"), std::string::npos) << response.body();
    }
    EXPECT_TRUE(fs::exists(dir.path() / "x" / "victim.mkv"));

    // The loop left the last refused folder in config.json; this puts the usable one back before
    // the length of the list is tested.
    SetUp();
    write_file(tv / "e1.mkv");
    // One name over the limit, and the whole request is refused: the file survives although each
    // entry names it properly. With exactly 10,000 the request is accepted, and the repeated name
    // counts as deleted once.
    bj::array files(10'001, bj::string("e1.mkv"));
    auto response = http_post(server.port(), "/api/storage/delete", bj::serialize(bj::object{{"files", files}}));
    EXPECT_EQ(response.result_int(), 422) << response.body();
    EXPECT_TRUE(fs::exists(tv / "e1.mkv"));
    files.resize(10'000);
    EXPECT_EQ(remove(files).at("deleted").as_array().size(), 1u);
}

// However many names are refused, the request writes one line naming the first few.
TEST_F(DriveCareTest, OneLogLinePerRequest) {
    // Set up before the request, so that the line it writes is caught.
    LogCapture log("storage");
    write_file(tv / "e1.mkv");
    bj::array files{"e1.mkv"};
    for (int i = 0; i < 2000; ++i) files.emplace_back("../bad-" + std::to_string(i) + ".mkv");
    remove(files);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Deleted 1 file(s) from"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("refused 2000: '../bad-0.mkv'"), std::string::npos) << lines[0];
    // Five of the 2000 refused names are written out, bad-0 to bad-4, which leaves 1995. The check
    // below looks for bad-5, the first that must not appear.
    EXPECT_NE(lines[0].find("and 1995 more"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("bad-5.mkv"), std::string::npos) << lines[0];
}

// The TV folder was a real folder when first used: a link swapped in for it later is not followed.
// One that was a link when saved is a choice of the user's, and is followed.
TEST_F(DriveCareTest, ALinkSwappedInForTheTvFolderIsRefused) {
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    write_file(tv / "e1.mkv");
    write_file(outside / "e1.mkv");
    // This delete is the first use, when the server sees a real folder at the path; it has to come
    // before the swap. It also leaves the TV folder empty, and the rename below works only because
    // that folder itself is not removed.
    EXPECT_EQ(remove({"e1.mkv"}).at("deleted").as_array().size(), 1u);
    fs::rename(tv, dir.path() / "tv-real");
    fs::create_directory_symlink(outside, tv);
    // The file behind the link has the same name, so following the link would delete it. The whole
    // request is refused with 400, not just the one name.
    const auto response = http_post(server.port(), "/api/storage/delete", R"({"files": ["e1.mkv"]})");
    EXPECT_EQ(response.result_int(), 400) << response.body();
    EXPECT_NE(response.body().find("now a link"), std::string::npos) << response.body();
    EXPECT_TRUE(fs::exists(outside / "e1.mkv"));

    // Saved again through the settings while it is a link: taken as the user's choice.
    wayfold::AppConfig config;
    config.storage.tv_path = tv.string();
    // Sent through the endpoint and not written to the file, since saving there is what makes the
    // link the user's choice. Asserted, because the delete that follows means nothing if the save
    // failed.
    ASSERT_EQ(http_post(server.port(), "/api/settings", bj::serialize(wayfold::json::encode(config))).result_int(),
              200);
    EXPECT_EQ(remove({"e1.mkv"}).at("deleted").as_array().size(), 1u);
    EXPECT_FALSE(fs::exists(outside / "e1.mkv"));
}

}  // namespace
