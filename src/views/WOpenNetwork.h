#pragma once
// The sign-in dialog: user name and password, and the button that signs in. There is at most one;
// openNetwork makes it on first use and hands back the same one until it is closed.
#include "views/WDialog.h"

class QLineEdit;

class WOpenNetwork : public WDialog {
    Q_OBJECT
public:
    // connect: sign in at once with the remembered account (the dialog shows when that does not
    // start); show: show, raise and activate the dialog.
    static WOpenNetwork* openNetwork(bool connect, bool show, QWidget* parent);
    ~WOpenNetwork() override;

public slots:
    void on_buttons_accepted();
    void on_buttons_rejected();
    void onLoginMdpChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WOpenNetwork(QWidget* parent);
    void startOpenNetwork();
    void showAndActivate();

    static WOpenNetwork* _dialog;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
};
