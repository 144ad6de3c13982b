// Every argument kind decodes any payload without crashing, and every
// failure is the invalid-argument message for the key and command.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ipc/decode.h"

namespace {

using namespace orvane::ipc;

// Turns the input into one payload, raw bytes or parsed JSON by the lowest bit of its first byte,
// and decodes it as each argument kind in turn. A failure text without this prefix aborts, which
// the fuzzer reports as a crash. The key and command named here must match those used below.
const std::string kPrefix = "invalid args `k` for command `fuzz_command`: ";

template <class Kind>
void check(const Call& call, const Kind& kind) {
    const auto r = decode(call, kind);
    // Searching backwards from position 0 can match only at the start.
    if (!r.ok() && r.error().rfind(kPrefix, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Payload payload;
    if (data[0] & 1) {
        payload = Bytes(data + 1, data + size);
    } else {
        // The false turns parse exceptions into a discarded value.
        nlohmann::json parsed = nlohmann::json::parse(data + 1, data + size, nullptr, false);
        if (parsed.is_discarded()) return 0;
        payload = std::move(parsed);
    }
    const Call call{"fuzz_command", std::move(payload), nullptr, {}};
    check(call, Text{"k"});
    check(call, OptionalText{"k"});
    check(call, Flag{"k"});
    check(call, OptionalFlag{"k"});
    check(call, TextList{"k"});
    check(call, OptionalTextList{"k"});
    check(call, Blob{"k"});
    check(call, Unsigned32{"k"});
    return 0;
}
