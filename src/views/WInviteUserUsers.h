#pragma once
// The invitation wizard's results: the users found, checked to be invited into a group with a
// message; more users can be asked for while the service has more.
#include <QWizardPage>

class KCmdSearchUsers;
class KServerCommand;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class WGroupComboBox;
class WInviteUser;
class WLinkButton;

class WInviteUserUsers : public QWizardPage {
    Q_OBJECT
public:
    WInviteUserUsers(WInviteUser* wizard, const QString& message);
    ~WInviteUserUsers() override;

    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    int nextId() const override;

public slots:
    void toggleItem(QTreeWidgetItem* item);
    void toggleAllItems();
    void searchNextUsers();
    void searchDone();
    void inviteDone();

private:
    void setIntro();
    void addUser(int index);
    QList<QTreeWidgetItem*> checkedRows() const;

    WInviteUser* m_wizard;
    QLabel* m_intro = nullptr;
    WLinkButton* m_selectAll = nullptr;
    WLinkButton* m_searchMore = nullptr;
    QTreeWidget* m_users = nullptr;
    QLabel* m_groupLabel = nullptr;
    WGroupComboBox* m_groups = nullptr;
    QLineEdit* m_message = nullptr;
    int m_listed = 0;
    KCmdSearchUsers* m_search = nullptr;
    KServerCommand* m_invite = nullptr;
    bool m_invited = false;
};
