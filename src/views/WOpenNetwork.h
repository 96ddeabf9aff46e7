#pragma once
// The sign-in dialog: user name and password, the names signed in with before (their passwords
// kept in the desktop's credential store on request), a preview of the account's avatar, and the
// steps and failures of signing in. There is at most one; openNetwork makes it on first use and
// hands back the same one until it is closed.
#include "views/WDialog.h"

class KCmdGetAvatar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class WLabelMovie;
class WLinkButton;
class WWindowTitle;

class WOpenNetwork : public WDialog {
    Q_OBJECT
public:
    // start: sign in at once with the remembered account (the dialog shows when that does not
    // start); show: show, raise and activate the dialog.
    static WOpenNetwork* openNetwork(bool start, bool show, QWidget* parent);
    ~WOpenNetwork() override;

    // The interval of the next retry while the service cannot be reached and the dialog is hidden.
    int retryInterval() const;
    static constexpr int MAX_RETRY_MS = 900000;
    // How long "Connected" stays before the dialog closes itself.
    static int closeDelay();
    static void setCloseDelay(int milliseconds);

public slots:
    void CallAvatar();
    void OnGetAvatarDone();
    void changeStep(int step);
    void on_buttons_accepted();
    void on_buttons_rejected();
    void on_network_stateChanged();
    void onUsernameEditTextChanged(const QString& text);
    void onUsernameCurrentIndexChanged(int index);
    void onSavePasswordStateChanged(int state);
    void onCreateUserClicked();
    void onRetrievePasswordClicked();
    void onLoginMdpChanged();
    void onNewEmailWanted();

signals:
    // A remembered password asked of the credential store has been put in the field (or none).
    void userLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit WOpenNetwork(QWidget* parent);
    // Signing in needs both: Ok is enabled exactly then.
    bool hasBothTexts() const;
    void startOpenNetwork();
    void saveCurrentUser();
    static void passwordNotKept(const QString& reason);
    static QWidget* messageParent();
    // Moves the messages still open over this dialog to the window that takes its place.
    void handMessagesTo(QWidget* window);
    void loadCurrentUser();
    void DisplayServerError();
    void showAndActivate();
    void askFirstRun();
    void setPasswordEditable(bool editable);
    void setTitleButtonsEnabled(bool enabled);
    void forgetFilledPassword();
    QString userName() const;

    static WOpenNetwork* _dialog;
    WLabelMovie* m_avatar = nullptr;
    WWindowTitle* m_windowTitle = nullptr;
    QComboBox* m_userNames = nullptr;
    QLineEdit* m_userName = nullptr;
    WLinkButton* m_createUser = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    WLinkButton* m_retrievePassword = nullptr;
    QCheckBox* m_savePassword = nullptr;
    bool m_fromMemory = false;
    KCmdGetAvatar* m_avatarCmd = nullptr;
    QTimer* m_retryTimer = nullptr;
    bool m_firstPreview = true;
    // The name whose kept password is being read, and whether a sign-in waits for it.
    QString m_reading;
    bool m_startWhenRead = false;
    bool m_listening = true;
};
