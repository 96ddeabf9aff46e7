#include "views/WCreateDownloads.h"

#include <QDir>
#include <QTimer>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedItem.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "utils/safeName.h"

namespace {
KNetworkTraffic* traffic()
{
    return App->network ? App->network->networkTraffic() : nullptr;
}
} // namespace

WCreateDownloads::WCreateDownloads(const QList<KSharedItem*>& items, QWidget* parent)
    : WDialog(QDialogButtonBox::Abort, parent, DeleteOnClose | Modal)
{
    const QString folder = traffic() ? traffic()->downloadPath() : QString();
    for (KSharedItem* item : items) {
        m_fileCount += item->fileCount();
        if (item->isFile()) {
            ASSERT_LOG(!(item->state() & SHAREDSTATE_INCOMPLETE));
            // A name the contact chose is a local path only when it is one plain name: anything
            // else would point out of the download folder, and the scheduler refuses it anyway.
            if (folder.isEmpty() || !utils::isSafeName(item->name()))
                continue;
            TOverwriteFile file;
            file.name = item->name();
            file.sharePath = KSharePath(item).toLocalPath();
            file.date = static_cast<KSharedFile*>(item)->fileDate();
            file.size = item->size();
            file.localPath = QDir(folder).filePath(item->name());
            m_files.append(file);
        } else {
            ASSERT_LOG(item->isContainer());
        }
    }
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WCreateDownloads::reject);
    setFixedSize(320, 240);
    setTitle(tr("Directories request"));
    setSubTitle(tr("No files"));
    utils::initResources();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/requestfiles")));
    startProgress(tr("Requesting directories..."), QDialogButtonBox::Cancel);
    if (m_fileCount > SILENT_FILES)
        show();
    QTimer::singleShot(0, this, &WCreateDownloads::askForOverwrite);
}

WCreateDownloads* WCreateDownloads::createDownloads(const QList<KSharedItem*>& items, QWidget* parent)
{
    return new WCreateDownloads(items, parent);
}

void WCreateDownloads::askForOverwrite()
{
    updateProgress(tr("Creating downloads..."));
    WOverwrite* question = WOverwrite::askForOverwrite(m_files, this);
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
    const TOverwriteFile& file = m_files.at(m_next++);
    setProgressValue(int(m_next));
    // A file marked to be replaced stays where it is until its download is complete.
    if (KNetworkTraffic* scheduler = traffic())
        scheduler->startDownloadFile(file.sharePath, file.overwrite);
    if (m_next < m_files.size())
        QTimer::singleShot(0, this, &WCreateDownloads::createNextDownload);
    else
        downloadsCreated();
}

void WCreateDownloads::downloadsCreated()
{
    finishProgress(tr("Downloads created"), QDialogButtonBox::Close);
    if (isVisible())
        QTimer::singleShot(CLOSE_DELAY_MS, this, &WCreateDownloads::accept);
    else
        accept();
}
