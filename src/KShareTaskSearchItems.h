#pragma once
// A search by name in my shares: a contact's (or one of my other computers') search, answered
// with one result message per node found and a closing message, or my own local search, answered
// with signals. Keeps the 100 matches with the latest dates added.
#include <QDateTime>
#include <QList>
#include <QMultiMap>
#include <QRegularExpression>
#include <QStringList>

#include "KShareTask.h"

class KShareTaskSearchItems : public KShareTask {
    Q_OBJECT
public:
    // Most results a search keeps and sends.
    static constexpr int MAX_RESULTS = 100;

    // The connection is null for my local search.
    KShareTaskSearchItems(KUserAccepted* requester, KUserConnection* connection, int searchId, const QString& text);
    ~KShareTaskSearchItems() override;

    // The wildcard pattern of a search text: its words between stars, lower case.
    static QString patternFromText(const QString& text);
    QString pattern() const { return _pattern; }
    QStringList words() const { return _words; }

signals:
    // My local search only: a result (its share path text), then the end.
    void itemFound(const QString& path);
    void searchFinished();

protected:
    void started() override;
    void finished() override;
    void runFolder(KSharedItem* folder) override;
    bool folderFinished() override;

private:
    void walk(const KSharedItem* node);
    void testItem(const KSharedItem* item);
    bool tagsMatch(const KSharedItem* item) const;
    void finishedForMe();

    QString _pattern;
    // The pattern as a name filter: its ";"-separated alternatives, each a whole-name wildcard
    // match in any case, made once rather than for every name.
    QList<QRegularExpression> _filters;
    QStringList _words;
    // Date added to path text, earliest first; among equal dates the latest found first.
    QMultiMap<QDateTime, QString> _results;
};
