#pragma once
// Creating a group of contacts, or changing one: its name and the invitation pass with which
// received invitations are accepted into it by themselves.
#include "views/WTabDialog.h"

class KGroup;
class KServerCommand;
class QLabel;
class QLineEdit;

class WGroupEdit : public WTabDialog {
    Q_OBJECT
public:
    static WGroupEdit* createGroup(QWidget* parent);
    static WGroupEdit* editGroup(KGroup* group, QWidget* parent);
    // A null group: a new one.
    WGroupEdit(KGroup* group, QWidget* parent);
    ~WGroupEdit() override;

signals:
    void groupCreated(KGroup* group);

public slots:
    void acceptGroup();
    void cmdGroupDone();

private:
    QLineEdit* m_name = nullptr;
    KServerCommand* m_command = nullptr;
    QLineEdit* m_password = nullptr;
    int m_groupId = -1;
};
