// What only Windows does: drive letters and shares, backslashes, wide file names, error texts and
// the sharing rules of open files. Run under Wine, which maps drive letters to folders.
#include "core/config.hpp"
#include "core/error_kinds.hpp"
#include "core/platform/copy_file.hpp"
#include "core/platform/drive_identity.hpp"
#include "core/platform/files.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/remove_below.hpp"
#include "core/platform/volume_folders.hpp"
#include "os/errors.hpp"
#include "os/windows.hpp"
#include "services/queue/queue_request.hpp"
#include "services/queue/remap.hpp"
#include "services/storage_disk.hpp"
#include "services/storage_listing.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
namespace platform = wayfold::platform;
namespace os = wayfold::os;

namespace {

// Checks the platform layer, the queue's path mapping, the disk figures and the settings file
// against real Windows behaviour. The path tests compare strings only; the file tests work in a
// temporary folder of their own, write a source with the helpers here, run the code under test and
// read the result back from disk. Several of them hold a handle open with a chosen share mode,
// because that decides which later opens and renames Windows permits. The drive tests ask Windows
// itself which letters are in use and what size they have, so they follow the machine they run on.
void write_file(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so no handle of the helper's
    // own gets in the way of later opens. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path) {
    // A file that cannot be opened reads as empty text, so a missing file shows up as a failed
    // comparison and not as an exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What a handle still reads from the start of its file.
std::string read_handle(HANDLE handle) {
    ::SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    // Reads at most 4096 bytes, so the comparison holds only for files shorter than that.
    std::string text(4096, '\0');
    DWORD n = 0;
    if (!::ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &n, nullptr)) return "<read failed>";
    text.resize(n);
    return text;
}

// The kind and text measure_disk fails with, or none.
std::optional<std::pair<wayfold::ErrorKind, std::string>> disk_failure(const std::string& path) {
    // Only wayfold::Error is turned into a value; another exception type leaves the helper and
    // fails the test.
    try {
        wayfold::services::measure_disk(path);
        return std::nullopt;
    } catch (const wayfold::Error& error) {
        return std::pair(error.kind(), error.text());
    }
}

// A backslash is added only if the first part does not already end in a separator, and a forward
// slash counts as one. An empty first part adds nothing, so the result stays relative.
TEST(WindowsPaths, JoinWithBackslashesAndDriveAnchors) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"E:\\Movies", "Heat.mkv", "E:\\Movies\\Heat.mkv"},
        {"E:\\Movies\\", "Heat.mkv", "E:\\Movies\\Heat.mkv"},
        {"E:\\", "Heat.mkv", "E:\\Heat.mkv"},
        {"E:/Movies/", "Heat.mkv", "E:/Movies/Heat.mkv"},
        // The separators inside the second part are kept as given.
        {"E:\\Movies", "Heat (1995)/Heat.mkv", "E:\\Movies\\Heat (1995)/Heat.mkv"},
        {"\\\\nas\\media", "TV\\x.mkv", "\\\\nas\\media\\TV\\x.mkv"},
        // An absolute second part replaces the first.
        {"E:\\Movies", "D:\\Films\\a.mkv", "D:\\Films\\a.mkv"},
        {"E:\\Movies", "\\\\nas\\media\\a.mkv", "\\\\nas\\media\\a.mkv"},
        {"E:\\Movies", "/elsewhere/a.mkv", "/elsewhere/a.mkv"},
        {"", "Heat.mkv", "Heat.mkv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::join_path(c.first, c.second), c.expected) << c.first << " + " << c.second;
}

// The service's root is cut off and the local one put in its place: "/data/media/Movies/A
// (2001)/a.mkv" without "/data/media" leaves "/Movies/A (2001)/a.mkv", which becomes "Z:\Movies\A
// (2001)\a.mkv". The root matches with either kind of slash, with or without one at its end, and a
// path outside it comes back unchanged.
TEST(WindowsPaths, RemapAndDestinationsUseBackslashes) {
    using wayfold::queue::remap;
    EXPECT_EQ(remap("/data/media/Movies/A (2001)/a.mkv", "/data/media/", "Z:\\"), "Z:\\Movies\\A (2001)\\a.mkv");
    EXPECT_EQ(remap("/data/media/Movies/A (2001)/a.mkv", "\\data\\media", "Z:\\"), "Z:\\Movies\\A (2001)\\a.mkv");
    EXPECT_EQ(remap("/data/media/TV/x.mkv", "/data/media", "\\\\nas\\media\\"), "\\\\nas\\media\\TV\\x.mkv");
    EXPECT_EQ(remap("D:\\Films\\a.mkv", "/data", "Z:\\"), "D:\\Films\\a.mkv");

    const wayfold::queue::CopyItem item{"movie-1", "Heat", "/data/Movies/Heat (1995)/Heat.mkv", "E:\\Movies",
                                        "Heat (1995)/Heat.mkv"};
    // The flag says whether the item's own folder is kept: without it only the file name goes
    // below "E:\Movies", with it the whole relative path does, its slash untouched.
    EXPECT_EQ(wayfold::queue::destination_path(item, false), "E:\\Movies\\Heat.mkv");
    EXPECT_EQ(wayfold::queue::destination_path(item, true), "E:\\Movies\\Heat (1995)/Heat.mkv");
}

