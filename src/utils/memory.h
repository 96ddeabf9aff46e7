#pragma once
// Memory handed back to the system. The allocator keeps what a program frees for its next
// allocations: after a contact's listings go (hundreds of megabytes of small blocks), the
// process would stay that large for the rest of the session.
#include <QtGlobal>

namespace utils {
// Some bytes were freed; once enough were, the free pages go back to the system on a later turn
// of the event loop, once for all that was freed meanwhile.
void freed(qint64 bytes);
} // namespace utils
