/*
 * Helpers that stamp a batch record's times, copy it without its items and add up its totals.
 */
#include "services/queue/batch_record.hpp"

#include <boost/mp11/algorithm.hpp>
#include <fmt/chrono.h>

#include <chrono>
#include <type_traits>

namespace wayfold::queue {

std::string utc_now() {
    // Without the floor to whole seconds, %S would print a fraction as well.
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                       std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

BatchRecord without_items(const BatchRecord& record) {
    BatchRecord brief;
    boost::mp11::mp_for_each<boost::describe::describe_members<BatchRecord, boost::describe::mod_public>>(
        [&](auto member) {
            // The skip goes by type, so a new described member is copied without a change here.
            if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(brief.*member.pointer)>, std::vector<BatchItem>>)
                brief.*member.pointer = record.*member.pointer;
        });
    return brief;
}

void tally(BatchRecord& record) { tally(record, record.items); }

// Starts from zero, so repeated calls do not add up: a copied item of 700 bytes and a pending one
// of 300 give 700 of 1000, with one copied and one pending.
void tally(BatchRecord& record, std::span<const BatchItem> items) {
    record.total_bytes = 0;
    record.copied_bytes = 0;
    record.counts = {};
    for (const BatchItem& item : items) {
        record.total_bytes += item.total_bytes;
        record.copied_bytes += item.copied_bytes;
        switch (item.outcome) {
            case ItemOutcome::pending: ++record.counts.pending; break;
            case ItemOutcome::copying: ++record.counts.copying; break;
            case ItemOutcome::copied: ++record.counts.copied; break;
            case ItemOutcome::skipped: ++record.counts.skipped; break;
            case ItemOutcome::failed: ++record.counts.failed; break;
            case ItemOutcome::stopped: ++record.counts.stopped; break;
        }
    }
}

}  // namespace wayfold::queue
