// The registry stand-in: the unnamed value of a key is the file "@" in the
// key's folder below $UBIX_SYSROOT/registry/<hive>/ (each backslash of the
// key path a slash); its contents, one trailing newline dropped, are the
// value's data.
#pragma once

#include <string>

// Registry error codes as the interface knows them.
enum : int {
    REG_ERROR_FILE_NOT_FOUND = 2,  // key or value missing
    REG_ERROR_ACCESS_DENIED = 5,   // value present but unreadable
    REG_ERROR_MORE_DATA = 234,     // value larger than the buffer
};

// The file that holds the unnamed value of hive\key_path.
std::string registry_value_file(const char *hive, const char *key_path);

// Reads the unnamed value of hive\key_path as text into buf (size octets),
// NUL-terminated at the end of its data; data that fills the whole buffer
// loses its last octet to the terminator. 0 on success, else one of the
// codes above, with buf holding the empty text.
int registry_read_default(const char *hive, const char *key_path, char *buf, int size);
