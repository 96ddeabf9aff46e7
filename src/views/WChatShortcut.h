#pragma once
// Gives one picture of a chat message its key sequence: the user types the sequence and the
// picture becomes one of their emoticon shortcuts (or gets another sequence).
#include "views/WDialog.h"

class QLineEdit;
class QLabel;

class WChatShortcut : public WDialog {
    Q_OBJECT
public:
    static constexpr int MAX_SEQUENCE = 7;

    // The caller shows the dialog.
    WChatShortcut(const QString& url, QWidget* parent);

public slots:
    void sequenceChanged();
    void acceptShortcut();

private:
    QLabel* _picture;
    QLineEdit* _sequence;
    QString _currentSequence;
    QString _url;
};
