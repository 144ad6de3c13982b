/*
 * Accepts a file only when one of the configured public keys confirms its detached signature. Hex
 * keys are first turned into raw bytes by usable_keys; verify_signature then reads the signature
 * and the file whole into memory and tries the keys in turn. Nothing is kept between calls.
 */
#include "commands/update_signature.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "commands/auto_update_internal.h"

namespace orvane::commands {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

// Takes exactly 64 hex digits in either case and packs each pair into one byte, high digit first:
// "1F" gives 1 << 4 | 15 = 31. A wrong length or a single bad digit rejects the key.
std::optional<std::string> decode_key(const std::string& hex) {
    if (hex.size() != kKeyBytes * 2) return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string raw;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        raw += char(high << 4 | low);
    }
    return raw;
}

bool signed_by(const std::string& raw_key, const std::string& data, const std::string& signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw_key.data()),
                                    raw_key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context) return false;
    // Ed25519 does its own hashing, so no digest is named, and the data has to go to
    // EVP_DigestVerify in one call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace

Result<std::vector<std::string>> usable_keys(const std::vector<std::string>& trusted_keys) {
    std::vector<std::string> keys;
    for (const std::string& hex : trusted_keys) {
        // A malformed key is skipped, so one bad entry does not disable the others.
        if (auto raw = decode_key(hex)) keys.push_back(std::move(*raw));
    }
    if (keys.empty()) return fail("未配置用于验证更新程序签名的公钥");
    return keys;
}

Status verify_signature(const std::filesystem::path& file, const std::filesystem::path& signature_file,
                        const std::vector<std::string>& trusted_keys) {
    using update_detail::text_of;
    auto keys = usable_keys(trusted_keys);
    if (!keys) return Error{keys.error()};
    std::error_code ec;
    if (!std::filesystem::exists(signature_file, ec)) return fail("缺少签名文件: " + text_of(signature_file));
    auto signature = update_detail::read_whole_file(signature_file, "读取签名文件失败: ", "读取签名文件失败: ");
    if (!signature) return Error{signature.error()};
    auto data = update_detail::read_whole_file(file, "读取待验证文件失败: ", "读取待验证文件失败: ");
    if (!data) return Error{data.error()};
    // A signature of any other length, such as 65 bytes with a trailing newline, gets the same
    // refusal as a wrong one.
    if (signature->size() == kSignatureBytes) {
        for (const std::string& key : *keys) {
            if (signed_by(key, *data, *signature)) return nullptr;
        }
    }
    return fail("签名验证失败: " + text_of(file));
}

}  // namespace orvane::commands