// scripts/test-windows maps E: to an empty folder of its own.
TEST(WindowsDisk, AFolderNotYetMadeGetsTheFiguresOfItsDrive) {
    if (::GetDriveTypeW(L"E:\\") == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "drive E: is not mapped (scripts/test-windows maps it)";
    ULARGE_INTEGER available{}, total{};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(L"E:\\", &available, &total, nullptr));
    // The folders below the root do not exist, so the figures must come from the drive, while the
    // path is reported exactly as it was asked for.
    for (const std::string path : {"E:\\", "E:\\Movies\\New", "E:/Movies/New/Deeper"}) {
        const auto disk = wayfold::services::measure_disk(path);
        EXPECT_EQ(disk.path, path);
        // Only the total is compared with Windows' own figure; the free space may change between
        // the two calls.
        EXPECT_EQ(disk.totalBytes, static_cast<std::int64_t>(total.QuadPart)) << path;
        EXPECT_EQ(disk.usedBytes, disk.totalBytes - disk.freeBytes) << path;
        EXPECT_GT(disk.freeBytes, 0) << path;
    }
}

TEST(WindowsDisk, ADriveThatIsNotThereIsNotFound) {
    // One bit for each letter, with A as bit 0, so D is bit 3 and Q is bit 16.
    const DWORD drives = ::GetLogicalDrives();
    char missing = 0;
    // Stops at the first free letter from the top: with Q in use and P free, bit 15 is clear and
    // missing becomes 'P'.
    for (char letter = 'Q'; letter >= 'D' && !missing; --letter)
        if (!(drives & (1u << (letter - 'A')))) missing = letter;
    ASSERT_NE(missing, 0) << "every letter from D to Q is in use";
    // (A share that is not there cannot be tried here: Wine answers for any \\server\share.)
    for (const std::string& path : {std::string(1, missing) + ":\\Movies\\New", std::string(1, missing) + ":\\"}) {
        EXPECT_EQ(disk_failure(path), std::pair(wayfold::ErrorKind::not_found, "Path not found: " + path));
    }
}

TEST(WindowsFiles, NonAsciiNamesAreCopiedAndListedIntact) {
    TempDir dir;
    const std::string folder = "Amélie (2001) – 東京";
    const std::string name = "Ça va · Ωmega 🎬.mkv";
    const fs::path source = dir.path() / "source" / platform::utf8_path(folder) / platform::utf8_path(name);
    write_file(source, "twelve bytes");
    const fs::path destination = dir.path() / "drive" / platform::utf8_path(folder) / platform::utf8_path(name);
    {
        // Neither "drive" nor the folder in it exists yet; write_file made only the source's
        // folders. The block ends before the result is read, so the copy has let go of its file by
        // then.
        const platform::DestinationFolder drive(dir.path() / "drive", {folder}, true);
        platform::FileCopy copy(source, drive, name, false, destination);
        // The 12 bytes go over as three chunks of 4, and the next call returns 0, which ends the
        // loop.
        while (copy.copy_chunk(4) > 0) {
        }
        copy.finish();
    }
    EXPECT_EQ(read_file(destination), "twelve bytes");

    // The names as the file system holds them, back as UTF-8.
    platform::FolderReader reader(platform::utf8_text(dir.path() / "drive" / platform::utf8_path(folder)), false);
    ASSERT_TRUE(reader.is_open());
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(reader.read_all(entries));
    // Exactly one entry also shows that the copy left nothing else in the folder.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    EXPECT_EQ(reader.file_size(name), 12);

    const auto scan = wayfold::json::decode<wayfold::services::ScanRecord>(
        boost::json::parse(wayfold::services::scan_folder(platform::utf8_text(dir.path() / "drive"))));
    ASSERT_EQ(scan.files.size(), 1u);
    EXPECT_EQ(scan.files[0].name, name);
    // The scan joins folder and name with a backslash, whereas remove_file below is given a
    // forward slash.
    EXPECT_EQ(scan.files[0].relativePath, folder + "\\" + name);
    EXPECT_EQ(scan.files[0].path, platform::utf8_text(destination));

    platform::FolderBelow(dir.path() / "drive", false).remove_file(folder + "/" + name);
    EXPECT_FALSE(fs::exists(destination));
}

