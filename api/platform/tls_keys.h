// Thread-specific keys standing in for thread-local-storage indices.
#pragma once

#include <cstdint>

// All bits set: no key allocated.
constexpr uint32_t TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;

// Allocates both keys into k1 and k2 the first time it is called in the
// process; afterwards returns what that first call got. Either both keys
// exist or neither does. True when both exist.
bool tls_keys_alloc(uint32_t *k1, uint32_t *k2);

void tls_key_set(uint32_t key, const void *value);
void *tls_key_get(uint32_t key);
