#pragma once
// Turns a selection of a contact's shared items into downloads: asks the contact for the full
// listing of each selected folder (and the password of a protected one), asks whether files
// already in the download folder may be replaced, then creates the downloads, and hands each
// folder download its files, one per pass of the event loop. It runs by itself and deletes itself
// when it closes. It shows itself at once for folders and for a large selection; its questions
// (a folder's password, whether to replace a file) open over it.
#include <QList>
#include <QPointer>
#include <QStringList>

#include "views/WDialog.h"
#include "views/WOverwrite.h"

class KNetworkTraffic;
class KSharedItem;
class KTrafficDownloadDirectory;
class KTrafficItem;
class WRequestPassword;

class WCreateDownloads : public WDialog {
    Q_OBJECT
public:
    // A selection of more files than this shows the dialog while the downloads are made.
    static constexpr int SILENT_FILES = 63;
    static constexpr int CLOSE_DELAY_MS = 2000;

    WCreateDownloads(const QList<KSharedItem*>& items, QWidget* parent);
    ~WCreateDownloads() override;

    static WCreateDownloads* createDownloads(const QList<KSharedItem*>& items, QWidget* parent);

    const QList<TOverwriteFile>& files() const { return m_files; }

private slots:
    void removeDirectory(KTrafficItem* item);
    void directoryDeleted(KTrafficItem* item);
    void addDirectoryFiles(KTrafficDownloadDirectory* directory);
    void directoryStateChanged(KTrafficItem* item);
    void passwordAccepted(const QString& path, const QString& password);
    void passwordRejected(const QString& path);
    void askForOverwrite();
    void overwriteAccepted(const QList<TOverwriteFile>& files);
    void createNextDownload();
    void downloadsCreated();

private:
    void requestNextDirectory();
    KTrafficDownloadDirectory* directoryFromPath(const QString& path) const;
    void addFiles(KTrafficDownloadDirectory* directory, const KSharedItem* node, const QString& base);
    static QString leftOut(const TOverwriteFile& file, const KNetworkTraffic* scheduler);

    QList<KTrafficDownloadDirectory*> m_pending;
    QList<KTrafficDownloadDirectory*> m_listed;
    QList<TOverwriteFile> m_files;
    QStringList m_leftOut;
    qsizetype m_next = 0;
    // The folder download whose files are being handed over.
    QPointer<KTrafficDownloadDirectory> m_filling;
    // The counts the contact's records give, summed wide enough for any of them.
    qint64 m_fileCount = 0;
    WRequestPassword* m_prompt = nullptr;
};
