#pragma once
// Signing out: the user's avatar, "Disconnecting..." and "Disconnected", then the dialog closes by
// itself. Whoever opened it acts when it is destroyed (the sign-in dialog again, or quitting).
#include "views/WDialog.h"

class KCmdGetAvatar;
class WLabelMovie;

class WCloseNetwork : public WDialog {
    Q_OBJECT
public:
    // Shows itself and, when a session is opened, signs it out; otherwise it closes at once.
    explicit WCloseNetwork(QWidget* parent);
    ~WCloseNetwork() override;

    // How long "Disconnected" stays.
    static void setCloseDelay(int milliseconds);

public slots:
    void getAvatarDone();
    void networkStateChanged();

private:
    WLabelMovie* m_avatar = nullptr;
    KCmdGetAvatar* m_avatarCmd = nullptr;
};
