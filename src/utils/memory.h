#pragma once
// Memory handed back to the system. The allocator keeps what a program frees for its next
// allocations: after a contact's listings go (hundreds of megabytes of small blocks), the
// process would stay that large for the rest of the session.
#include <QtGlobal>

namespace utils {
// How long the freeing must have stopped before the free pages go back to the system.
constexpr int RETURN_DELAY_MS = 1000;
// Some bytes were freed; once enough were, and the freeing stopped, the free pages go back to the
// system, off the GUI thread, once for all that was freed meanwhile.
void freed(qint64 bytes);
// Some bytes were taken again: what is taken again after a free is no reason to return anything.
void taken(qint64 bytes);
// The allocator keeps serving large blocks from their own mappings, as at the start, whatever
// blocks were freed since (once, at the start of the process).
void keepLargeBlocksMapped();
} // namespace utils
