#pragma once
// A contact who makes herself a further source of another contact's download and then sends
// blocks of her own choosing. Over this session's direct link to the downloading computer, she
// answers its search for further sources by size and CRC with a file of her share, takes its
// request for that file, and answers each of its asks for data in her own way; every other message
// on the link still reaches the session. The bytes she sends are those of the file she was given,
// but where her kind forges them.
#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class KCnxMsgIn;
class KCnxVpn;
class KUserConnection;

namespace testsupport {
class HostileSource : public QObject {
public:
    enum Kind {
        // Each run starts with an honest byte; then, again and again, 64 honest one-byte blocks and
        // one forged block of 65,000 bytes: nearly every byte forged, nearly every block honest.
        TINY_HONEST_LARGE_FORGED,
        // Honest blocks of 8 KiB but for one forged block in each 256 KiB of the file.
        ONE_FORGED_BLOCK_PER_WINDOW,
        // Each ask is answered with its one honest byte, then one byte past it.
        ONE_BYTE_RUNS,
        // Honest blocks of 8 KiB but for the first byte of each stretch the downloading computer
        // keeps of what she sends: a stretch opens where a run of hers starts, unless the run goes
        // on where the last one stopped, and closes after the block that reaches 256 KiB.
        FIRST_BYTE_OF_EACH_STRETCH_FORGED,
        // The same, with the first 64 bytes of each stretch forged.
        FIRST_BYTES_OF_EACH_STRETCH_FORGED,
        // Honest blocks of 8 KiB but for the first 256 KiB she sends, all forged: her first sample
        // catches her, when the other further sources have brought most of the file.
        FIRST_STRETCH_FORGED,
    };

    // `file` is the honest content, `path` the file's names below my computer, e.g. {"films", "a.bin"}.
    HostileSource(KUserConnection* computer, const QByteArray& file, const QStringList& path, Kind kind);
    // The link goes: the session links again as after any cut.
    ~HostileSource() override;

    // The searches for further sources she answered (each under a path of its own: she chooses
    // the names, and no name already known keeps her out), the asks for data the downloading
    // computer made, and the bytes sent that differ from the file.
    int searches() const { return _searches; }
    int asks() const { return _asks; }
    qint64 forgedBytes() const { return _forgedBytes; }
    // The downloading computer told her to stop (an error, or the file complete), and the last
    // error it told her (0: none).
    bool stopped() const { return _stopped; }
    qint32 errorTold() const { return _errorTold; }

private:
    void read();
    void onMessage(qint16 type, KCnxMsgIn* message);
    void pump();
    void sendBlock(qint64 offset, qint64 length, bool forged);

    QPointer<KUserConnection> _computer;
    QPointer<KCnxVpn> _socket;
    QMetaObject::Connection _reader;
    QMetaObject::Connection _writer;
    QByteArray _file;
    QString _path;
    Kind _kind;
    QDateTime _date;
    qint32 _remoteId = 0;
    qint64 _offset = 0;
    // Where the stretch she is sending opened, and where her last block ended.
    qint64 _stretchStart = -1;
    qint64 _sentEnd = -1;
    bool _streaming = false;
    bool _stopped = false;
    int _tinyInPattern = 0;
    qint64 _sentBytes = 0;
    int _searches = 0;
    int _asks = 0;
    qint64 _forgedBytes = 0;
    qint32 _errorTold = 0;
};
} // namespace testsupport
