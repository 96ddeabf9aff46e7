#pragma once
// The "Emotes" button of the chat input: checking it opens the picker of the user's emoticon
// pictures, and the picked picture's URL comes out of shortcutSelected.
#include <QToolButton>

class WSmileyButton : public QToolButton {
    Q_OBJECT
public:
    explicit WSmileyButton(QWidget* parent);

signals:
    void shortcutSelected(const QString& url);

public slots:
    void chooseSmiley();
    void uncheck();
};
