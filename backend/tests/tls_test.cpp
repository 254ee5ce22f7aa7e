// The three servers over HTTPS, through nginx on loopback in front of the fake servers: a
// certificate the trust store vouches for is taken by name or address, one that fails the check is
// refused and shown, and taken once trusted; plain HTTP and TLS that meet say which to switch.
#include "core/config.hpp"
#include "fake_support.hpp"
#include "posix_only.hpp"
#include "test_server.hpp"
#include "tls_proxy.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace wayfold;
namespace bj = boost::json;
using tls_proxy::Certificate;

namespace tls_test {

// What the suite shares: the certificates take a while to make.
struct Shared {
    TempDir dir;
    std::unique_ptr<tls_proxy::Certificates> certificates;
};
Shared* shared = nullptr;

class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifndef _WIN32  // the Windows build takes its roots from the Windows store, which a test does not fill
        if (!tls_proxy::tools_present()) return;
        shared = new Shared;
        shared->certificates = std::make_unique<tls_proxy::Certificates>(shared->dir.path());
        // The clients' trust store: the test CA alone, read when the first TLS context is made.
        ::setenv("SSL_CERT_FILE", shared->certificates->ca().c_str(), 1);
        ::setenv("SSL_CERT_DIR", shared->dir.path().c_str(), 1);
#endif
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        SKIP_ON_WINDOWS("nginx and openssl are run by the Linux tests");
        if (!shared) GTEST_SKIP() << "nginx or openssl is missing: scripts/setup installs them";
        nginx_ = std::make_unique<tls_proxy::Nginx>(
            nginx_dir_.path(), *shared->certificates,
            std::vector<tls_proxy::Nginx::Front>{{Certificate::valid, fake_.radarr().port()},
                                                 {Certificate::valid, fake_.sonarr().port()},
                                                 {Certificate::valid, fake_.plex().port()},
                                                 {Certificate::self_signed, fake_.radarr().port()},
                                                 {Certificate::expired, fake_.sonarr().port()},
                                                 {Certificate::other_name, fake_.plex().port()},
                                                 {Certificate::self_signed, fake_.plex().port()}});
    }

    unsigned short front(std::size_t index) const { return nginx_->port(index); }
    bj::value check(const std::string& server, bj::object values) {
        const auto r = http_post(app_.port(), "/api/settings/check/" + server, bj::serialize(values));
        EXPECT_EQ(r.result_int(), 200) << r.body();
        return bj::parse(r.body());
    }
    static bj::object values(const std::string& server, const std::string& host, unsigned short port, bool https,
                             const std::string& trusted = "") {
        bj::object out{{"host", host}, {"port", port}, {"https", https}, {"certificate_sha256", trusted}};
        out[server == "plex" ? "token" : "api_key"] = server == "plex" ? PLEX_TOKEN : API_KEY;
        return out;
    }

    fake::FakeMediaServer fake_{fake_options()};
    TempDir dir_;
    TempDir nginx_dir_;
    std::unique_ptr<tls_proxy::Nginx> nginx_;
    TestServer app_{context_for(dir_.path() / "config.json")};
};

}  // namespace tls_test

using tls_test::Tls;

TEST_F(Tls, EachServerIsReachedOverHttpsWithItsCertificateChecked) {
    struct Case {
        const char* server;
        std::size_t front;
        const char* host;
    };
    const Case cases[] = {
        {"radarr", 0, "localhost"},
        {"sonarr", 1, "localhost"},
        {"plex", 2, "localhost"},
        {"radarr", 0, "127.0.0.1"},  // the address is in the certificate too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " at " + c.host);
        EXPECT_EQ(check(c.server, values(c.server, c.host, front(c.front), true)), bj::parse(R"({"connected":true})"));
    }

    // The catalogues and the watched state as saved settings reach them, over TLS.
    AppConfig config;
    config.radarr = {"localhost", front(0), API_KEY, "", true, ""};
    config.sonarr = {"localhost", front(1), API_KEY, "", true, ""};
    config.plex = {"localhost", front(2), PLEX_TOKEN, true, ""};
    save_config(dir_.path() / "config.json", config);
    fake_.plex().set_paging({.required = true, .cap = 1});
    for (const char* target : {"/api/movies", "/api/shows", "/api/plex/watched"}) {
        const auto r = http_get(app_.port(), target);
        EXPECT_EQ(r.result_int(), 200) << target << ": " << r.body();
        EXPECT_GT(r.body().size(), 40u) << target << ": " << r.body();
    }
    for (fake::FakeService* service : {&fake_.radarr(), &fake_.sonarr(), &fake_.plex()})
        EXPECT_FALSE(service->requests().empty()) << "reached through nginx";
}

