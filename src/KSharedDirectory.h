#pragma once
// A directory inside a shared folder: one of mine, read from disk, or one of a contact's, read
// from its record.
#include "KSharedItem.h"

class KSharedDirectory : public KSharedItem {
    Q_OBJECT
public:
    // A directory from a contact's record.
    KSharedDirectory(const QString& name, bool local, int id);
    // A directory from disk; it has a picture when it holds a "folder.jpg".
    KSharedDirectory(const QString& diskPath, const QString& name, bool local, const QDateTime& modified,
                     const QDateTime& added);

    QDateTime fileDate() const { return _fileDate; }
    void updateFromFileInfo(const QDateTime& modified);

    static QIcon iconForDirectory();
    static QString descriptionForDirectory();

    QIcon icon() const override;
    QVariant data(int role) const override;
    bool canBrowse() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;
    bool updateSpecificsFromMsg(KCnxMsgIn* message) override;
    void addSpecificsToMsg(KCnxMsgOut& message) const override;

private:
    QDateTime _fileDate;
};
