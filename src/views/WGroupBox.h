#pragma once
// The painted group box of option pages and profile editors: a soft frame, a bold grey title and
// an optional picture before it (the badge of who can see the group's content).
#include <QGroupBox>
#include <QPixmap>

// Who can see a group's content.
enum _EVisibility : int {
    VISIBILITY_NONE = 0,
    VISIBILITY_NOBODY = 1,
    VISIBILITY_MYUSERS = 2,
    VISIBILITY_ALL = 3,
};

class WGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit WGroupBox(QWidget* parent);
    WGroupBox(const QString& title, QWidget* parent);

    // Sets the badge of the visibility (none for other values).
    void setVisibility(_EVisibility visibility);
    _EVisibility visibility() const { return m_visibility; }
    QString badgeText() const { return m_badgeText; }
    // The picture drawn before the title.
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    // Where the title starts, past the picture.
    int titleLeft() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect titleBand() const;

    _EVisibility m_visibility = VISIBILITY_NONE;
    QString m_badgeText;
    QPixmap m_picture;
};
