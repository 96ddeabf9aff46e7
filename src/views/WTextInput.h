#pragma once
// The program's rich text input: an editable chat text area under a toolbar of formatting toggles
// (bold, italic, underline), a text colour button and "Add link". It gives what was typed as
// compact HTML. The chat input builds on it; item comments use it as it is.
#include <QFrame>
#include <QTextCharFormat>

class QAction;
class WChatTextEdit;
class WColorButton;
class WToolBar;

class WTextInput : public QFrame {
    Q_OBJECT
public:
    WTextInput(bool withToolBar, QWidget* parent);

    WChatTextEdit* edit() const { return _edit; }
    WToolBar* toolBar() const { return _toolBar; }
    QAction* boldAction() const { return _bold; }
    QAction* italicAction() const { return _italic; }
    QAction* underlineAction() const { return _underline; }
    QAction* linkAction() const { return _link; }
    WColorButton* colorButton() const { return _color; }

    // Empty for an empty input, else the compact HTML: what a chat message carries.
    QString toHtml() const;
    // The compact HTML even for an empty input.
    QString toSmallHtml() const;
    QString toPlainText() const;
    void setHtml(const QString& html);
    void selectAll();
    void clearText();
    void updateControlsFromCharFormat(const QTextCharFormat& format);

    QSize sizeHint() const override;

public slots:
    virtual void addToolAction(QAction* action);
    virtual QTextCharFormat charFormatFromControls() const;
    virtual void updateStyle();
    void updateLinkStyle();
    void updateStyleAndSetFocus();
    void updateControls();
    void callCreateLink();
    void insertShortcut(const QString& name);
    void zoomIn(int points = 1);
    void zoomOut(int points = 1);
    void doZoom(int points);

protected:
    // The format that the toggles and the colour button make, from a font.
    QTextCharFormat formatFromControls(const QFont& font) const;
    // Sets the toggles and the colour button from a format.
    void applyFormatToControls(const QTextCharFormat& format);

    WChatTextEdit* _edit;
    WToolBar* _toolBar;
    QAction* _bold;
    QAction* _italic;
    QAction* _underline;
    QAction* _link;
    WColorButton* _color;
    QWidget* _smileyButton = nullptr;
};
