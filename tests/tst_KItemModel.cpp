/*
 * Drives KItemModel through a small list model over hand-made items and compares roles, actions,
 * signals and converted paths with expected values. Before each data row, init builds two items,
 * with ids 7 and 8, and a model whose third row is null, so the items' records of run actions
 * start empty. The tests then ask the model and look at its answer, its signals or those records.
 * The path test also needs a session with known users, which cleanup takes down again, so the rows
 * don't affect each other.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include "KActionList.h"
#include "KItem.h"
#include "KItemModel.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

namespace {
// The first id belongs to the signed-in user's computer and the second to bob's connection; the
// third is given to nobody, so looking it up must fail.
const QString MY_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");
const QString BOB_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString UNKNOWN_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9");

// An item that offers a fixed list of actions and records the ones it is asked to run.
class TestItem : public KItem {
public:
    TestItem(int id, QList<int> offered)
        : KItem(id, nullptr)
        , offered(std::move(offered))
    {
        // The name roles show this object name: id 7 gives item7, and a test changes what is shown
        // by setting another object name.
        setObjectName(QStringLiteral("item%1").arg(id));
    }
    QIcon icon() const override { return QIcon(); }
    QString path() const override { return QString(); }
    QString prettyPath() const override { return QString(); }
    QList<int> actions() const override { return offered; }
    // The id is recorded before the answer is given, so a declined ITEMACTION_OPEN still shows in
    // ran although the result is false.
    bool doAction(int id, QWidget*) override
    {
        ran << id;
        return id != ITEMACTION_OPEN;
    }
    void emit_modified() override {}

    QList<int> offered;
    QList<int> ran;
};

// A flat list of items, one column; row 2 (when present) has no item.
class ListModel : public KItemModel {
public:
    // The model keeps bare pointers and doesn't own the items; whoever creates them deletes them.
    explicit ListModel(QList<KItem*> items)
        : KItemModel(nullptr)
        , items(std::move(items))
    {
    }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // hasIndex checks row and column against the counts below, so a position out of range, or
        // under a valid parent, gives an invalid index.
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index, a row past the end and the null row all end up as a null item, and
        // then the base class answers for every role.
        KItem* item = index.isValid() ? items.value(index.row()) : nullptr;
        if (item && role == Qt::DisplayRole)
            return item->name();
        if (item && role == ITEMROLE_ITEM)
            return QVariant::fromValue(item);
        return KItemModel::data(index, role);
    }
    QModelIndex indexFromItem(KItem* item) const override
    {
        // An item that isn't in the list gives -1 and so an invalid index. A null pointer is
        // found, though, when the list holds a null entry.
        const qsizetype row = items.indexOf(item);
        return row < 0 ? QModelIndex() : index(int(row), 0, QModelIndex());
    }
    QList<KItem*> items;
};
} // namespace

// The item-model base: the fallback roles, the actions of a selection and how they are run, the
// root and per-row change signals, and the conversion of view paths into share paths.
class tst_KItemModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fallbackRoles();
    void actionsOfSelection_data();
    void actionsOfSelection();
    void doAction_data();
    void doAction();
    void changeSignals();
    void sharedPathFromPath_data();
    void sharedPathFromPath();

private:
    TestItem* _first = nullptr;
    TestItem* _second = nullptr;
    ListModel* _model = nullptr;
    QAbstractItemModelTester* _tester = nullptr;
};

void tst_KItemModel::init()
{
    // The order of the offered ids matters: actionsOfSelection expects the actions back in just
    // this order.
    _first = new TestItem(7, {SHAREDITEMACTION_DELETE, ITEMACTION_OPEN, ITEMACTION_GOTOLOCATION});
    _second = new TestItem(8, {SHAREDITEMACTION_DELETE});
    _model = new ListModel({_first, _second, nullptr});
    // The tester turns a breach of the model contract into a test failure. The model is its
    // parent, so deleting the model deletes it too.
    _tester = new QAbstractItemModelTester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest, _model);
}

void tst_KItemModel::cleanup()
{
    // The model goes first because it points to the items; in the other order it would briefly
    // hold dangling pointers.
    delete _model;
    delete _first;
    delete _second;
    if (App->network->users())
        App->network->deleteSessionModel();
}

void tst_KItemModel::fallbackRoles()
{
    const QModelIndex row = _model->index(0, 0, {});
    QCOMPARE(row.data(ITEMROLE_NAME).toString(), QStringLiteral("item7"));
    QCOMPARE(QTextDocumentFragment::fromHtml(row.data(Qt::ToolTipRole).toString()).toPlainText(), QStringLiteral("item7"));
    // A name from someone else shows as written, never as markup.
    const QString markup = QStringLiteral("<img src='file:///etc/hosts'>a&b");
    _second->setObjectName(markup);
    const QString tip = _model->index(1, 0, {}).data(Qt::ToolTipRole).toString();
    // Qt shows a tool tip as rich text only if it looks like it. An escaped tip taken for plain
    // text would show its entities literally, so decoding it correctly isn't enough.
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), markup);
    QCOMPARE(_model->index(1, 0, {}).data(ITEMROLE_NAME).toString(), markup);
    QVERIFY(!row.data(Qt::EditRole).isValid());
    QVERIFY(!row.data(ITEMROLE_LINK).isValid());
    // Row 2 has no item, so there is no name to build a tip from and the value must be invalid.
    QVERIFY(!_model->index(2, 0, {}).data(Qt::ToolTipRole).isValid());
}

void tst_KItemModel::actionsOfSelection_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("one row, in the item's order") << QList<int>{0}
                                                  << QList<int>{SHAREDITEMACTION_DELETE, ITEMACTION_OPEN, ITEMACTION_GOTOLOCATION};
    // Both items offer SHAREDITEMACTION_DELETE, yet the result is empty: a selection of several
    // rows doesn't get the actions its items share.
    QTest::newRow("two rows offering the same") << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("no row") << QList<int>{} << QList<int>{};
    QTest::newRow("a row without item") << QList<int>{2} << QList<int>{};
}

void tst_KItemModel::actionsOfSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, ids);
    QList<QModelIndex> indexes;
    for (int row : selected)
        indexes << _model->index(row, 0, {});
    QList<QAction*> expected;
    for (int id : ids)
        expected << App->actions->action(id);
    // This compares pointers, so the model must return the very QAction objects that App->actions
    // holds, in the same order.
    QCOMPARE(_model->actionsForIndexes(indexes), expected);
    QVERIFY(_model->actions().isEmpty());
}

void tst_KItemModel::doAction_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("ranOnFirst");
    QTest::newRow("offered, handled") << QList<int>{0} << int(SHAREDITEMACTION_DELETE) << true
                                      << QList<int>{SHAREDITEMACTION_DELETE};
    // The result is the item's own answer, so false can also mean that the action ran and was
    // declined; ranOnFirst tells the two apart.
    QTest::newRow("offered, declined by the item") << QList<int>{0} << int(ITEMACTION_OPEN) << false
                                                   << QList<int>{ITEMACTION_OPEN};
    // TestItem would answer true for this id, so false with an empty record shows that the model
    // checked the offered actions before calling the item.
    QTest::newRow("not offered") << QList<int>{0} << int(SHAREDITEMACTION_RENAME) << false << QList<int>{};
    QTest::newRow("two rows") << QList<int>{0, 1} << int(SHAREDITEMACTION_DELETE) << false << QList<int>{};
    QTest::newRow("row without item") << QList<int>{2} << int(SHAREDITEMACTION_DELETE) << false << QList<int>{};
}

void tst_KItemModel::doAction()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, id);
    QFETCH(bool, result);
    QFETCH(QList<int>, ranOnFirst);
    QList<QModelIndex> indexes;
    for (int row : selected)
        indexes << _model->index(row, 0, {});
    // Only an action that reaches the item is logged, with the item's id.
    if (!ranOnFirst.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, qPrintable(KActionList::actionName(id) + QStringLiteral(" 7")));
    // Any warning with text fails the row. The log line expected above is an info message, and the
    // row also fails if that one doesn't come.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(_model->doAction(id, indexes, nullptr), result);
    QCOMPARE(_first->ran, ranOnFirst);
    QVERIFY(_second->ran.isEmpty());
}

void tst_KItemModel::changeSignals()
{
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    QSignalSpy actionsChanged(_model, &KItemModel::actionsChanged);
    // The root changed: the tester refuses invalid indexes here, so only the spy looks.
    delete _tester;
    _model->updateRoot();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), QModelIndex());
    QCOMPARE(changed.at(0).at(1).toModelIndex(), QModelIndex());
    // An empty role list in dataChanged means that all roles may have changed.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());

    // The model's row 2 is null, so indexFromItem(nullptr) returns a valid index here. The silence
    // for null therefore can't rest on that lookup failing.
    _model->emit_actionsChanged(nullptr);
    TestItem stranger(9, {});
    _model->emit_actionsChanged(&stranger);
    QVERIFY(actionsChanged.isEmpty());
    _model->emit_actionsChanged(_second);
    QCOMPARE(actionsChanged.size(), 1);
    QCOMPARE(actionsChanged.at(0).at(0).toModelIndex(), _model->index(1, 0, {}));

    _model->setPath(QStringLiteral("folders://-1:All/4:Friends"), QStringLiteral("selectitem:x"));
    QCOMPARE(_model->path(), QStringLiteral("folders://-1:All/4:Friends"));
}

void tst_KItemModel::sharedPathFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shared");
    QTest::newRow("other scheme") << "users://-1:A/4:F/12:bob/" + BOB_CID << QString();
    QTest::newRow("scheme is case-sensitive") << "Folders://-1:A/4:F/12:bob/" + BOB_CID << QString();
    QTest::newRow("two segments") << "folders://-1:A/4:F" << QString();
    QTest::newRow("unknown user") << "folders://-1:A/4:F/99:zed" << QString();
    // Only the id before the colon counts: 12 finds bob whatever name follows it.
    QTest::newRow("user alone") << "folders://-1:A/4:F/12:anything" << "\\\\bob";
    QTest::newRow("display name is not read") << "folders://?/?/12:Robert%20Smith" << "\\\\bob";
    // The doubled slash doesn't shift the segments, so 12:bob is still the third. The :laptop
    // label is dropped, and the final slash leaves no backslash at the end.
    QTest::newRow("contact's computer and folders") << "folders://-1:A//4:F/12:bob/" + BOB_CID + ":laptop/Films/2024/"
                                                    << "\\\\bob\\" + BOB_CID + "\\Films\\2024";
    // The id is a known computer, but it is the signed-in user's and not bob's, so there is no
    // share path.
    QTest::newRow("computer of someone else") << "folders://-1:A/4:F/12:bob/" + MY_CID + ":desk/Films" << QString();
    QTest::newRow("unknown computer") << "folders://-1:A/4:F/12:bob/" + UNKNOWN_CID << QString();
    // For an accepted user the segment after the user must be one of his computers; Films is none,
    // so the whole path is refused.
    QTest::newRow("folder without computer") << "folders://-1:A/4:F/12:bob/Films" << QString();
    QTest::newRow("my own computer") << "folders://?/?/3:alice/" + MY_CID + ":desk/Music"
                                     << "\\\\alice\\" + MY_CID + "\\Music";
    // For the banned user carl no computer is looked up, so Films, refused for bob above, stays as
    // the first folder.
    QTest::newRow("other kinds keep the names") << "folders://-1:A/-3:B/20:carl/Films/old"
                                                << "\\\\carl\\Films\\old";
}

void tst_KItemModel::sharedPathFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, shared);
    // The session model must exist before the users can be fetched and filled; id 12 becomes a
    // contact with one computer, id 20 a banned user without any.
    App->network->createSessionModel();
    testsupport::createMe(MY_CID, QStringLiteral("00aa"));
    KUserList* users = App->network->users();
    users->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><connection connectionId='%1' version='3.08.022'/>"
                                  "</accepteduser>")
                       .arg(BOB_CID)),
        true);
    users->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='20' name='carl'/>")), true);
    QCOMPARE(_model->sharedPathFromPath(path), shared);
    // QString compares a null string equal to an empty one, so the check above can't tell them
    // apart; a refused path must be null.
    QCOMPARE(_model->sharedPathFromPath(path).isNull(), shared.isNull());
}

QUILLMESH_TEST_MAIN(tst_KItemModel)
#include "tst_KItemModel.moc"
