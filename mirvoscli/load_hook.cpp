// The library's entry point: runs once when the library is loaded, after
// the statically built tables (the connection statistics among them) are in
// place, and hands the load hook the reason "process attach".
#include "transport/tls_keystore.h"

namespace {

constexpr uint32_t PROCESS_ATTACH = 1;

__attribute__((constructor)) void library_loaded()
{
    on_process_attach(nullptr, PROCESS_ATTACH, nullptr);
}

} // namespace
