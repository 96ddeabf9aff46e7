#pragma once
// Changing the signed-in user's password, proven by the current one; a password that the sign-in
// dialog keeps for this user follows the change.
#include "views/WDialog.h"

class KServerCommand;
class QLineEdit;

class WChangePasswd : public WDialog {
    Q_OBJECT
public:
    // askCurrent: the dialog asks for the current password (it must, to send the change).
    WChangePasswd(bool askCurrent, QWidget* parent);
    ~WChangePasswd() override;

    // How long the success stays before acceptChangePassword().
    static void setAcceptDelay(int milliseconds);

public slots:
    void checkAndUpdatePassword();
    virtual void onChangePasswdDone();
    virtual void on_NewPassword_invalid();
    virtual void on_VerifPassword_invalid();

signals:
    void acceptChangePassword();

protected:
    virtual void startCmd(const QString& password);
    virtual QString validatePassword(const QString& password);

private:
    static QString invalidPasswordText();
    void invalidPassword(QLineEdit* field);

    QLineEdit* m_current = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_verify = nullptr;
    KServerCommand* m_command = nullptr;
    QString m_pending;
};
