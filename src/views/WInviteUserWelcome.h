#pragma once
// The first page of the invitation wizard: by user name, by hashtag or by e-mail.
#include <QWizardPage>

class QRadioButton;
class WInviteUser;

class WInviteUserWelcome : public QWizardPage {
    Q_OBJECT
public:
    explicit WInviteUserWelcome(WInviteUser* wizard);

    void initializePage() override;
    bool validatePage() override { return true; }
    bool isComplete() const override { return true; }
    int nextId() const override;

private:
    WInviteUser* m_wizard;
    QRadioButton* m_byName = nullptr;
    QRadioButton* m_byTag = nullptr;
    QRadioButton* m_byEmail = nullptr;
};
