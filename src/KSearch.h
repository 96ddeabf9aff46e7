#pragma once
// One search by text in the shares of the contacts at a place of the contacts tree: all connected
// contacts, the connected members of a group, one contact (or one of its folders), or my own
// computers. It asks every connected computer of those contacts, collects the nodes they report
// (already added to the mirrors of their trees) and tells the views what it holds.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class KNetworkSearch;
class KSharePath;
class KSharedItem;
class KUserAccepted;
class KUserConnection;

class KSearch : public QObject {
    Q_OBJECT
public:
    enum ESearchState { SEARCHSTATE_SEARCHING = 0, SEARCHSTATE_FINISHED = 1 };
    // Most results one search holds.
    static constexpr int MAX_RESULTS = 500;
    // How long contacts have to answer, in milliseconds.
    static constexpr int TIME_LIMIT = 60000;
    // The id of the next search of this run.
    static int nextId;

    // Starts at once; the location is a "folders://" navigation path, or the view path of an
    // earlier search, which is searched again.
    KSearch(const QString& text, const QString& location, KNetworkSearch* hub);
    ~KSearch() override;

    int id() const { return _id; }
    QString text() const { return _text; }
    QString location() const { return _location; }
    ESearchState state() const { return _state; }
    QList<KSharedItem*> results() const { return _results; }
    // The contacts whose answers are still awaited (those gone meanwhile are null).
    const QList<QPointer<KUserAccepted>>& users() const { return _users; }
    // The view path that shows the search: "search://", its place, "/", the id, ":" and a title
    // made of the text.
    QString path() const;
    // The segments of the view path before the id: the location after its scheme, with "?" for
    // the set, group and user it does not give.
    QString place() const;
    // The search text as contacts receive it: stars around it and for each blank.
    static QString patternFromText(const QString& text);

    // A contact (or I) is awaited no more: gone, or answered from every computer asked; null for
    // the end of the local search of my shares. The search ends when nobody is left.
    void removeUser(KUserAccepted* user);
    // A computer that was asked sent its end mark, or went: its contact is no longer awaited once
    // none of her computers that were asked is.
    void removeComputer(KUserConnection* computer);
    // Whether an answer from this computer belongs to the search: one of the users it asked.
    bool wasAsked(const KUserConnection* connection) const;

public slots:
    void addItem(const KSharePath& path);
    void finishSearch();
    void removeItem(KSharedItem* item);

signals:
    void searchFinished();
    void userRemoved(KUserAccepted* user);
    void itemAboutToBeAdded(KSharedItem* item);
    void itemAdded(KSharedItem* item);
    void itemAboutToBeRemoved(KSharedItem* item);
    void itemRemoved(KSharedItem* item);
    void itemModified(KSharedItem* item);

private slots:
    void call_removeUser();
    void call_removeComputer();
    void emit_itemModified();

private:
    void searchMyShares();
    // No end mark is awaited any more from the computers of the user (of every user when null).
    void forgetComputers(const KUserAccepted* user);
    void ask(const QList<KUserAccepted*>& users);

    int _id;
    QString _location;
    // Empty, or the path text of the one folder every result must lie in.
    QString _folder;
    QString _text;
    ESearchState _state = SEARCHSTATE_SEARCHING;
    QList<QPointer<KUserAccepted>> _users;
    // The computers asked whose end marks are still awaited.
    QList<QPointer<KUserConnection>> _computers;
    QSet<int> _askedIds;
    QList<KSharedItem*> _results;
};
