#pragma once
// The repairs offered to a user who cannot get the client to start or sign in: the chat history
// and the shared-folder settings of every account folder under the data folder, and the partial
// downloads and the reception folders named in the settings. It works on files only, without a
// session. Nothing outside the data folder is deleted but partial-download files, links are never
// followed, and the root, the home folder, the desktop's standard folders and the folders that
// hold the data folder are never moved or cleaned.
#include <QDateTime>
#include <QString>
#include <QStringList>

class KDataRepair {
public:
    // The data folder, and the settings file that names the reception folders.
    KDataRepair(const QString& dataFolder, const QString& settingsFile);

    QString dataFolder() const { return m_dataFolder; }
    // Adds the bytes and the files below a folder (links are not walked).
    static void sizeNbFiles(const QString& folder, qint64& size, int& nbFiles);

    // What each repair concerns, as exact paths.
    QStringList chatFolders() const;
    QStringList sharedFoldersFolders() const;
    // The reception folders that exist; those that may not be touched are left out, and given in
    // `refused` when asked for.
    QStringList receptionFolders(QStringList* refused = nullptr) const;
    QStringList downloadingFiles() const;

    void chatTotals(qint64& size, int& nbFiles) const;
    void sharedFoldersTotals(qint64& size, int& nbFiles) const;

    void removeChatHistory() const;
    void removeSharedFolders(const QDateTime& now) const;
    void removeDownloadingFiles() const;
    void changeReceptionFolders(const QDateTime& now) const;

    // A folder that is not the data folder's own: the root, the home folder, a standard
    // folder of the desktop, or one that holds any of them or the data folder.
    bool isProtectedFolder(const QString& folder) const;
    static QString backupSuffix(const QDateTime& now);

private:
    QStringList accountEntries(const QStringList& names) const;

    QString m_dataFolder;
    QString m_settingsFile;
};