TEST(WindowsFiles, ACopyReadsASourceThatAnotherProgramHasOpen) {
    TempDir dir;
    write_file(dir.path() / "a.mkv", "content");
    // As a player would hold it: reading, and letting others read but not write.
    const os::Handle player =
        os::open_file(dir.path() / "a.mkv", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(player.valid());
    const platform::DestinationFolder folder(dir.path(), {}, false);
    // The player's share mode refuses any open that asks for write access, and its own read access
    // requires the copy to share reading. Opening the source in any other way would fail here.
    platform::FileCopy copy(dir.path() / "a.mkv", folder, "b.mkv", false, dir.path() / "b.mkv");
    // Asked for 100 bytes, it returns the 7 that the file has.
    EXPECT_EQ(copy.copy_chunk(100), 7u);
    copy.finish();
    EXPECT_EQ(read_file(dir.path() / "b.mkv"), "content");
}

TEST(WindowsFiles, SettingsAreSavedWhileAnotherHandleReadsThem) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    wayfold::AppConfig first;
    first.storage.movies_path = "E:\\Movies";
    wayfold::save_config(path, first);
    const std::string old_text = read_file(path);

    // A reader that lets the file be replaced under it keeps what it opened.
    {
        const os::Handle reader =
            os::open_file(path, GENERIC_READ, os::SHARE_ALL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(reader.valid());
        wayfold::AppConfig second = first;
        second.storage.movies_path = "F:\\Films";
        wayfold::save_config(path, second);
        // The handle still reads the old text because the save puts a new file under the name.
        // Writing into the existing file would show the new text here.
        EXPECT_EQ(read_handle(reader.get()), old_text);
        EXPECT_EQ(wayfold::load_config(path).storage.movies_path, "F:\\Films");
    }

    // One that does not (most programs) is waited for while it holds the file a moment.
    os::Handle holder =
        os::open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(holder.valid());
    // The handle is closed from another thread after 300 ms, while save_config below is already
    // trying. The save passes only if it keeps trying for longer than that.
    auto released = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.reset();
    });
    wayfold::AppConfig third = first;
    third.storage.movies_path = "G:\\Films";
    wayfold::save_config(path, third);
    // Waits for the other thread, which uses holder by reference, and passes on any exception it
    // threw.
    released.get();
    EXPECT_EQ(wayfold::load_config(path).storage.movies_path, "G:\\Films");
    // No temporary file is left beside it.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"config.json"});
}

TEST(WindowsFiles, ErrorsReadInTheWindowsForm) {
    TempDir dir;
    const fs::path missing = dir.path() / "absent.mkv";
    // ERROR_FILE_NOT_FOUND is 2, the number expected in the message below.
    const std::string description = os::error_description({ERROR_FILE_NOT_FOUND, std::system_category()});
    try {
        const platform::DestinationFolder folder(dir.path(), {}, false);
        platform::FileCopy copy(missing, folder, "b.mkv", false, dir.path() / "b.mkv");
        FAIL() << "opened a file that is not there";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        const std::string tail = " (os error 2): " + platform::utf8_text(missing);
        EXPECT_TRUE(text.ends_with(tail)) << text;
        // The message is taken apart from its end: without " (os error 2): " and the path, what is
        // left must be the system's description and nothing more.
        EXPECT_EQ(text.substr(0, text.size() - tail.size()), description) << text;
        // Guards against an empty description, which would satisfy the comparison above.
        EXPECT_GT(text.size(), tail.size()) << text;
    }
    // Windows ends its message texts with a line break, which would split the error in two if it
    // were kept.
    EXPECT_EQ(description.find('\n'), std::string::npos);
}

// Windows gives each of these a meaning beyond a plain name: a path relative to a drive's current
// folder, a named stream of a file, and a backslash as separator. The file lies beside "inner", so
// "..\x.mkv" would reach it if it were followed.
TEST(WindowsFiles, RemovalRefusesDrivesStreamsAndBackslashes) {
    TempDir dir;
    write_file(dir.path() / "x.mkv", "x");
    fs::create_directory(dir.path() / "inner");
    const platform::FolderBelow inner(dir.path() / "inner", false);
    for (const char* relative : {"C:x.mkv", "x.mkv:stream", "..\\x.mkv", "a\\..\\x.mkv"}) {
        EXPECT_THROW(inner.remove_file(relative), std::runtime_error) << relative;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "x.mkv"));
}

