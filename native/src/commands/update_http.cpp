/*
 * Performs one blocking GET with libcurl and hands the answer to the caller's handlers as it
 * arrives. http_get first refuses unsuitable addresses, then sets up a handle whose two callbacks
 * share one Transfer on its stack. on_header waits for the end of the final header block, sets
 * response_started and reports the size; on_body passes data on only after that. A bad status or a
 * handler stops the transfer by leaving a text in failure, which http_get prefers to curl's own
 * error.
 */
#include "commands/update_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <utility>

namespace orvane::commands {
namespace {

constexpr std::pair<long, std::string_view> kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Global setup has to come before other curl use and is not thread-safe in every build, so
// concurrent first calls wait here for a single initialisation.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

struct UrlHandle {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url{curl_url(), &curl_url_cleanup};

    std::string part(CURLUPart which) const {
        char* text = nullptr;
        // A part the address lacks comes back as an empty string, which matches no accepted scheme
        // or host.
        if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || !text) return {};
        // curl allocated the text, so it is copied before curl_free releases it.
        std::string out = text;
        curl_free(text);
        return out;
    }
};

// Why an address may not be fetched, or nothing when it may.
std::optional<std::string> refuse_address(const std::string& address) {
    UrlHandle parsed;
    // With flags of 0 curl guesses no scheme: example.com/a fails here instead of being taken for
    // http.
    if (const CURLUcode rc = curl_url_set(parsed.url.get(), CURLUPART_URL, address.c_str(), 0); rc != CURLUE_OK) {
        return std::string(curl_url_strerror(rc)) + ": " + address;
    }
    const std::string scheme = parsed.part(CURLUPART_SCHEME);
    if (scheme == "https") return std::nullopt;
    if (scheme == "http" && is_loopback_host(parsed.part(CURLUPART_HOST))) return std::nullopt;
    return "只允许 HTTPS 地址: " + address;
}

// What the two callbacks share through their user pointer; its pointers are borrowed and hold only
// while http_get runs.
struct Transfer {
    CURL* curl = nullptr;
    const HttpHandlers* handlers = nullptr;
    const HttpErrorTexts* texts = nullptr;
    bool response_started = false;
    std::optional<std::string> failure;  // a full error text that stopped the transfer
};

// Finds the end of the final response's header block; a redirect curl follows
// and interim 1xx answers come before it.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    // curl calls this once per header line, and an empty line ends a block. Once the response has
    // started, later lines such as trailers are ignored.
    if (t.response_started || (line != "\r\n" && line != "\n")) return length;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    // A 1xx block, such as 103, is followed by another, so the wait goes on.
    if (status < 200) return length;
    char* redirect = nullptr;
    curl_easy_getinfo(t.curl, CURLINFO_REDIRECT_URL, &redirect);
    if (status >= 300 && status < 400 && redirect) return length;
    t.response_started = true;
    if (status > 299) {
        t.failure = std::string(t.texts->status) + "HTTP " + std::to_string(status) + " " +
                    std::string(http_reason_phrase(status));
        // Taking fewer bytes than given makes curl abort; http_get then returns the text in
        // failure, for example one ending in HTTP 404 Not Found.
        return 0;
    }
    // Stays negative when no length was declared; the handler then gets 0, the same as for a
    // declared length of 0.
    curl_off_t declared = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (t.handlers->on_response) {
        t.failure = t.handlers->on_response(declared > 0 ? uint64_t(declared) : 0);
        if (t.failure) return 0;
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t.response_started) return length;  // the body of a redirect or an interim answer
    if (t.handlers->on_chunk) {
        t.failure = t.handlers->on_chunk({data, length});
        if (t.failure) return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

}  // namespace

std::string_view http_reason_phrase(long status) {
    for (const auto& [code, phrase] : kReasonPhrases) {
        if (code == status) return phrase;
    }
    // Codes outside the table, such as 599, get this text, so the result is never empty.
    return "<unknown status code>";
}

Status http_get(const std::string& url, const HttpOptions& options, const HttpErrorTexts& texts,
                const HttpHandlers& handlers) {
    init_curl_once();
    if (auto reason = refuse_address(url)) return fail(std::string(texts.request) + *reason);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return fail(std::string(texts.client) + "curl_easy_init failed");

    Transfer transfer{curl.get(), &handlers, &texts, false, std::nullopt};
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    CURLcode setup = CURLE_OK;
    // curl_easy_setopt is variadic and cannot convert its argument, so numbers must go in as long.
    // After a first failure the remaining options are skipped and that error is kept for the check
    // below.
    const auto set = [&](CURLoption option, auto value) {
        if (setup == CURLE_OK) setup = curl_easy_setopt(c, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, long(options.timeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, long(options.idle.count()));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    if (!options.ca_file.empty()) set(CURLOPT_CAINFO, options.ca_file.c_str());
    if (setup != CURLE_OK) return fail(std::string(texts.client) + curl_easy_strerror(setup));

    const CURLcode rc = curl_easy_perform(c);
    // Comes before rc because a callback that stops the transfer leaves curl with only a generic
    // error.
    if (transfer.failure) return fail(std::move(*transfer.failure));
    if (rc != CURLE_OK) {
        // The buffer starts zeroed, so a first byte of 0 means curl wrote no detail and its
        // general text for rc serves.
        const std::string cause = error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(rc);
        return fail(std::string(transfer.response_started ? texts.body : texts.request) + cause);
    }
    // Success from curl without an accepted final header block still counts as a failed request.
    if (!transfer.response_started) return fail(std::string(texts.request) + "no response");
    return nullptr;
}

}  // namespace orvane::commands
