#include "views/WCreateDownloads.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedItem.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "utils/safeName.h"
#include "views/WRequestPassword.h"

namespace {
KNetworkTraffic* traffic()
{
    return App->network ? App->network->networkTraffic() : nullptr;
}

bool isProtected(const KTrafficItem* item)
{
    return item->state() == TRAFFICSTATE_ABORTED && item->error() == (TRAFFICERROR_REMOTE | TRAFFICERROR_PROTECTED);
}

// A file of a contact's share as an entry of the list.
TOverwriteFile entryOf(const KSharedItem* item, const QString& localPath, int directoryId)
{
    TOverwriteFile file;
    file.name = item->name();
    file.sharePath = KSharePath(item).toLocalPath();
    file.date = static_cast<const KSharedFile*>(item)->fileDate();
    file.size = item->size();
    file.directoryId = directoryId;
    file.localPath = localPath;
    return file;
}
} // namespace

WCreateDownloads::WCreateDownloads(const QList<KSharedItem*>& items, QWidget* parent)
    : WDialog(QDialogButtonBox::Abort, parent, DeleteOnClose | Modal)
{
    KNetworkTraffic* scheduler = traffic();
    const QString folder = scheduler ? scheduler->downloadPath() : QString();
    for (KSharedItem* item : items) {
        m_fileCount += item->fileCount();
        if (item->isContainer()) {
            KTrafficDownloadDirectory* directory = scheduler ? scheduler->startDownloadDirectory(item->path()) : nullptr;
            if (!directory)
                continue;
            connect(directory, &KTrafficDownloadDirectory::directoryReceived, this, &WCreateDownloads::addDirectoryFiles);
            connect(directory, &KTrafficItem::stateChanged, this, &WCreateDownloads::directoryStateChanged);
            connect(directory, &KTrafficItem::aboutToBeDeleted, this, &WCreateDownloads::directoryDeleted);
            m_pending.append(directory);
        } else if (item->isFile()) {
            ASSERT_LOG(!(item->state() & SHAREDSTATE_INCOMPLETE));
            // A name the contact chose is a local path only when it is one plain name that no
            // transfer takes for its own: the scheduler refuses anything else anyway.
            if (!folder.isEmpty() && utils::isSafeFileName(item->name()))
                m_files.append(entryOf(item, QDir(folder).filePath(item->name()), 0));
        } else {
            ASSERT_LOG(item->isContainer() || item->isFile());
        }
    }
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WCreateDownloads::reject);
    setFixedSize(320, 240);
    setTitle(tr("Directories request"));
    setSubTitle(tr("No files"));
    utils::initResources();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/requestfiles")));
    startProgress(tr("Requesting directories..."), QDialogButtonBox::Cancel);
    if (!m_pending.isEmpty() || m_fileCount > SILENT_FILES)
        show();
    if (m_pending.isEmpty())
        QTimer::singleShot(0, this, &WCreateDownloads::askForOverwrite);
}

WCreateDownloads::~WCreateDownloads()
{
    // Closed while a folder's files were handed over: it goes on with those it has.
    if (m_filling)
        m_filling->filesAdded();
    // Folder downloads that got no file from here are of no use.
    KNetworkTraffic* scheduler = traffic();
    for (KTrafficDownloadDirectory* directory : m_pending + m_listed) {
        disconnect(directory, nullptr, this, nullptr);
        if (scheduler)
            scheduler->deleteTrafficItem(directory);
    }
}

WCreateDownloads* WCreateDownloads::createDownloads(const QList<KSharedItem*>& items, QWidget* parent)
{
    return new WCreateDownloads(items, parent);
}

KTrafficDownloadDirectory* WCreateDownloads::directoryFromPath(const QString& path) const
{
    for (KTrafficDownloadDirectory* directory : m_pending) {
        if (directory->sharePath().toLocalPath() == path)
            return directory;
    }
    return nullptr;
}

void WCreateDownloads::addFiles(KTrafficDownloadDirectory* directory, const KSharedItem* node, const QString& base)
{
    for (const KSharedItem* child : node->children()) {
        // Names from the contact become local paths below the folder only as plain names.
        if (!utils::isSafeFileName(child->name()))
            continue;
        const QString path = base + u'/' + child->name();
        if (child->isContainer())
            addFiles(directory, child, path);
        else if (child->isFile() && !(child->state() & SHAREDSTATE_INCOMPLETE))
            m_files.append(entryOf(child, path, directory->id()));
    }
}

void WCreateDownloads::addDirectoryFiles(KTrafficDownloadDirectory* directory)
{
    if (const KSharedItem* node = directory->sharePath().target(); node && node->isContainer())
        addFiles(directory, node, directory->localFolder());
    removeDirectory(directory);
    m_listed.append(directory);
    setSubTitle(tr("%1 files").arg(m_files.size()));
    requestNextDirectory();
}

void WCreateDownloads::requestNextDirectory()
{
    if (m_pending.isEmpty()) {
        askForOverwrite();
        return;
    }
    if (m_prompt)
        return;
    for (KTrafficDownloadDirectory* directory : std::as_const(m_pending)) {
        if (!isProtected(directory))
            continue;
        m_prompt = WRequestPassword::requestPassword(directory->sharePath().toLocalPath(), 0, this);
        connect(m_prompt, qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted), this,
                [this](const QString& path, const QString& password) { passwordAccepted(path, password); });
        connect(m_prompt, &WRequestPassword::passwordRejected, this, &WCreateDownloads::passwordRejected);
        return;
    }
}

