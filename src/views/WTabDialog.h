#pragma once
// A dialog with a column of tab buttons on the left and a stack of pages on the right, one page
// shown at a time. Ctrl+Tab and Ctrl+Shift+Tab (or Ctrl+PgDown and Ctrl+PgUp) step through the
// enabled tabs from the keyboard.
#include "views/WDialog.h"

class QAbstractButton;
class QButtonGroup;
class QStackedLayout;

class WTabDialog : public WDialog {
    Q_OBJECT
public:
    explicit WTabDialog(QWidget* parent);

    void addTab(QWidget* page, const QIcon& icon, const QString& text);
    // Shows the page of an index by clicking its tab (a disabled tab ignores the click).
    void setCurrentTab(int index);
    void setTabsEnabled(bool enabled);
    int currentIndex() const;
    int count() const;
    QAbstractButton* tabButton(int index) const;

signals:
    void currentChanged(int index);

public slots:
    void setCurrentLayout(QAbstractButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTabs();
    void stepTab(int step);

    QButtonGroup* _buttons;
    QStackedLayout* m_pages;
};
