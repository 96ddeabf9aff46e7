#include "utils/assert_log.h"

#include "utils/log.h"

namespace utils {
void assert_log(const char* condition, const char* file, int line)
{
    QMessageLogger(file, line, nullptr, log::debug.categoryName()).critical()
        .noquote() << "ASSERT:" << condition << "in file" << file << ", line" << line;
}
} // namespace utils
