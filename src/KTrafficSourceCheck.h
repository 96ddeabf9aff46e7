#pragma once
// What a file download's further sources (the contacts found by the file's size and CRC) sent, and
// the samples of it that are read again from the download's first source, the computer the user
// chose, to compare. A further source's bytes are kept in windows: the first block of each run it
// sends is a window of its own, and the blocks that follow make a window of at most WINDOW_BYTES,
// closed when it is full or when the run ends. Each closed window gets one sample, a block of it
// drawn at random once it was sent, so that a source cannot tell which of its blocks are read
// again. A window whose sample matches is the first source's word for its bytes; a sample that
// differs drops its source, and every byte it wrote is fetched again. The wire carries no hash of
// blocks: a source that forges only a few bytes may go unseen.
#include <QHash>
#include <QList>
#include <QMap>
#include <QtGlobal>
#include <optional>

class KTrafficDownloadSource;

class KTrafficSourceCheck {
public:
    // About one sample in each such stretch of a source's bytes.
    static constexpr qint64 WINDOW_BYTES = 256 * 1024;

    struct Sample {
        const KTrafficDownloadSource* source = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
        int window = 0;
    };

    // A further source wrote [offset, offset + length); the first block of a run is sampled by itself.
    void written(const KTrafficDownloadSource* source, qint64 offset, qint64 length, bool runStart);
    // The source's run ended: what it sent since its last window closed gets a sample.
    void runEnded(const KTrafficDownloadSource* source);
    void allRunsEnded();

    // Samples waiting to be read from the first source.
    int waiting() const { return int(_waiting.size()); }
    // Up to `count` waiting samples, lowest offset first, now asked of the first source.
    QList<qint64> ask(int count);
    // The sample asked at that offset, if any.
    std::optional<Sample> asked(qint64 offset) const;
    // The asked samples that got no block go back to waiting.
    void unanswered();
    // The first `length` bytes of the sample asked at `offset` match; a longer sample keeps
    // waiting for the rest of its bytes.
    void matched(qint64 offset, qint64 length);
    // The source sent other bytes than the first source: it is forgotten, and every range it
    // wrote is returned.
    QMap<qint64, qint64> drop(const KTrafficDownloadSource* source);

    // What further sources wrote that no matching sample vouches for yet.
    QMap<qint64, qint64> unchecked() const;
    // Every window of every further source checked.
    bool settled() const;

    // The ranges less the ranges removed (both start to exclusive end).
    static QMap<qint64, qint64> without(const QMap<qint64, qint64>& ranges, const QMap<qint64, qint64>& removed);

private:
    struct Window {
        // Offset to length of each block, in the order written.
        QList<std::pair<qint64, qint64>> blocks;
        qint64 bytes = 0;
    };
    struct Further {
        QMap<int, Window> windows; // not yet checked; the last one may still be open
        int open = -1;             // the window still taking blocks, or -1
        QMap<qint64, qint64> all;  // every range it wrote
    };

    void close(const KTrafficDownloadSource* source, Further& further);
    static void addRange(QMap<qint64, qint64>& ranges, qint64 start, qint64 end);

    QHash<const KTrafficDownloadSource*, Further> _further;
    QMap<qint64, Sample> _waiting;
    QMap<qint64, Sample> _asked;
    int _nextWindow = 1;
};
