/*
 * Lets update code be run against real HTTP, TLS, hashes and signatures without leaving the
 * machine. A test sets the routes on a LoopbackServer, calls start, and only then asks for URLs,
 * because the port is unknown until the bind. The PEM files of a TestCertificate can be loaded by
 * a TLS server handed to LoopbackServer. SigningKey and sha256_hex produce the signature, public
 * key and hash that describe the served bytes.
 */
#pragma once

// Loopback HTTP(S) servers, keys and scratch folders for the update tests.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "scratch.h"

namespace update_test {

namespace fs = std::filesystem;

// Writes a file, creating the folders above it.
inline void put_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    write_file(path, content);
}

// The SHA-256 of `data` in lower-case hex, as an update's expected hash is given.
inline std::string sha256_hex(const std::string& data) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    // The high half of the byte comes first: 0xa7 adds "a", then "7". The 32 bytes give 64 digits.
    for (unsigned char b : digest) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 0xf];
    return hex;
}

// Serves on 127.0.0.1 from a thread of its own for the life of the object.
class LoopbackServer {
public:
    // The scheme only changes the text of base(). For HTTPS the caller passes a TLS server
    // together with "https".
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                            std::string scheme = "http")
        : server_(std::move(server)), scheme_(std::move(scheme)) {
        server_->set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
    }
    // The stop makes listen_after_bind return, so the join can finish; destroying a std::thread
    // that is still joinable would end the process. A server that was never started has no thread
    // to join.
    ~LoopbackServer() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    httplib::Server& routes() { return *server_; }

    // Call after the routes are set.
    void start() {
        // Binding here rather than on the thread means port_ is set before start returns. The wait
        // below holds the caller until the server is listening, so that requests and stop() find
        // it running.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::string base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }
    int requests() const { return requests_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::thread thread_;
    int port_ = 0;
    // Atomic because the logger counts on the server's threads while the test reads.
    std::atomic<int> requests_{0};
};

// A self-signed certificate for 127.0.0.1 and localhost, written as PEM files.
struct TestCertificate {
    fs::path cert_file;
    fs::path key_file;

    explicit TestCertificate(const fs::path& folder) : cert_file(folder / "cert.pem"), key_file(folder / "key.pem") {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, which extensions need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until a day from now, so a small clock difference does no harm.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // A client that connects by address is matched against the IP entry, not the common name.
        // CA:TRUE lets the certificate be trusted as its own issuer.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes last, since the signature covers every field and extension set above.
        X509_sign(cert, key, EVP_sha256());
        FILE* out = std::fopen(cert_file.c_str(), "w");
        PEM_write_X509(out, cert);
        std::fclose(out);
        out = std::fopen(key_file.c_str(), "w");
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// An Ed25519 key pair that signs test files.
class SigningKey {
public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    std::string public_hex() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            out += kHex[raw[i] >> 4];
            out += kHex[raw[i] & 0xf];
        }
        return out;
    }

    std::string sign(const std::string& data) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The digest is null because Ed25519 does its own hashing; it also takes the message in
        // one EVP_DigestSign call, with no updates.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get());
        // An Ed25519 signature is 64 raw bytes, returned as they are and not as hex.
        std::string signature(64, '\0');
        size_t length = signature.size();
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace update_test
