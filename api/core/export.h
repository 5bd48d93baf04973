// Marks a definition as part of the shared library's interface. Everything
// else is compiled with hidden visibility.
#pragma once

#define UBIX_EXPORT __attribute__((visibility("default")))
