#include "services/copy_service.hpp"

#include "core/async.hpp"
#include "core/platform/copy_file.hpp"
#include "core/platform/destination_folder.hpp"
#include "core/platform/file_system_type.hpp"
#include "core/platform/files.hpp"
#include "core/platform/remove_below.hpp"
#include "core/platform/separators.hpp"
#include "core/text.hpp"
#include "services/preflight.hpp"
#include "services/subtitles.hpp"
#include "services/verify.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace wayfold::services {

namespace asio = boost::asio;
namespace fs = std::filesystem;

using ConcurrentChannel = asio::experimental::concurrent_channel<void(std::exception_ptr, ItemFeed::Event)>;

// Thread-safe: the worker hands reports over from the pool, the watcher reads them on the loop.
struct ItemFeed::Channel : ConcurrentChannel {
    using ConcurrentChannel::ConcurrentChannel;

    // Nobody reads any more: a send waiting for room completes, and later ones do not wait.
    // (Cancelling must come first: a closed channel no longer tells its waiting sends apart.)
    void shut() {
        cancel();
        close();
    }
};

ItemFeed::~ItemFeed() {
    if (channel_) channel_->shut();
}

asio::awaitable<ItemFeed::Event> ItemFeed::next() {
    auto [failure, event] = co_await channel_->async_receive(asio::as_tuple(asio::use_awaitable));
    if (!failure) co_return std::move(event);
    try {
        std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
        // Only a process that is stopping shuts the channel while its watcher still reads.
        if (error.code().category() == asio::experimental::error::get_channel_category()) throw ShutdownError();
        throw;
    }
}

namespace {

using Channel = ItemFeed::Channel;

ItemResult failed(std::string message) { return {Outcome::failed, std::move(message)}; }

// A file of that name would be taken for the unfinished copy of another (in any case, as the
// drive's file system may ignore it).
bool is_part_name(std::string_view name) {
    return name.size() >= PART_SUFFIX.size() &&
           text::iequals(name.substr(name.size() - PART_SUFFIX.size()), PART_SUFFIX);
}

// One file of an item (the video, or a subtitle beside it) on its way. The file and the counts
// belong to whichever side holds the turn: the worker while a chunk run goes, the loop between runs.
struct Transfer {
    fs::path source;
    std::string name;  // in the destination folder
    std::string part;  // the name it is written under
    std::string shown;
    bool reported = false;  // a report after each chunk (the video; subtitles are small)

    std::unique_ptr<platform::DestinationFolder> folder;
    std::unique_ptr<platform::FileCopy> file;
    std::unique_ptr<ContentHash> hash;
    std::shared_ptr<CopyActivity::Entry> activity;
    std::int64_t total = 0;
    std::int64_t copied = 0;

    // Closes the file and removes what it wrote; a part file this transfer never held (another
    // copy's) is left alone. Blocking.
    void discard() {
        if (file) file->discard();
        file.reset();
    }
};

// The item's shared state: its job, its options and its watcher.
struct Item {
    CopyJob job;
    ItemCopyOptions options;
    std::shared_ptr<Channel> channel;
    bool watched = true;  // cleared once a report finds nobody reading
    // The index in job.folders of the first folder this item made; none made: their count.
    std::size_t made_from = SIZE_MAX;

    // After a stop: the folders this item made go again while empty, deepest first; folders that
    // were there before, and dest_dir itself, stay. Blocking.
    void remove_folders_made() const {
        if (made_from >= job.folders.size()) return;
        std::string below;
        for (const std::string& name : job.folders) below += (below.empty() ? "" : "/") + name;
        try {
            platform::FolderBelow(platform::utf8_path(job.dest_dir), true).remove_empty_folders(below, made_from);
        } catch (const std::exception&) {
            // The destination folder cannot be opened any more: nothing of it to tidy.
        }
    }

