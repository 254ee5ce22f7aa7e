/*
 * Keeps each batch as a JSON file, and the running one's item starts and ends as lines in a
 * journal beside it. A running batch has to be saved before its journal is of use, and saved again
 * once ended before close_journal deletes the journal and trims old batches. Should the process
 * stop in between, load_last finds the record still marked running, replays the journal over it
 * and saves it as interrupted. The journal calls share journal_ and do nothing while none is open.
 */
#include "services/queue/batch_store.hpp"

#include "core/json/writer.hpp"
#include "core/logging.hpp"
#include "core/platform/paths.hpp"
#include "services/copy_service.hpp"

#include <boost/describe.hpp>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

namespace wayfold::queue {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t CONVERSION_REPORTS = 2 * 48 * 3600;

// One line of a journal: an item's start, or its end with its outcome.
struct JournalLine {
    // A line sets either start or end, each an index into the record's items; with both set,
    // replay takes it as a start.
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    std::optional<ItemOutcome> outcome;
    std::optional<std::string> message;
    std::optional<std::int64_t> copied_bytes;
    std::optional<std::int64_t> seq;
};
BOOST_DESCRIBE_STRUCT(JournalLine, (), (start, end, outcome, message, copied_bytes, seq))

std::optional<std::int64_t> id_of(const fs::path& file) {
    // Only a whole positive number before .json counts: "12.json" gives 12, while "12a.json",
    // "0.json" and "12.json.tmp-7-1" (whose extension is not .json) give nothing.
    if (file.extension() != ".json") return std::nullopt;
    const std::string stem = file.stem().string();
    std::int64_t id = 0;
    const auto [end, fault] = std::from_chars(stem.data(), stem.data() + stem.size(), id);
    if (fault != std::errc() || end != stem.data() + stem.size() || id <= 0) return std::nullopt;
    return id;
}

// A file that cannot be opened gives an empty text, which load then rejects as JSON and replay
// takes as no lines.
std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// Applies the journal's lines to a record saved as it began; a line cut off by a crash, the last,
// is left out.
void replay(BatchRecord& record, const std::string& journal) {
    constexpr std::size_t NONE = SIZE_MAX;
    std::size_t under_way = NONE;
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        boost::system::error_code fault;
        const auto value = boost::json::parse(line, fault);
        if (fault) continue;
        JournalLine entry;
        try {
            entry = json::decode<JournalLine>(value);
        } catch (const json::ValidationError&) {
            continue;
        }
        // Taken before the index is checked, so a line with an unusable index still moves seq
        // forward.
        if (entry.seq) record.seq = std::max(record.seq, *entry.seq);
        const auto index = entry.start ? entry.start : entry.end;
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= record.items.size()) continue;
        BatchItem& item = record.items[static_cast<std::size_t>(*index)];
        if (entry.start) {
            under_way = static_cast<std::size_t>(*index);
            continue;
        }
        // With start 0, end 0, start 1 and then nothing, item 0 takes its journaled outcome and
        // under_way is left at 1, the item marked stopped below.
        if (under_way == static_cast<std::size_t>(*index)) under_way = NONE;
        item.outcome = entry.outcome.value_or(ItemOutcome::failed);
        item.message = entry.message;
        item.copied_bytes = entry.copied_bytes.value_or(0);
    }
    // An item started but not ended was under way when the process stopped. For a copy of ten
    // chunks whose last journaled seq is 40, seq becomes 40 + 10 + 16 = 66.
    if (under_way != NONE) {
        BatchItem& item = record.items[under_way];
        item.outcome = ItemOutcome::stopped;
        // A conversion's part cannot be continued: it starts over.
        item.message = std::string(item.convert ? convert::CONVERSION_INTERRUPTED : INTERRUPTED_ITEM);
        // The item's progress went unjournaled: past the most numbers it could have taken (one a
        // chunk, or two a second of a conversion of up to two days; its read-back, a few stops
        // asked), so that no number is given twice.
        record.seq +=
            (item.convert ? CONVERSION_REPORTS : item.total_bytes / static_cast<std::int64_t>(services::CHUNK_SIZE)) +
            16;
    }
    for (BatchItem& item : record.items)
        if (item.outcome == ItemOutcome::copying) item.outcome = ItemOutcome::stopped;
}

}  // namespace

BatchStore::BatchStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path BatchStore::file_of(std::int64_t id, const char* suffix) const {
    return folder_ / (std::to_string(id) + suffix);
}

std::vector<std::int64_t> BatchStore::ids() const {
    std::vector<std::int64_t> ids;
    std::error_code ec;
    // A folder that is missing or cannot be read ends the loop through ec, so the caller gets no
    // ids, or those found so far, rather than an exception.
    for (fs::directory_iterator at(folder_, ec), end; !ec && at != end; at.increment(ec))
        if (const auto id = id_of(at->path())) ids.push_back(*id);
    // Newest first relies on later batches having greater ids; load_last and trim both count on
    // this order.
    std::ranges::sort(ids, std::greater<>());
    return ids;
}

