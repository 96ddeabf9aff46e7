#pragma once
// A contact whose computer answers every ask for its folder list with the same fat list and
// announces a change of its shares again and again. Over this session's direct link to another
// contact's computer, she answers each SHARINGMSG_REQUESTOBJECTS for her computer's folders with
// so many shared folders, each with tags and comments of so many characters, paged as a client
// pages its own listings (KSharedItem::LIST_RECORDS records, KSharedItem::LIST_BYTES bytes at
// most) and closed by an empty page, whatever version was asked for; every so often she sends
// SHARINGMSG_OBJECTSMODIFIED. Or she sends those pages nobody asked for, each followed by a notice,
// as fast as the link takes them, and leaves the asks to the session. Every other message on the
// link still reaches the session.
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>

#include "net/KCnxMsgOut.h"

class KCnxMsgIn;
class KCnxVpn;
class KUserConnection;

namespace testsupport {
class HostileLister : public QObject {
public:
    struct Shape {
        int folders = 4096;
        // Tags and comments of each folder; 0: no customisation.
        int textLength = 4000;
        int noticeEveryMs = 2000;
        bool unasked = false;
    };
    // One ask for her folder list: when it came, in milliseconds since she began, and the version
    // it carried.
    struct Ask {
        qint64 atMs;
        quint32 version;
    };

    HostileLister(KUserConnection* computer, const Shape& shape);
    // The link goes: the session links again as after any cut.
    ~HostileLister() override;

    bool linked() const;
    // She sends nothing more unasked, but one notice: her client would list her folders again.
    void calm();
    QList<Ask> asks() const { return _asks; }
    // The pages of one answer, and what all the answers handed to the link.
    int pagesPerAnswer() const { return int(_answer.size()); }
    qint64 sentBytes() const { return _sentBytes; }

private:
    void read();
    void onMessage(qint16 type, KCnxMsgIn* message);
    void pump();
    void announce();
    KCnxMsgOut notice();

    QPointer<KUserConnection> _computer;
    QPointer<KCnxVpn> _socket;
    QMetaObject::Connection _reader;
    QMetaObject::Connection _writer;
    QString _path;
    // One answer, built once; what is still to be handed to the link.
    QList<KCnxMsgOut> _answer;
    std::deque<KCnxMsgOut> _queue;
    bool _floods = false;
    bool _answersAsks = true;
    qsizetype _nextPage = 0;
    QList<Ask> _asks;
    QElapsedTimer _clock;
    QTimer _notices;
    qint32 _noticed = 0;
    qint64 _sentBytes = 0;
};
} // namespace testsupport
