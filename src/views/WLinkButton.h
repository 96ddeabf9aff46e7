#pragma once
// A button that looks like a link: accent-coloured text with an optional icon, an underline that
// fades in while the pointer is over the text, and a pointing hand. Only the text area from the
// top-left corner reacts, not the rest of a wider layout cell.
#include <QAbstractButton>
#include <QTimer>

class WLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WLinkButton(QWidget* parent);
    WLinkButton(const QString& text, QWidget* parent);
    WLinkButton(const QIcon& icon, const QString& text, QWidget* parent);

    // Wraps the text over several lines; set before the button is shown.
    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wordWrap; }
    bool isHovering() const { return m_hovering; }
    double hoverValue() const { return m_hover; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private slots:
    void on_mTimer_timeout();

protected:
    bool hitButton(const QPoint& pos) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    int textFlags() const;
    // The size of the link area when the button is `width` wide.
    QSize linkSize(int width) const;
    void endHover();

    bool m_hovering = false;
    bool m_keyboardFocus = false;
    QTimer mTimer;
    double m_hover = 0;
    bool m_wordWrap = false;
};
