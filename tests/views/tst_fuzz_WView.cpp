// The generic item view over ten thousand rows, driven at random: view modes (valid and not),
// models handed over from inside their own actions, filters, selections, context menus and
// activations. Run under AddressSanitizer, it shows that no view, proxy, header, panel, model or
// delegate is used after it is released, and none is leaked.
#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTest>

#include "ItemTableModel.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WView.h"

namespace {
constexpr int ROWS = 10000;

ItemTableModel* bigModel(QRandomGenerator& random)
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(ROWS);
    for (auto& row : rows)
        row.actions = {SHAREDITEMACTION_BROWSE, SHAREDITEMACTION_DELETE};
    // Column layouts differ, so that modes and header states are kept under several keys.
    auto* model = new ItemTableModel(random.bounded(2) ? QStringList{"Name", "Size", "", "Date"}
                                                       : QStringList{"Name", "Size"});
    model->setRows(rows);
    return model;
}

// Flushes the releases that the view deferred.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class tst_fuzz_WView : public QObject {
    Q_OBJECT
private slots:
    void modesAndModelsAtRandom();
};

void tst_fuzz_WView::modesAndModelsAtRandom()
{
    QRandomGenerator random = testsupport::fuzzRandom(2109);
    App->network->GetSettings()->remove("WView");
    auto* view = new WView(nullptr);
    view->resize(640, 480);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setModel(bigModel(random), new QStyledItemDelegate);

    const QStringList filters = {QString(), "^odd$", "^even$", "nothing matches"};
    for (int step = 0, steps = testsupport::fuzzRounds(60); step < steps; ++step) {
        switch (random.bounded(7)) {
        case 0:
        case 1:
            view->setViewMode(random.bounded(0, 6));
            break;
        case 2:
            view->setFilterRegExp(QRegularExpression(filters.at(random.bounded(filters.size()))));
            break;
        case 3:
            if (view->view()) {
                const int first = random.bounded(view->proxy()->rowCount() + 1);
                QItemSelectionModel* selection = view->view()->selectionModel();
                selection->select(QItemSelection(view->proxy()->index(first, 0),
                                                 view->proxy()->index(std::min(first + random.bounded(500),
                                                                               view->proxy()->rowCount() - 1), 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                view->updateSelectionActions();
                view->activateSelection();
            }
            break;
        case 4: {
            // A row's action hands the view another model while the old one is on the stack.
            auto* model = qobject_cast<ItemTableModel*>(view->model());
            TableItem* item = model->item(random.bounded(ROWS));
            item->onAction = [view, &random] { view->setModel(bigModel(random), new QStyledItemDelegate); };
            if (view->view()) {
                view->view()->setCurrentIndex(view->proxy()->mapFromSource(model->index(item->id(), 0)));
                view->view()->selectionModel()->select(view->view()->currentIndex(),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                view->execAction(SHAREDITEMACTION_BROWSE);
            } else {
                item->onAction();
            }
            break;
        }
        case 5:
            if (view->view()) {
                view->callContextMenu(QPoint(random.bounded(view->view()->width()), random.bounded(view->view()->height())));
                if (auto* menu = view->findChild<QMenu*>("contextMenu"))
                    menu->close();
            }
            break;
        default:
            view->resize(200 + random.bounded(600), 100 + random.bounded(500));
            break;
        }
        if (random.bounded(3) == 0)
            flush();
    }
    delete view;
    flush();
}

QUILLMESH_TEST_MAIN(tst_fuzz_WView)
#include "tst_fuzz_WView.moc"
