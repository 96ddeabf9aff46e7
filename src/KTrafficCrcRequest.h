#pragma once
// Answers the contacts that ask for the CRC of one of my shared files. The CRC is computed in the
// background, so one request per file gathers everybody who asks meanwhile and answers them all
// together.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>

class KCnxMsgIn;
class KSharedFile;
class KSharedItem;
class KUserConnection;

class KTrafficCrcRequest : public QObject {
    Q_OBJECT
public:
    // Reads a CRC question and takes it up.
    static void createCrcRequest(KCnxMsgIn* message);
    // The request now holding the asker, or null when the path names no file of mine that the
    // asker may read: such a question gets no answer at all.
    static KTrafficCrcRequest* createCrcRequest(const QString& path, KUserConnection* connection, int requesterId);
    static KTrafficCrcRequest* requestFor(const KSharedFile* file) { return requests.value(file); }
    static QList<KTrafficCrcRequest*> pending() { return requests.values(); }

    KTrafficCrcRequest(KSharedFile* file, KUserConnection* connection, int requesterId);
    ~KTrafficCrcRequest() override;

    void addRequester(KUserConnection* connection, int requesterId);
    qsizetype requesterCount() const { return _requesters.size(); }

public slots:
    void removeUser();
    void sendCrc(unsigned int crc);
    void removeAndDelete();

private:
    static QMap<const KSharedFile*, KTrafficCrcRequest*> requests;

    QPointer<KSharedFile> _sharedFile;
    QList<QPair<QPointer<KUserConnection>, int>> _requesters;
};
