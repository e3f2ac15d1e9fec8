#include "engine/io/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "engine/os/os.h"

namespace engine::io {
namespace {

// A temporary file of an atomic write: the target's name, this mark and random hex digits.
constexpr std::string_view TEMP_MARK = ".tmp-";
constexpr size_t TEMP_DIGITS = 12;
// Free names tried after the wanted one ("x-2" to "x-10000") before giving up.
constexpr int FREE_NAME_TRIES = 10000;

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string temp_name(const fs::path& path) {
    uint8_t bytes[6] = {};
    if (!os::crypto_random_bytes(bytes, sizeof bytes)) {
        uint64_t t = os::ticks_usec() ^ static_cast<uint64_t>(getpid());
        for (auto& b : bytes) b = static_cast<uint8_t>(t), t >>= 8;
    }
    static_assert(sizeof bytes * 2 == TEMP_DIGITS);
    static const char* HEX = "0123456789abcdef";
    std::string name = path.filename().string();
    name += TEMP_MARK;
    for (uint8_t b : bytes) name += HEX[b >> 4], name += HEX[b & 15];
    return name;
}

// Renames without ever replacing `to`; EEXIST when it is taken.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: check first (a race here is no worse than no check).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Reads an open regular file to its end; TooLarge once it passes `max_bytes`.
ReadError read_all(int fd, size_t max_bytes, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadError::Failed;
        }
        if (n == 0) return ReadError::None;
        if (static_cast<size_t>(n) > max_bytes - out.size()) return ReadError::TooLarge;
        out.append(buf, static_cast<size_t>(n));
    }
}

// Makes the rename itself durable; a folder that cannot be opened only loses that.
void sync_dir(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

template <class Keep>
std::vector<std::string> list(const fs::path& dir, Keep keep) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (keep(*it)) names.push_back(it->path().filename().string());
    }
    // Code-point order (byte order of UTF-8), whatever order the file system gives.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

FileRead read_file_checked(const fs::path& path, size_t max_bytes) {
    // Non-blocking, so a FIFO in the file's place is not waited on; fstat then turns it away.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {std::nullopt,
                errno == ENOENT || errno == ENOTDIR ? ReadError::Missing : ReadError::Failed};
    FileRead result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = ReadError::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        result.error = ReadError::NotRegular;
    } else if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
        result.error = ReadError::TooLarge;
    } else {
        std::string out;
        out.reserve(static_cast<size_t>(st.st_size));
        result.error = read_all(fd, max_bytes, out);
        if (result.error == ReadError::None) result.text = std::move(out);
    }
    ::close(fd);
    return result;
}

std::optional<std::string> read_file(const fs::path& path) { return read_file_checked(path).text; }

bool write_file_atomic(const fs::path& path, std::string_view contents) {
    if (path.filename().empty()) return false;
    fs::path dir = path.parent_path();
    if (!dir.empty() && !make_dirs(dir)) return false;
    fs::path tmp = dir / temp_name(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, contents) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    sync_dir(dir);
    return true;
}

bool make_dirs(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool remove_file(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !fs::exists(fs::symlink_status(path, ec));
}

bool move_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    // Another file system: copy through an atomic write, then drop the source only once the
    // copy is whole.
    std::optional<std::string> data = read_file(from);
    if (!data || !write_file_atomic(to, *data)) return false;
    fs::remove(from, ec);
    return true;
}

std::optional<fs::path> move_to_free_name(const fs::path& from, const fs::path& to) {
    for (int n = 1; n <= FREE_NAME_TRIES; ++n) {
        fs::path name = to;
        // Built with append: GCC 12 warns falsely about "-" + std::string temporaries.
        if (n > 1) name += std::string(1, '-').append(std::to_string(n));
        if (rename_no_replace(from, name)) return name;
        if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR) return std::nullopt;
    }
    return std::nullopt;
}

bool is_atomic_temporary(std::string_view name) {
    if (name.size() <= TEMP_MARK.size() + TEMP_DIGITS) return false;
    std::string_view digits = name.substr(name.size() - TEMP_DIGITS);
    std::string_view mark =
        name.substr(name.size() - TEMP_DIGITS - TEMP_MARK.size(), TEMP_MARK.size());
    return mark == TEMP_MARK && std::all_of(digits.begin(), digits.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

int remove_stale_temporaries(const fs::path& dir, std::chrono::seconds min_age) {
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const std::string& name : list_files(dir)) {
        if (!is_atomic_temporary(name)) continue;
        std::error_code ec;
        const fs::path path = dir / name;
        const auto written = fs::last_write_time(path, ec);
        if (ec || now - written < min_age) continue;
        if (fs::remove(path, ec)) ++removed;
    }
    return removed;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::vector<std::string> list_dirs(const fs::path& dir) {
    return list(dir, [](const fs::directory_entry& e) {
        std::error_code ec;
        return e.is_directory(ec);
    });
}

std::vector<std::string> list_files(const fs::path& dir, std::string_view extension) {
    return list(dir, [extension](const fs::directory_entry& e) {
        std::error_code ec;
        return e.is_regular_file(ec) && e.path().filename().string().ends_with(extension);
    });
}

}  // namespace engine::io
