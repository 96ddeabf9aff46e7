#pragma once
// What one contact's listings may make this client hold, in bytes: the folder lists of all her
// computers, the folders views ask her for, and what her folder downloads take of her listings.
// Each node of her tree counts what it holds (KSharedItem), and each file a folder download keeps
// waiting in its list counts its paths, from the moment it is held to the moment it goes. A page
// that would pass the budget is dropped whole: a contact can make this client hold no more for
// her, however many computers, folders and listings she has. What goes back is handed back to
// the system, so that a contact who went away leaves no mark on this client's memory. All
// contacts' listings together are bounded as well, so that many contacts who try hold no more than
// a few could; before a page or a file is refused, the listings nothing needs now (no view shows
// them, no transfer or answer holds them) give their room back, hers first. Then, when what she
// asks for fits her own budget, the other contacts' folder lists give theirs back too, those of
// the contacts who hold the most first, down to an equal share of what her budget leaves of the
// total: what one contact may hold never depends on what the others hold.
// Her listings are counted in processor time too: deciphering and reading her pages and notices,
// from all her computers together, whatever their sizes and however often they come. Beyond a
// burst, what they cost is paid back at a small share of one core, and until it is, nothing asks her
// computers for their lists on this client's own (at a link-up, after a change notice, or again),
// nor acts on her change notices: she can make this client ask her, and read what she sends,
// no more than that share of its time. What the user asks for goes at once, and the answer is not
// counted. What she sends unasked is counted apart as well: beyond the burst, her computers' links
// are not read until she has paid that back.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <utility>

class KSharedItem;
class KUserAccepted;

class KListingBudget {
public:
    // Room for the tree of a folder of 200,000 files of plain names, with each file's place in
    // the list of a folder download of it; far below what a contact could otherwise make this
    // client hold by naming her computers' folders with the longest texts.
    static qint64 maxBytes;
    // What the listings of all contacts may make this client hold together: two contacts' worth,
    // so that one honest contact's largest folder still fits beside what the others hold.
    static qint64 totalMaxBytes;
    // What a node of a contact's tree costs beside its texts: the object, its place in its
    // father's list and name index, its record's figures.
    static constexpr qint64 NODE_BYTES = 448;
    // What a customisation of a contact's node costs beside its texts.
    static constexpr qint64 CUSTOM_BYTES = 128;
    // What a file waiting in a folder download's list costs beside its paths.
    static constexpr qint64 FILE_BYTES = 96;
    // The share of one core, in thousandths, at which the processor time her listings took is paid
    // back (0: never), and what they may take beyond that before anything waits: a folder list of
    // hundreds of folders costs a few milliseconds.
    static int timeSharePerMille;
    static int burstMs;

    // What a text held costs: its characters and the block that holds them.
    static qint64 textBytes(const QString& text) { return text.isNull() ? 0 : 2 * qint64(text.size()) + 32; }

    explicit KListingBudget(KUserAccepted* owner);
    ~KListingBudget();
    KListingBudget(const KListingBudget&) = delete;
    KListingBudget& operator=(const KListingBudget&) = delete;

    qint64 used() const { return _used; }
    // What all contacts' listings hold, set aside, dropped and not freed yet, or not.
    static qint64 totalUsed() { return s_used + s_aside + s_dropping; }
    // Whether that much more may be held: what is set aside still takes room until it goes.
    bool fits(qint64 bytes) const { return fitsHers(bytes, false) && fitsAll(bytes, false); }
    // Whether that much may be held beside what is set aside: a folder download takes its files
    // from a listing that goes once it did, and which takes more than its files.
    bool fitsBesideSetAside(qint64 bytes) const { return fitsHers(bytes, true) && fitsAll(bytes, true); }
    // Whether that much fits (beside what is set aside, or not), once the listings nothing needs
    // gave their room back: hers first, then, when all contacts' together are short, those of the
    // contacts who hold the most; and then, when it fits her own budget, the other contacts' folder
    // lists past their share. Without othersLists, the other contacts' computers keep their folder
    // lists (only what nothing needs below their folders goes), unless she stays within that share
    // with the bytes, and then only those past their share give room. keep: the node that takes the
    // bytes, which stays with what lies above it. A look of hers that found too little is not made
    // again until something may need its listing no more, or the contacts holding listings changed
    // (listingsFreed), so that a contact who sends on costs no walk per page; another contact's
    // look is made all the same.
    bool makeRoom(qint64 bytes, bool besideSetAside, const KSharedItem* keep, bool othersLists = true);
    static void listingsFreed() { ++s_freed; }
    void take(qint64 bytes);
    void give(qint64 bytes);
    // Held bytes that are going: no longer counted as held, but still room taken until given back.
    void setAside(qint64 bytes);
    void giveSetAside(qint64 bytes);
    // Nodes held, or set aside, left her tree and are freed on later turns (KSharedItem::dropChildren):
    // no longer hers, but room taken in all contacts' total until they are freed.
    void drop(qint64 held, qint64 setAside);
    static void droppedFreed(qint64 bytes);
    // A page or an entry was refused for want of room: true only the first time since the budget
    // last had room to spare, so that a contact who sends on is said once.
    bool refuse() { return !std::exchange(_refused, true); }
    // An entry was refused for a name no file can have: true only the first time while any of
    // her listings is held.
    bool refuseName() { return !std::exchange(_refusedName, true); }
    // Her pages or notices took that much processor time; unasked: she sent them unasked.
    void spent(qint64 ns, bool unasked);
    // How long what they took still holds back what this client does for her on its own; 0: nothing.
    qint64 paidBackInMs() const;
    // How long her computers' links are not read for what she sent unasked; 0: they are read.
    qint64 readHoldMs() const;
    // What her pages and notices were counted for in all, since her budget was made.
    qint64 spentNs() const { return _spentNs; }

private:
    // Within her own budget, and within all contacts' total.
    bool fitsHers(qint64 bytes, bool besideSetAside) const
    {
        return bytes <= maxBytes - _used - (besideSetAside ? 0 : _aside);
    }
    static qint64 roomInAll(bool besideSetAside)
    {
        return totalMaxBytes - s_used - (besideSetAside ? 0 : s_aside + s_dropping);
    }
    static bool fitsAll(qint64 bytes, bool besideSetAside) { return bytes <= roomInAll(besideSetAside); }
    void changeUsed(qint64 bytes);
    // Held bytes that she holds no more; answers how many.
    qint64 release(qint64 bytes);
    // What each other contact may keep of her folder lists while this one takes what her budget
    // allows: an equal share of the rest of the total.
    qint64 othersShare() const;

    static QList<KListingBudget*> s_all;
    static qint64 s_used;
    static qint64 s_aside;
    static qint64 s_dropping;
    static quint64 s_freed;

    KUserAccepted* _owner;
    qint64 _used = 0;
    qint64 _aside = 0;
    bool _refused = false;
    bool _refusedName = false;
    // When her last look that found too little was made, with the others' folder lists or without.
    quint64 _lookedAt[2] = {~quint64(0), ~quint64(0)};
    // What her listings took and is not paid back yet, as it stood when last counted; of it, what
    // she sent unasked.
    struct Debt {
        void add(qint64 ns);
        qint64 holdMs() const;
        qint64 owedNs = 0;
        QElapsedTimer since;
    };
    Debt _owed;
    Debt _unasked;
    qint64 _spentNs = 0;
};
