/*
 * Builds the message logger by hand, so that its context is the failed check's place, not this
 * function's.
 */
#include "utils/assert_log.h"

#include "utils/log.h"

namespace utils {
void assert_log(const char* condition, const char* file, int line, const char* function)
{
    QMessageLogger(file, line, function, log::debug().categoryName()).critical().noquote()
        << "ASSERT:" << condition << "in file" << file << ", line" << line;
}
} // namespace utils
