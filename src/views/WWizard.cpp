/*
 * Runs the pages of a stacked layout as a wizard. enterPage and leavePage work as a pair: the page
 * on show is the one whose completeChanged reaches updateButtons, so a change of page leaves the
 * old one before it enters the new. next() serves both Next and Finish and records the way back in
 * _backIds, which back() consumes. updateButtons derives the state of the buttons from the current
 * page, that list, the options and the overlay, so it has to run after a change to one of them.
 */
#include "views/WWizard.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QWizardPage>

#include "utils/assert_log.h"
#include "views/WProgress.h"

namespace {
// The first field of a page, or the page itself when it has none.
QWidget* firstField(QWidget* page)
{
    // The focus chain is a ring that also runs through widgets outside the page, so each one is
    // tested and the walk ends on coming round to the page. isVisibleTo(page) also accepts fields
    // of a page that is not on screen yet.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page))
            return w;
    }
    return page;
}
} // namespace

WWizard::WWizard(QWidget* parent)
    : WDialog(QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal | InnerMargin)
    , m_stack(new QStackedLayout(this))
    , m_back(new QPushButton(tr("< &Back"), this))
    , m_next(new QPushButton(tr("&Next >"), this))
    , m_finish(new QPushButton(tr("&Finish"), this))
{
    m_back->setObjectName(QStringLiteral("back"));
    m_next->setObjectName(QStringLiteral("next"));
    m_finish->setObjectName(QStringLiteral("finish"));
    for (QPushButton* b : {m_back, m_next, m_finish})
        buttonBox()->addButton(b, QDialogButtonBox::ActionRole);
    connect(m_back, &QPushButton::clicked, this, &WWizard::back);
    connect(m_next, &QPushButton::clicked, this, &WWizard::next);
    connect(m_finish, &QPushButton::clicked, this, &WWizard::next);
    connect(buttonBox()->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
}

WWizard::~WWizard()
{
    // Set while the members still exist, so that updateButtons or deleteProgress reached during
    // the teardown does not touch pages and buttons.
    m_destroying = true;
}

QWizardPage* WWizard::currentPage() const
{
    return qobject_cast<QWizardPage*>(m_stack->currentWidget());
}

QAbstractButton* WWizard::button(QWizard::WizardButton which) const
{
    switch (which) {
    case QWizard::BackButton:
        return m_back;
    case QWizard::NextButton:
        return m_next;
    case QWizard::FinishButton:
        return m_finish;
    case QWizard::CancelButton:
        return buttonBox()->button(QDialogButtonBox::Cancel);
    default:
        return nullptr;
    }
}

void WWizard::setButtonText(QWizard::WizardButton which, const QString& text)
{
    if (QAbstractButton* b = button(which))
        b->setText(text);
}

void WWizard::setOptions(QWizard::WizardOptions options)
{
    m_options = options;
    updateButtons();
}

void WWizard::setPage(int id, QWizardPage* page)
{
    // Taken before the insert below, after which the map is no longer empty.
    const bool first = m_pages.isEmpty();
    if (m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    m_pages.insert(id, page);
    if (first)
        enterPage(page, true);
}

void WWizard::setStartId(int id)
{
    QWizardPage* target = m_pages.value(id);
    QWizardPage* current = currentPage();
    if (!target || target == current)
        return;
    if (current)
        leavePage(current);
    enterPage(target, true);
}

void WWizard::enterPage(QWizardPage* page, bool initialize)
{
    m_stack->setCurrentWidget(page);
    // Runs before the subtitle is read and the signal connected, so the page may still settle its
    // subtitle and completeness here; updateButtons below picks up the result. back() passes
    // false, so a page returned to is not initialised again.
    if (initialize)
        page->initializePage();
    setSubTitle(page->subTitle());
    connect(page, &QWizardPage::completeChanged, this, &WWizard::updateButtons);
    updateButtons();
    firstField(page)->setFocus(Qt::OtherFocusReason);
}

void WWizard::leavePage(QWizardPage* page)
{
    disconnect(page, &QWizardPage::completeChanged, this, &WWizard::updateButtons);
}

void WWizard::next()
{
    QWizardPage* page = currentPage();
    if (!page || !page->validatePage())
        return;
    const int id = page->nextId();
    if (id == -1) {
        leavePage(page);
        accept();
        return;
    }
    // The successor is looked up before anything changes, so that a missing one leaves the page
    // as it was, still followed for its completeness.
    QWizardPage* widget = m_pages.value(id);
    ASSERT_LOG(widget);
    if (!widget)
        return;
    leavePage(page);
    // Going from page 1 to page 2 makes the list [1]; back() looks up 1, then removes it, and the
    // empty list disables Back again.
    _backIds.append(m_pages.key(page, 0));
    enterPage(widget, true);
}

void WWizard::back()
{
    ASSERT_LOG(!_backIds.isEmpty());
    if (_backIds.isEmpty())
        return;
    QWizardPage* widget = m_pages.value(_backIds.last());
    ASSERT_LOG(widget);
    if (!widget)
        return;
    if (QWizardPage* page = currentPage()) {
        // The counterpart of initializePage: by default it puts the page's fields back to the
        // values they had before the page was shown.
        page->cleanupPage();
        leavePage(page);
    }
    _backIds.removeLast();
    enterPage(widget, false);
}

void WWizard::updateButtons()
{
    QWizardPage* page = currentPage();
    if (m_destroying || !page)
        return;
    const bool final = page->isFinalPage();
    const bool complete = page->isComplete();
    m_back->setEnabled(!_backIds.isEmpty() && !_progress);
    m_back->setVisible(!(final && m_options.testFlag(QWizard::NoBackButtonOnLastPage)));
    m_next->setEnabled(!_progress && complete);
    m_next->setVisible(!final);
    m_finish->setEnabled(complete);
    m_finish->setVisible(final);
    buttonBox()->button(QDialogButtonBox::Cancel)->setVisible(!m_options.testFlag(QWizard::NoCancelButton));
    (m_finish->isVisible() ? m_finish : m_next)->setDefault(true);
}

void WWizard::showEvent(QShowEvent* event)
{
    // A button counts as visible only once the dialog is shown: the default button is chosen again
    // then.
    QMetaObject::invokeMethod(this, &WWizard::updateButtons, Qt::QueuedConnection);
    WDialog::showEvent(event);
}

void WWizard::startProgress(const QString& text)
{
    ASSERT_LOG(!_progress);
    if (!_progress)
        _progress = new WProgress(currentPage());
    _progress->start(text);
    setSubTitle(tr("Please wait"));
    updateButtons();
}

// The overlay stays after this, and Back and Next stay disabled, until deleteProgress removes it.
void WWizard::finishProgress(const QString& text)
{
    ASSERT_LOG(_progress);
    if (_progress)
        _progress->finish(text);
}

void WWizard::deleteProgress()
{
    ASSERT_LOG(_progress);
    if (!_progress)
        return;
    delete _progress;
    // Has to be null before updateButtons runs, which takes a set pointer for a running overlay
    // and would keep Back and Next disabled.
    _progress = nullptr;
    if (m_destroying)
        return;
    updateButtons();
    if (QWizardPage* page = currentPage())
        setSubTitle(page->subTitle());
}
