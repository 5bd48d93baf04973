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
    for (const char *name : {"ubix_errval", "errnos", "tls_index1", "tls_index2"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // internal routines stay hidden
    for (const char *name : {"map_errno", "_Z9map_errnov", "_Z11thread_slotv", "_Z11find_fd_reci"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
}
