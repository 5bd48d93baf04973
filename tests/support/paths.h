// Where the build put the library, programs and test server.
#pragma once

#include <string>

std::string build_path(const std::string &relative);
std::string source_path(const std::string &relative);
