#include "KTrafficDownloadFileFromUpload.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "KSharedFolderMe.h"
#include "KSharedItem.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadSource.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "utils/safeName.h"

KTrafficDownloadFileFromUpload::KTrafficDownloadFileFromUpload(const KSharePath& destination, const KSharePath& path,
                                                               KUserConnection* connection, qint64 size,
                                                               const QDateTime& date, const QString& password,
                                                               KNetworkTraffic* traffic)
    : KTrafficDownloadFile(QString(), path, connection, size, date, password, traffic)
    , _destination(destination)
{
    for (KTrafficDownloadSource* source : sources())
        connect(source, &KTrafficItem::stateChanged, this, &KTrafficDownloadFileFromUpload::onSourceStateChanged);
    // Never a file beside the program: only a destination that resolves inside my folder names one.
    const QString folder = destinationFolder(destination);
    if (folder.isEmpty() || !utils::isSafeName(path.parsed()))
        return;
    setLocalPath(QDir(folder).filePath(path.parsed()));
    updateFromStateFile();
}

QString KTrafficDownloadFileFromUpload::destinationKey() const
{
    return _destination.toLocalPath() + u'\\' + sharePath().parsed() + (isCompleted() ? QString() : STATE_SUFFIX);
}

QString KTrafficDownloadFileFromUpload::destinationFolder(const KSharePath& destination)
{
    if (destination.parseError() != 0 || !destination.user() || !destination.user()->isMe())
        return QString();
    const auto* folder = qobject_cast<const KSharedFolderMe*>(destination.folder());
    if (!folder)
        return QString();
    // A node my tree already has under that name must be a folder.
    if (const KSharedItem* node = destination.target(); node && !node->isContainer())
        return QString();
    const QString root = QFileInfo(folder->source()).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    QString path = root;
    for (const QString& name : destination.subpath()) {
        if (!utils::isSafeName(name))
            return QString();
        path += u'/' + name;
    }
    // Folders that do not exist yet are made on the first data; the deepest one that exists must
    // really lie inside the shared folder, wherever a link would lead.
    QString existing = path;
    while (!QFileInfo::exists(existing))
        existing = QFileInfo(existing).path();
    const QFileInfo real(existing);
    const QString canonical = real.canonicalFilePath();
    if (!real.isDir() || (canonical != root && !canonical.startsWith(root + u'/')))
        return QString();
    return path;
}

int KTrafficDownloadFileFromUpload::refusal(const KSharePath& destination, const KUserAccepted* contact,
                                            const QString& password, qint64 size)
{
    const KSharedFolder* folder = destination.folder();
    if (!folder || !contact)
        return TRAFFICERROR_NODESTINATION;
    const int check = destination.userIsAllowed(contact, SHAREDACCESS_READWRITE, password);
    if (check == KSharePath::ACCESS_WRONGPASSWORD)
        return TRAFFICERROR_PROTECTED;
    if (check == KSharePath::ACCESS_TOOLOW)
        return TRAFFICERROR_ACCESSDENIED;
    if (check != KSharePath::ACCESS_ALLOWED || destinationFolder(destination).isEmpty())
        return TRAFFICERROR_NODESTINATION;
    if (size < 0 || (folder->quota() != 0 && folder->size() + size > folder->quota()))
        return TRAFFICERROR_QUOTAOVERFLOW;
    return TRAFFICERROR_NONE;
}

void KTrafficDownloadFileFromUpload::verifyDestination()
{
    const int error = refusal(_destination, user(), password(), size());
    if (error != TRAFFICERROR_NONE)
        raiseError(error);
}

void KTrafficDownloadFileFromUpload::updateFromStateFile()
{
    QFile file(QDir::toNativeSeparators(statePath()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 format = 0;
    stream >> format;
    if (format != PUSH_STATE_FORMAT)
        return;
    qint64 storedSize = 0;
    QDateTime storedDate;
    QMap<qint64, qint64> ranges;
    qint32 end = 0;
    stream >> storedSize >> storedDate >> ranges >> end;
    bool matches = stream.status() == QDataStream::Ok && end == STATE_END_MARK
        && QFileInfo::exists(partialPath()) && storedSize == size() && storedDate == date();
    // Ranges that overlap or reach beyond the file would count bytes that are not there.
    qint64 previousEnd = 0;
    for (auto it = ranges.cbegin(); matches && it != ranges.cend(); ++it) {
        matches = it.key() >= previousEnd && it.value() > it.key() && it.value() <= storedSize;
        previousEnd = it.value();
    }
    setBlocks(matches ? ranges : QMap<qint64, qint64>());
}

void KTrafficDownloadFileFromUpload::writeStateData(QDataStream& stream) const
{
    stream << qint32(PUSH_STATE_FORMAT) << size() << date() << blocks()->blocks() << qint32(STATE_END_MARK);
}

QVariant KTrafficDownloadFileFromUpload::data(int role) const
{
    if (role == ITEMROLE_LOCATION)
        return KTranslator::locationString(_destination.toPrettyPath() + QStringLiteral("\\."));
    return KTrafficDownloadFile::data(role);
}

// The sender deleted its upload: so do I, with what had arrived.
void KTrafficDownloadFileFromUpload::onSourceStateChanged(KTrafficItem* source, int)
{
    if (source->state() == TRAFFICSTATE_ABORTED && source->error() == (TRAFFICERROR_REMOTE | TRAFFICERROR_DELETED))
        QMetaObject::invokeMethod(this, &KTrafficDownloadFile::deleteByUser, Qt::QueuedConnection);
}
