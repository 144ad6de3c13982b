/*
 * Owns one file descriptor and closes it on destruction; -1 marks an empty holder, the state that
 * move construction and release() leave behind.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace orvane {

// An open descriptor, closed with its holder.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // The old descriptor passes to `other` and stays open until that holder is destroyed or
        // releases it.
        std::swap(fd_, other.fd_);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace orvane