void WCreateDownloads::directoryStateChanged(KTrafficItem* item)
{
    // While listed the folder asks (38), then waits (2) an instant before the listing is announced.
    if (item->state() == TRAFFICSTATE_REQUEST || item->state() == TRAFFICSTATE_STANDBY)
        return;
    if (!isProtected(item))
        removeDirectory(item);
    requestNextDirectory();
}

void WCreateDownloads::passwordAccepted(const QString& path, const QString& password)
{
    m_prompt = nullptr;
    if (KTrafficDownloadDirectory* directory = directoryFromPath(path)) {
        // Kept in memory by the folder download only.
        directory->setPassword(password);
        directory->request();
    }
}

void WCreateDownloads::passwordRejected(const QString& path)
{
    m_prompt = nullptr;
    if (KTrafficDownloadDirectory* directory = directoryFromPath(path)) {
        removeDirectory(directory);
        if (KNetworkTraffic* scheduler = traffic())
            scheduler->deleteTrafficItem(directory);
    }
    requestNextDirectory();
}

void WCreateDownloads::removeDirectory(KTrafficItem* item)
{
    auto* directory = static_cast<KTrafficDownloadDirectory*>(item);
    if (m_pending.removeOne(directory)) {
        disconnect(directory, &KTrafficDownloadDirectory::directoryReceived, this, nullptr);
        disconnect(directory, &KTrafficItem::stateChanged, this, nullptr);
    } else if (m_listed.removeOne(directory)) {
        disconnect(directory, &KTrafficItem::aboutToBeDeleted, this, nullptr);
    }
}

// The scheduler deletes a folder download of the dialog (the user deleted it, or the session
// ends). It is being destroyed: it is forgotten by its address alone, and the dialog goes on with
// the others.
void WCreateDownloads::directoryDeleted(KTrafficItem* item)
{
    const auto gone = [item](const KTrafficDownloadDirectory* each) {
        return static_cast<const void*>(each) == static_cast<const void*>(item);
    };
    m_listed.removeIf(gone);
    if (m_pending.removeIf(gone) > 0)
        QTimer::singleShot(0, this, [this] { requestNextDirectory(); });
}

void WCreateDownloads::askForOverwrite()
{
    updateProgress(tr("Creating downloads..."));
    // Hidden (a few files and no folder), the dialog has no place on the screen: the question
    // opens over the window the download was started from, and still goes with the dialog.
    QWidget* over = isVisible() || !parentWidget() ? this : parentWidget();
    WOverwrite* question = WOverwrite::askForOverwrite(m_files, over);
    if (over != this)
        connect(this, &QObject::destroyed, question, &QObject::deleteLater);
    connect(question, &WOverwrite::overwriteAccepted, this, &WCreateDownloads::overwriteAccepted);
}

void WCreateDownloads::overwriteAccepted(const QList<TOverwriteFile>& files)
{
    m_files = files;
    m_next = 0;
    setProgressRange(0, int(files.size()));
    setProgressValue(0);
    QTimer::singleShot(0, this, files.isEmpty() ? &WCreateDownloads::reject : &WCreateDownloads::createNextDownload);
}

void WCreateDownloads::createNextDownload()
{
    if (m_next >= m_files.size())
        return;
    const TOverwriteFile file = m_files.at(m_next++);
    setProgressValue(int(m_next));
    KNetworkTraffic* scheduler = traffic();
    if (scheduler && file.directoryId < 1) {
        // A file marked to be replaced stays where it is until its download is complete.
        scheduler->startDownloadFile(file.sharePath, file.overwrite);
    } else if (scheduler) {
        auto* directory = qobject_cast<KTrafficDownloadDirectory*>(scheduler->trafficItem(file.directoryId));
        if (directory) {
            const KSharePath path(file.sharePath, nullptr);
            if (!directory->createDownload(file.localPath, path, file.size, file.date, file.overwrite))
                m_leftOut << leftOut(file, scheduler);
            // The folder's files come one after the other: after its last, it records them all at
            // once and starts on them.
            m_filling = directory;
            if (m_next >= m_files.size() || m_files.at(m_next).directoryId != file.directoryId) {
                m_filling = nullptr;
                directory->filesAdded();
            }
            // A folder download with a file is the scheduler's from now on.
            if (directory->fileCount() > 0)
                removeDirectory(directory);
        }
    }
    if (m_next < m_files.size())
        QTimer::singleShot(0, this, &WCreateDownloads::createNextDownload);
    else
        downloadsCreated();
}

// A file of a folder that does not come into the folder, and why.
QString WCreateDownloads::leftOut(const TOverwriteFile& file, const KNetworkTraffic* scheduler)
{
    QString into;
    if (const KTrafficDownloadSource* source = scheduler->downloadSourceFromPath(file.sharePath);
        source && !source->download()->isCompleted())
        into = QFileInfo(source->download()->targetPath()).path();
    else if (const KTrafficDownloadDirectory* folder = scheduler->folderWaitingFor(file.sharePath))
        into = folder->localFolder();
    if (!into.isEmpty())
        return tr("%1 (being downloaded already into %2)").arg(file.name, QDir::toNativeSeparators(into));
    return tr("%1 (it cannot be written there)").arg(file.name);
}

void WCreateDownloads::downloadsCreated()
{
    if (!m_leftOut.isEmpty()) {
        // The folder will lack these files: the dialog says so and stays until the user closes it.
        const QString left = tr("Left out of the folders: %1").arg(m_leftOut.join(QStringLiteral(", ")));
        finishProgress(tr("Downloads created") + u'\n' + left, QDialogButtonBox::Close);
        show();
        return;
    }
    finishProgress(tr("Downloads created"), QDialogButtonBox::Close);
    if (isVisible())
        QTimer::singleShot(CLOSE_DELAY_MS, this, &WCreateDownloads::accept);
    else
        accept();
}
