/*
 * Keeps a button group and a stacked layout in step: the id of a button is the index of its page.
 * Selection runs through a button click, whether it comes from the mouse, setCurrentTab or
 * stepTab; the group then calls setCurrentLayout, which switches the page and gives it the focus.
 * The stack's currentChanged is passed on as the dialog's own signal.
 */
#include "views/WTabDialog.h"

#include <QButtonGroup>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedLayout>

#include "utils/assert_log.h"
#include "views/WTabDialogButton.h"

namespace {
constexpr int MARGIN = 8;
constexpr int TAB_GAP = 2;
constexpr int FIRST_TAB_OFFSET = 4;
} // namespace

WTabDialog::WTabDialog(QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal | DecorationColumn)
    , _buttons(new QButtonGroup(this))
    , m_pages(new QStackedLayout(this))
{
    _buttons->setExclusive(true);
    connect(_buttons, &QButtonGroup::buttonClicked, this, &WTabDialog::setCurrentLayout);
    connect(m_pages, &QStackedLayout::currentChanged, this, &WTabDialog::currentChanged);
    // Qt reports Shift+Tab as Key_Backtab, hence that key in the backward shortcut.
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                     {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { stepTab(step); });
    }
}

int WTabDialog::currentIndex() const
{
    return m_pages->currentIndex();
}

int WTabDialog::count() const
{
    return m_pages->count();
}

QAbstractButton* WTabDialog::tabButton(int index) const
{
    return _buttons->button(index);
}

void WTabDialog::addTab(QWidget* page, const QIcon& icon, const QString& text)
{
    // Read before the stack takes the page as a child, since a widget under a disabled parent
    // counts as disabled too.
    const bool enabled = page->isEnabled();
    const int i = m_pages->count();
    m_pages->addWidget(page);

    auto* button = new WTabDialogButton(icon, text, this);
    button->setEnabled(enabled);
    const int w = button->sizeHint().width();
    if (tabsMargin() < w) {
        setTabsMargin(w + MARGIN);
        for (QAbstractButton* other : _buttons->buttons())
            other->setFixedWidth(w);
    }
    button->setFixedWidth(tabsMargin());
    // The stack makes its first page current by itself, so only the button is left to check. It is
    // not in the group yet, so this click does not reach setCurrentLayout.
    if (i == m_pages->currentIndex())
        button->click();
    _buttons->addButton(button, i);
    placeTabs();
    if (isVisible())
        button->show();
}

void WTabDialog::placeTabs()
{
    const QList<QAbstractButton*> buttons = _buttons->buttons();
    // With buttons 34 high, tab 2 stands 2 * 36 + 4 = 76 below headerHeight() + topBase().
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->move(MARGIN, headerHeight() + topBase() + i * (buttons[i]->height() + TAB_GAP) + FIRST_TAB_OFFSET);
}

void WTabDialog::resizeEvent(QResizeEvent* event)
{
    WDialog::resizeEvent(event);
    placeTabs();
}

void WTabDialog::setCurrentLayout(QAbstractButton* button)
{
    m_pages->setCurrentIndex(int(_buttons->buttons().indexOf(button)));
    if (QWidget* page = m_pages->currentWidget())
        page->setFocus(Qt::OtherFocusReason);
}

void WTabDialog::setCurrentTab(int i)
{
    if (!(0 <= i && i < _buttons->buttons().count())) {
        utils::assert_log("0 <= i && i < _buttons.buttons().count()", __FILE__, __LINE__, Q_FUNC_INFO);
        return;
    }
    if (i != m_pages->currentIndex())
        _buttons->button(i)->click();
}

void WTabDialog::setTabsEnabled(bool enabled)
{
    // Sets all tabs alike, also those that addTab disabled because of their page.
    for (QAbstractButton* button : _buttons->buttons())
        button->setEnabled(enabled);
}

void WTabDialog::stepTab(int step)
{
    const int n = count();
    for (int k = 1; k < n; ++k) {
        // The % operator keeps the sign, so n is added before the second one: with 4 tabs, tab 0
        // current and step -1, the first try is (-1 + 4) % 4 = 3. As k stops at n - 1, the current
        // tab is not tried, and if all others are disabled nothing happens.
        QAbstractButton* button = _buttons->button(((currentIndex() + step * k) % n + n) % n);
        if (button->isEnabled()) {
            button->click();
            return;
        }
    }
}