    bool shutting_down() const { return options.shutdown && options.shutdown->requested(); }
    bool stop_now() const { return options.stop && options.stop->now(); }
    std::optional<ItemResult> drive_gone() const {
        if (!options.drives) return std::nullopt;
        if (auto text = options.drives->gone(job.dest_dir)) return ItemResult{Outcome::drive_gone, std::move(*text)};
        return std::nullopt;
    }
};

// The index of the first of the job's folders not there yet.
std::size_t first_missing(const CopyJob& job) {
    fs::path at = platform::utf8_path(job.dest_dir);
    for (std::size_t i = 0; i < job.folders.size(); ++i) {
        at /= platform::utf8_path(job.folders[i]);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(at, ec))) return i;
    }
    return job.folders.size();
}

// The destination's folder as far as it exists; nothing is made yet.
void look_at_folder(const Item& item, Transfer& t) {
    if (!t.folder)
        t.folder = std::make_unique<platform::DestinationFolder>(platform::utf8_path(item.job.dest_dir),
                                                                 item.job.folders, false);
}

// The folders still missing, made after the last look at the drive: one pulled meanwhile must not
// be rebuilt on the system disk.
std::optional<ItemResult> make_folders(Item& item, Transfer& t) {
    if (t.folder->complete()) return std::nullopt;
    if (auto gone = item.drive_gone()) return gone;
    item.made_from = first_missing(item.job);
    t.folder =
        std::make_unique<platform::DestinationFolder>(platform::utf8_path(item.job.dest_dir), item.job.folders, true);
    return std::nullopt;
}

// On the worker: an outcome reached before any byte moved, or the file open and ready to copy.
std::optional<ItemResult> open_transfer(Item& item, Transfer& t, bool skip_existing) {
    if (item.shutting_down()) throw ShutdownError();
    if (is_part_name(t.name))
        return failed("The name ends in \"" + std::string(PART_SUFFIX) +
                      "\", which is kept for unfinished copies: " + t.shown);
    const auto source = platform::path_info(t.source);
    if (!source) return failed("Source file not found: " + platform::utf8_text(t.source));
    // Before the size comparison: a FIFO or a device has no size that says anything. A folder is
    // refused with the system's own text when it is opened.
    std::error_code ec;
    const fs::file_type kind = fs::status(t.source, ec).type();
    if (kind != fs::file_type::regular && kind != fs::file_type::directory)
        return failed("Source is not a regular file: " + platform::utf8_text(t.source));
    if (auto gone = item.drive_gone()) return gone;
    look_at_folder(item, t);
    const auto there = t.folder->look(t.name);
    // A device, a pipe or a folder under the file's name is not replaced.
    if (there && there->kind == platform::NameInfo::Kind::other)
        return failed("The destination is not a regular file: " + t.shown);
    if (there && there->kind == platform::NameInfo::Kind::file) {
        if (skip_existing && kind == fs::file_type::regular && there->size == source->size)
            return ItemResult{Outcome::skipped, {}};
        // Replacing it would take the source away.
        if (there->device == source->device && there->inode == source->inode)
            return failed("Source and destination are the same file: " + t.shown);
    }
    // A drive that cannot hold the file is told at once, not after 4 GiB were written to it.
    if (kind == fs::file_type::regular && source->size >= FAT32_FILE_LIMIT &&
        name_rules_for(platform::file_system_type(t.folder->path()).value_or("")) == NameRules::fat32)
        return failed(std::string(FAT32_TOO_LARGE) + ": " + t.shown);
    if (auto gone = make_folders(item, t)) return gone;
    t.file = std::make_unique<platform::FileCopy>(t.source, *t.folder, t.part, true, platform::utf8_path(t.shown));
    t.total = source->size;
    if (item.options.verify) {
        t.hash = std::make_unique<ContentHash>();
        t.file->observe([hash = t.hash.get()](const char* data, std::size_t size) { hash->update(data, size); });
    }
    if (item.options.activity) {
        t.activity = item.options.activity->add(item.job.id, item.job.label, t.shown, t.total);
        t.activity->copied = t.copied;
    }
    return std::nullopt;
}

