/*
 * Predicts, from text and file system details alone, why a copy to a destination would fail or
 * land on the wrong disk. name_rules_for turns a mount table's type name into a NameRules value,
 * and destination_problems applies it to each name of the path, then to the temporary name and the
 * whole path. Problems are gathered, not thrown, so one call can report several for the same name.
 * system_disk_warning stands apart: it looks at the disk, and concerns the destination folder, not
 * one file.
 */
#include "services/preflight.hpp"

#include "core/platform/drive_identity.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <array>

namespace wayfold::services {

namespace {

constexpr std::size_t NAME_LIMIT = 255;   // UTF-16 units on Windows, bytes here
constexpr std::size_t PATH_LIMIT = 4095;  // bytes, as this system's calls take them

// '/' is not listed because it separates the names of a path, so a single name does not hold one.
constexpr std::string_view REFUSED_CHARACTERS = "<>:\"\\|?*";
// Kept in lower case: is_reserved lowers a name before it looks here.
constexpr std::array RESERVED_NAMES{"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                    "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                    "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

std::string_view rules_name(NameRules rules) {
    switch (rules) {
        case NameRules::fat32: return "FAT32";
        case NameRules::exfat: return "exFAT";
        case NameRules::ntfs: return "NTFS";
        case NameRules::posix: break;
    }
    return "this file system";
}

// UTF-16 units of UTF-8 text: a four-byte sequence takes two, every other sequence one.
std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (const unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing, so each sequence counts once, at its lead
        // byte; a lead byte from 0xF0 up adds the second half of a surrogate pair. "é" (C3 A9)
        // gives 1, an emoji such as F0 9F 8E AC gives 2.
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

// "a:b" -> "':'"; each refused character once, in order of appearance.
std::string refused_characters(std::string_view name) {
    std::string seen;
    for (const char c : name) {
        // Without the cast, bytes of non-ASCII UTF-8 would be negative where char is signed, and
        // would pass for control characters.
        const bool refused =
            static_cast<unsigned char>(c) < 0x20 || REFUSED_CHARACTERS.find(c) != std::string_view::npos;
        if (refused && seen.find(c) == std::string::npos) seen += c;
    }
    std::string shown;
    for (const char c : seen) {
        if (!shown.empty()) shown += ", ";
        if (static_cast<unsigned char>(c) < 0x20)
            shown += "control character " + std::to_string(static_cast<int>(c));
        else
            shown += std::string("'") + c + "'";
    }
    return shown;
}

// Windows reserves the device names with any extension too: "NUL.mkv", "com1.en.srt".
bool is_reserved(std::string_view name) {
    const std::string stem = text::ascii_lower(name.substr(0, name.find('.')));
    // Spaces before the extension do not hide a device name: "CON .txt" gives "con ", then "con".
    // For a stem of spaces only, npos + 1 wraps to 0 and leaves an empty string, which matches
    // nothing.
    const auto trimmed = stem.substr(0, stem.find_last_not_of(' ') + 1);
    return std::ranges::find(RESERVED_NAMES, trimmed) != RESERVED_NAMES.end();
}

void check_name(std::string_view name, NameRules rules, std::vector<std::string>& problems) {
    const std::string quoted = "'" + std::string(name) + "'";
    const bool windows = rules != NameRules::posix;
    if (windows) {
        if (const auto refused = refused_characters(name); !refused.empty())
            problems.push_back("Name " + quoted + " has characters " + std::string(rules_name(rules)) +
                               " refuses: " + refused);
        if (!name.empty() && (name.back() == '.' || name.back() == ' '))
            problems.push_back("Name " + quoted + " ends in a dot or a space, which " + std::string(rules_name(rules)) +
                               " refuses");
        if (is_reserved(name))
            problems.push_back("Name " + quoted + " is a reserved device name on " + std::string(rules_name(rules)));
    }
    // Exactly 255 is still allowed. The unit matters: 200 times "é" is 200 UTF-16 units and passes
    // under ntfs, but is 400 bytes and fails under posix.
    if ((windows ? utf16_length(name) : name.size()) > NAME_LIMIT)
        problems.push_back("Name " + quoted + " is longer than the " + std::to_string(NAME_LIMIT) + " " +
                           (windows ? "characters" : "bytes") + " " + std::string(rules_name(rules)) + " allows");
}

}  // namespace

std::optional<std::string> system_disk_warning(const std::string& dest_dir) {
#ifdef _WIN32
    // Drive letters have no mount folders that stay behind on the system drive.
    (void)dest_dir;
    return std::nullopt;
#else
    constexpr std::array MOUNT_LOCATIONS{std::string_view("/media/"), std::string_view("/mnt/"),
                                         std::string_view("/run/media/")};
    // The added slash lets "/mnt" itself match "/mnt/", while "/mnt2" still does not.
    const std::string folder = dest_dir.ends_with('/') ? dest_dir : dest_dir + "/";
    if (std::ranges::none_of(MOUNT_LOCATIONS, [&](std::string_view at) { return folder.starts_with(at); }))
        return std::nullopt;
    // The destination may not have been created yet, so its nearest existing parent tells which
    // disk a copy would reach. If either file system cannot be determined, no warning is given.
    const auto nearest = platform::nearest_existing_folder(platform::utf8_path(dest_dir));
    const auto system = platform::system_file_system_id();
    if (!nearest || !system || nearest->file_system != *system) return std::nullopt;
    return "The destination is on the system disk: is the drive connected?";
#endif
}

NameRules name_rules_for(std::string_view file_system_type) {
    const std::string type = text::ascii_lower(file_system_type);
    // fusefat: FAT32 through FUSE, where the kernel has no vfat.
    if (type == "vfat" || type == "msdos" || type == "fat" || type == "fuse.fusefat") return NameRules::fat32;
    if (type == "exfat") return NameRules::exfat;
    if (type == "ntfs" || type == "ntfs3") return NameRules::ntfs;
    return NameRules::posix;
}

std::vector<std::string> destination_problems(std::string_view below, std::string_view destination,
                                              std::optional<std::int64_t> size, NameRules rules) {
    std::vector<std::string> problems;
    // The limit itself is refused: 4294967296 bytes is one more than the largest FAT32 file. An
    // unknown size raises no problem here.
    if (rules == NameRules::fat32 && size && *size >= FAT32_FILE_LIMIT) problems.emplace_back(FAT32_TOO_LARGE);
    // Ends up as the file's own name, the last non-empty one; it stays empty when `below` has no
    // names, and the temporary name is then not checked.
    std::string_view last;
    for (const std::string_view name : platform::path_names(below))
        if (!name.empty()) check_name(last = name, rules, problems);
    // The copy is written under a longer name first: that name must fit as well.
    const bool windows = rules != NameRules::posix;
    const std::size_t part_length = (windows ? utf16_length(last) : last.size()) + PART_SUFFIX.size();
    // Only names that fit by themselves are reported here, since check_name has already reported
    // longer ones. The suffix takes 13, so a name of 242 passes (255), 243 to 255 are reported
    // here, and 256 is left to check_name.
    if (!last.empty() && part_length > NAME_LIMIT && part_length - PART_SUFFIX.size() <= NAME_LIMIT)
        problems.push_back("Name '" + std::string(last) + "' is too long to copy: with '" + std::string(PART_SUFFIX) +
                           "' added while it is written, it passes the " + std::to_string(NAME_LIMIT) + " " +
                           (windows ? "characters" : "bytes") + " " + std::string(rules_name(rules)) + " allows");
    // Counted in bytes whatever the rules are, with room for the suffix: the longest destination
    // that passes has 4082 bytes.
    if (destination.size() + PART_SUFFIX.size() > PATH_LIMIT)
        problems.push_back("Path is longer than the " + std::to_string(PATH_LIMIT) + " bytes this system allows");
    return problems;
}

}  // namespace wayfold::services
