// The one process-wide recursive lock. Created by its first user and never
// destroyed, so threads still running at process exit can use it.
#pragma once

#include <mutex>

std::recursive_mutex &api_lock();

using api_guard = std::lock_guard<std::recursive_mutex>;
