// Where the TLS files live: the installation folder named by the registry,
// its "\certs" folder, the two CA files and the default key store. Paths
// are Windows texts built in buffers of at most PATH_BUF octets; files are
// reached through sys_path.
#pragma once

// Room of every path buffer; a longer path is cut at PATH_BUF - 1.
constexpr int PATH_BUF = 260;

// The registry key whose unnamed value is the installation folder.
extern const char *const INSTALL_DIR_KEY;

// The installation folder into buf (the empty text on failure); 0, else the
// registry's error code.
int read_install_dir(char *buf, int size);

// The certificate folder (the installation folder, one trailing '\'
// removed, then "\certs"), the preferred CA file ("\ca\qmtCerts.cer"
// below it) and the other CA file ("\ca\vezedodizid.cer"), into buf; null
// when the installation folder cannot be read.
char *certs_dir(char *buf, int size);
char *ca_file_primary(char *buf, int size);
char *ca_file_fallback(char *buf, int size);

// Mode bit of a regular file.
constexpr int FILE_MODE_REGULAR = 0x8000;

// 1 when path's status can be read and its mode has one of mode_bits (the
// file type as 0x8000 regular, 0x4000 folder, 0x2000 character device, and
// the owner's read 0x100, write 0x80 and execute 0x40 bits), else 0.
int is_file_mode(const char *path, int mode_bits);

// Appends text to the path in buf (size octets, at most PATH_BUF used),
// cutting what does not fit. Returns buf.
char *path_append(char *buf, int size, const char *text);
