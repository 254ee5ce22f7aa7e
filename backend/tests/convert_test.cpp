// Batches converted on the way with the real ffmpeg, on clips it makes itself: what each item
// becomes is told before the start, what lands on the drive is what was asked (checked with
// ffprobe), what is small already is copied as it is, a crafted source fetches nothing, and a stop
// leaves neither a part file nor an ffmpeg behind.
#include "batch_client.hpp"
#ifndef _WIN32
#include "backend_process.hpp"
#include "real_drives.hpp"
#endif
#include "core/config.hpp"
#include "media_clips.hpp"
#include "services/convert/encode.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

class ConvertTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path local = dir.path() / "local";
    fs::path drive = dir.path() / "drive";
    fs::path config = dir.path() / "config.json";

    void SetUp() override {
        if (!test_ffmpeg()) GTEST_SKIP() << "no ffmpeg on the PATH";
        fs::create_directories(local);
        fs::create_directories(drive);
        save_settings(test_ffmpeg()->string());
    }
    void save_settings(const std::string& ffmpeg_path) {
        wayfold::AppConfig settings;
        settings.storage.ffmpeg_path = ffmpeg_path;
        wayfold::save_config(config, settings);
    }
    std::string body(bj::array items, const std::string& quality, bool verify = false) {
        return bj::serialize(bj::object{{"items", std::move(items)},
                                        {"skip_existing", false},
                                        {"copy_subtitles", true},
                                        {"verify_copies", verify},
                                        {"quality", quality}});
    }
    bj::object movie(const std::string& id, const fs::path& src) {
        return batch_item(id, src, drive, "Movies/" + src.stem().string() + "/" + src.filename().string());
    }
};

}  // namespace

TEST_F(ConvertTest, TheStatusTellsTheVersionTheEncodersAndTheOneInUse) {
    TestServer server(context_for(config));
    const auto status = bj::parse(http_get(server.port(), "/api/settings/ffmpeg").body()).as_object();
    EXPECT_EQ(status.at("available"), true) << status;
    EXPECT_FALSE(status.at("version").as_string().empty());
    // No GPU here: each hardware encoder's test fails, and x264 is used.
    EXPECT_EQ(status.at("encoders"), bj::array{"libx264"});
    EXPECT_EQ(status.at("encoder"), "libx264");
    EXPECT_EQ(status.at("tone_mapping"), true);

    const std::string nowhere = (dir.path() / "no-ffmpeg").string();
    const auto missing = bj::parse(http_post(server.port(), "/api/settings/test/ffmpeg",
                                             bj::serialize(bj::object{{"ffmpeg_path", nowhere}}))
                                       .body())
                             .as_object();
    EXPECT_EQ(missing.at("available"), false);
    EXPECT_EQ(missing.at("message").as_string(), "ffmpeg was not found at " + nowhere);
    const auto relative =
        bj::parse(http_post(server.port(), "/api/settings/test/ffmpeg", R"({"ffmpeg_path": "bin/ffmpeg"})").body());
    EXPECT_EQ(relative.at("message"), "ffmpeg must be named by its whole path: bin/ffmpeg");
#ifndef _WIN32
    // A program that is not ffmpeg.
    const auto other =
        bj::parse(http_post(server.port(), "/api/settings/test/ffmpeg", R"({"ffmpeg_path": "/bin/true"})").body())
            .as_object();
    EXPECT_EQ(other.at("available"), false);
    EXPECT_EQ(other.at("message"), "/bin/true does not answer as ffmpeg does");
#endif
}

