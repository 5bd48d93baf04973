// The local stream device the interface was modelled on does not exist on
// this platform: every descriptor is a server connection, and the local
// operations only fail.
#pragma once

#include "core/records.h"

struct strbuf;

// 1 when fd is an open descriptor without a server connection, else 0 (an fd
// that is not open also stores C_BADFD). Every open descriptor here is a
// server connection, so this gives 0 for all of them.
int is_local_fd(int fd);

// Flow-control test before a write on a descriptor opened non-blocking:
// never blocked.
int ndelay_blocked(fd_record *d);

// Each fails with -1 and the library errno: EBADF for local_close, ENOSYS
// for the others.
int local_close(int fd);
int putmsg(int fd, strbuf *ctl, strbuf *data, int flags);
int getmsg(int fd, strbuf *ctl, strbuf *data, int flags);
int local_set_node(int fd, const char *node);
int local_ioctl(int fd, int cmd, void *arg);
