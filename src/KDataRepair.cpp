#include "KDataRepair.h"

#include "KTrafficFolderState.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString RECEPTION_KEY = QStringLiteral("TrafficDownloadPath");
const QString PARTIAL = QStringLiteral(".downloading");
const QString PARTIAL_STATE = QStringLiteral(".downloading.state");

QFileInfoList listed(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryInfoList(filters, QDir::DirsFirst | QDir::Name);
}

bool isPartial(const QString& name)
{
    // A folder download's list of files is read only with its state file: they go together.
    return name.endsWith(PARTIAL_STATE) || name.endsWith(PARTIAL) || name.endsWith(KTrafficFolderState::LIST_SUFFIX);
}

// The path with its links resolved; for a path that does not exist, the path made absolute.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

bool isSameOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Moves a folder aside under its name, "-" and the time; a link in its place is moved as a link.
// A name taken already (a folder moved aside in the same millisecond) takes the next millisecond.
void moveAside(const QString& path, QDateTime now)
{
    const auto taken = [&path](const QDateTime& time) {
        const QFileInfo backup(path + KDataRepair::backupSuffix(time));
        return backup.exists() || backup.isSymLink();
    };
    while (taken(now))
        now = now.addMSecs(1);
    QDir().rename(path, path + KDataRepair::backupSuffix(now));
}
} // namespace

KDataRepair::KDataRepair(const QString& dataFolder, const QString& settingsFile)
    : m_dataFolder(dataFolder)
    , m_settingsFile(settingsFile)
{
}

void KDataRepair::sizeNbFiles(const QString& folder, qint64& size, int& nbFiles)
{
    const QFileInfo here(folder);
    if (!here.isDir() || here.isSymLink())
        return;
    for (const QFileInfo& entry :
         listed(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            sizeNbFiles(entry.filePath(), size, nbFiles);
        } else {
            size += entry.size();
            ++nbFiles;
        }
    }
}

// Entries of the given names in every real account folder; a link named so is listed as itself.
QStringList KDataRepair::accountEntries(const QStringList& names) const
{
    QStringList result;
    const QFileInfo data(m_dataFolder);
    if (!data.isDir() || data.isSymLink())
        return result;
    for (const QFileInfo& account :
         listed(m_dataFolder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (account.isSymLink())
            continue;
        for (const QString& name : names) {
            const QFileInfo entry(account.filePath() + u'/' + name);
            if (entry.exists() || entry.isSymLink())
                result.append(entry.filePath());
        }
    }
    return result;
}

QStringList KDataRepair::chatFolders() const
{
    return accountEntries({QStringLiteral("chat"), QStringLiteral("ressources")});
}

QStringList KDataRepair::sharedFoldersFolders() const
{
    return accountEntries({QStringLiteral("sharedfolders")});
}

void KDataRepair::chatTotals(qint64& size, int& nbFiles) const
{
    for (const QString& folder : chatFolders())
        sizeNbFiles(folder, size, nbFiles);
}

void KDataRepair::sharedFoldersTotals(qint64& size, int& nbFiles) const
{
    for (const QString& folder : sharedFoldersFolders())
        sizeNbFiles(folder, size, nbFiles);
}

bool KDataRepair::isProtectedFolder(const QString& folder) const
{
    const QString path = canonical(folder);
    if (path == QDir::rootPath() || QDir(path).isRoot())
        return true;
    const QString data = canonical(m_dataFolder);
    if (isSameOrBelow(data, path))
        return true;
    const QStandardPaths::StandardLocation standard[] = {
        QStandardPaths::HomeLocation,     QStandardPaths::DesktopLocation,  QStandardPaths::DocumentsLocation,
        QStandardPaths::MusicLocation,    QStandardPaths::MoviesLocation,   QStandardPaths::PicturesLocation,
        QStandardPaths::DownloadLocation, QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
        QStandardPaths::GenericCacheLocation, QStandardPaths::TempLocation, QStandardPaths::PublicShareLocation,
        QStandardPaths::TemplatesLocation,
    };
    for (const QStandardPaths::StandardLocation location : standard) {
        const QString known = QStandardPaths::writableLocation(location);
        if (!known.isEmpty() && isSameOrBelow(canonical(known), path))
            return true;
    }
    return false;
}

QStringList KDataRepair::receptionFolders(QStringList* refused) const
{
    QStringList result;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        if (!key.endsWith(RECEPTION_KEY))
            continue;
        const QString folder = settings.value(key).toString();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        if (isProtectedFolder(folder)) {
            if (refused && !refused->contains(folder))
                refused->append(folder);
            continue;
        }
        result.append(folder);
    }
    return result;
}

QStringList KDataRepair::downloadingFiles() const
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& folder : receptionFolders()) {
        if (seen.contains(canonical(folder)))
            continue;
        seen.insert(canonical(folder));
        for (const QFileInfo& file : listed(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (isPartial(file.fileName()))
                result.append(file.filePath());
        }
    }
    return result;
}

// removeRecursively() deletes a link inside as a link, never what it points to.
void KDataRepair::removeChatHistory() const
{
    for (const QString& entry : chatFolders()) {
        const QFileInfo info(entry);
        if (info.isSymLink() || !info.isDir())
            QFile::remove(entry);
        else
            QDir(entry).removeRecursively();
    }
}

void KDataRepair::removeSharedFolders(const QDateTime& now) const
{
    for (const QString& entry : sharedFoldersFolders())
        moveAside(entry, now);
}

void KDataRepair::removeDownloadingFiles() const
{
    for (const QString& file : downloadingFiles())
        QFile::remove(file);
}

// Two keys naming one folder move it twice: the second moves aside the empty folder the first made.
void KDataRepair::changeReceptionFolders(const QDateTime& now) const
{
    for (const QString& folder : receptionFolders()) {
        if (!QFileInfo(folder).isDir())
            continue;
        moveAside(folder, now);
        QDir().mkpath(folder);
    }
}

QString KDataRepair::backupSuffix(const QDateTime& now)
{
    // The milliseconds as a number: Qt 6's "z" is the fraction of the second, "-12" for 120 ms.
    return u'-' + now.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-")) + QString::number(now.time().msec());
}
