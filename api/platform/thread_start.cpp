/*
 * Starts a detached thread through a trampoline that casts its argument back to the function and
 * calls it.
 */
#include "platform/thread_start.h"

#include <pthread.h>

namespace {

void *trampoline(void *arg)
{
    reinterpret_cast<void (*)()>(arg)();
    return nullptr;
}

} // namespace

int platform_start_thread(void (*fn)())
{
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0)
        return rc;
    // Detached, so nothing joins the thread and its resources go when it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    rc = pthread_create(&t, &attr, trampoline, reinterpret_cast<void *>(fn));
    pthread_attr_destroy(&attr);
    return rc;
}
