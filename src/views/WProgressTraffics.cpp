/*
 * Works through a list of transfers from a zero-interval timer. Each timeout takes transfers off
 * the front of the list, maps the batch action to the one for an upload or a download, and applies
 * it if the transfer offers it. The list holds plain pointers, so a transfer about to be deleted
 * must be taken out first. An empty list or an answer to the dialog ends the run, and both go
 * through done.
 */
#include "views/WProgressTraffics.h"

#include <QElapsedTimer>
#include <QTimer>

#include "KActionList.h"
#include "KTrafficItem.h"
#include "utils/resources.h"

namespace {
struct Presentation {
    // The texts are only marked for translation here; the constructor passes them to tr().
    const char* title;
    const char* busy;
    const char* picture;
};

Presentation presentationOf(int id)
{
    switch (id) {
    case TRAFFICITEMACTION_PAUSETRAFFICS:
        return {QT_TRANSLATE_NOOP("WProgressTraffics", "Pause"),
                QT_TRANSLATE_NOOP("WProgressTraffics", "Pausing transfers..."), ":/wdialog/ok"};
    case TRAFFICITEMACTION_RESUMETRAFFICS:
        return {QT_TRANSLATE_NOOP("WProgressTraffics", "Resume"),
                QT_TRANSLATE_NOOP("WProgressTraffics", "Resuming transfers..."), ":/wdialog/ok"};
    default:
        return {QT_TRANSLATE_NOOP("WProgressTraffics", "Deletion"),
                QT_TRANSLATE_NOOP("WProgressTraffics", "Deleting transfers..."), ":/wdialog/error"};
    }
}
} // namespace

WProgressTraffics::WProgressTraffics(int id, const QList<KTrafficItem*>& items, QWidget* parent)
    : WDialog(QDialogButtonBox::Abort, parent, DeleteOnClose | Modal)
    , m_id(id)
    , m_items(items)
    , m_count(int(items.size()))
    , m_timer(new QTimer(this))
    , m_frozen(parent)
{
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WProgressTraffics::reject);
    // A waiting transfer that is deleted elsewhere would otherwise leave a dangling pointer in
    // m_items.
    for (KTrafficItem* item : items)
        connect(item, &KTrafficItem::aboutToBeDeleted, this, &WProgressTraffics::removeTraffic);
    setFixedSize(320, 240);
    const Presentation presentation = presentationOf(id);
    setTitle(tr(presentation.title));
    utils::initResources();
    setDecoration(QPixmap(QString::fromLatin1(presentation.picture)));
    startProgress(tr(presentation.busy), QDialogButtonBox::Abort);
    // Five transfers give the range 0 to 4; none or one gives the empty range 0 to 0.
    const int last = std::max(0, m_count - 1);
    setProgressRange(m_count < 2 ? last : 0, last);
    connect(m_timer, &QTimer::timeout, this, &WProgressTraffics::doNextTraffic);
    // The first timeout needs the event loop, so the caller can still connect to the dialog before
    // any transfer is touched.
    m_timer->start(0);
    if (m_frozen)
        m_frozen->setUpdatesEnabled(false);
}

WProgressTraffics::~WProgressTraffics()
{
    // The view may have been destroyed meanwhile; the QPointer is null then.
    if (m_frozen)
        m_frozen->setUpdatesEnabled(true);
}

WProgressTraffics* WProgressTraffics::doAction(int id, const QList<KTrafficItem*>& items, QWidget* parent)
{
    auto* dialog = new WProgressTraffics(id, items, parent);
    // With the dialog as context, the delayed show is dropped if the dialog is deleted before it
    // is due.
    QTimer::singleShot(SHOW_DELAY_MS, dialog, &WProgressTraffics::show);
    return dialog;
}

int WProgressTraffics::singleActionIdForItem(const KTrafficItem* item) const
{
    const bool upload = item->kind() == TRAFFICTYPE_UPLOAD;
    switch (m_id) {
    case TRAFFICITEMACTION_PAUSETRAFFICS:
        return upload ? TRAFFICITEMACTION_PAUSEUPLOAD : TRAFFICITEMACTION_PAUSEDOWNLOAD;
    case TRAFFICITEMACTION_RESUMETRAFFICS:
        return upload ? TRAFFICITEMACTION_RESUMEUPLOAD : TRAFFICITEMACTION_RESUMEDOWNLOAD;
    case TRAFFICITEMACTION_DELETETRAFFICS:
        return upload ? TRAFFICITEMACTION_DELETEUPLOAD : TRAFFICITEMACTION_DELETEDOWNLOAD;
    default:
        return -1;
    }
}

void WProgressTraffics::doNextTraffic()
{
    QElapsedTimer slice;
    slice.start();
    // Answered during a transfer's action (one may run an event loop of its own), it stops there.
    while (m_timer->isActive() && slice.elapsed() <= SLICE_MS) {
        if (m_items.isEmpty()) {
            m_timer->stop();
            accept();
            return;
        }
        KTrafficItem* item = m_items.takeFirst();
        // Done before the action, because the action may delete the transfer; it is already off
        // the list, and nothing touches it after doAction.
        disconnect(item, &KTrafficItem::aboutToBeDeleted, this, &WProgressTraffics::removeTraffic);
        // Counted from what is left, so deleted transfers count as handled: of five, with two
        // removed while waiting, the first one taken leaves 2 and gives 3.
        setProgressValue(m_count - int(m_items.size()));
        const int id = singleActionIdForItem(item);
        // A transfer that does not offer the action in its state (a completed one asked to pause)
        // stays as it is.
        if (id >= 0 && item->actions().contains(id))
            item->doAction(id, this);
    }
}

void WProgressTraffics::done(int result)
{
    // accept() and reject() both end here. The stopped timer also breaks the loop in doNextTraffic
    // if that is still on the stack.
    m_timer->stop();
    WDialog::done(result);
}

void WProgressTraffics::removeTraffic(KTrafficItem* item)
{
    m_items.removeAll(item);
}
