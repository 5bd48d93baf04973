#include "platform/tls_keys.h"

#include <mutex>
#include <pthread.h>

// Runs once per process; kept out of line so that the prologue of every call
// stays short.
[[gnu::cold, gnu::noinline]] bool tls_keys_alloc(uint32_t *k1, uint32_t *k2)
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [&] {
        pthread_key_t a, b;
        if (pthread_key_create(&a, nullptr) != 0)
            return;
        if (pthread_key_create(&b, nullptr) != 0) {
            pthread_key_delete(a);
            return;
        }
        // The second key is published first: a reader that sees the first
        // key set may rely on the second.
        __atomic_store_n(k2, static_cast<uint32_t>(b), __ATOMIC_RELEASE);
        __atomic_store_n(k1, static_cast<uint32_t>(a), __ATOMIC_RELEASE);
        ok = true;
    });
    return ok;
}

void tls_key_set(uint32_t key, const void *value)
{
    pthread_setspecific(static_cast<pthread_key_t>(key), value);
}

void *tls_key_get(uint32_t key)
{
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}
