#pragma once
// Applies one batch action (pause, resume or delete) to a list of transfers, one transfer at a
// time in slices of about 50 ms per pass of the event loop, so that the window keeps answering
// while hundreds of transfers are handled. It shows itself only when the work still runs two
// seconds after it started; the view it acts for does not repaint until it is gone.
#include <QList>
#include <QPointer>

#include "views/WDialog.h"

class KTrafficItem;
class QTimer;

class WProgressTraffics : public WDialog {
    Q_OBJECT
public:
    static constexpr int SHOW_DELAY_MS = 2000;
    static constexpr int SLICE_MS = 49;

    // The batch action's id (pause, resume or delete transfers), the transfers in order.
    WProgressTraffics(int id, const QList<KTrafficItem*>& items, QWidget* parent);
    ~WProgressTraffics() override;

    static WProgressTraffics* doAction(int id, const QList<KTrafficItem*>& items, QWidget* parent);
    // The action of one transfer that the batch action stands for; -1 for none.
    int singleActionIdForItem(const KTrafficItem* item) const;
    int remaining() const { return int(m_items.size()); }

public slots:
    void doNextTraffic();
    void removeTraffic(KTrafficItem* item);
    // An answer (Abort, Escape, the window closed) stops the batch at once, not once the dialog
    // has faded out: what is not handled by then stays as it was.
    void done(int result) override;

private:
    int m_id;
    QList<KTrafficItem*> m_items;
    int m_count;
    QTimer* m_timer;
    QPointer<QWidget> m_frozen;
};
