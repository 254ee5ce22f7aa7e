// The real backend application on a loopback port, run on its own threads for the length of a
// test, and a small blocking HTTP client to talk to it.
#pragma once
#include "app/app.hpp"
#include "http/application.hpp"
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// The context of a backend whose settings are the file `config`, the rest as at start. Built in a
// function: GCC 12 can leave members of an aggregate built in a member initializer unset.
inline wayfold::AppContext context_for(const std::filesystem::path& config,
                                       std::optional<wayfold::FrontendFiles> frontend = {}) {
    wayfold::AppContext context;
    context.settings = std::make_shared<wayfold::services::SettingsStore>(config);
    context.frontend = std::move(frontend);
    return context;
}

class TestServer {
public:
    explicit TestServer(wayfold::AppContext context)
        : context_(with_workers(std::move(context), pool_.get_executor(), copy_pool_.get_executor())),
          app_(wayfold::build_router(context_), pool_.get_executor()),
          acceptor_(wayfold::http::bind_loopback(loop_.get_executor(), 0)) {
        app_.set_port(acceptor_.local_endpoint().port());
        boost::asio::co_spawn(loop_, wayfold::http::serve(acceptor_, app_), boost::asio::detached);
        thread_ = std::thread([this] { loop_.run(); });
    }
    ~TestServer() {
        boost::asio::post(loop_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            loop_.stop();
        });
        thread_.join();
        pool_.join();
        copy_pool_.join();
    }
    unsigned short port() const { return app_.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
    const wayfold::AppContext& context() const { return context_; }

private:
    static wayfold::AppContext with_workers(wayfold::AppContext context, boost::asio::any_io_executor worker,
                                            boost::asio::any_io_executor copies) {
        context.worker = std::move(worker);
        context.copies = std::move(copies);
        return context;
    }

    boost::asio::io_context loop_{1};
    boost::asio::thread_pool pool_{2};
    boost::asio::thread_pool copy_pool_{2};
    wayfold::AppContext context_;
    wayfold::http::Application app_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

using TestResponse = boost::beast::http::response<boost::beast::http::string_body>;

// One request on a fresh connection; the Host header names the server unless `headers` sets it.
inline TestResponse http_request(unsigned short port, boost::beast::http::verb method, const std::string& target,
                                 const std::string& body = {},
                                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    namespace bhttp = boost::beast::http;
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    bhttp::request<bhttp::string_body> request{method, target, 11};
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    if (!body.empty()) request.set(bhttp::field::content_type, "application/json");
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    bhttp::write(stream, request);
    boost::beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(1ull << 32);
    bhttp::read(stream, buffer, parser);
    return parser.release();
}

inline TestResponse http_get(unsigned short port, const std::string& target) {
    return http_request(port, boost::beast::http::verb::get, target);
}
inline TestResponse http_post(unsigned short port, const std::string& target, const std::string& body) {
    return http_request(port, boost::beast::http::verb::post, target, body);
}
