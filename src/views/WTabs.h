#pragma once
// The page area's tab widget: the painted tab bar across the top and a stack of pages under it;
// tab i and page i always correspond.
#include <QVariant>
#include <QWidget>

class QStackedLayout;
class WTabsBar;

class WTabs : public QWidget {
    Q_OBJECT
public:
    explicit WTabs(QWidget* parent);

    WTabsBar* bar() const { return m_bar; }
    void addTab(QWidget* page, const QString& title, const QVariant& data);
    void insertTab(int index, QWidget* page, const QString& title, const QVariant& data);
    // The page leaves the stack (and its tab the bar) but is not deleted.
    void removeTab(QWidget* page);
    // Selects a tab and its page without a signal.
    void setCurrentIndex(int index);
    int currentIndex() const;
    QWidget* currentWidget() const;
    int count() const;
    QWidget* widget(int index) const;
    QVariant tabData(int index) const;
    int tabsBarHeight() const;

signals:
    // The user chose another tab.
    void currentChanged(int index);

public slots:
    void updateCurrentIndex(int index);
    void updateMinimumWidth();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WTabsBar* m_bar;
    QStackedLayout* m_stack;
};
