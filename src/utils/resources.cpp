#include "utils/resources.h"

// Q_INIT_RESOURCE must be expanded outside any namespace.
static void initPeopleResources()
{
    Q_INIT_RESOURCE(people);
}

namespace utils {
void initResources()
{
    static const bool done = (initPeopleResources(), true);
    (void)done;
}
} // namespace utils
