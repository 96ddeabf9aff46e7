#include "KShareTaskSearchItems.h"

#include <QPointer>
#include <QRegularExpression>

#include "KSharePath.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"

KShareTaskSearchItems::KShareTaskSearchItems(KUserAccepted* requester, KUserConnection* connection, int searchId,
                                             const QString& text)
    : KShareTask(requester, connection, searchId, 1)
    , _pattern(patternFromText(text))
    , _words(_pattern.split(u'*', Qt::SkipEmptyParts))
{
}

KShareTaskSearchItems::~KShareTaskSearchItems()
{
    pause();
}

QString KShareTaskSearchItems::patternFromText(const QString& text)
{
    QString pattern = u'*' + text.simplified() + u'*';
    return pattern.replace(u' ', u'*').toLower();
}

bool KShareTaskSearchItems::isAcceptableText(const QString& text)
{
    return text.size() <= MAX_TEXT_LENGTH && text.count(u';') < MAX_ALTERNATIVES;
}

namespace {
bool sameLetter(QChar a, QChar b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

// Whether the element of the pattern at `at` (one character, "?" or a set in brackets) takes the
// character; answers where the next element begins, or -1 for a set never closed, which matches
// nothing (as the regular expression it would make is no valid one).
qsizetype wildcardElement(QStringView pattern, qsizetype at, QChar c, bool& taken)
{
    if (pattern[at] == u'?') {
        taken = true;
        return at + 1;
    }
    if (pattern[at] != u'[') {
        taken = sameLetter(pattern[at], c);
        return at + 1;
    }
    qsizetype i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == u'!' || pattern[i] == u'^');
    if (negated)
        ++i;
    const QChar folded = c.toCaseFolded();
    bool inSet = false;
    // A "]" first in the set is one of its characters.
    for (bool first = true; i < pattern.size() && (first || pattern[i] != u']'); first = false) {
        const QChar low = pattern[i];
        QChar high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
            high = pattern[i + 2];
            i += 3;
        } else {
            ++i;
        }
        inSet = inSet || (folded >= low.toCaseFolded() && folded <= high.toCaseFolded());
    }
    if (i >= pattern.size())
        return -1;
    taken = inSet != negated;
    return i + 1;
}

// One alternative against the whole name: on a mismatch only the last star is tried further on,
// so each character of the name is weighed against each element of the pattern a bounded number
// of times.
bool wildcardMatches(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype afterStar = -1;
    qsizetype starAt = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            afterStar = ++p;
            starAt = s;
            continue;
        }
        if (p < pattern.size()) {
            bool taken = false;
            const qsizetype next = wildcardElement(pattern, p, name[s], taken);
            if (next < 0)
                return false;
            if (taken) {
                p = next;
                ++s;
                continue;
            }
        }
        if (afterStar < 0)
            return false;
        p = afterStar;
        s = ++starAt;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
} // namespace

bool KShareTaskSearchItems::nameMatches(QStringView pattern, QStringView name)
{
    for (QStringView alternative : pattern.tokenize(u';')) {
        if (wildcardMatches(alternative.trimmed(), name))
            return true;
    }
    return false;
}

void KShareTaskSearchItems::started()
{
    _results.clear();
}

void KShareTaskSearchItems::runFolder(KSharedItem* folder)
{
    walk(folder);
}

void KShareTaskSearchItems::walk(const KSharedItem* node)
{
    const QList<KSharedItem*> children = node->children();
    for (const KSharedItem* child : children) {
        if (isPaused())
            return;
        testItem(child);
        if (child->isContainer())
            walk(child);
    }
}

// Tags are read only for names that do not match: the name test is the cheap one.
void KShareTaskSearchItems::testItem(const KSharedItem* item)
{
    if (!nameMatches(_pattern, item->name()) && !tagsMatch(item))
        return;
    const QDateTime added = item->addedDate();
    if (_results.size() >= MAX_RESULTS && added < _results.firstKey())
        return;
    // Before the entries of the same date, so that among equal dates the first found stay.
    _results.insert(_results.lowerBound(added), added, item->path());
    while (_results.size() > MAX_RESULTS)
        _results.erase(_results.begin());
}

bool KShareTaskSearchItems::tagsMatch(const KSharedItem* item) const
{
    if (_words.isEmpty())
        return false;
    const QString tags = item->customTags();
    if (tags.isEmpty())
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    const QStringList pieces = tags.toLower().split(separators, Qt::SkipEmptyParts);
    return std::any_of(_words.begin(), _words.end(), [&pieces](const QString& word) { return pieces.contains(word); });
}

bool KShareTaskSearchItems::folderFinished()
{
    return true;
}

void KShareTaskSearchItems::finished()
{
    KUserAccepted* requester = fromUser();
    if (!requester)
        return;
    KUserConnection* connection = fromConnection();
    if (!connection) {
        ASSERT_LOG(requester->isMe());
        if (requester->isMe() && isLocal())
            finishedForMe();
        return;
    }
    // The answer waits for room on the link, as every large answer does.
    connection->whenRoom([computer = QPointer<KUserConnection>(connection), results = _results, searchId = requestId()] {
        if (!computer)
            return true;
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            const KSharedItem* node = KSharePath(it.value(), nullptr).target();
            if (!node)
                continue;
            node->sendObjectPathToUser(computer->user(), computer);
            computer->sendMessage(SEARCHMSG_OBJECTFOUND, qint32(searchId), qint32(node->id()), it.value());
        }
        computer->sendMessage(SEARCHMSG_NOOBJECTFOUND, qint32(searchId));
        return true;
    });
}

void KShareTaskSearchItems::finishedForMe()
{
    for (const QString& path : std::as_const(_results))
        emit itemFound(path);
    emit searchFinished();
}