enum class Pause { end_of_source, hand_back, reader_behind, shutdown, stop };

// A worker keeps a copy for this many chunks at most before it hands the turn back, so that other
// blocking work queued on the pool runs even when every worker is copying.
constexpr int CHUNKS_PER_TURN = 16;

// On the worker: chunk after chunk, each report handed to the channel, until the source ends, the
// turn is over, or the channel is full. The full channel's report is left in `pending` for the loop
// to wait with, so that a worker never blocks on the reader.
Pause copy_chunks(Item& item, Transfer& t, std::optional<CopyProgress>& pending) {
    for (int chunk = 0; chunk < CHUNKS_PER_TURN; ++chunk) {
        if (item.shutting_down()) return Pause::shutdown;
        if (item.stop_now()) return Pause::stop;
        const std::size_t n = t.file->copy_chunk(CHUNK_SIZE);
        if (n == 0) return Pause::end_of_source;
        t.copied += static_cast<std::int64_t>(n);
        if (t.activity) t.activity->copied = t.copied;
        const CopyProgress report{t.copied, t.total};
        if (t.reported && item.watched && !item.channel->try_send(std::exception_ptr(), report)) {
            pending = report;
            return Pause::reader_behind;
        }
    }
    return Pause::hand_back;
}

// Waits for room; a reader that has left, or a process that is stopping, is not waited for: false.
asio::awaitable<bool> hand_over(Channel& channel, std::exception_ptr failure, ItemFeed::Event event) {
    auto [ec] = co_await channel.async_send(std::move(failure), std::move(event), asio::as_tuple(asio::use_awaitable));
    co_return !ec;
}

asio::awaitable<void> report(Item& item, ItemFeed::Event event) {
    if (item.watched) item.watched = co_await hand_over(*item.channel, nullptr, std::move(event));
}

// Copies one file to its final name: opened, moved chunk by chunk, flushed, read back when asked,
// and only then renamed into place. Every failure is a result; only a shutdown throws.
asio::awaitable<ItemResult> transfer(Item& item, Transfer& t, bool skip_existing) {
    const asio::any_io_executor& files = item.options.files;
    std::optional<ItemResult> outcome;
    try {
        outcome = co_await run_blocking(files, [&] { return open_transfer(item, t, skip_existing); });
        if (outcome) co_return std::move(*outcome);
        // A part file kept from an earlier copy is compared with the source chunk by chunk before
        // the copy goes on: the reports climb through it as it is shown to be right.
        std::optional<CopyProgress> pending;
        Pause pause = Pause::hand_back;
        while (pause == Pause::hand_back || pause == Pause::reader_behind) {
            pause = co_await run_blocking(files, [&] { return copy_chunks(item, t, pending); });
            if (pending) co_await report(item, *std::exchange(pending, std::nullopt));
        }
        if (pause == Pause::shutdown) throw ShutdownError();
        if (pause == Pause::stop) {
            co_await run_blocking(files, [&] {
                t.discard();
                // Windows deletes no folder this copy still holds open.
                t.folder.reset();
                item.remove_folders_made();
            });
            co_return ItemResult{Outcome::stopped,
                                 std::string(t.reported ? STOPPED_MESSAGE : SUBTITLES_STOPPED_MESSAGE)};
        }
        co_await run_blocking(files, [&] { t.file->finish(); });
        if (t.hash) {
            if (t.reported) co_await report(item, Verifying{});
            auto fault =
                co_await run_blocking(files, [&] { return verify_file(t.folder->path_of(t.part), t.hash->digest()); });
            if (fault) outcome = failed(std::move(*fault) + "; the copy was removed");
        }
        if (!outcome)
            outcome = co_await run_blocking(files, [&]() -> std::optional<ItemResult> {
                // The drive may have gone while the file was written to it.
                if (auto gone = item.drive_gone()) return gone;
                t.file->rename_to(t.name);
                t.file.reset();
                t.folder->sync();
                return std::nullopt;
            });
        if (!outcome) co_return ItemResult{Outcome::copied, {}};
    } catch (const ShutdownError&) {
        throw;
    } catch (const std::exception& error) {
        outcome = failed(error.what());
    }
    // A file never renamed into place must not stay behind; closing may wait on the drive as well.
    // A failure of a drive that has gone (a write, the read-back) is the drive's going.
    co_return co_await run_blocking(files, [&] {
        t.discard();
        return item.drive_gone().value_or(std::move(*outcome));
    });
}