// A certificate that fails the check is refused before any request is sent, and shown so that the
// user may trust it; exactly that one is taken from then on.
TEST_F(Tls, ACertificateThatFailsTheCheckIsShownAndTakenOnceTrusted) {
    struct Case {
        const char* server;
        std::size_t front;
        Certificate certificate;
        const char* says;
    };
    const Case cases[] = {
        {"radarr", 3, Certificate::self_signed, "(self-signed certificate)"},
        {"sonarr", 4, Certificate::expired, "(certificate has expired)"},
        {"plex", 5, Certificate::other_name, "(it is for another name)"},
        {"plex", 6, Certificate::self_signed, "(self-signed certificate)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + tls_proxy::Certificates::name(c.certificate));
        fake_.radarr().clear_requests();
        fake_.sonarr().clear_requests();
        fake_.plex().clear_requests();
        const std::string sha256 = tls_test::shared->certificates->sha256(c.certificate);

        const bj::value refused = check(c.server, values(c.server, "localhost", front(c.front), true));
        EXPECT_EQ(refused.at("connected"), false);
        const std::string error(refused.at("error").as_string());
        EXPECT_EQ(error,
                  "The certificate of localhost:" + std::to_string(front(c.front)) + " is not trusted " + c.says);
        EXPECT_EQ(refused.at("certificate").at("sha256"), bj::string(sha256));
        EXPECT_EQ(refused.at("certificate").at("subject"),
                  c.certificate == Certificate::other_name ? "CN=other.test" : "CN=localhost");
        EXPECT_EQ(refused.at("certificate").at("not_after").as_string().size(), 20u) << refused;
        EXPECT_TRUE(fake_.radarr().requests().empty() && fake_.sonarr().requests().empty() &&
                    fake_.plex().requests().empty())
            << "nothing, and no key, was sent through";

        EXPECT_EQ(check(c.server, values(c.server, "localhost", front(c.front), true, sha256)).at("connected"), true);
        const bj::value other =
            check(c.server, values(c.server, "localhost", front(c.front), true, std::string(64, 'a')));
        EXPECT_EQ(other.at("connected"), false);
        EXPECT_NE(other.at("error").as_string().find("it is not the one trusted in the settings"), bj::string::npos);
    }

    // The old test route keeps its record, the certificate beside it.
    const auto r = http_post(app_.port(), "/api/settings/test/radarr",
                             bj::serialize(values("radarr", "localhost", front(3), true)));
    const bj::value answer = bj::parse(r.body());
    EXPECT_EQ(answer.at("connected"), false);
    EXPECT_TRUE(answer.as_object().contains("certificate"));
}

// Plain HTTP to a TLS port, and TLS to a plain one, each say which way to turn the switch.
TEST_F(Tls, PlainHttpAndTlsThatMeetSayWhichToSwitch) {
    struct Case {
        const char* server;
        unsigned short port;
        bool https;
        const char* says;
    };
    const Case cases[] = {
        {"radarr", front(0), false, "This server asks for HTTPS: switch it on"},
        {"plex", front(2), false, "This server asks for HTTPS: switch it on"},
        {"sonarr", fake_.sonarr().port(), true,
         "This server does not answer HTTPS: if it serves plain HTTP, switch "
         "HTTPS off"},
        {"plex", fake_.plex().port(), true,
         "This server does not answer HTTPS: if it serves plain HTTP, switch "
         "HTTPS off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " at " + std::to_string(c.port));
        const bj::value answer = check(c.server, values(c.server, "localhost", c.port, c.https));
        EXPECT_EQ(answer, (bj::object{{"connected", false}, {"error", c.says}}));
        EXPECT_EQ(bj::serialize(answer).find(c.server == std::string("plex") ? PLEX_TOKEN : API_KEY),
                  std::string::npos);
    }
}
