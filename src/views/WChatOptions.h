#pragma once
// The "Chat" page of the options dialog: how emoticons are shown and, for the public chat and for
// private chats, the sound, blink and notification of a new message, the user's own alert sound,
// and clearing the histories.
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "chat/ECHATTYPE.h"

struct _TNetworkChatSettings;
class KNetworkChat;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class WChatOptions : public QWidget {
    Q_OBJECT
public:
    explicit WChatOptions(QWidget* parent);

    QString title() const;
    QString description() const;
    QIcon icon() const;
    void setApplySender(QObject* sender);

    // Puts a chosen alert file in place of the current one; the current one stays when the copy
    // fails, and choosing the current file itself changes nothing. False on a failure.
    static bool replaceAlertFile(const QString& chosen, const QString& target);

public slots:
    void apply();
    void choosePublicSoundAlertPath();
    void choosePrivateSoundAlertPath();
    void playPublicSoundAlert();
    void playPrivateSoundAlert();
    void startPrivateUpdatingIcon();
    void endPrivateUpdatingIcon();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The check boxes and buttons of one chat kind.
    struct Group {
        QCheckBox* sound = nullptr;
        QCheckBox* blink = nullptr;
        QCheckBox* notification = nullptr;
        QPushButton* play = nullptr;
        QPushButton* choose = nullptr;
        QPushButton* clear = nullptr;
        QHBoxLayout* clearRow = nullptr;
        QString chosenFile;
    };

    void chooseSoundAlertPath(bool isPublic);
    void playSoundAlert(bool isPublic);
    void showEventCustom(bool isPublic);
    void showEventCustomPublic();
    void showEventCustomPrivate();
    void createAllSettings(const _TNetworkChatSettings& settings);
    void createPublicSettings(const _TNetworkChatSettings& settings);
    void createPrivateSettings(const _TNetworkChatSettings& settings);
    void createChatGroup(Group& group, bool isPublic, bool sound, bool blink, bool notification);
    Group& group(bool isPublic) { return isPublic ? m_public : m_private; }

    QVBoxLayout* m_layout = nullptr;
    Group m_private;
    QLabel* m_updating = nullptr;
    Group m_public;
    QCheckBox* m_smileys = nullptr;
    QCheckBox* m_customSmileys = nullptr;
    QPointer<KNetworkChat> m_chat;
};
