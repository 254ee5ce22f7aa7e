// The scan answer is written straight to text; it must read exactly as the generic encoding.
#include "json/records.hpp"
#include "json/writer.hpp"
#include "services/storage_json.hpp"

#include <gtest/gtest.h>

using namespace wayfold;

// Builds a single scan record and compares scan_json with json::write over json::encode, first
// without files, then with names holding quotes, backslashes, control bytes, multi-byte UTF-8,
// broken bytes and nothing at all.
TEST(StorageJson, ScanTextMatchesTheGenericEncoding) {
    const std::string awkward[] = {"plain.mkv", "quote\".mkv", "back\\slash.mkv", "tab\tnew\nline\r.mkv",
                                   "bell\x01\x1f\x7f.mkv", "Amélie 東京 🎬.mkv", "broken\xff\xc3.mkv", ""};
    services::ScanRecord record;
    record.path = "/media/Ünïcode \"drive\"";
    EXPECT_EQ(services::scan_json(record), json::write(json::encode(record)));
    for (const std::string& name : awkward) {
        // Sizes of 2^40 do not fit 32 bits; eight files bring the total to 2^43.
        record.files.push_back({name, "/media/" + name, "sub/" + name, 1LL << 40});
        record.totalBytes += 1LL << 40;
    }
    record.fileCount = static_cast<std::int64_t>(record.files.size());
    EXPECT_EQ(services::scan_json(record), json::write(json::encode(record)));
}
