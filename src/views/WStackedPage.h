#pragma once
// A stack of pages that shows one at a time and slides from one page to the next: the new page
// rises from below while the old one leaves at the top. A column of small bullets at the left
// edge tells how many pages there are and which one is shown.
#include <QGraphicsView>
#include <QList>
#include <QTimeLine>

class QGraphicsItem;
class QGraphicsProxyWidget;

class WStackedPage : public QGraphicsView {
    Q_OBJECT
public:
    explicit WStackedPage(QWidget* parent);
    ~WStackedPage() override;

    void addWidget(QWidget* widget);
    // -1 shows no page.
    void setCurrentIndex(int index, bool animate);
    // A widget that is no page changes nothing.
    void setCurrentWidget(QWidget* widget, bool animate);
    int currentIndex() const { return m_current; }
    int count() const { return int(m_pages.size()); }
    QWidget* widget(int index) const;
    // The proxy that places a page in the scene.
    QGraphicsProxyWidget* page(int index) const { return m_pages.value(index); }
    bool isSliding() const { return m_timeline.state() == QTimeLine::Running; }
    // The bullets now shown, in page order.
    QList<QGraphicsItem*> bullets() const { return m_bullets; }

public slots:
    void updateBullets();
    void animatePages(qreal value);
    void animationFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QGraphicsProxyWidget*> m_pages;
    QList<QGraphicsItem*> m_bullets;
    int m_current = -1;
    int m_previous = -1;
    QTimeLine m_timeline;
};
