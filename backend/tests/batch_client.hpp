// What the tests of the batch the backend owns say to it: the items of a batch, and its record
// once it has ended.
#pragma once
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

inline boost::json::object batch_item(const std::string& id, const std::filesystem::path& src,
                                      const std::filesystem::path& dest_dir, const std::string& relative) {
    return {{"id", id},
            {"label", "Label " + id},
            {"src_path", src.string()},
            {"dest_dir", dest_dir.string()},
            {"relative_path", relative}};
}

inline std::string batch_body(boost::json::array items) {
    return boost::json::serialize(boost::json::object{{"items", std::move(items)}, {"skip_existing", false}});
}

// GET /api/queue/batch once it has left "running"; a hang guard, not a measure of speed.
inline boost::json::object batch_once_ended(unsigned short port) {
    for (int i = 0; i < 12000; ++i) {
        const auto response = http_get(port, "/api/queue/batch");
        if (response.result_int() == 200) {
            boost::json::object record = boost::json::parse(response.body()).as_object();
            if (record.at("state") != "running") return record;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the batch did not end";
    return {};
}

// The events of a stream body, each as its JSON object.
inline std::vector<boost::json::object> events_in(const std::string& body) {
    std::vector<boost::json::object> events;
    for (std::size_t at = 0; (at = body.find("data: ", at)) != std::string::npos;) {
        const std::size_t end = body.find("\n\n", at);
        events.push_back(boost::json::parse(body.substr(at + 6, end - at - 6)).as_object());
        at = end;
    }
    return events;
}

inline std::vector<std::string> outcomes_of(const boost::json::object& record) {
    std::vector<std::string> outcomes;
    for (const auto& item : record.at("items").as_array()) outcomes.emplace_back(item.at("outcome").as_string());
    return outcomes;
}
