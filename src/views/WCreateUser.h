#pragma once
// Creating an account with the service: user name, password and e-mail address, each typed twice
// where a typing error would lock the person out. The entries are checked here before anything is
// sent.
#include "views/WDialog.h"

class KServerCommand;
class QCheckBox;
class QLineEdit;

class WCreateUser : public WDialog {
    Q_OBJECT
public:
    explicit WCreateUser(QWidget* parent);
    ~WCreateUser() override;

public slots:
    void on_buttons_accepted();
    void on_mCommandCreate_done();
    void on_wUsername_invalid();
    void on_wPassword_invalid();
    void on_wPrivacy_clicked();

private:
    KServerCommand* m_command = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_passwordCheck = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_emailCheck = nullptr;
    QCheckBox* m_news = nullptr;
};
