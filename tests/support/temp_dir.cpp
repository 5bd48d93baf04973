/*
 * Creates a unique folder under the system temporary directory and removes it with all its
 * contents on destruction. File helpers resolve paths beneath it. temp_sysroot also exports the
 * folder as UBIX_SYSROOT.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

temp_dir::temp_dir()
{
    std::string tmpl = (fs::temp_directory_path() / "ubix-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the template must be a writable string.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
}

std::string temp_dir::at(const std::string &relative) const { return path + "/" + relative; }

void temp_dir::make_dir(const std::string &relative) const { fs::create_directories(at(relative)); }

void temp_dir::write(const std::string &relative, const std::string &contents) const
{
    const fs::path p = at(relative);
    fs::create_directories(p.parent_path());
    // trunc discards earlier contents, and binary writes the text byte for byte.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string temp_dir::read(const std::string &relative) const { return read_file(at(relative)); }

bool temp_dir::exists(const std::string &relative) const { return fs::exists(at(relative)); }

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrite flag 1 replaces any value already set.
temp_sysroot::temp_sysroot() { setenv("UBIX_SYSROOT", path.c_str(), 1); }
