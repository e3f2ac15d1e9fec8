/*
 * Makes a test's scratch folder, deletes it again, and can point the engine's user folder at it
 * meanwhile.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <system_error>

#include "engine/io/paths.h"

TempDir::TempDir() {
    std::string tmpl = "/tmp/grivvy-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view rel, std::string_view contents) const {
    std::filesystem::path file = path_ / rel;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the stream, so a late write error still shows in the check below.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << file;
    return file;
}

TempUserDir::TempUserDir() { engine::io::set_user_dir(path()); }
// Runs before the base destructor, so the setting is cleared before the folder is removed.
TempUserDir::~TempUserDir() { engine::io::set_user_dir({}); }
