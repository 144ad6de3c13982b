/*
 * Builds random names character by character, using a generator that each thread seeds once, on
 * its first call.
 */
#include "commands/random_name.h"

#include <random>
#include <string_view>

namespace orvane::commands {

std::string random_alphanumeric(std::size_t length) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // Both bounds are inclusive, so indexes run from 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string out(length, ' ');
    for (char& c : out) c = kAlphabet[pick(generator)];
    return out;
}

}  // namespace orvane::commands
