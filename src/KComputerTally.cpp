/*
 * Keeps two hashes in step: each entry of _computers adds one to its computer's number in _counts.
 */
#include "KComputerTally.h"

void KComputerTally::add(const KTrafficItem* item, const KUserConnection* computer)
{
    if (_computers.contains(item))
        return;
    _computers.insert(item, computer);
    ++_counts[computer];
}

void KComputerTally::remove(const KTrafficItem* item)
{
    const auto counted = _computers.constFind(item);
    if (counted == _computers.cend())
        return;
    // Must precede the erase, which invalidates counted.
    if (--_counts[*counted] <= 0)
        _counts.remove(*counted);
    _computers.erase(counted);
}