std::string file_name_of(const std::string& path) { return std::string(platform::last_name(path)); }

Transfer transfer_of(const std::string& source, const std::string& name, const std::string& shown) {
    Transfer t;
    t.source = platform::utf8_path(source);
    t.name = name;
    t.part = name + std::string(PART_SUFFIX);
    t.shown = shown;
    return t;
}

// The transfer's result; on shutdown, its unfinished file is closed and kept under its part name,
// so that the batch, resumed, continues it (as it would after a crash).
asio::awaitable<ItemResult> transfer_or_keep(Item& item, Transfer& t, bool skip_existing) {
    std::exception_ptr shutdown;
    try {
        ItemResult result = co_await transfer(item, t, skip_existing);
        t.activity.reset();  // no longer being written
        co_return result;
    } catch (const ShutdownError&) {
        shutdown = std::current_exception();
    }
    co_await run_blocking(item.options.files, [&] { t.file.reset(); });
    std::rethrow_exception(shutdown);
}

// The subtitles beside the source, named after the video's copy, into the video's folder.
asio::awaitable<ItemResult> copy_subtitles(Item& item, std::unique_ptr<platform::DestinationFolder> folder,
                                           ItemResult result) {
    const auto subtitles =
        co_await run_blocking(item.options.files, [&] { return find_subtitles(item.job.src, item.job.dest); });
    for (const SubtitleFile& subtitle : subtitles) {
        if (item.stop_now()) co_return ItemResult{Outcome::stopped, std::string(SUBTITLES_STOPPED_MESSAGE)};
        Transfer t = transfer_of(subtitle.source, file_name_of(subtitle.destination), subtitle.destination);
        t.folder = std::move(folder);
        const ItemResult one = co_await transfer_or_keep(item, t, item.options.skip_existing);
        folder = std::move(t.folder);
        if (one.outcome == Outcome::failed) co_return failed("Subtitle " + subtitle.source + ": " + one.message);
        if (one.outcome != Outcome::copied && one.outcome != Outcome::skipped) co_return one;
    }
    co_return result;
}

// Runs `work` on a thread of its own, for work that waits as long as a conversion: the pool's
// workers stay free. The thread is joined before this returns, whatever ends it.
template <class R, class F>
asio::awaitable<R> on_own_thread(F work) {
    using Done = asio::experimental::concurrent_channel<void(boost::system::error_code, std::exception_ptr, R)>;
    const auto executor = co_await asio::this_coro::executor;
    auto done = std::make_shared<Done>(executor, 1);
    std::jthread thread([done, &work] {
        std::exception_ptr failure;
        R result{};
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        done->try_send(boost::system::error_code(), failure, std::move(result));
    });
    auto [channel_error, failure, result] = co_await done->async_receive(asio::as_tuple(asio::use_awaitable));
    thread.join();
    if (channel_error) throw ShutdownError();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(result);
}

