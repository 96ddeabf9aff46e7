#pragma once
// Internal invariants are checked here: a failed check logs "ASSERT:" as a critical message
// (so it also reaches the remote log) and the program carries on.

namespace utils {
// `function` names the caller in the message's context, so that the console and the remote log
// show where the check failed; without it the line carries no context.
void assert_log(const char* condition, const char* file, int line, const char* function = nullptr);
} // namespace utils

#define ASSERT_LOG(cond) \
    do { \
        if (!(cond)) \
            ::utils::assert_log(#cond, __FILE__, __LINE__, Q_FUNC_INFO); \
    } while (false)

// The same check, logged with the invariant's own wording where it is known by a text of its own
// (the one that the logs of other clients of this network show for it).
#define ASSERT_LOG_AS(cond, text) \
    do { \
        if (!(cond)) \
            ::utils::assert_log(text, __FILE__, __LINE__, Q_FUNC_INFO); \
    } while (false)
