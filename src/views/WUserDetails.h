#pragma once
// "My profile": the signed-in user's service profile, loaded, edited on four pages and saved back
// in one command.
#include "views/WTabDialog.h"

class KCmdSearchUsers;
class KUserMe;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTextEdit;
class WAvatar;
class WEditNotifications;
class WUserTags;

class WUserDetails : public WTabDialog {
    Q_OBJECT
public:
    static WUserDetails* showDetails(QWidget* parent);
    explicit WUserDetails(QWidget* parent);
    ~WUserDetails() override;

public slots:
    void acceptDetails();
    void updateDetails();
    void changeDone();
    void changePassword();

private:
    QWidget* createEditPrivateInfo();
    QWidget* createEditNotifications();
    QWidget* createEditPublicInfo();
    QWidget* createEditMoreInfo();
    void setBusy(const QString& text);

    KUserMe* m_me = nullptr;
    KCmdSearchUsers* m_load = nullptr;
    QLineEdit* m_fullName = nullptr;
    QComboBox* m_country = nullptr;
    QButtonGroup* m_gender = nullptr;
    QCheckBox* m_hasBirthday = nullptr;
    QDateEdit* m_birthday = nullptr;
    QTextEdit* m_description = nullptr;
    WUserTags* m_tags = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_exDirectory = nullptr;
    bool m_showInNews = false;
    WEditNotifications* m_notifications = nullptr;
    WAvatar* m_avatar = nullptr;
    // Saving is offered only once the profile has been read: a save over editors that were never
    // filled would wipe the profile.
    bool m_loaded = false;
};
