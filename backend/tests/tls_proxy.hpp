// nginx on loopback as a TLS reverse proxy in front of the fake servers, with certificates made
// for the test by openssl: a test CA and its certificate for localhost, a self-signed one, an
// expired one and one for another name. Debian's nginx and openssl (scripts/setup installs them);
// the test is skipped where either is missing. The clients are pointed at the test CA through
// SSL_CERT_FILE, which OpenSSL reads in place of the system's store.
#pragma once
#include "temp_dir.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tls_proxy {

enum class Certificate { valid, self_signed, expired, other_name };

inline bool tools_present() {
    return std::system("command -v nginx >/dev/null 2>&1 || test -x /usr/sbin/nginx") == 0 &&
           std::system("command -v openssl >/dev/null 2>&1") == 0;
}

inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A loopback port free at the moment asked.
inline unsigned short free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// The certificates, made once in `dir`: <name>.pem and <name>.key for each, ca.pem the test CA.
class Certificates {
public:
    explicit Certificates(const std::filesystem::path& dir) : dir_(dir.string()) {
        const std::string d = "cd '" + dir_ + "' && ";
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string quiet = " >/dev/null 2>&1";
        run(d + "openssl req -x509 " + key + " -subj /CN=WayfoldTestCA -keyout ca.key -out ca.pem -days 2" + quiet);
        run(d + "mkdir -p newcerts && touch index.txt && echo 01 > serial && printf '" +
            "[ca]\\ndefault_ca=d\\n[d]\\ndir=.\\ndatabase=$dir/index.txt\\nnew_certs_dir=$dir/newcerts\\n"
            "serial=$dir/serial\\ndefault_md=sha256\\npolicy=p\\nunique_subject=no\\n[p]\\ncommonName=supplied\\n' "
            "> ca.cnf");
        run(d + "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > localhost.ext");
        run(d + "printf 'subjectAltName=DNS:other.test\\n' > other.ext");
        const auto sign = [&](const std::string& name, const std::string& subject, const std::string& ext,
                              const std::string& dates) {
            run(d + "openssl req " + key + " -subj " + subject + " -keyout " + name + ".key -out " + name + ".csr" +
                quiet);
            run(d + "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in " + name + ".csr -out " + name +
                ".pem -extfile " + ext + " " + dates + quiet);
        };
        sign("valid", "/CN=localhost", "localhost.ext", "-days 2");
        sign("expired", "/CN=localhost", "localhost.ext", "-startdate 20200101000000Z -enddate 20200102000000Z");
        sign("other_name", "/CN=other.test", "other.ext", "-days 2");
        run(d + "openssl req -x509 " + key + " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1" +
            " -keyout self_signed.key -out self_signed.pem -days 2" + quiet);
    }

    std::string ca() const { return dir_ + "/ca.pem"; }
    std::string pem(Certificate which) const { return dir_ + "/" + name(which) + ".pem"; }
    std::string key(Certificate which) const { return dir_ + "/" + name(which) + ".key"; }

    // The certificate's SHA-256 as openssl tells it, in lowercase hex.
    std::string sha256(Certificate which) const {
        const std::string out = dir_ + "/fingerprint.txt";
        run("openssl x509 -in '" + pem(which) + "' -noout -fingerprint -sha256 > '" + out + "'");
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        std::string hex;
        for (char c : line.substr(line.find('=') + 1))
            if (c != ':') hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return hex;
    }

    static std::string name(Certificate which) {
        switch (which) {
            case Certificate::valid: return "valid";
            case Certificate::self_signed: return "self_signed";
            case Certificate::expired: return "expired";
            case Certificate::other_name: return "other_name";
        }
        return "";
    }

private:
    std::string dir_;
};

// One nginx with a TLS port for each (certificate, upstream port) asked for, up until destroyed.
class Nginx {
public:
    struct Front {
        Certificate certificate;
        unsigned short upstream;
        bool tls = true;  // false: plain HTTP, for the measures against TLS
    };

    Nginx(const std::filesystem::path& dir, const Certificates& certificates, const std::vector<Front>& fronts)
        : dir_(dir.string()) {
        std::filesystem::create_directories(dir / "logs");
        std::string servers;
        for (const Front& front : fronts) {
            const unsigned short port = free_port();
            ports_.push_back(port);
            servers += "server { listen 127.0.0.1:" + std::to_string(port) + (front.tls ? " ssl" : "") + ";";
            if (front.tls)
                servers += " ssl_certificate " + certificates.pem(front.certificate) + "; ssl_certificate_key " +
                           certificates.key(front.certificate) + ";";
            servers += " location / { proxy_pass http://127.0.0.1:" + std::to_string(front.upstream) +
                       "; proxy_buffering off; proxy_http_version 1.1; proxy_set_header Connection \"\"; } }\n";
        }
        std::ofstream(dir / "nginx.conf")
            << "pid " << dir_ << "/nginx.pid; error_log " << dir_ << "/logs/error.log; worker_processes 1;\n"
            << "events { worker_connections 256; }\n"
            << "http { access_log off; client_body_temp_path " << dir_ << "/body; proxy_temp_path " << dir_
            << "/proxy; fastcgi_temp_path " << dir_ << "/fcgi; uwsgi_temp_path " << dir_ << "/uwsgi; scgi_temp_path "
            << dir_ << "/scgi;\n"
            << servers << "}\n";
        // As a daemon: nginx returns once it listens, and is stopped below by the pid it wrote.
        run("nginx -p '" + dir_ + "' -c '" + dir_ + "/nginx.conf' 2>'" + dir_ + "/logs/start.log'");
    }
    ~Nginx() { std::system(("nginx -p '" + dir_ + "' -c '" + dir_ + "/nginx.conf' -s stop 2>/dev/null").c_str()); }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // The port of the front at `index`, in the order given.
    unsigned short port(std::size_t index) const { return ports_.at(index); }

private:
    std::string dir_;
    std::vector<unsigned short> ports_;
};

}  // namespace tls_proxy
