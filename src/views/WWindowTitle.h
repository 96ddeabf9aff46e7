#pragma once
// A thin strip over the top edge of a window without a menu of its own (the sign-in dialog), with
// a burger button at its right end: Options, Reset, Contact us, About and Quit. Also the
// program's About box, which the main window shows too.
#include <QList>
#include <QWidget>

class QIcon;
class QMenu;
class QPushButton;
class WDialog;

class WWindowTitle : public QWidget {
    Q_OBJECT
public:
    // The options and reset dialogs come from the option views of the client; until they plug
    // in, those entries do nothing.
    struct Dialogs {
        void (*options)(QWidget* parent) = nullptr;
        void (*reset)(QWidget* parent) = nullptr;
    };
    static void setDialogs(const Dialogs& dialogs);

    explicit WWindowTitle(QWidget* parent);

    QPushButton* addButton(const QIcon& icon, const QString& text);
    QList<QPushButton*> buttons() const { return m_buttons; }
    QPushButton* burgerButton() const { return m_buttons.value(0); }
    QMenu* menu() const { return m_menu; }
    QSize sizeHint() const override;
    // Where the menu opens: its top-right corner 2 pixels under the button's bottom-right corner.
    QPoint menuPosition() const;

    static QString versionText();
    // Shows the About box (modal, deletes itself when closed) and returns it.
    static WDialog* about(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPushButton*> m_buttons;
    QMenu* m_menu;
    int m_height = 0;
};