// A copy goes to its temporary name and, still held, is renamed over the final one (replacing what
// was there). A temporary file left before is kept as far as it equals the source and cut at the
// first byte that differs; a second writer is refused and leaves it alone; one with a second name
// elsewhere (a hard link) is made anew, never written through.
TEST(WindowsFiles, ACopyIsWrittenBesideItsNameRenamedOverItAndResumed) {
    TempDir dir;
    write_file(dir.path() / "a.mkv", "new content");
    write_file(dir.path() / "drive" / "Film" / "a.mkv", "old");
    const fs::path final_path = dir.path() / "drive" / "Film" / "a.mkv";
    const fs::path part = dir.path() / "drive" / "Film" / "a.mkv.wayfold-part";
    // With false the folder has to be there already, and complete() confirms that it was found.
    const platform::DestinationFolder folder(dir.path() / "drive", {"Film"}, false);
    ASSERT_TRUE(folder.complete());
    {
        platform::FileCopy copy(dir.path() / "a.mkv", folder, "a.mkv.wayfold-part", true, final_path);
        while (copy.copy_chunk(4) > 0) {
        }
        copy.finish();
        // finish() leaves the final name alone; only rename_to replaces the old file, so a copy
        // broken off before it costs nothing.
        EXPECT_EQ(read_file(final_path), "old");
        copy.rename_to("a.mkv");
    }
    EXPECT_EQ(read_file(final_path), "new content");
    EXPECT_FALSE(fs::exists(part));

    // The first five bytes, "new c", equal the source, and the difference begins at offset 5.
    write_file(part, "new cXXX");
    {
        platform::FileCopy copy(dir.path() / "a.mkv", folder, "a.mkv.wayfold-part", true, final_path);
        try {
            // The first copy is still open, so this one must fail in its constructor. The message
            // names the final file, not the temporary one.
            platform::FileCopy second(dir.path() / "a.mkv", folder, "a.mkv.wayfold-part", true, final_path);
            ADD_FAILURE() << "a second writer was let in";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Another copy is writing " + platform::utf8_text(final_path));
        }
        // Neither opening the first copy nor the refused second one has changed the leftover.
        EXPECT_EQ(read_file(part), "new cXXX");
        // Bytes 0 to 2, "new", are equal, so they count as copied and the leftover keeps its full
        // length.
        EXPECT_EQ(copy.copy_chunk(3), 3u);
        EXPECT_EQ(read_file(part), "new cXXX");
        // Source bytes 3 to 6 are " con", where the leftover has " cXX". It is cut at offset 5 and
        // "on" is written there, which gives the 7 bytes "new con" with no X left behind.
        EXPECT_EQ(copy.copy_chunk(4), 4u);
        EXPECT_EQ(read_file(part), "new con");
        while (copy.copy_chunk(4) > 0) {
        }
        copy.finish();
        EXPECT_EQ(read_file(part), "new content");
        // Gives the finished copy up, and the temporary file goes with it.
        copy.discard();
    }
    EXPECT_FALSE(fs::exists(part));

    write_file(dir.path() / "outside.mkv", "new");
    // The temporary name is now a second name for outside.mkv. Its "new" is also a valid beginning
    // of the source, so resuming would append " content" to the outside file.
    ASSERT_TRUE(::CreateHardLinkW(part.c_str(), (dir.path() / "outside.mkv").c_str(), nullptr));
    {
        platform::FileCopy copy(dir.path() / "a.mkv", folder, "a.mkv.wayfold-part", true, final_path);
        while (copy.copy_chunk(4) > 0) {
        }
        copy.finish();
        copy.rename_to("a.mkv");
    }
    EXPECT_EQ(read_file(final_path), "new content");
    EXPECT_EQ(read_file(dir.path() / "outside.mkv"), "new");
}

TEST(WindowsFiles, DrivesAreToldApartByTheirVolumeSerial) {
    TempDir dir;
    const auto here = platform::file_system_id(dir.path());
    // Has to stop the test on failure, since the value is dereferenced further down.
    ASSERT_TRUE(here.has_value());
    EXPECT_EQ(here, platform::file_system_id(dir.path().root_path()));
    EXPECT_TRUE(platform::system_file_system_id().has_value());
    // Neither Movies nor New exists, so the search climbs two levels and ends at the temporary
    // folder.
    const auto nearest = platform::nearest_existing_folder(dir.path() / "Movies" / "New");
    ASSERT_TRUE(nearest.has_value());
    EXPECT_EQ(nearest->path, dir.path());
    EXPECT_EQ(nearest->file_system, *here);

    const DWORD drives = ::GetLogicalDrives();
    // Tries the highest free letter and stops. Such a drive has no root, so climbing from "Movies"
    // finds no folder. If every letter from D to Q is in use, nothing is checked here.
    for (char letter = 'Q'; letter >= 'D'; --letter) {
        if (drives & (1u << (letter - 'A'))) continue;
        EXPECT_FALSE(platform::nearest_existing_folder(std::string(1, letter) + ":\\Movies").has_value()) << letter;
        break;
    }
}

}  // namespace
