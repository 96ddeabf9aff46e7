#pragma once
// The byte ranges of one file download that are written to its partial file, and the choice of
// where each of its sources reads next: every busy source owns its own stripes of the file, and a
// source whose stripes are done joins the holes that remain.
#include <QMap>
#include <QtGlobal>

class KTrafficDownloadFile;
class KTrafficDownloadSource;

class KTrafficDownloadBlocks {
public:
    // The widest stripe a source owns.
    static constexpr qint64 MAX_STRIPE = 0x200000;

    explicit KTrafficDownloadBlocks(KTrafficDownloadFile* download);
    virtual ~KTrafficDownloadBlocks();

    KTrafficDownloadFile* download() const { return _download; }
    // Start to end (exclusive); ranges never overlap and touching ones are not merged.
    const QMap<qint64, qint64>& blocks() const { return _blocks; }
    // Replaces the ranges; overlapping or inverted ones (from a damaged file) are dropped.
    void setBlocks(const QMap<qint64, qint64>& blocks);
    qint64 blocksSize() const { return _blocksSize; }
    // True when no byte of [0, size) is missing.
    bool isComplete(qint64 size) const;

    // The end (exclusive) of the new bytes at the start of [start, end), or 0 when the block adds
    // nothing at its start; with test false they are recorded.
    qint64 addBlock(qint64 start, qint64 end, bool test);
    // Forgets [start, end): those bytes are to be fetched again. Returns how many were recorded.
    qint64 removeRange(qint64 start, qint64 end);
    // Where the source reads next, or -1 when nothing is left.
    qint64 blockToDownloadForSource(const KTrafficDownloadSource* source) const;

private:
    KTrafficDownloadFile* _download;
    QMap<qint64, qint64> _blocks;
    qint64 _blocksSize = 0;
};
