#pragma once
// Transfer items counted by the contact computer each one stands for: how many a computer has and
// how many in all. An item counts once, for the computer it was counted for, until it is dropped;
// a computer left with none is forgotten.
#include <QHash>

class KTrafficItem;
class KUserConnection;

class KComputerTally {
public:
    // Counting an item already counted changes nothing.
    void add(const KTrafficItem* item, const KUserConnection* computer);
    // Dropping an item not counted changes nothing.
    void remove(const KTrafficItem* item);
    qsizetype countFor(const KUserConnection* computer) const { return _counts.value(computer); }
    qsizetype size() const { return _computers.size(); }

private:
    QHash<const KTrafficItem*, const KUserConnection*> _computers;
    QHash<const KUserConnection*, qsizetype> _counts;
};
