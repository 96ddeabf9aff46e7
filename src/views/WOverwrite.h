#pragma once
// Asks, file by file, whether a download may replace a file that already exists at its local
// target. It walks the list of files about to be downloaded, stops only where the target exists,
// and hands the list back without the files answered No and with the ones answered Yes marked.
// One answer can be applied to all later conflicts, or everything cancelled. Nothing is removed
// here: a marked download replaces the old file only once it is complete.
#include <QDateTime>
#include <QList>
#include <QString>

#include "views/WDialog.h"

class QCheckBox;
class QLabel;

// One file about to be downloaded.
struct TOverwriteFile {
    QString name;        // the file's name, the question's heading
    QString sharePath;   // the remote file's share path text
    QDateTime date;      // the remote file's modification date
    qint64 size = 0;     // the remote file's size
    int directoryId = 0; // the folder download it belongs to; 0 for a file chosen by itself
    QString localPath;   // the download's local target
    bool overwrite = false;
};

class WOverwrite : public WDialog {
    Q_OBJECT
public:
    WOverwrite(const QList<TOverwriteFile>& files, QWidget* parent);

    // The dialog over a copy of the list, its first question prepared; shown only at a conflict,
    // and when there is none it accepts in the next pass of the event loop, after the caller has
    // connected overwriteAccepted.
    static WOverwrite* askForOverwrite(const QList<TOverwriteFile>& files, QWidget* parent);

    QCheckBox* applyToAll() const { return m_applyToAll; }

signals:
    // The resulting list, emitted just before the dialog closes; empty after a cancel.
    void overwriteAccepted(const QList<TOverwriteFile>& files);

public slots:
    void yesClicked();
    void noClicked();
    void accept() override;
    void reject() override;

private:
    void nextConflict();
    // The entries after the one under question whose target exists.
    QList<qsizetype> laterConflicts() const;

    QList<TOverwriteFile> m_files;
    qsizetype m_current = -1;
    bool m_closing = false;
    QLabel* m_heading;
    QLabel* m_existingPicture;
    QLabel* m_existingText;
    QLabel* m_incomingPicture;
    QLabel* m_incomingText;
    QCheckBox* m_applyToAll;
};
