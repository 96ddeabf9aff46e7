#pragma once
// A hostile contact: over this session's link to one computer of a contact, it sends one kind of
// message again and again, as fast as the link takes them or at a set rate, each message a new
// request. It reads what comes back and answers nothing, or it reads nothing at all, so that what
// the computer answers piles up on the computer's side. The messages name the computer's share:
// a folder to list and search, a file to ask for, a folder to push into.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class KCnxMsgOut;
class KCnxVpn;
class KUserConnection;

namespace testsupport {
class StandInService;

class ContactFlooder : public QObject {
public:
    enum Kind {
        SEARCHES_TOO_LONG,      // name searches far beyond what a person types
        SEARCHES_MANY_PATTERNS, // the most alternatives with wildcards a search may hold
        FOLDER_LISTINGS,        // the whole tree of the folder
        FILE_REQUESTS,          // the file, each time as a new download
        CRC_REQUESTS,           // the file's block checksums
        HUGE_PUSHES,            // pushes of files of the largest size into the writable folder
        UNSOLICITED_LISTINGS,   // listings of folders of the contact's own that nobody asked for
        PICTURE_CHUNKS,         // chat picture data nobody asked for
        CHAT_MESSAGES,          // private chat messages
        SHARE_NOTICES,          // notices that the contact's shares changed
    };
    enum Reading {
        DISCARDS, // reads everything and answers nothing
        NEVER,    // reads nothing: the computer's answers wait on its side of the link
    };
    struct Targets {
        QStringList folder;   // names from the share on, e.g. {"films", "many"}
        QStringList file;     // e.g. {"films", "big.bin"}
        QStringList writable; // e.g. {"Inbox"}
    };

    ContactFlooder(KUserConnection* computer, Kind kind, Targets targets);
    // The flooded share made below `root`: the folder "films" holding "big.bin", of that many random
    // bytes, and a tree "many" of twenty directories of a hundred empty files; the folder "Inbox"
    // to push into. The test peer arguments that share them; empty when they could not be made.
    static QStringList makeShare(const QString& root, qint64 fileSize);
    // The targets in that share.
    static Targets shareTargets();
    // Signed in: my computer linked directly to the computer of the service's user of that name, a
    // contact; linked again when a flood ended the last link. Null when none is linked in time.
    static KUserConnection* directLink(const StandInService& service, const QString& contactName, int timeoutMs);
    // The computer, linked to mine, once its link is direct; null when it is not in time.
    static KUserConnection* directLink(KUserConnection* computer, int timeoutMs);
    // Over the computer's direct link, which must be up: a change notice has the computer ask for my
    // folder list, which is answered with that many folders, sixteen to a page, and never closed,
    // so that the computer takes every page. The link is the caller's from then on, as after
    // start(): nothing that comes on it reaches the session. False when no request came in time or
    // the pages did not all leave.
    static bool listFolders(KUserConnection* computer, int folders, int timeoutMs);
    // What a contact behind another contact's address can send: a socket of its own to the listening
    // port of `callee`, whose first message is the identification of `claimed` (a computer of
    // another contact, known to both) addressed to the callee as that computer would address it.
    // The identification goes `delayMs` after the connection is up, as from a slow or busy computer.
    // The socket comes from `from` when given (a loopback address other than the computer's).
    // The caller owns the socket, which releases itself once closed; null when it did not connect.
    static KCnxVpn* claim(const KUserConnection* callee, const KUserConnection* claimed, int delayMs = 0,
                          const QHostAddress& from = QHostAddress());

    ~ContactFlooder() override;

    // Every kind, and its name for reports.
    static QList<Kind> kinds();
    static QString name(Kind kind);

    // Starts sending on the computer's direct link, which must be up; `perSecond` 0 sends as fast as
    // the link takes the messages. The link is the flooder's from now on: stop() drops it, and the
    // session links again as it would after any cut.
    void start(Reading reading, int perSecond = 0);
    void stop();
    // What was handed to the link so far.
    qint64 sentCount() const { return _sent; }
    qint64 sentBytes() const { return _sentBytes; }

private:
    void pump();
    KCnxMsgOut* next();
    QString pathOf(const QStringList& names) const;

    QPointer<KUserConnection> _computer;
    QPointer<KCnxVpn> _socket;
    Kind _kind;
    Targets _targets;
    int _perSecond = 0;
    QTimer _pump;
    QElapsedTimer _clock;
    QMetaObject::Connection _reader;
    qint64 _sent = 0;
    qint64 _sentBytes = 0;
};
} // namespace testsupport
