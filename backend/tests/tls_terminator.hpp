// A TLS front for one of the fake servers, in the test's own process, for the systems where nginx
// cannot be run beside the test (the Windows build under Wine): a self-signed certificate for
// localhost made here with OpenSSL, and each connection's bytes passed on to the fake's plain port.
#pragma once
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <thread>

// Puts TLS in front of a plain loopback port so a test can speak HTTPS to a fake server. The
// constructor makes a key and a certificate signed with that key, hands both to the TLS context,
// queues the accept loop and starts the one thread that runs it. Each accepted connection gets its
// own coroutine, which does the handshake, connects to the upstream port and then copies bytes
// both ways until one direction ends. The destructor stops the loop and joins the thread before it
// frees the certificate and key.
class TlsTerminator {
public:
    explicit TlsTerminator(unsigned short upstream)
        : upstream_(upstream), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        key_ = EVP_EC_gen("P-256");
        certificate_ = X509_new();
        if (!key_ || !certificate_) throw std::runtime_error("no key or certificate");
        // The field counts from zero, so 2 means X.509 version 3, the version that may carry
        // extensions such as the names below.
        X509_set_version(certificate_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate_), 0);
        // Valid from now for 2 * 86400 = 172,800 seconds, which is two days.
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 2 * 86400);
        X509_set_pubkey(certificate_, key_);
        auto* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed.
        X509_set_issuer_name(certificate_, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate_, certificate_, nullptr, nullptr, 0);
        X509_EXTENSION* names =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        X509_add_ext(certificate_, names, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(names);
        // The signature covers the fields set above, so it has to come after them.
        X509_sign(certificate_, key_, EVP_sha256());
        // The context takes references of its own; the destructor still releases ours.
        SSL_CTX_use_certificate(tls_.native_handle(), certificate_);
        SSL_CTX_use_PrivateKey(tls_.native_handle(), key_);

        // Queued before the thread starts: run() returns at once when it finds no work.
        boost::asio::co_spawn(io_, accept(), boost::asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~TlsTerminator() {
        // An accept is normally pending, so without stop() run() would not return and join() would
        // hang.
        io_.stop();
        thread_.join();
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    TlsTerminator(const TlsTerminator&) = delete;
    TlsTerminator& operator=(const TlsTerminator&) = delete;

    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    // Still owned by this object, so the pointer is good only during its lifetime.
    X509* certificate() const { return certificate_; }

private:
    using tcp = boost::asio::ip::tcp;
    // Errors arrive as the first element of the awaited tuple instead of being thrown.
    static constexpr auto nothrow = boost::asio::as_tuple(boost::asio::use_awaitable);

    boost::asio::awaitable<void> accept() {
        while (true) {
            auto [ec, socket] = co_await acceptor_.async_accept(nothrow);
            if (ec) co_return;
            boost::asio::co_spawn(io_, pass_on(std::move(socket)), boost::asio::detached);
        }
    }

    template <class From, class To>
    static boost::asio::awaitable<void> copy(From& from, To& to) {
        std::array<char, 64 * 1024> buffer;
        while (true) {
            auto [read_ec, n] = co_await from.async_read_some(boost::asio::buffer(buffer), nothrow);
            if (read_ec) co_return;
            auto [write_ec, written] =
                co_await boost::asio::async_write(to, boost::asio::buffer(buffer.data(), n), nothrow);
            if (write_ec) co_return;
        }
    }

    boost::asio::awaitable<void> pass_on(tcp::socket socket) {
        using namespace boost::asio::experimental::awaitable_operators;
        auto tls = std::make_shared<boost::asio::ssl::stream<tcp::socket>>(std::move(socket), tls_);
        // The upstream is connected only after this succeeds, so a client that rejects the
        // certificate never reaches the fake.
        auto [handshake_ec] = co_await tls->async_handshake(boost::asio::ssl::stream_base::server, nothrow);
        if (handshake_ec) co_return;
        auto plain = std::make_shared<tcp::socket>(io_);
        auto [connect_ec] =
            co_await plain->async_connect({boost::asio::ip::make_address("127.0.0.1"), upstream_}, nothrow);
        if (connect_ec) co_return;
        // Either side closing ends both.
        co_await (copy(*tls, *plain) || copy(*plain, *tls));
    }

    unsigned short upstream_;
    boost::asio::io_context io_{1};
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
    tcp::acceptor acceptor_;
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
    std::thread thread_;
};
