#pragma once
#include <filesystem>
#include <string_view>

/// A fresh folder under /tmp for one test, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }
    /// Writes a file at `rel` (making its folders) and returns its path; fails the test when
    /// it cannot.
    std::filesystem::path write(std::string_view rel, std::string_view contents) const;

  private:
    std::filesystem::path path_;
};

/// A TempDir that is the user folder (`engine::io::user_dir()`) while it lives.
class TempUserDir : public TempDir {
  public:
    TempUserDir();
    ~TempUserDir();
};
