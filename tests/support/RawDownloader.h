#pragma once
// A contact's computer that downloads files message by message, to play the readers a client is
// not: over this session's direct link to one computer of a contact, it asks for files of that
// computer's share and learns each upload's id from its answer, then asks for no block, or for the
// data from the start and stops reading once a block came, or reads it at a set pace; it can ask
// again for each file every so often, naming the upload or as a new download. It answers nothing
// else (neither a queued notice nor a free slot).
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class KCnxVpn;
class KUserConnection;

namespace testsupport {
class RawDownloader : public QObject {
public:
    enum Reading {
        NO_BLOCK,    // asks for no block, and reads everything that comes
        FIRST_BLOCK, // asks for the data and stops reading at the first block
        PACED,       // asks for the data and reads what comes at the pace given
    };

    // The computer's direct link must be up: it is the downloader's from now on (nothing that comes
    // on it reaches the session) and goes with it; the session links again as after any cut.
    RawDownloader(KUserConnection* computer, Reading reading, qint64 bytesPerSecond = 0);
    ~RawDownloader() override;

    // Asks for the file, its names from the share on (e.g. {"Docs", "a.bin"}), as a new download.
    void ask(const QStringList& file);
    // From now on asks again for every file every so often, as the file's own download: by the id
    // of the upload that answered it last, or as a new download.
    void askAgain(int everyMs, bool namingUpload);
    // The messages of that type that came, and the bytes of the data blocks among them.
    int received(quint16 type) const { return _received.value(type); }
    qint64 receivedData() const { return _receivedData; }
    // Requests sent, the first ones included.
    int asked() const { return _asked; }

private:
    struct Download {
        QString path;
        qint32 id = 0;
        qint32 uploadId = 0;
    };
    void read();
    void send(const Download& download, bool namingUpload);
    void stopReading();

    QPointer<KUserConnection> _computer;
    QPointer<KCnxVpn> _socket;
    Reading _reading;
    QList<Download> _downloads;
    QHash<quint16, int> _received;
    qint64 _receivedData = 0;
    int _asked = 0;
    bool _namingUpload = false;
    QTimer _again;
    QTimer _pace;
};
} // namespace testsupport
