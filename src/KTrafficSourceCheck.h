#pragma once
// What a file download's further sources (the contacts found by the file's size and CRC) sent, and
// the samples of it that are read again from the download's first source, the computer the user
// chose, to compare. A further source's bytes are kept in windows: an unbroken stretch of what it
// wrote, closed when it holds WINDOW_BYTES, when the source writes elsewhere or when it stops
// downloading (runEnded). Each closed window gets one sample of at most SAMPLE_BYTES, placed at
// random once the bytes were sent so that every byte of a window of L bytes is read again with the
// same chance, SAMPLE_BYTES / (L + SAMPLE_BYTES - 1): 1 in 33 for a window of 256 KiB, 1 in 41 for
// the longest (the block that reaches WINDOW_BYTES closes a window, and a block carries under
// 64 KiB). Neither the source's choice of blocks nor where in a window it puts a byte changes that,
// and a window of which a source forged a fraction f escapes its sample with a chance of at most
// 1 - f. A window whose sample matches is the first source's word for its bytes; a sample that
// differs drops its source, and the download then fetches every byte that any further source
// wrote again from the first (KTrafficDownloadFile::dropSource). The wire carries no hash of
// blocks, so a source that forges only a few bytes may go unseen: a forged byte escapes its
// window's sample 32 to 40 times in 33 to 41, and a few forged bytes in a file of a few windows
// most often go through. One forged byte in every window is caught within 23 to 29 windows half
// the time, within 150 to 187 (under 60 MiB) ninety-nine times in a hundred; one forged 8 KiB
// block in every window within 12 to 14 and 74 to 93. Each is the least n for which
// 1 - (1 - p)^n reaches 1/2 or 99/100 for L = WINDOW_BYTES and for the longest window, L =
// WINDOW_BYTES + 65,534, where p = (SAMPLE_BYTES - 1 + k) / (L + SAMPLE_BYTES - 1) is the chance
// that a window's sample reads one of k forged bytes in a row (tools/sample_odds.py). Several
// forgers of one download count as one, with the windows of all of them: the first caught ends
// the part of all.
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
    // What a sample compares at most.
    static constexpr qint64 SAMPLE_BYTES = 8192;

    struct Sample {
        const KTrafficDownloadSource* source = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
        int window = 0;
    };

    // A further source wrote [offset, offset + length).
    void written(const KTrafficDownloadSource* source, qint64 offset, qint64 length);
    // The source stopped: what it sent since its last window closed gets a sample.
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
    // The source is no source any more (it sent other bytes, or too little): it is forgotten, and
    // every range it wrote is returned.
    QMap<qint64, qint64> drop(const KTrafficDownloadSource* source);

    // What further sources wrote that no matching sample vouches for yet.
    QMap<qint64, qint64> unchecked() const;
    // Every window of every further source checked.
    bool settled() const;

    // The ranges less the ranges removed (both start to exclusive end).
    static QMap<qint64, qint64> without(const QMap<qint64, qint64>& ranges, const QMap<qint64, qint64>& removed);

private:
    // An unbroken stretch [start, end) of the file.
    struct Window {
        qint64 start = 0;
        qint64 end = 0;
    };
    struct Further {
        QMap<int, Window> windows; // not yet checked; the last one may still be open
        int open = -1;             // the window still taking bytes, or -1
        QMap<qint64, qint64> all;  // every range it wrote, merged
    };

    void close(const KTrafficDownloadSource* source, Further& further);
    static void addRange(QMap<qint64, qint64>& ranges, qint64 start, qint64 end);

    QHash<const KTrafficDownloadSource*, Further> _further;
    QMap<qint64, Sample> _waiting;
    QMap<qint64, Sample> _asked;
    int _nextWindow = 1;
};
