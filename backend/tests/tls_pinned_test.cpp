// The clients over TLS to a self-signed front in this process, on every system the tests run on
// (Wine too, where nginx is not at hand): refused with the certificate shown until exactly that
// certificate is trusted, then every request goes through.
#include "fake_support.hpp"
#include "net/tls.hpp"
#include "services/plex_client.hpp"
#include "services/radarr.hpp"
#include "tls_terminator.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
using namespace std::chrono_literals;

TEST(TlsPinned, ASelfSignedCertificateIsTakenOnlyOnceTrusted) {
    fake::FakeMediaServer fake{fake_options()};
    TlsTerminator radarr_front(fake.radarr().port());
    TlsTerminator plex_front(fake.plex().port());
    Loop loop;
    const std::string trusted = net::certificate_info(radarr_front.certificate()).sha256;
    ASSERT_EQ(trusted.size(), 64u);

    struct Case {
        std::string pinned;
        bool connected;
    };
    for (const Case& c : {Case{"", false}, Case{trusted, true}, Case{std::string(64, '0'), false}}) {
        SCOPED_TRACE(c.pinned);
        services::RadarrClient radarr("localhost", radarr_front.port(), API_KEY, "", net::Timeouts::all(5s),
                                      net::Tls{true, c.pinned});
        const auto result = loop.run(radarr.check_connection());
        loop.run(radarr.aclose());
        EXPECT_EQ(result.connected, c.connected) << result.error.value_or("");
        if (c.connected) continue;
        ASSERT_TRUE(result.certificate);
        EXPECT_EQ(result.certificate->sha256, trusted);
        EXPECT_EQ(result.certificate->subject, "CN=localhost");
        EXPECT_NE(result.error->find("(self-signed certificate"), std::string::npos) << *result.error;
    }
    EXPECT_EQ(fake.radarr().requests().size(), 1u) << "only the trusted connection sent a request";

    // Every page of every listing over the same trusted connection.
    fake.plex().set_paging({.required = true, .cap = 1});
    services::PlexClient plex("localhost", plex_front.port(), PLEX_TOKEN, net::Timeouts::all(5s),
                              services::PLEX_ID_BUDGET,
                              net::Tls{true, net::certificate_info(plex_front.certificate()).sha256});
    const auto watched = loop.run(plex.get_watched());
    loop.run(plex.aclose());
    EXPECT_EQ(watched.movies, (std::set<std::int64_t>{181812, 812, 603}));
    EXPECT_EQ(watched.episodes.size(), 2u);
}
