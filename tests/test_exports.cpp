// The shared library's interface: exactly the documented names, with
// ubixGetErrno under its C++ name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "support/paths.h"

TEST(Exports, UbixGetErrnoByMangledName)
{
    void *lib = dlopen(build_path("libmirvoscli.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto fn = reinterpret_cast<long (*)(const void *)>(dlsym(lib, "_Z12ubixGetErrnoPKv"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(nullptr), 0);
    EXPECT_EQ(dlsym(lib, "ubixGetErrno"), nullptr);  // not under the plain name
    for (const char *name : {"ubix_rcv", "ubix_errval", "errnos", "tls_index1", "tls_index2", "spec_signal", "ubix_send",
                             "ubix_open", "ubix_open_port", "ubix_close", "ubix_set_env", "ubix_get_env",
                             "ubix_procname"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // alarm is the library's own, not the C library's of the same name
    Dl_info where{};
    ASSERT_NE(dladdr(dlsym(lib, "alarm"), &where), 0);
    EXPECT_NE(std::string(where.dli_fname).find("libmirvoscli"), std::string::npos) << where.dli_fname;
    // internal routines stay hidden
    for (const char *name : {"map_errno", "_Z9map_errnov", "_Z11thread_slotv", "_Z11find_fd_reci", "_Z11alarm_firedv",
                             "_Z16heartbeat_threadv"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
}
