#pragma once
// Turns a selection of a contact's shared items into downloads: asks whether files already in
// the download folder may be replaced, then creates the downloads one per pass of the event loop.
// It runs by itself and deletes itself when it closes; it shows itself only for a large selection.
#include <QList>

#include "views/WDialog.h"
#include "views/WOverwrite.h"

class KSharedItem;

class WCreateDownloads : public WDialog {
    Q_OBJECT
public:
    // A selection of more files than this shows the dialog while the downloads are made.
    static constexpr int SILENT_FILES = 63;
    static constexpr int CLOSE_DELAY_MS = 2000;

    WCreateDownloads(const QList<KSharedItem*>& items, QWidget* parent);

    static WCreateDownloads* createDownloads(const QList<KSharedItem*>& items, QWidget* parent);

    const QList<TOverwriteFile>& files() const { return m_files; }

private slots:
    void askForOverwrite();
    void overwriteAccepted(const QList<TOverwriteFile>& files);
    void createNextDownload();
    void downloadsCreated();

private:
    QList<TOverwriteFile> m_files;
    qsizetype m_next = 0;
    int m_fileCount = 0;
};
