#pragma once
// Asks for the password of a contact's protected shared folder, and can remember it (in the
// desktop's credential store only) for that contact and folder. It does not block: the caller
// hands the password on from passwordAccepted; the dialog deletes itself when closed.
#include <QList>
#include <utility>

#include "views/WDialog.h"

class QCheckBox;
class QLineEdit;

// One file concerned by the request, carried through and handed back untouched.
using TRequestPasswordFile = std::pair<QString, QString>;

class WRequestPassword : public WDialog {
    Q_OBJECT
public:
    // sharePath: the folder's share path text ("\\contact\folder\..."); tryCount: how many
    // passwords the contact already refused for it.
    WRequestPassword(const QList<TRequestPasswordFile>& files, const QString& sharePath, int tryCount,
                     QWidget* parent);

    static WRequestPassword* requestPassword(const QList<TRequestPasswordFile>& files, const QString& sharePath,
                                             int tryCount, QWidget* parent);
    static WRequestPassword* requestPassword(const QString& sharePath, int tryCount, QWidget* parent);

    // The credential-store key of a share path: the signed-in account's id, the class name, the
    // contact and the folder (or device) segment.
    static QString storeKey(const QString& sharePath);

    QString sharePath() const { return m_path; }

signals:
    void passwordAccepted(const QString& path, const QString& password, qint32 tryCount);
    void passwordAccepted(const QList<TRequestPasswordFile>& files, const QString& path, const QString& password,
                          qint32 tryCount);
    void passwordRejected(const QString& path);

public slots:
    void acceptPassword();
    void setOkEnabled();
    void reject() override;

private:
    QList<TRequestPasswordFile> m_files;
    QString m_path;
    QLineEdit* m_password;
    QCheckBox* m_save;
    QString m_key;
    int m_tryCount;
    bool m_answered = false;
};
