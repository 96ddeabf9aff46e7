#pragma once
// The bottom half of the chat page: the rich text input with the emoticon button, a Send button,
// Return to send, a label telling who is typing, and the chosen formatting remembered per
// account.
#include "views/WTextInput.h"

class QLabel;
class QPushButton;

class WChatTextInput : public WTextInput {
    Q_OBJECT
public:
    explicit WChatTextInput(QWidget* parent);

    QLabel* typingLabel() const { return _label; }
    QPushButton* sendButton() const { return _send; }

    void addToolAction(QAction* action) override;
    QTextCharFormat charFormatFromControls() const override;
    virtual void updateControlsFromCharFormat(const QTextCharFormat& format);

    // Rich text, or an empty input that takes the chosen formatting again.
    void setText(const QString& html);
    void updateLabel(const QString& text, bool visible);
    void restoreState();
    void saveState() const;

signals:
    void textChanged(const QString& text);
    void accepted();

public slots:
    void updateStyle() override;
    void updateAccept();
    void textChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QLabel* _label;
    QPushButton* _send;
};
