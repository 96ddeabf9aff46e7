#pragma once
// What an unfinished folder download keeps on disk beside its local folder, so that it resumes
// after a restart without asking the contact for the folder's listing again: its own state (the
// folder's share path, paused, files of the folder left out, and how many of its files were made
// into file downloads, each with a state file of its own) and the list of its files, written
// once they are taken from the listing and only rewritten when files are added. The files past
// those made wait in the list. Both are version-12 data streams, as the files' state files; the
// state's form tag differs from theirs, so that no reader of those takes it for a file's.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "KTrafficStateFile.h"

class QIODevice;

class KTrafficFolderState {
public:
    static constexpr qint32 STATE_TAG = 2;
    static constexpr qint32 LIST_TAG = 1;
    // The end mark of the files' state files: one family of records.
    static constexpr qint32 MARK = KTrafficStateFile::MARK;
    static inline const QString LIST_SUFFIX = QStringLiteral(".downloading.list");

    // One file of the folder: its path below the local folder ("/" between names), its share-path
    // text when that is not the folder's followed by the same names, its size and date, and
    // whether a file already at its target is replaced.
    struct File {
        QString relative;
        QString sharePath;
        qint64 size = 0;
        QDateTime date;
        bool replace = false;
    };

    // The folder's own state file beside the local folder, and its list.
    static QString statePath(const QString& localFolder);
    static QString listPath(const QString& localFolder);

    // False when the state is not one of a folder download or is damaged; a list that is missing
    // (null) or damaged reads as no file waiting, and the record as damaged.
    bool read(QIODevice* state, QIODevice* list);
    QByteArray state() const;
    static QByteArray list(const QList<File>& files);

    QString path;
    // Written empty: the credential store keeps the password, under the state file's path.
    QString password;
    bool paused = false;
    bool leftOut = false;
    qint32 made = 0;
    // Read only: the files still to make could not be read back.
    bool damaged = false;
    QList<File> files;

private:
    bool readList(QIODevice* list);
};
