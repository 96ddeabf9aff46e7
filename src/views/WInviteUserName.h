/*
 * Declares a page that validates in two passes, one to start the search and one to hand over its
 * result.
 */
#pragma once
// The invitation wizard's search: a user name or a #hashtag, with filters.
#include <QWizardPage>

class KCmdSearchUsers;
class QCheckBox;
class QLineEdit;
class WInviteUser;

class WInviteUserName : public QWizardPage {
    Q_OBJECT
public:
    WInviteUserName(WInviteUser* wizard, const QString& userName);
    ~WInviteUserName() override;

    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    int nextId() const override;

public slots:
    void searchDone();

private:
    // Receives the criteria and the users found.
    WInviteUser* m_wizard;
    KCmdSearchUsers* m_command = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_recent = nullptr;
    QCheckBox* m_community = nullptr;
    QCheckBox* m_language = nullptr;
    // Set when the wizard was opened with a name; the progress text then names it.
    bool m_givenName = false;
};
