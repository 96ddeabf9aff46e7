#pragma once
// Internal invariants are checked here: a failed check logs "ASSERT:" as a critical message
// (so it also reaches the remote log) and the program carries on.

namespace utils {
void assert_log(const char* condition, const char* file, int line);
} // namespace utils

#define ASSERT_LOG(cond) \
    do { \
        if (!(cond)) \
            ::utils::assert_log(#cond, __FILE__, __LINE__); \
    } while (false)
