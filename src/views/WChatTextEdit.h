#pragma once
// The rich-text widget of the chat views. Read-only, it is a chat's history: messages with a
// header line, long histories shown one message per turn of the event loop, the reader's place
// kept while new messages arrive (a blinking corner button leads to them), links reported to the
// page. Editable, it is the text area of the rich text input: it gives the compact HTML that chat
// messages and item comments carry, and turns pasted or dropped files, pictures and contacts into
// pictures or links.
//
// Everything a message holds passes the chat's allow-list before it enters the document, and the
// document loads only built-in pictures and pictures of the chat picture cache.
#include <QList>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QTimer>

class KChatMessage;
class QTextBlock;
class QTextBlockUserData;
class WProgress;

class WChatTextEdit : public QTextBrowser {
    Q_OBJECT
public:
    // One message waiting to be displayed; both texts empty make the end marker.
    struct THistoryMessage {
        QTextBlockUserData* userData = nullptr;
        QString header;
        QString text;
    };
    // Pictures larger than this either way are scaled down when inserted.
    static constexpr int MAX_PICTURE_SIZE = 256;
    static constexpr int BLINK_INTERVAL = 500;
    // Messages the history holds, shown and waiting, unless more were read at once on request:
    // older ones are dropped from the top as new ones come (they stay in the history files). A
    // contact who sends without end costs a bounded document, hidden or shown.
    static constexpr int KEPT_MESSAGES = 200;

    WChatTextEdit(bool readOnly, QWidget* parent);
    ~WChatTextEdit() override;

    // Return and Enter emit returnPressed() instead of breaking the line.
    bool returnSends = true;
    // Pictures on the clipboard or in a drop are taken.
    bool acceptPictures = true;

    // Texts of the list are copied: the caller may delete the messages when the call returns. A
    // null message is the end marker (the view scrolls down once it is reached).
    void addMessages(const QList<KChatMessage*>& messages, bool showProgress);
    void addMessagesAndStartProgressiveDisplay(const QList<KChatMessage*>& messages);
    void insertMessage(const QString& header, const QString& text, QTextBlockUserData* userData);
    QString toSmallHtml() const;
    void clearText();
    void clearAll();
    void setSubtitle(const QString& subtitle) { _subtitle = subtitle; }
    QString subtitle() const { return _subtitle; }
    bool hasUnseenMessages() const { return _unseen; }
    bool isBlinking() const { return _blinkTimer.isActive(); }
    int queuedMessages() const { return int(_queue.size()); }
    // Messages in the document now, and those waiting to be shown.
    int shownMessages() const { return _shownMessages; }
    int heldMessages() const { return _shownMessages + _queuedMessages; }
    WProgress* progress() const;

    // The display form of a message text: what the history inserts after the header.
    static QString displayHtml(const QString& text);

signals:
    void returnPressed();

public slots:
    void addMessage(KChatMessage* message);
    void insertImage(const QString& name);
    void insertLink(const QString& url, const QString& text);
    void scrollToMaximum();
    void updateFromMessagesQueue();
    void verticalScrollChanged();
    void blinkCorner();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool isAtBottom() const;
    void startQueue(bool showProgress);
    WProgress* ensureProgress();
    void insertUsers(const QByteArray& data);
    // Drops the oldest messages, shown first, then waiting, while more than the kept ones are held.
    void keepWithinBound();
    // The characters taken away.
    int dropOldestShown();
    qreal blockTop(const QTextBlock& block) const;

    QTimer _blinkTimer;
    QList<THistoryMessage*> _queue;
    QPointer<WProgress> _progress;
    QTimer _queueTimer;
    QString _subtitle;
    bool _unseen = false;
    int _kept = KEPT_MESSAGES;
    int _queuedMessages = 0;
    int _shownMessages = 0;
};
