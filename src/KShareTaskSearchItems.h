#pragma once
// A search by name in my shares: a contact's (or one of my other computers') search, answered
// with one result message per node found and a closing message, or my own local search, answered
// with signals. Keeps the 100 matches with the latest dates added.
#include <QDateTime>
#include <QList>
#include <QMultiMap>
#include <QStringList>
#include <QStringView>

#include "KShareTask.h"

class KShareTaskSearchItems : public KShareTask {
    Q_OBJECT
public:
    // Most results a search keeps and sends.
    static constexpr int MAX_RESULTS = 100;
    // A search asked by another computer is refused beyond these: a longer text, or more
    // ";"-separated alternatives, makes far more work than any search a person types.
    static constexpr qsizetype MAX_TEXT_LENGTH = 256;
    static constexpr qsizetype MAX_ALTERNATIVES = 16;

    // The connection is null for my local search.
    KShareTaskSearchItems(KUserAccepted* requester, KUserConnection* connection, int searchId, const QString& text);
    ~KShareTaskSearchItems() override;

    // The wildcard pattern of a search text: its words between stars, lower case.
    static QString patternFromText(const QString& text);
    static bool isAcceptableText(const QString& text);
    // Whether a name matches a pattern as QDir::match has it: the whole name in any case, "*" any
    // run of characters, "?" one, "[...]" one of a set ("[!...]" or "[^...]" one not in it, "a-z"
    // a range), ";" between alternatives. In time bounded by the name's length times the
    // pattern's, where a regular expression may backtrack for ever on a pattern made to.
    static bool nameMatches(QStringView pattern, QStringView name);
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
    QStringList _words;
    // Date added to path text, earliest first; among equal dates the latest found first.
    QMultiMap<QDateTime, QString> _results;
};
