#pragma once
// The painted tab bar of the page area: rounded tabs from 91 pixels on (room for the header's
// avatar), clicks as a change of the current tab, and a tab that becomes current when something
// dragged hovers over it for a second.
#include <QList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class WTabsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int START_X = 91;
    static constexpr int DRAG_DELAY_MS = 1000;

    explicit WTabsBar(QWidget* parent);

    void addTab(const QString& title, const QVariant& data);
    void insertTab(int index, const QString& title, const QVariant& data);
    int count() const { return int(m_tabs.size()); }
    int currentIndex() const { return m_current; }
    int hoverIndex() const { return m_hover; }
    QString tabTitle(int index) const { return m_tabs.value(index).title; }
    QVariant tabData(int index) const { return m_tabs.value(index).data; }
    int tabWidth(int index) const { return m_tabs.value(index).width; }
    int tabAt(const QPoint& pos) const;
    int tabWidthFromTitle(const QString& title) const;
    QTimer* dragTimer() { return &m_dragTimer; }

public slots:
    void removeTab(int index);
    void setCurrentTab(int index);
    void updateCurrentTab(int index);
    void dragTimeout();

signals:
    void currentChanged(int index);
    void minimumWidthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    struct TBarTab {
        QString title;
        QVariant data;
        int width = 0;
    };
    void updateHover(int index);
    void updateSizeHint();

    QList<TBarTab> m_tabs;
    int m_current = -1;
    int m_hover = -1;
    QTimer m_dragTimer;
};
