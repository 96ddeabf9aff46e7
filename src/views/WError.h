#pragma once
// The one way the program shows an error: a dark red balloon under the widget at fault (the
// anchor), or an error dialog when there is no anchor and for the service statuses that always
// need the user's attention. It also holds the user texts of the service statuses.
//
// Texts may hold rich text: callers escape every value that comes from other people
// (QString::toHtmlEscaped) before putting it into a text. A text starting with "[UPDATE]" or
// "[EMAIL]" selects the update or e-mail form of the dialog.
//
// Both forms show themselves. The object deletes itself (the balloon when closed or when its
// anchor goes, the dialog form with its dialog): callers keep no pointer to it.
#include <QWidget>

#include "EServerCommandError.h"

class QLabel;
class QUrl;
class WDialog;

class WError : public QWidget {
    Q_OBJECT
public:
    // The message of a service status; the e-mail address is used by SERVERERROR_EMAILNOTVALIDATED.
    WError(EServerCommandError code, const QString& email, QWidget* parent, QWidget* anchor, bool selectAll);
    WError(const QString& title, const QString& text, QWidget* parent, QWidget* anchor, bool selectAll);

    // Hands a link or a local folder to the desktop; when nothing on the desktop can open it, the
    // error dialog says so and gives the address, so that the user can open it another way.
    static bool openUrl(const QUrl& url, QWidget* parent);

    // Where a balloon hung from the anchor starts, in the coordinates of its parent, and how wide it
    // may be there; and the height a balloon of a message takes at that width, in a font.
    static QPoint balloonPosition(const QWidget* anchor, const QWidget* parent);
    static int balloonMaximumWidth(const QWidget* anchor, const QWidget* parent);
    static int balloonHeight(const QString& title, const QString& text, int width, const QFont& font);

    // The title and text the status shows; whether the status always shows the dialog.
    static QString statusTitle(EServerCommandError code);
    static QString statusText(EServerCommandError code, const QString& email);
    static bool alwaysDialog(EServerCommandError code);

    int code() const { return m_code; }
    // The error dialog, or null for a balloon.
    WDialog* dialog() const { return m_dialog; }

    // The dialog form never shows itself; the dialog does.
    void setVisible(bool visible) override;

signals:
    // Yes in the dialog of an e-mail address that was not validated.
    void newEmailWanted();

public slots:
    void callHelp();
    void callUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void present(const QString& title, const QString& text, QWidget* anchor, bool selectAll);
    // The picture and the labels of a balloon, in a widget of the balloon's font.
    static void fillBalloon(QWidget* balloon, const QString& title, const QString& text);
    void buildBalloon(const QString& title, const QString& text, QWidget* anchor, bool selectAll);
    void placeUnderAnchor();
    void buildDialog(const QString& title, QString text);

    int m_code = 0;
    WDialog* m_dialog = nullptr;
    // The widget a balloon hangs from; it deletes the balloon when it goes.
    QWidget* m_anchor = nullptr;
};
