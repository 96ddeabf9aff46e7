#pragma once
// The chat page: one conversation at a time (a contact's private chat, a group's chat or the
// public chat), named by a "chat" path. It shows what the chat receives, sends what the user
// types, tells the contacts while the user is typing, and answers the links of the history.
//
// Links leave the program only through the allow-list; recommendation links act only on a request
// that this chat received and that still waits for an answer.
#include <QPointer>
#include <QTimer>

#include "views/WPageTab.h"

class KChat;
class KChatMessage;
class KUser;
class KUserAccepted;
class QAction;
class QCheckBox;
class QSplitter;
class QUrl;
class WChatTextEdit;
class WChatTextInput;
class WCheckBoxAction;
class WToolBar;
class WWarning;

class WChat : public WPageTab {
    Q_OBJECT
public:
    static constexpr int TYPING_INTERVAL = 3000;
    static constexpr int MAX_ZOOM = 20;
    static constexpr int DEFAULT_ZOOM = 5;
    static constexpr int INPUT_LINES = 16;

    explicit WChat(QWidget* parent);
    ~WChat() override;

    KChat* chat() const;
    int zoomLevel() const { return _zoomLevel; }
    bool isTyping() const { return _typing; }
    WChatTextEdit* history() const { return _history; }
    WChatTextInput* input() const { return _input; }
    WWarning* warning() const { return _warning; }
    QTimer* typingTimer() { return &_typingTimer; }
    QAction* bellAction() const { return _bell; }
    QAction* deleteHistoryAction() const { return _deleteHistory; }
    QAction* zoomInAction() const { return _zoomIn; }
    QAction* zoomOutAction() const { return _zoomOut; }
    QAction* makeMeTurnAction() const { return _makeMeTurn; }
    QAction* reportAction() const { return _report; }
    QAction* sendToOfflineAction() const;
    QCheckBox* sendToOfflineBox() const;

    void restoreState();
    void readHistory();
    void readCompleteHistory();
    void insertReadAllLink();
    QList<KUser*> users() const;
    void writeHistory(KChatMessage* message);

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void saveSplitter();
    void sendMessage();
    void sendBell();
    void notifyWritingMessage(const QString& text);
    void writingTimerTimeout();
    void managerDeleted();
    void addMessage(KChat* chat, KChatMessage* message);
    void updateChat();
    void updateBell();
    void updateAll();
    void onUserConnection(KUserAccepted* user);
    void linkClicked(const QUrl& url);
    void zoomIn();
    void zoomOut();
    void deleteHistory();
    void makeMeTurn();
    void sendToOffline(bool checked);
    void reportBug();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void disconnectChat();
    void chatCommand(const QUrl& url);
    void contactLink(const QUrl& url);
    void inviteUser(const QString& name, const QString& message);

    WCheckBoxAction* _sendToOffline;
    QAction* _bell;
    QAction* _deleteHistory;
    QAction* _zoomIn;
    QAction* _zoomOut;
    WToolBar* _toolBar;
    QAction* _makeMeTurn;
    QAction* _report;
    WWarning* _warning;
    WChatTextEdit* _history;
    QSplitter* _splitter;
    WChatTextInput* _input;
    QTimer _typingTimer;
    bool _typing = false;
    QPointer<KChat> _chat;
    int _zoomLevel = 0;
};
