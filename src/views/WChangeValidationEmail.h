#pragma once
// A new address for an account whose address was never validated: the service sends the
// validation e-mail again, to the new address.
#include "views/WDialog.h"

class KServerCommand;
class QLineEdit;

class WChangeValidationEmail : public WDialog {
    Q_OBJECT
public:
    static WChangeValidationEmail* changeEmail(const QString& userName, const QString& email, QWidget* parent);
    WChangeValidationEmail(const QString& userName, const QString& email, QWidget* parent);
    ~WChangeValidationEmail() override;

public slots:
    void acceptNewEmail();
    void commandDone();
    void contactUs();

private:
    KServerCommand* m_command = nullptr;
    QString m_userName;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_email = nullptr;
};
