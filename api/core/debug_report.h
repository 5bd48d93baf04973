// The debug report log: the library's one logging routine. A report names
// the process, the socket and the error number and, as the bit mask in
// MIRVOS_DEBUG asks, dumps the connection's statistics and the descriptor
// record (bit 1), prints the last failure text (bit 2) and aborts the
// process afterwards (bit 4).
#pragma once

#include <cstdint>

struct remote_conn;

constexpr int32_t dead_data_size = 512;

// Log files (Windows paths, placed by sys_path): the first that opens is
// used; each rotates to the ".old" name in its folder.
extern const char *const debug_log_files[2];
extern const char *const debug_log_old_files[2];

// A log above this many bytes is moved to its ".old" name before a report.
constexpr long DEBUG_LOG_ROTATE_SIZE = 50000;

// Replaces the process-wide failure text, cut to dead_data_size - 1 octets.
// Callers write it just before they call debug_report.
void dead_data_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The current failure text (empty until the first dead_data_printf), copied
// into buf of size octets.
void dead_data_copy(char *buf, int size);

// The mask: MIRVOS_DEBUG as a leading decimal integer (no digits give 0),
// 1 when unset or empty. Read anew at every call.
int32_t debug_mask();

// Appends one report about conn with error number err. result and op (the
// failing operation's result and name) are not printed.
void debug_report(remote_conn *conn, int result, int err, const char *op);