// What is at the converted copy's name already: an outcome before ffmpeg starts, or nullopt to
// convert. A copy of the file as it is, under its own name, is the item's copy too.
std::optional<ItemResult> before_conversion(Item& item, Transfer& t, const fs::path& source_path) {
    if (item.shutting_down()) throw ShutdownError();
    const auto source = platform::path_info(source_path);
    if (!source) return failed("Source file not found: " + platform::utf8_text(source_path));
    if (auto gone = item.drive_gone()) return gone;
    look_at_folder(item, t);
    const auto there = t.folder->look(t.name);
    if (there && there->kind == platform::NameInfo::Kind::other)
        return failed("The destination is not a regular file: " + t.shown);
    if (there && there->kind == platform::NameInfo::Kind::file) {
        if (there->device == source->device && there->inode == source->inode)
            return failed("Source and destination are the same file: " + t.shown);
        if (item.options.skip_existing && there->size > 0) {
            std::string why;
            const auto info = convert::probe_file(*item.job.convert->tools,
                                                  platform::utf8_text(t.folder->path_of(t.name)), there->size, why);
            if (info && convert::made_by(*info, item.job.convert->plan)) return ItemResult{Outcome::skipped, {}};
        }
    }
    if (item.options.skip_existing && item.job.original_name != t.name) {
        const auto original = t.folder->look(item.job.original_name);
        if (original && original->kind == platform::NameInfo::Kind::file && original->size == source->size)
            return ItemResult{Outcome::skipped, {}};
    }
    if (item.job.convert->plan.estimated_bytes >= FAT32_FILE_LIMIT &&
        name_rules_for(platform::file_system_type(t.folder->path()).value_or("")) == NameRules::fat32)
        return failed(std::string(FAT32_TOO_LARGE) + ": " + t.shown);
    if (auto gone = make_folders(item, t)) return gone;
    // ffmpeg opens the part by its path and would follow a link planted there.
    t.folder->remove(t.part);
    if (item.options.activity) t.activity = item.options.activity->add(item.job.id, item.job.label, t.shown, 0);
    return std::nullopt;
}

// ffmpeg's reports as the feed's: the estimate's share done, the pace, the time left.
CopyProgress conversion_report(const convert::ConversionPlan& plan, const convert::EncodeProgress& p) {
    const double fraction = plan.duration > 0 ? std::clamp(p.done / plan.duration, 0.0, 1.0) : 0.0;
    CopyProgress report{static_cast<std::int64_t>(fraction * static_cast<double>(plan.estimated_bytes)),
                        plan.estimated_bytes, true, p.speed, -1};
    if (p.speed > 0) report.seconds_left = std::llround(std::max(0.0, plan.duration - p.done) / p.speed);
    return report;
}

