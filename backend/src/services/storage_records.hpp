// What the storage endpoints answer: the figures of a drive, the library tree (show, season,
// file) and the flat scan of a folder. Member names are the wire names.
#pragma once
#include <boost/describe.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace wayfold::services {

struct DiskRecord {
    std::int64_t totalBytes = 0;
    std::int64_t usedBytes = 0;
    std::int64_t freeBytes = 0;
    std::string path;
    // Equal for two folders on one file system, so that a batch's bytes are weighed per drive.
    std::string volume;
};
BOOST_DESCRIBE_STRUCT(DiskRecord, (), (totalBytes, usedBytes, freeBytes, path, volume))

struct LibraryFile {
    std::string name;
    std::int64_t sizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(LibraryFile, (), (name, sizeBytes))

struct LibrarySeason {
    std::string name;
    std::int64_t sizeBytes = 0;
    std::vector<LibraryFile> files;
};
BOOST_DESCRIBE_STRUCT(LibrarySeason, (), (name, sizeBytes, files))

struct LibraryShow {
    std::string name;
    std::int64_t sizeBytes = 0;
    std::vector<LibrarySeason> seasons;
};
BOOST_DESCRIBE_STRUCT(LibraryShow, (), (name, sizeBytes, seasons))

struct LibraryRecord {
    std::vector<LibraryShow> shows;
    std::int64_t totalBytes = 0;
    std::string path;
};
BOOST_DESCRIBE_STRUCT(LibraryRecord, (), (shows, totalBytes, path))

struct ScannedFile {
    std::string name;
    std::string path;
    std::string relativePath;
    std::int64_t sizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(ScannedFile, (), (name, path, relativePath, sizeBytes))

struct ScanRecord {
    std::int64_t fileCount = 0;
    std::int64_t totalBytes = 0;
    std::vector<ScannedFile> files;
    std::string path;
};
BOOST_DESCRIBE_STRUCT(ScanRecord, (), (fileCount, totalBytes, files, path))

}  // namespace wayfold::services
