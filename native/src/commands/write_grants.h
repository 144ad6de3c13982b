#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// A place the user chose in one of the program's own dialogs: a file to write, or a folder to
// write beneath. Kept resolved, so another spelling of a place is the place.
struct WriteGrant {
    enum class Kind : char { file = 'F', folder = 'D' };
    Kind kind;
    std::filesystem::path path;
    bool operator==(const WriteGrant&) const = default;
};

// The places chosen, kept in one small file, so that a file chosen in an earlier session (a
// recent project, the auto-save of an opened file) and a kept development folder stay writable.
// Several program processes share the file: each change is made under a lock over what the file
// holds then, so none loses another's. The most recently chosen or used come first, at most
// kMostWriteGrants of them.
class WriteGrants {
public:
    explicit WriteGrants(std::filesystem::path store_file);

    void grant(WriteGrant grant);
    // `resolved` is a granted file, or lies in or beneath a granted folder. The grant that covers
    // it moves to the front, once in this registry's life, so what is in use is not dropped.
    bool covers(const std::filesystem::path& resolved);
    // `resolved` is itself a granted folder.
    bool is_granted_folder(const std::filesystem::path& resolved);
    const std::filesystem::path& store_file() const { return store_; }

private:
    const WriteGrant* find(const std::filesystem::path& resolved, bool folders_only) const;
    // Under the file lock: what the file holds now with `first` in front, written back.
    void put_first(const WriteGrant& first);
    // What the file holds, and this process's own grants besides.
    void take(std::vector<WriteGrant> from_store);

    std::filesystem::path store_;
    std::mutex mutex_;
    std::vector<WriteGrant> known_;
    // granted or used in this process
    std::vector<WriteGrant> used_;
};

inline constexpr std::size_t kMostWriteGrants = 200;

// Where `path` really lands when written: absolute, with dot segments and links resolved, also a
// chain of links at its last name that ends in nothing yet. Fails with the cause text for a NUL,
// a path naming no entry (a root), or a loop of links.
Result<std::filesystem::path> landing_place(std::string_view path);

// The grants of the user of this process, kept in the program's data folder.
WriteGrants& user_write_grants();

// Remembers what the user chose in a dialog; what does not resolve is not kept.
void grant_chosen_file(const std::string& file);
void grant_chosen_folder(const std::string& folder);

// The one rule for the commands that write where the page names: the place where `path` lands,
// when it is a file or lies beneath a folder the user chose, or lies in a root the program owns
// (its private temp root, its cache folder, its default development folder); never in the
// program's own state, wherever that lies: the folder that keeps the grants, the web view's
// storage and cache, the update log, the node_modules cache, an update's folders and the
// program's files beside its executable. Otherwise the bare cause: `refusal` (or the own state's
// words) and the path.
inline constexpr std::string_view kRefusedWriteText = "拒绝写入未在文件对话框中选择的位置: ";
inline constexpr std::string_view kRefusedFolderText = "拒绝写入未在文件夹对话框中选择的位置: ";
inline constexpr std::string_view kRefusedOwnStateText = "拒绝写入程序自身的数据: ";
// Nor in a folder that holds an update's download or its unpacked files: an install takes those as
// the program left them.
inline constexpr std::string_view kRefusedUpdateFolderText = "拒绝写入存放更新文件的目录: ";
Result<std::filesystem::path> check_page_write(std::string_view path, std::string_view refusal = kRefusedWriteText);
// The same rule for a folder the page has made: a root the program owns may be made itself, as
// the default development folder is before anything is written in it.
Result<std::filesystem::path> check_page_folder(std::string_view path);
// The same rule for each place a command writes beneath `folder` (resolved), a folder one of the
// above admitted: `below`, relative, where it lands beneath the folder with links followed, unless
// it is the program's own state (looked up once, for the many places of one command). Landing
// elsewhere through a link is refused with `refusal`.
class PageWriteFolder {
public:
    explicit PageWriteFolder(std::filesystem::path folder, std::string_view refusal = kRefusedFolderText);
    Result<std::filesystem::path> check(const std::filesystem::path& below) const;

private:
    std::filesystem::path folder_;
    std::string refusal_;
    std::vector<std::filesystem::path> own_;
    Result<std::filesystem::path> temp_root_;
    std::optional<bool> in_update_folder_;
};
// The resolved `place` holds some of the program's own state: replacing it would remove that.
bool holds_own_state(const std::filesystem::path& place);

// The program's default development folder, relative to its data folder.
inline constexpr std::string_view kDefaultDevFolderName = "external-components";

}  // namespace orvane::commands
