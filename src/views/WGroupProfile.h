#pragma once
// The profile of one of my groups: its actions, and which of my shared folders its members see.
#include "views/WObjectProfile.h"

class KGroup;
class QLabel;
class WChooseSharedFolders;
class WGroupBox;

class WGroupProfile : public WObjectProfile {
    Q_OBJECT
public:
    explicit WGroupProfile(QWidget* parent);

    KGroup* group() const;
    void setPath(const QString& path);
    WChooseSharedFolders* chooser() const { return m_chooser; }

public slots:
    void updateProfile();
    void updateSharedFolders();
    void groupDeleted();

private:
    void createGroupProfil();

    QLabel* m_name = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_users = nullptr;
    QLabel* m_password = nullptr;
    WGroupBox* m_folders = nullptr;
    WChooseSharedFolders* m_chooser = nullptr;
};
