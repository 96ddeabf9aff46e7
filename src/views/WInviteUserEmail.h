#pragma once
// The invitation wizard's e-mail page: addresses, a message, and a preview of the e-mail the
// service will send.
#include <QWizardPage>

class KServerCommand;
class QLineEdit;
class QTextBrowser;
class WInviteUser;

class WInviteUserEmail : public QWizardPage {
    Q_OBJECT
public:
    explicit WInviteUserEmail(WInviteUser* wizard);
    ~WInviteUserEmail() override;

    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    int nextId() const override;

    // The addresses of the field, in the order typed: the parts between commas, semicolons and blanks.
    static QStringList addresses(const QString& text);

public slots:
    void updatePreview();
    void inviteDone();

private:
    void setPreview();

    WInviteUser* m_wizard;
    KServerCommand* m_command = nullptr;
    QLineEdit* m_emails = nullptr;
    QLineEdit* m_message = nullptr;
    QTextBrowser* m_preview = nullptr;
};
