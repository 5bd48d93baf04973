// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

struct temp_dir {
    std::string path;

    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    // path + "/" + relative
    std::string at(const std::string &relative) const;
    // Creates the folder relative (and its parents).
    void make_dir(const std::string &relative) const;
    // Writes contents to the file relative, creating its folder.
    void write(const std::string &relative, const std::string &contents) const;
    // The contents of the file relative; empty when it cannot be read.
    std::string read(const std::string &relative) const;
    bool exists(const std::string &relative) const;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);

// A temporary folder that is UBIX_SYSROOT while it exists (each test runs in
// its own process, so the variable is simply left behind at the end).
struct temp_sysroot : temp_dir {
    temp_sysroot();
};
