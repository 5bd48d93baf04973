/*
 * Defines the lock's storage; constinit rejects any initialiser that would have to run at startup.
 */
#include "platform/api_lock.h"

constinit api_lock_storage api_lock_store;
