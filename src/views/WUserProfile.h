#pragma once
// The profile of one user: what I know of him locally (surname, notes, how he relates to me) and
// his public profile as the service gives it, reloaded for me whenever I change mine.
#include "views/WObjectProfile.h"

class KCmdSearchUsers;
class KUser;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class WGroupBox;

class WUserProfile : public WObjectProfile {
    Q_OBJECT
public:
    explicit WUserProfile(QWidget* parent);
    ~WUserProfile() override;

    KUser* user() const;
    void setPath(const QString& path);
    void recalculateTagsHeight();

    // The value label of a row, by its caption (for the page's own use and its tests).
    QLabel* value(const QString& caption) const;
    WGroupBox* box(const QString& title) const;
    QLabel* relationNote() const { return m_relation; }

public slots:
    void launchUpdate();
    void loadProfile();
    void updateProfile();
    void updateUserType();
    void userDeleted();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WGroupBox* addBox(const QString& title, const QString& icon, QLayout* into);
    QLabel* addRow(QGridLayout* grid, const QString& caption);
    void resendValidation();
    void openTag(QListWidgetItem* item);

    KCmdSearchUsers* m_load = nullptr;
    QLabel* m_relation = nullptr;
    QLabel* m_limit = nullptr;
    QList<WGroupBox*> m_boxes;
    QHash<QString, QLabel*> m_values;
    QLabel* m_flag = nullptr;
    QLabel* m_directory = nullptr;
    QLabel* m_pendingCaption = nullptr;
    QLabel* m_pending = nullptr;
    QPushButton* m_resend = nullptr;
    QListWidget* m_tags = nullptr;
    // Every connection made with the user shown, some of them to the page's labels: undone
    // together when another is shown.
    QList<QMetaObject::Connection> m_userConnections;
};