// The video converted into its part file, checked, and renamed into place. A stop or a shutdown
// ends ffmpeg within a fifth of a second, even one stalled on its source, and the part is removed:
// a part of a conversion cannot be continued.
asio::awaitable<ItemResult> convert_video(Item& item, Transfer& t) {
    const convert::ConvertJob& job = *item.job.convert;
    const asio::any_io_executor& files = item.options.files;
    std::optional<ItemResult> outcome;
    bool shutdown = false;
    try {
        outcome = co_await run_blocking(files, [&] { return before_conversion(item, t, t.source); });
        if (outcome) co_return std::move(*outcome);
        co_await report(item, Converting{});
        std::optional<ItemResult> gone;
        convert::EncodeWatch watch;
        watch.progress = [&](const convert::EncodeProgress& p) {
            const CopyProgress progress = conversion_report(job.plan, p);
            if (t.activity) t.activity->copied = progress.copied;
            // Reports are dropped while the reader is behind: the next one says more.
            if (item.watched) item.channel->try_send(std::exception_ptr(), progress);
        };
        watch.interrupt = [&]() -> std::optional<convert::EncodeEnd> {
            if (item.shutting_down()) return convert::EncodeEnd::shutdown;
            if (item.stop_now()) return convert::EncodeEnd::stopped;
            if ((gone = item.drive_gone())) return convert::EncodeEnd::stopped;
            return std::nullopt;
        };
        const fs::path part = t.folder->path_of(t.part);
        const std::string source = platform::utf8_text(t.source);
        const bool verify = item.options.verify;
        const auto result = co_await on_own_thread<convert::EncodeResult>([&] {
            auto ended = convert::encode(job, source, part, watch);
            if (ended.end != convert::EncodeEnd::done) return ended;
            // On the drive before it takes its name, as a copy is: a drive pulled after "done"
            // must not hold a cut-off file under it.
            platform::flush_file(part);
            if (auto fault = convert::check_converted(job, part, verify))
                ended = {convert::EncodeEnd::failed, std::move(*fault) + "; the copy was removed"};
            return ended;
        });
        if (result.end == convert::EncodeEnd::shutdown) throw ShutdownError();
        if (gone)
            outcome = std::move(gone);
        else if (result.end == convert::EncodeEnd::stopped)
            outcome = ItemResult{Outcome::stopped, std::string(STOPPED_MESSAGE)};
        else if (result.end == convert::EncodeEnd::failed)
            outcome = failed(result.message);
        if (!outcome)
            outcome = co_await run_blocking(files, [&]() -> std::optional<ItemResult> {
                if (auto drive = item.drive_gone()) return drive;
                t.folder->rename(t.part, t.name);
                t.folder->sync();
                return std::nullopt;
            });
        if (!outcome) co_return ItemResult{Outcome::copied, {}};
    } catch (const ShutdownError&) {
        outcome = ItemResult{Outcome::stopped, std::string(ShutdownError().what())};
        shutdown = true;
    } catch (const std::exception& error) {
        outcome = failed(error.what());
    }
    if (shutdown) {
        co_await run_blocking(files, [&] {
            if (t.folder) t.folder->remove(t.part);
        });
        throw ShutdownError();
    }
    co_return co_await run_blocking(files, [&] {
        if (t.folder) {
            t.folder->remove(t.part);
            if (outcome->outcome == Outcome::stopped) {
                t.folder.reset();
                item.remove_folders_made();
            }
        }
        return item.drive_gone().value_or(std::move(*outcome));
    });
}

asio::awaitable<ItemResult> run_item(Item& item) {
    Transfer video = transfer_of(item.job.src, item.job.name, item.job.dest);
    ItemResult result;
    if (item.job.convert) {
        result = co_await convert_video(item, video);
        video.activity.reset();
    } else {
        video.reported = true;
        result = co_await transfer_or_keep(item, video, item.options.skip_existing);
    }
    if (result.outcome != Outcome::copied && result.outcome != Outcome::skipped) co_return result;
    if (!item.options.copy_subtitles) co_return result;
    co_return co_await copy_subtitles(item, std::move(video.folder), result);
}

// The item, then its result or the shutdown as the channel's last message.
asio::awaitable<void> run_and_report(std::shared_ptr<Item> item) {
    // A copy that waits for room is woken when the process stops, so that the stop never waits on
    // a reader.
    const auto hold = item->options.shutdown ? item->options.shutdown->hold([weak = std::weak_ptr(item->channel)] {
        if (const auto channel = weak.lock()) channel->shut();
    })
                                             : nullptr;
    std::exception_ptr failure;
    ItemFeed::Event last;
    try {
        last = co_await run_item(*item);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await hand_over(*item->channel, failure, std::move(last));
}

}  // namespace

ItemFeed copy_item(CopyJob job, ItemCopyOptions options) {
    // Room for one report: with the one a waiting worker holds, the copy is at most two chunks ahead.
    auto channel = std::make_shared<Channel>(options.loop, 1);
    const asio::any_io_executor loop = options.loop;
    auto item = std::make_shared<Item>(Item{std::move(job), std::move(options), channel});
    spawn_detached(loop, run_and_report(std::move(item)), "A copy");
    return ItemFeed(std::move(channel));
}

}  // namespace wayfold::services
