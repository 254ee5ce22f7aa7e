/*
 * Asks a Sonarr server for its series and for one series' episodes, and turns each JSON item into
 * a record. Both calls hand get_list a path, the shape of the members wanted, a label and a
 * reader; the reader answers nullopt for an item that is to be left out. That is how series and
 * episodes without files are dropped. The members a reader asks for by name are also named in its
 * shape, and the two must be changed together.
 */
#include "services/sonarr.hpp"

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

const net::Shape SERIES_SHAPE{
    {"id", {}},
    {"title", {}},
    {"year", {}},
    {"tvdbId", {}},
    {"genres", {}},
    {"network", {}},
    {"statistics", {{"sizeOnDisk", {}}}},
    {"images", {{"coverType", {}}, {"remoteUrl", {}}}},
    {"tags", {}},
    {"runtime", {}},
    {"seasons",
     {{"seasonNumber", {}}, {"statistics", {{"episodeFileCount", {}}, {"totalEpisodeCount", {}}, {"sizeOnDisk", {}}}}}},
};

const net::Shape EPISODE_SHAPE{
    {"hasFile", {}},
    {"episodeFile", net::Shape{{"path", {}}, {"size", {}}, {"mediaInfo", media_info_shape()}}.noting_size()},
    {"id", {}},
    {"seriesId", {}},
    {"seasonNumber", {}},
    {"episodeNumber", {}},
    {"title", {}},
    {"runtime", {}},
};

// A missing, null or 0 run time reads as 0.
std::int64_t runtime_minutes(const net::AnswerObject& item) { return item.int_or("runtime", 0); }

// Missing statistics leave the counts at 0, so such a season is dropped like an empty one. Season
// 2 with 3 of 10 episodes on disk is kept; season 0 with 3 files is not.
std::optional<SeasonRecord> read_season(const net::AnswerObject& season) {
    SeasonRecord record;
    record.seasonNumber = season.required_int("seasonNumber");
    if (const auto statistics = season.object_or_none("statistics")) {
        record.episodeFileCount = statistics->int_or("episodeFileCount", 0);
        record.totalEpisodeCount = statistics->int_or("totalEpisodeCount", 0);
        record.sizeOnDisk = statistics->int_or("sizeOnDisk", 0);
    }
    // Specials are never listed, nor seasons without a file on disk.
    if (record.seasonNumber <= 0 || record.episodeFileCount <= 0) return std::nullopt;
    return record;
}

// A series with no episode file in a numbered season is left out.
std::optional<ShowRecord> read_show(const net::AnswerObject& item) {
    ShowRecord show;
    show.id = item.required_int("id");
    show.title = item.required_string("title");
    if (item.present("year")) show.year = item.int_or("year", 0);
    show.tvdbId = item.int_or("tvdbId", 0);
    show.genres = item.strings_or_empty("genres");
    // An absent key and a null one must end up different here, so the member is looked up before
    // its text is read.
    if (const auto network = item.member("network"))
        show.network = network->is_null() ? std::nullopt : std::optional(item.required_string("network"));
    else
        show.network = "";
    // The server's own total for the series, not the sum of the seasons kept below; the two can
    // differ, as when specials take up space.
    if (const auto statistics = item.object_or_none("statistics"))
        show.sizeOnDisk = statistics->int_or("sizeOnDisk", 0);
    show.posterUrl = first_poster(item);
    show.tags = item.ints_or_empty("tags");
    show.runtimeMinutes = runtime_minutes(item);
    for (const net::AnswerObject season : item.objects("seasons"))
        if (auto record = read_season(season)) show.seasons.push_back(*record);
    if (show.seasons.empty()) return std::nullopt;
    return show;
}

std::optional<EpisodeRecord> read_episode(const net::AnswerObject& item) {
    // Comes first: an episode without a file is skipped before any of its fields is required, and
    // the dereferences of file below rely on this test.
    if (!has_file(item, "episodeFile")) return std::nullopt;
    const auto file = item.object_or_none("episodeFile");

    EpisodeRecord episode;
    episode.id = item.required_int("id");
    episode.seriesId = item.required_int("seriesId");
    episode.seasonNumber = item.required_int("seasonNumber");
    episode.episodeNumber = item.required_int("episodeNumber");
    episode.title = item.string_or("title", "");
    episode.runtimeMinutes = runtime_minutes(item);
    episode.filePath = file->required_string("path");
    episode.fileSizeBytes = file->required_int("size");
    episode.media = read_media_summary(*file, episode.fileSizeBytes);
    return episode;
}

}  // namespace

SonarrClient::SonarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                           const std::string& base_url, net::Timeouts timeouts, net::Tls tls)
    : ArrClient(SERVICE, host, port, api_key, base_url, timeouts, std::move(tls)) {}

asio::awaitable<std::vector<ShowRecord>> SonarrClient::get_series() {
    co_return co_await get_list("/api/v3/series", SERIES_SHAPE, "Sonarr series list", read_show);
}

asio::awaitable<std::vector<EpisodeRecord>> SonarrClient::get_episodes(std::int64_t series_id) {
    // The second parameter asks Sonarr to embed episodeFile, where read_episode finds the path and
    // size. The string lives in the coroutine frame until get_list is done.
    const std::string path = "/api/v3/episode?seriesId=" + std::to_string(series_id) + "&includeEpisodeFile=true";
    co_return co_await get_list(path, EPISODE_SHAPE, "Sonarr episode list", read_episode);
}

}  // namespace wayfold::services