std::optional<StoredBatch> BatchStore::load(std::int64_t id) const {
    const fs::path file = file_of(id, ".json");
    try {
        boost::system::error_code fault;
        const auto value = boost::json::parse(read_whole(file), fault);
        if (fault) throw std::runtime_error(fault.message());
        StoredBatch batch = json::decode<StoredBatch>(value);
        // A file copied or renamed to another number is left aside, because save names the file by
        // record.id and would write over the other batch.
        if (batch.record.id != id) throw std::runtime_error("it holds batch " + std::to_string(batch.record.id));
        // A resume runs the request's items by the record's indexes.
        if (batch.record.items.size() != batch.request.items.size())
            throw std::runtime_error("its record and its request list different items");
        tally(batch.record);
        return batch;
    } catch (const std::exception& error) {
        logger("queue")->warn("Batch file {} left aside: {}", platform::utf8_text(file), error.what());
        return std::nullopt;
    }
}

std::optional<StoredBatch> BatchStore::load_last() {
    for (const std::int64_t id : ids()) {
        auto batch = load(id);
        if (!batch) continue;
        if (batch->record.state == BatchState::running) {
            std::error_code ec;
            const fs::path journal = file_of(id, ".journal");
            if (fs::exists(journal, ec)) replay(batch->record, read_whole(journal));
            batch->record.state = BatchState::interrupted;
            batch->record.stopped = std::string(INTERRUPTED_REASON);
            batch->record.stop_requested = false;
            batch->record.ended_at = utc_now();
            tally(batch->record);
            // Saved before the journal is removed: if the process stops between the two, the next
            // load finds the batch interrupted and does not replay it again. The other way round,
            // what the journal held would be lost.
            save(*batch);
            fs::remove(journal, ec);
            logger("queue")->warn("Batch {} was interrupted: the backend stopped while it ran", id);
        }
        return batch;
    }
    return std::nullopt;
}

void BatchStore::save(const StoredBatch& batch) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    platform::replace_file_atomically(file_of(batch.record.id, ".json"), json::write(batch));
}

void BatchStore::open_journal(std::int64_t id) {
    journal_.reset();
    const fs::path file = file_of(id, ".journal");
    std::error_code ec;
    // Lines left from an earlier run of the same id would otherwise be replayed as if they were
    // this run's.
    fs::remove(file, ec);
    journal_ = std::make_unique<platform::AppendFile>(file);
    // Counts from now, so flush_due first holds a second after the journal is opened.
    flushed_ = std::chrono::steady_clock::now();
}

void BatchStore::journal_start(std::size_t index, std::int64_t seq) {
    if (!journal_) return;
    JournalLine line{static_cast<std::int64_t>(index), {}, {}, {}, {}, seq};
    journal_->append(json::write(line) + "\n", false);
}

void BatchStore::journal_end(std::size_t index, const BatchItem& item, std::int64_t seq) {
    if (!journal_) return;
    JournalLine line{{}, static_cast<std::int64_t>(index), item.outcome, item.message, item.copied_bytes, seq};
    journal_->append(json::write(line) + "\n", false);
}

bool BatchStore::flush_due() const {
    return journal_ && std::chrono::steady_clock::now() - flushed_ >= std::chrono::seconds(1);
}

void BatchStore::flush_journal() {
    if (!journal_) return;
    journal_->flush();
    flushed_ = std::chrono::steady_clock::now();
}

void BatchStore::close_journal(std::int64_t id) {
    journal_.reset();  // closed first: Windows removes no open file
    std::error_code ec;
    fs::remove(file_of(id, ".journal"), ec);
    trim();
}

void BatchStore::trim() {
    const auto kept = ids();
    std::error_code ec;
    // The ids come newest first, so with 22 files those at positions 20 and 21, the two oldest,
    // go.
    for (std::size_t i = KEPT_BATCHES; i < kept.size(); ++i) {
        fs::remove(file_of(kept[i], ".json"), ec);
        fs::remove(file_of(kept[i], ".journal"), ec);
    }
    // What a save cut off by a crash left beside its file ("<id>.json.tmp-<pid>-<n>"); this one
    // saves nothing meanwhile.
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator at(folder_, ec), end; !ec && at != end; at.increment(ec))
        if (at->path().filename().string().find(".json.tmp-") != std::string::npos) unfinished.push_back(at->path());
    // Removed only after the walk, since the standard leaves open whether a directory iterator
    // sees changes made while it runs.
    for (const fs::path& file : unfinished) fs::remove(file, ec);
}

}  // namespace wayfold::queue
