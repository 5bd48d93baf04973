// Where the Windows paths of the system live on this platform: a drive path
// ("c:" followed by '\' or '/') lies below $UBIX_SYSROOT/<drive letter>/;
// any other path only has its backslashes turned into slashes. Every file
// the library or the tools name by a Windows path goes through sys_path.
#pragma once

#include <string>

// $UBIX_SYSROOT without trailing slashes; /var/lib/ubix when unset or empty.
std::string sys_root();

// The local path of a Windows path, e.g. "c:\temp\x.txt" gives
// "$UBIX_SYSROOT/c/temp/x.txt". A null path gives the empty text.
std::string sys_path(const char *windows_path);
