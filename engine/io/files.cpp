#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "engine/os/os.h"

namespace engine::io {
namespace {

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
    static const char* HEX = "0123456789abcdef";
    std::string name = path.filename().string() + ".tmp-";
    for (uint8_t b : bytes) name += HEX[b >> 4], name += HEX[b & 15];
    return name;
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

std::optional<std::string> read_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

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
