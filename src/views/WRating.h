#pragma once
// Five stars: a rating the user sets by clicking a star (or, with the keyboard focus, with the
// arrow keys and the digits 0 to 5), or shows read-only.
#include <QPixmap>
#include <QWidget>

class WRating : public QWidget {
    Q_OBJECT
public:
    explicit WRating(QWidget* parent);

    int rating() const { return m_rating; }
    void setRating(int rating);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // How many stars the pointer covers, -1 when it is not over the widget.
    int hoverCount() const { return m_hover; }

    QSize sizeHint() const override;

signals:
    // The user chose a rating (also when it is the current one).
    void ratingEdited(int rating);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHover(int count);
    void edit(int rating);

    QPixmap m_on;
    QPixmap m_onOver;
    QPixmap m_off;
    QPixmap m_over;
    int m_rating = 0;
    int m_hover = -1;
    int m_pressed = -1;
    bool m_readOnly = false;
};
