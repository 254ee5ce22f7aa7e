#include "services/queue/batch_record.hpp"

#include <fmt/chrono.h>

#include <chrono>

namespace wayfold::queue {

std::string utc_now() {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                       std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

void tally(BatchRecord& record) {
    record.total_bytes = 0;
    record.copied_bytes = 0;
    record.counts = {};
    for (const BatchItem& item : record.items) {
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