// The film needs converting and keeps its picture subtitles (so Matroska); the episode has a text
// subtitle (so MP4, mov_text) and a subtitle file beside it; the small clip is kept as it is; the
// playlist named .mkv would send ffmpeg to a URL.
TEST_F(ConvertTest, ABatchAt720pConvertsWhatNeedsItAndKeepsWhatIsSmall) {
    const fs::path film = local / "Film (2020).mkv";
    const fs::path episode = local / "Show - S01E01.mkv";
    const fs::path small = local / "Small.mp4";
    const fs::path playlist = local / "Playlist.mkv";
    write_subrip(dir.path() / "s.srt");
    // A picture subtitle (PGS) written by hand: one bitmap shown, then cleared.
    {
        auto seg = [](int type, std::uint32_t pts, const std::string& payload) {
            std::string s = "PG";
            for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((pts >> shift) & 0xff);
            s += std::string(4, '\0');
            s += static_cast<char>(type);
            s += static_cast<char>(payload.size() >> 8);
            s += static_cast<char>(payload.size() & 0xff);
            return s + payload;
        };
        const std::string rle =
            std::string(8, '\x01') + std::string(2, '\0') + std::string(8, '\x01') + std::string(2, '\0');
        const std::string shown =
            seg(0x16, 45000,
                std::string("\x07\x80\x04\x38\x10\x00\x01\x80\x00\x00\x01\x00\x00\x00\x00\x00\x64\x03\x84", 19)) +
            seg(0x17, 45000, std::string("\x01\x00\x00\x64\x03\x84\x00\x08\x00\x02", 10)) +
            seg(0x14, 45000, std::string("\x00\x00\x01\xeb\x80\x80\xff", 7)) +
            seg(0x15, 45000, std::string("\x00\x00\x00\xc0\x00\x00\x18\x00\x08\x00\x02", 11) + rle) +
            seg(0x80, 45000, "");
        const std::string cleared = seg(0x16, 135000, std::string("\x07\x80\x04\x38\x10\x00\x02\x00\x00\x00\x00", 11)) +
                                    seg(0x17, 135000, std::string("\x01\x00\x00\x64\x03\x84\x00\x08\x00\x02", 10)) +
                                    seg(0x80, 135000, "");
        write_file(dir.path() / "s.sup", shown + cleared);
    }
    make_film(film, 4, "1920x1080", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "16"},
              {"-c:a", "ac3", "-b:a", "448k", "-c:s:0", "srt", "-c:s:1", "copy"}, 6,
              {"-i", (dir.path() / "s.srt").string(), "-i", (dir.path() / "s.sup").string()},
              {"-map", "0:v", "-map", "1:a", "-map", "2:s", "-map", "3:s"});
    make_film(episode, 4, "1920x1080", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "16"},
              {"-c:a", "ac3", "-b:a", "448k", "-c:s", "srt"}, 6, {"-i", (dir.path() / "s.srt").string()},
              {"-map", "0:v", "-map", "1:a", "-map", "2:s"});
    write_subrip(local / "Show - S01E01.en.srt");
    make_film(small, 2, "320x240", {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "300k"},
              {"-c:a", "aac", "-b:a", "96k"}, 2);
    // The one fetch a playlist would make is counted by a server of the test's own.
    TestServer server(context_for(config));
    std::atomic<int> fetched = 0;
    boost::asio::io_context trap_loop;
    boost::asio::ip::tcp::acceptor trap(trap_loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    std::thread trap_thread([&] {
        boost::system::error_code ec;
        trap.non_blocking(true);
        for (int i = 0; i < 2000 && trap.is_open(); ++i) {
            boost::asio::ip::tcp::socket socket(trap_loop);
            trap.accept(socket, ec);
            if (!ec) ++fetched;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    write_file(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nhttp://127.0.0.1:" +
                             std::to_string(trap.local_endpoint().port()) + "/segment.ts\n#EXT-X-ENDLIST\n");

    bj::array items{movie("movie-1", film), batch_item("ep-2", episode, drive, "Show/Season 1/Show - S01E01.mkv"),
                    movie("movie-3", small), movie("movie-4", playlist)};
    const auto check = bj::parse(http_post(server.port(), "/api/queue/check", body(items, "720p")).body()).as_object();
    const auto& conversions = check.at("conversions").as_object();
    EXPECT_EQ(conversions.at("movie-1").at("action"), "convert") << check;
    EXPECT_EQ(conversions.at("movie-1").at("quality"), "720p");
    EXPECT_EQ(conversions.at("movie-1").at("container"), "mkv");
    EXPECT_EQ(conversions.at("ep-2").at("container"), "mp4");
    EXPECT_EQ(conversions.at("movie-3").at("action"), "keep");
    EXPECT_EQ(conversions.at("movie-3").at("estimated_bytes"), static_cast<std::int64_t>(fs::file_size(small)));
    EXPECT_EQ(conversions.at("movie-4").at("action"), "refused");
    const std::int64_t estimate = conversions.at("movie-1").at("estimated_bytes").as_int64();
    EXPECT_EQ(check.at("item_bytes").at("movie-1"), estimate);
    EXPECT_EQ(conversions.at("movie-1").at("source_bytes"), static_cast<std::int64_t>(fs::file_size(film)));
    // The subtitle file beside the episode counts with it.
    EXPECT_GT(check.at("item_bytes").at("ep-2").as_int64(), conversions.at("ep-2").at("estimated_bytes").as_int64());

    const auto stream = http_post(server.port(), "/api/queue/start", body(items, "720p", true));
    const auto events = events_in(stream.body());
    // start, convert, progress..., done: for each converted item.
    std::vector<std::string> film_events;
    for (const auto& e : events)
        if (e.contains("id") && e.at("id") == "movie-1") film_events.emplace_back(e.at("type").as_string());
    ASSERT_GE(film_events.size(), 3u) << stream.body();
    EXPECT_EQ(film_events.front(), "start");
    EXPECT_EQ(film_events[1], "convert");
    EXPECT_EQ(film_events.back(), "done") << stream.body();
    for (const auto& e : events) {
        if (e.at("type") == "progress" && e.at("id") == "movie-1" && e.contains("speed")) {
            EXPECT_GE(e.at("seconds_left").as_int64(), 0);
        }
    }
    const auto& last = events.back();
    EXPECT_EQ(last.at("type"), "complete");

    // The film: Matroska (its picture subtitle kept), H.264 High at 720 lines, one AAC stereo.
    const fs::path film_copy = drive / "Movies/Film (2020)/Film (2020).mkv";
    const auto film_probe = probe(film_copy);
    const auto video = streams_of(film_probe, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].at("codec_name"), "h264");
    EXPECT_EQ(video[0].at("profile"), "High");
    EXPECT_EQ(video[0].at("height"), 720);
    EXPECT_EQ(video[0].at("pix_fmt"), "yuv420p");
    EXPECT_LE(video[0].at("level").as_int64(), 41);
    const auto audio = streams_of(film_probe, "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].at("codec_name"), "aac");
    EXPECT_EQ(audio[0].at("channels"), 2);
    const auto subtitles = streams_of(film_probe, "subtitle");
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_EQ(subtitles[1].at("codec_name"), "hdmv_pgs_subtitle");
    EXPECT_NEAR(std::stod(std::string(film_probe.at("format").at("duration").as_string())), 4.0, 1.0);
    EXPECT_LT(fs::file_size(film_copy), fs::file_size(film));

    // The episode: MP4 with its subtitle as mov_text, and the file beside it under the copy's name.
    const fs::path episode_copy = drive / "Show/Season 1/Show - S01E01.mp4";
    const auto episode_probe = probe(episode_copy);
    EXPECT_NE(std::string(episode_probe.at("format").at("format_name").as_string()).find("mp4"), std::string::npos);
    ASSERT_EQ(streams_of(episode_probe, "subtitle").size(), 1u);
    EXPECT_EQ(streams_of(episode_probe, "subtitle")[0].at("codec_name"), "mov_text");
    EXPECT_EQ(read_file(drive / "Show/Season 1/Show - S01E01.en.srt"), read_file(local / "Show - S01E01.en.srt"));
    EXPECT_FALSE(fs::exists(drive / "Show/Season 1/Show - S01E01.mkv"));

    // Kept as it is: byte for byte, under its own name.
    EXPECT_EQ(read_file(drive / "Movies/Small/Small.mp4"), read_file(small));
    // The playlist fails with ffprobe's reason, and nothing was fetched.
    bool refused = false;
    for (const auto& e : events)
        if (e.at("type") == "error" && e.at("id") == "movie-4") {
            refused = true;
            EXPECT_NE(std::string(e.at("message").as_string()).find("ffprobe cannot read it as a video"),
                      std::string::npos)
                << e;
        }
    EXPECT_TRUE(refused) << stream.body();
    EXPECT_FALSE(fs::exists(drive / "Movies/Playlist"));
    trap.close();
    trap_thread.join();
    EXPECT_EQ(fetched, 0);

    // The converted copies are the items' copies: the check finds them on the drive.
    const auto again = bj::parse(http_post(server.port(), "/api/queue/check", body(items, "720p")).body()).as_object();
    EXPECT_EQ(again.at("item_exists").at("movie-1"), true);
    EXPECT_EQ(again.at("item_exists").at("ep-2"), true);
    for (const auto& entry : fs::recursive_directory_iterator(drive))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// PQ HEVC in 10 bits comes out as 8-bit BT.709.
TEST_F(ConvertTest, HdrIsBroughtToSdr) {
    const fs::path hdr = local / "Hdr.mkv";
    make_film(hdr, 1, "1280x720",
              {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
               // x265's thread pools ask Wine for a NUMA affinity it refuses: one thread keeps it plain
               "log-level=error:pools=none:frame-threads=1", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
               "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-b:v", "20M"},
              {"-c:a", "ac3"}, 2);
    TestServer server(context_for(config));
    const auto stream = http_post(server.port(), "/api/queue/start", body({movie("movie-1", hdr)}, "480p"));
    ASSERT_NE(stream.body().find(R"("type": "done")"), std::string::npos) << stream.body();
    const auto video = streams_of(probe(drive / "Movies/Hdr/Hdr.mp4"), "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].at("height"), 480);
    EXPECT_EQ(video[0].at("pix_fmt"), "yuv420p");
    EXPECT_EQ(video[0].at("color_transfer"), "bt709");
}

// A hardware encoder that fails (there is no GPU here) has the file converted again with x264.
TEST_F(ConvertTest, AFailedHardwareEncodeIsDoneAgainInSoftware) {
    const fs::path clip = local / "Clip.mkv";
    make_film(clip, 2, "1280x720", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "10"}, {"-c:a", "ac3"}, 2);
    auto tools = std::make_shared<wayfold::convert::Tools>();
    tools->ffmpeg = *test_ffmpeg();
    tools->ffprobe = *test_ffprobe(tools->ffmpeg);
    std::string why;
    const auto info = wayfold::convert::probe_file(*tools, clip.string(), fs::file_size(clip), why);
    ASSERT_TRUE(info) << why;
    wayfold::convert::ConvertJob job{
        tools,
        wayfold::convert::plan_conversion(*info, fs::file_size(clip), wayfold::Quality::_480p, {}),
        {"h264_nvenc", {}}};
    ASSERT_EQ(job.plan.action, wayfold::convert::ConversionAction::convert);
    const fs::path part = drive / "Clip.mp4.part";
    int reports = 0;
    const auto result = wayfold::convert::encode(job, clip.string(), part, {[&](auto&) { ++reports; }, {}});
    EXPECT_EQ(result.end, wayfold::convert::EncodeEnd::done) << result.message;
    EXPECT_GT(reports, 0);
    EXPECT_EQ(wayfold::convert::check_converted(job, part, true), std::nullopt);
    EXPECT_EQ(streams_of(probe(part), "video").at(0).at("codec_name"), "h264");
}

// A source that cannot be read yet (its share not mounted) is planned from what the media server
// read of it: the queue tells its estimate, and still that the copy would fail on it.
TEST_F(ConvertTest, ASourceOutOfReachIsPlannedFromTheServersMediaInfo) {
    TestServer server(context_for(config));
    bj::object item = movie("movie-1", local / "Away.mkv");
    item["media"] = bj::parse(R"({"duration_seconds": 7200, "width": 3840, "height": 2160, "video_codec": "h265",
                                  "video_bit_depth": 10, "dynamic_range": "HDR10", "audio_codec": "TrueHD Atmos",
                                  "audio_channels": 7.1, "size_bytes": 60000000000})");
    const auto check = bj::parse(http_post(server.port(), "/api/queue/check", body({item}, "720p")).body()).as_object();
    const auto& conversion = check.at("conversions").at("movie-1");
    EXPECT_EQ(conversion.at("action"), "convert") << check;
    EXPECT_EQ(conversion.at("height"), 720);
    EXPECT_EQ(conversion.at("source_bytes"), 60000000000) << "as Radarr told it";
    EXPECT_NEAR(static_cast<double>(conversion.at("estimated_bytes").as_int64()), 4160e3 / 8 * 7200 * 1.004, 1e3);
    EXPECT_TRUE(check.at("missing_sources").as_object().contains("movie-1"));
    EXPECT_EQ(check.at("item_bytes").at("movie-1"), 0);
}

// Without ffmpeg, "original" copies as ever and a conversion says why it cannot be made.
TEST_F(ConvertTest, WithoutFfmpegOnlyTheOriginalIsCopied) {
    const fs::path clip = local / "Clip.mkv";
    make_film(clip, 1, "640x360", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "10"}, {"-c:a", "ac3"}, 2);
    save_settings((dir.path() / "no-ffmpeg").string());
    TestServer server(context_for(config));
    const auto check =
        bj::parse(http_post(server.port(), "/api/queue/check", body({movie("movie-1", clip)}, "480p")).body())
            .as_object();
    EXPECT_EQ(check.at("conversions").at("movie-1").at("action"), "refused");
    EXPECT_EQ(check.at("conversions").at("movie-1").at("message").as_string(),
              "Converting needs ffmpeg: ffmpeg was not found at " + (dir.path() / "no-ffmpeg").string());
    EXPECT_EQ(check.at("item_bytes").at("movie-1"), 0);
    const auto refused = http_post(server.port(), "/api/queue/start", body({movie("movie-1", clip)}, "480p"));
    EXPECT_NE(refused.body().find("Converting needs ffmpeg"), std::string::npos) << refused.body();

    const auto copied = http_post(server.port(), "/api/queue/start", body({movie("movie-1", clip)}, "original"));
    EXPECT_NE(copied.body().find(R"("type": "done")"), std::string::npos) << copied.body();
    EXPECT_EQ(read_file(drive / "Movies/Clip/Clip.mkv"), read_file(clip));
}

#ifndef _WIN32
// "Stop now" ends ffmpeg within its next report and leaves nothing on the drive.
TEST_F(ConvertTest, StopNowEndsFfmpegAndRemovesThePart) {
    const fs::path clip = local / "Long.mkv";
    make_film(clip, 12, "1920x1080", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20"}, {"-c:a", "ac3"}, 6);
    TestServer server(context_for(config));
    ASSERT_EQ(http_post(server.port(), "/api/queue/batch", body({movie("movie-1", clip)}, "1080p")).result_int(), 200);
    // Once ffmpeg reports, the conversion is under way: then stop.
    bool converting = false;
    for (int i = 0; i < 3000 && !converting; ++i) {
        const auto record = bj::parse(http_get(server.port(), "/api/queue/batch").body()).as_object();
        const auto& item = record.at("items").as_array()[0].as_object();
        converting = item.contains("converting") && item.at("copied_bytes").as_int64() > 0;
        if (!converting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(converting);
    EXPECT_TRUE(ffmpeg_running_with(clip.string()));
    EXPECT_EQ(http_post(server.port(), "/api/queue/stop", R"({"when": "now"})").result_int(), 200);
    const auto record = batch_once_ended(server.port());
    EXPECT_EQ(record.at("state"), "stopped");
    EXPECT_EQ(outcomes_of(record), std::vector<std::string>{"stopped"});
    EXPECT_EQ(record.at("items").as_array()[0].at("convert"), "1080p");
    EXPECT_FALSE(ffmpeg_running_with(clip.string()));
    EXPECT_TRUE(fs::is_empty(drive)) << "the part and the folders made for it are gone";
}
#endif

#ifndef _WIN32
namespace {

// Waits until the batch's item under way has ffmpeg's first report.
bool conversion_under_way(unsigned short port) {
    for (int i = 0; i < 3000; ++i) {
        const auto response = http_get(port, "/api/queue/batch");
        if (response.result_int() == 200) {
            const auto record = bj::parse(response.body()).as_object();
            for (const auto& item : record.at("items").as_array())
                if (item.as_object().contains("converting") && item.at("copied_bytes").as_int64() > 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The backend ended under a conversion, in good order or killed: no ffmpeg is left running, the
// batch is found interrupted and told to start the conversion over, and the resume makes the copy.
TEST_F(ConvertTest, ABackendEndedUnderAConversionLeavesNoFfmpegAndStartsItOver) {
    const fs::path clip = local / "Long.mkv";
    make_film(clip, 12, "1920x1080", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20"}, {"-c:a", "ac3"}, 6);
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "asked to end");
        const fs::path folder = dir.path() / ("backend-" + std::to_string(signal));
        const fs::path dest = dir.path() / ("drive-" + std::to_string(signal));
        fs::create_directories(folder);
        fs::copy_file(config, folder / "config.json");
        auto backend = std::make_unique<BackendProcess>(folder);
        const std::string request =
            bj::serialize(bj::object{{"items", bj::array{batch_item("movie-1", clip, dest, "Long/Long.mkv")}},
                                     {"skip_existing", false},
                                     {"quality", "720p"}});
        ASSERT_EQ(http_post(backend->port(), "/api/queue/batch", request).result_int(), 200);
        ASSERT_TRUE(conversion_under_way(backend->port()));
        backend->signal(signal);
        EXPECT_NE(backend->wait_exit(), -1);
        // A killed backend's ffmpeg is ended by the system as its parent goes: give it that moment.
        for (int i = 0; i < 500 && ffmpeg_running_with(clip.string()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ffmpeg_running_with(clip.string()));
        if (signal == SIGTERM) {
            EXPECT_FALSE(fs::exists(dest / "Long/Long.mp4.wayfold-part"));
        }
        EXPECT_FALSE(fs::exists(dest / "Long/Long.mp4"));

        backend = std::make_unique<BackendProcess>(folder);
        const auto interrupted = bj::parse(http_get(backend->port(), "/api/queue/batch").body()).as_object();
        EXPECT_EQ(interrupted.at("state"), "interrupted");
        EXPECT_EQ(interrupted.at("items").at(0).at("message"),
                  "Interrupted: the backend stopped during this conversion; resuming starts it over");
        EXPECT_EQ(interrupted.at("items").at(0).at("dest_path").as_string(), (dest / "Long/Long.mp4").string());
        ASSERT_EQ(http_post(backend->port(), "/api/queue/resume", "").result_int(), 200);
        const auto ended = batch_once_ended(backend->port());
        EXPECT_EQ(ended.at("state"), "done") << ended;
        EXPECT_EQ(streams_of(probe(dest / "Long/Long.mp4"), "video").at(0).at("height"), 720);
        EXPECT_FALSE(fs::exists(dest / "Long/Long.mp4.wayfold-part"));
    }
}
#endif

#ifndef _WIN32
// A drive pulled mid-conversion ends the batch as any copy's would: ffmpeg ended, nothing written
// to the system disk under the mount point it left.
TEST(ConvertDriveTest, ADrivePulledMidConversionEndsTheBatch) {
    if (!test_ffmpeg()) GTEST_SKIP() << "no ffmpeg on the PATH";
    if (auto why = enter_private_mounts()) GTEST_SKIP() << *why;
    TempDir dir;
    const fs::path clip = dir.path() / "local" / "Long.mkv";
    fs::create_directories(clip.parent_path());
    make_film(clip, 12, "1920x1080", {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20"}, {"-c:a", "ac3"}, 6);
    const fs::path drive = dir.path() / "drive";
    mount_tmpfs(drive, "256m");
    wayfold::AppConfig settings;
    settings.storage.ffmpeg_path = test_ffmpeg()->string();
    wayfold::save_config(dir.path() / "config.json", settings);
    TestServer server(context_for(dir.path() / "config.json"));
    const std::string request =
        bj::serialize(bj::object{{"items", bj::array{batch_item("movie-1", clip, drive, "Long/Long.mkv")}},
                                 {"skip_existing", false},
                                 {"quality", "720p"}});
    ASSERT_EQ(http_post(server.port(), "/api/queue/batch", request).result_int(), 200);
    ASSERT_TRUE(conversion_under_way(server.port()));
    pull_drive(drive, true);
    const auto record = batch_once_ended(server.port());
    EXPECT_EQ(record.at("state"), "failed");
    EXPECT_EQ(record.at("stopped").as_string(), "The drive that held " + drive.string() + " is no longer there");
    EXPECT_EQ(outcomes_of(record), std::vector<std::string>{"failed"});
    EXPECT_FALSE(ffmpeg_running_with(clip.string()));
    EXPECT_TRUE(fs::is_empty(drive));
}
#endif
