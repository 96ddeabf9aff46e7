#include "KShareTaskSearchItems.h"

#include <QDir>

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
    for (const QString& filter : QDir::nameFiltersFromString(_pattern)) {
        _filters.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter),
                                           QRegularExpression::CaseInsensitiveOption));
        _filters.last().optimize();
    }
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
    const QString name = item->name();
    const bool named = std::any_of(_filters.cbegin(), _filters.cend(),
                                   [&name](const QRegularExpression& filter) { return filter.match(name).hasMatch(); });
    if (!named && !tagsMatch(item))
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
    for (auto it = _results.cbegin(); it != _results.cend(); ++it) {
        const KSharedItem* node = KSharePath(it.value(), nullptr).target();
        if (!node)
            continue;
        node->sendObjectPathToUser(requester, connection);
        connection->sendMessage(SEARCHMSG_OBJECTFOUND, qint32(requestId()), qint32(node->id()), it.value());
    }
    connection->sendMessage(SEARCHMSG_NOOBJECTFOUND, qint32(requestId()));
}

void KShareTaskSearchItems::finishedForMe()
{
    for (const QString& path : std::as_const(_results))
        emit itemFound(path);
    emit searchFinished();
}
