/*
 * Joins relative paths onto the build and source directories given at compile time.
 */
#include "support/paths.h"

std::string build_path(const std::string &relative) { return std::string(UBIX_BUILD_DIR) + "/" + relative; }
std::string source_path(const std::string &relative) { return std::string(UBIX_SOURCE_DIR) + "/" + relative; }
