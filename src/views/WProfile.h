#pragma once
// The "profile" page of the page area: the profile of the user or group a path names, or a note
// for a set of users.
#include "views/WPageTab.h"

class QStackedWidget;
class WGroupProfile;
class WUserProfile;

class WProfile : public WPageTab {
    Q_OBJECT
public:
    enum Page { UserPage = 0, GroupPage = 1, NotePage = 2 };

    explicit WProfile(QWidget* parent);

    QStackedWidget* stack() const { return m_stack; }
    WUserProfile* userProfile() const { return m_user; }
    WGroupProfile* groupProfile() const { return m_group; }

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;

private:
    QStackedWidget* m_stack = nullptr;
    WUserProfile* m_user = nullptr;
    WGroupProfile* m_group = nullptr;
};
