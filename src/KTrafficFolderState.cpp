/*
 * Turns a folder download's record into two byte arrays and reads both back. read() takes the
 * state before the list, because the number of files already made decides which entries readList()
 * keeps and which it blanks. Both streams open with a tag of their own and close with the same
 * mark, so one that is cut short or of another kind is refused. A bad state fails the whole read,
 * while a bad list only empties the files and sets damaged.
 */
#include "KTrafficFolderState.h"

#include <QDataStream>
#include <QDir>

#include "KTrafficDownloadFile.h"

QString KTrafficFolderState::statePath(const QString& localFolder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(localFolder)) + KTrafficDownloadFile::STATE_SUFFIX;
}

QString KTrafficFolderState::listPath(const QString& localFolder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(localFolder)) + LIST_SUFFIX;
}

bool KTrafficFolderState::read(QIODevice* state, QIODevice* list)
{
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 tag = 0;
    qint32 mark = 0;
    stream >> tag;
    if (tag != STATE_TAG)
        return false;
    // The members are filled before the mark is checked, so after false they may hold part of a
    // refused record.
    stream >> path >> password >> paused >> leftOut >> made >> mark;
    if (stream.status() != QDataStream::Ok || mark != MARK || made < 0)
        return false;
    // made may equal the count, when no file waits: with 5 files listed, 5 is accepted and 6
    // counts as damage.
    if (!list || !readList(list) || made > files.size()) {
        // The files still to make are not known: the folder is not whole, and says why.
        files.clear();
        made = 0;
        damaged = true;
    }
    return true;
}

bool KTrafficFolderState::readList(QIODevice* list)
{
    QDataStream stream(list);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 tag = 0;
    qint32 count = 0;
    stream >> tag >> count;
    if (tag != LIST_TAG || count < 0 || stream.status() != QDataStream::Ok)
        return false;
    files.clear();
    // The count is the file's word: the list grows with what is really read.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        File each;
        stream >> each.relative >> each.sharePath >> each.size >> each.date >> each.replace;
        // Those made are known by their own state files now: only their places are kept.
        files.append(i < made ? File() : each);
    }
    qint32 mark = 0;
    stream >> mark;
    return stream.status() == QDataStream::Ok && mark == MARK;
}

QByteArray KTrafficFolderState::state() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    // Same order and types as read() takes them.
    stream << STATE_TAG << path << QString() << paused << leftOut << made << MARK;
    return bytes;
}

QByteArray KTrafficFolderState::list(const QList<File>& files)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << LIST_TAG << qint32(files.size());
    for (const File& each : files)
        stream << each.relative << each.sharePath << each.size << each.date << each.replace;
    stream << MARK;
    return bytes;
}
