#include "platform/api_lock.h"

std::recursive_mutex &api_lock()
{
    static std::recursive_mutex *lock = new std::recursive_mutex;
    return *lock;
}
