#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "ChatSession.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KSharedItemModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"

namespace {
QStringList rowNames(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The row of a contact computer in a device list once the list is filled; -1 when absent.
int deviceRow(const KSharedItemModel& model, const KUserConnection* computer)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.sharedItemFromIndex(model.index(row, 0)) == computer->connectionShare())
            return row;
    }
    return -1;
}
} // namespace

// The folder page's listing over a real share tree: my folder followed live, the device list of a
// user share, and the flags and background status that a contact folder's access level gives.
class tst_KSharedItemModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsMyFolder();
    void selectionSurvivesFolderChanges();
    void newAccessChangesEveryRow();
    void deviceList();
    void forgottenComputerLeavesTheDeviceList();
    void connectionColumnOfTheAdministrator_data();
    void connectionColumnOfTheAdministrator();
    void deviceIcons_data();
    void deviceIcons();
    void contactFolderAccess_data();
    void contactFolderAccess();
    void protectedFolder();
    void changeNoticeListsTheShownFolderAgain();
    void manyRowsLeaveAtOnce();
    void folderIconForEveryView();
    void backgroundActions();

private:
    // A model under the tester, showing the node of a share path of mine, or a view path.
    std::unique_ptr<KSharedItemModel> modelOf(const QString& path, const QVariant& data = QVariant());
    // The view path of bob, as his group shows him, and of his first computer.
    static QString bobPath() { return QStringLiteral("folders://-1:All/4:Friends/12:bob"); }
    QString bobComputerPath() const;
    // My folder "F" (level 2) holding files of these names, each 10 bytes; null when it could not
    // be shared.
    KSharedFolderMe* myFolder(const QStringList& names, QList<KSharedFile*>& files);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    std::unique_ptr<QAbstractItemModelTester> _tester;
};

void tst_KSharedItemModel::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
}

void tst_KSharedItemModel::cleanup()
{
    _tester.reset();
    _session.reset();
    _disk.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

std::unique_ptr<KSharedItemModel> tst_KSharedItemModel::modelOf(const QString& path, const QVariant& data)
{
    auto model = std::make_unique<KSharedItemModel>(nullptr);
    _tester = testsupport::itemModelTester(model.get());
    model->setPath(path.startsWith(QLatin1String("folders://")) ? path : model->pathFromSharedPath(path), data);
    return model;
}

KSharedFolderMe* tst_KSharedItemModel::myFolder(const QStringList& names, QList<KSharedFile*>& files)
{
    QDir(_disk->path()).mkpath(QStringLiteral("F"));
    KSharedFolderMe* mine = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("F"), _disk->filePath(QStringLiteral("F")), 2));
    if (mine) {
        for (const QString& name : names)
            files << testsupport::addFile(mine, name, 10);
    }
    return mine;
}

QString tst_KSharedItemModel::bobComputerPath() const
{
    return bobPath() + QStringLiteral("/%1:bob1").arg(proto::marshallULID(_session->computer(_session->bob, 0)->connectionId()));
}

// Rows come after the reset, follow additions and removals in place, and a path to a file shows
// its folder with the file selected once the rows are there.
void tst_KSharedItemModel::followsMyFolder()
{
    QList<KSharedFile*> files;
    KSharedFolderMe* mine = myFolder({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, files);
    QVERIFY(mine);

    auto model = modelOf(files.at(1)->path(), QStringLiteral("selectitem:b.txt"));
    QSignalSpy selected(model.get(), &KItemModel::selectRequested);
    QCOMPARE(model->node(), mine);
    QCOMPARE(model->rowCount(), 0);
    QTRY_COMPARE(model->rowCount(), 5);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("b.txt"));
    QCOMPARE(model->columnCount(), KSharedItemModel::FOLDER_COLUMNS);
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"Name", "Size", "Type", "Modification date", "Rating", "", "", ""}));
    QCOMPARE(model->index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
    QCOMPARE(model->index(1, 1).data(ITEMROLE_SORTKEY).toLongLong(), 10);
    QCOMPARE(model->index(1, 0).data(ITEMROLE_SORTKEY).toString(),
             QString::number(int(SHAREDTYPE_FILE)) + QStringLiteral("_b.txt"));

    // Removing row 2 of 5 moves the later rows up in their order; a new file comes last.
    mine->deleteChild(files.at(2));
    QCOMPARE(rowNames(*model), (QStringList{"a.txt", "b.txt", "d.txt", "e.txt"}));
    testsupport::addFile(mine, QStringLiteral("new.txt"), 3);
    QCOMPARE(rowNames(*model), (QStringList{"a.txt", "b.txt", "d.txt", "e.txt", "new.txt"}));
    QCOMPARE(model->sharedItemFromIndex(model->index(3, 0)), files.at(4));

    // The folder goes away: the page is sent to my shares, and forgets the old path.
    QSignalSpy paths(model.get(), &KItemModel::pathRequested);
    const QString old = model->path();
    KUserMe::me()->connectionShareMe()->deleteChild(mine);
    QTRY_COMPARE(paths.size(), 1);
    QCOMPARE(paths.at(0).at(1).toString(), QStringLiteral("removepath:") + old);
}

// Files coming and going in the shown folder change its rows in place: the view keeps its
// selection and current row (a reset would lose both), and the folder's own change reaches the
// root as the invalid pair.
void tst_KSharedItemModel::selectionSurvivesFolderChanges()
{
    QList<KSharedFile*> files;
    KSharedFolderMe* mine = myFolder({"a.txt", "b.txt", "c.txt"}, files);
    QVERIFY(mine);
    auto model = modelOf(mine->path());
    QTRY_COMPARE(model->rowCount(), 3);
    QItemSelectionModel selection(model.get());
    selection.select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model->index(2, 0), QItemSelectionModel::NoUpdate);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);

    testsupport::addFile(mine, QStringLiteral("new.txt"), 3);
    mine->deleteChild(files.at(0));
    QCOMPARE(rowNames(*model), (QStringList{"b.txt", "c.txt", "new.txt"}));
    QCOMPARE(resets.size(), 0);
    const QModelIndexList selected = selection.selectedRows(0);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(model->sharedItemFromIndex(selected.constFirst()), files.at(1));
    QCOMPARE(model->sharedItemFromIndex(selection.currentIndex()), files.at(2));
    const auto rootChanges = std::count_if(changes.cbegin(), changes.cend(), [](const QList<QVariant>& change) {
        return !change.at(0).toModelIndex().isValid() && !change.at(1).toModelIndex().isValid();
    });
    QVERIFY(rootChanges >= 2);
}

// The access level of a contact's shown folder changes: every row's flags follow, announced as a
// change of all rows rather than a reset.
void tst_KSharedItemModel::newAccessChangesEveryRow()
{
    KSharedItem* computer = _session->computer(_session->bob, 0)->connectionShare();
    KSharedFolder* folder = testsupport::contactFolder(computer, QStringLiteral("docs"), {"x.txt", "y.txt"});
    folder->setAccess(3);
    folder->setBrowsable(true);
    auto model = modelOf(bobComputerPath() + QStringLiteral("/docs"));
    QCOMPARE(model->node(), folder);
    emit folder->childrenUpdated();
    QTRY_COMPARE(model->rowCount(), 2);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QItemSelectionModel selection(model.get());
    selection.select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);

    folder->setAccess(7);
    folder->emit_modified();
    QCOMPARE(resets.size(), 0);
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(model->flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    const bool allRows = std::any_of(changes.cbegin(), changes.cend(), [&model](const QList<QVariant>& change) {
        return change.at(0).toModelIndex() == model->index(0, 0)
            && change.at(1).toModelIndex() == model->index(1, model->columnCount() - 1);
    });
    QVERIFY(allRows);
    QCOMPARE(selection.selectedRows(0).size(), 1);
}

// A user share lists its devices in four columns; a contact's computer whose link is down stays
// selectable but is shown disabled.
void tst_KSharedItemModel::deviceList()
{
    KUserShare* bobs = _session->bob->userShare();
    auto model = modelOf(bobPath());
    QCOMPARE(model->columnCount(), KSharedItemModel::DEVICE_COLUMNS);
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Connection"));
    QCOMPARE(model->data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(),
             QStringLiteral("[WARNING]This user is not connected"));
    QTRY_COMPARE(model->rowCount(), int(bobs->childCount()));
    QVERIFY(model->rowCount() > 0);
    const QModelIndex first = model->index(0, 0);
    const auto* computer = model->sharedItemFromIndex(first);
    QVERIFY(computer && computer->isConnectionShare());
    QCOMPARE(first.siblingAtColumn(1).data().toString(), QStringLiteral("Disconnected"));
    QCOMPARE(first.siblingAtColumn(1).data(ITEMROLE_SORTKEY).toInt(), 2);
    QVERIFY(!(first.flags() & Qt::ItemIsEnabled));
    QVERIFY(first.flags() & Qt::ItemIsSelectable);

    _session->connect(_session->bob, 0);
    QCOMPARE(model->data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(), QString());
}

// A computer of bob's that is gone and that his new record no longer names leaves his device list,
// and a page showing that computer goes back to bob's shares.
void tst_KSharedItemModel::forgottenComputerLeavesTheDeviceList()
{
    auto devices = modelOf(bobPath());
    QTRY_COMPARE(devices->rowCount(), 2);
    KUserConnection* kept = _session->computer(_session->bob, 0);
    KSharedItemModel computerPage(nullptr);
    computerPage.setPath(bobPath() + QStringLiteral("/%1:bob2").arg(proto::marshallULID(_session->computer(_session->bob, 1)->connectionId())));
    QVERIFY(computerPage.node());
    QSignalSpy paths(&computerPage, &KItemModel::pathRequested);
    App->network->users()->updateUserFromXml(
        testsupport::xmlElement(QStringLiteral("<accepteduser id='12' name='bob' gender='M'><group>4</group>"
                                               "<connection connectionId='%1' version='3.08.022'/></accepteduser>")
                                    .arg(proto::marshallULID(kept->connectionId()))),
        true);
    QCOMPARE(devices->rowCount(), 1);
    QCOMPARE(deviceRow(*devices, kept), 0);
    QCOMPARE(paths.size(), 1);
    QVERIFY(!computerPage.node());
}

void tst_KSharedItemModel::connectionColumnOfTheAdministrator_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("shown");
    const QString addresses = QStringLiteral("ip: 198.51.100.7 - 192.168.1.20 | id: 01HZX5K7Q8R9S0T1V2W3X4Y5B1;");
    QTest::newRow("administrator, link accepted")
        << true << true << QStringLiteral("direct-incoming | direct: connected | tunnel: unconnected | ") + addresses;
    QTest::newRow("administrator, no link")
        << true << false << QStringLiteral("disconnected-outgoing | direct: unconnected | tunnel: unconnected | ") + addresses;
    QTest::newRow("user, link accepted") << false << true << QStringLiteral("Connected");
    QTest::newRow("user, no link") << false << false << QStringLiteral("Disconnected");
}

// The administrator reads how each device is reached instead of its state; my own device, which
// has no connection, stays blank for everybody.
void tst_KSharedItemModel::connectionColumnOfTheAdministrator()
{
    QFETCH(bool, admin);
    QFETCH(bool, linked);
    QFETCH(QString, shown);
    if (admin) {
        _session->me->updateFromXml(
            testsupport::xmlElement(QStringLiteral(
                "<me id='3' name='alice' right='admin'><address connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5M1'"
                " publicip='203.0.113.9' port='3728' key='00aa'/>"
                "<connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5M2' version='3.08.022'/></me>")),
            true);
    }
    QCOMPARE(_session->me->isAdmin(), admin);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KUserAddress address(computer->version());
    address.set(0, QString(), QStringLiteral("198.51.100.7"), QStringLiteral("192.168.1.20"), 3728, QString(), QString());
    computer->setAddress(address, computer->channel(), computer->platform());
    if (linked)
        _session->connect(_session->bob, 0);

    auto model = modelOf(bobPath());
    QTRY_COMPARE(model->rowCount(), int(_session->bob->userShare()->childCount()));
    const int row = deviceRow(*model, computer);
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, 1).data().toString(), shown);
    // The sort key stays the state's.
    QCOMPARE(model->index(row, 1).data(ITEMROLE_SORTKEY).toInt(), linked ? 0 : 2);

    auto mine = modelOf(KUserMe::me()->userShare()->path());
    QTRY_VERIFY(mine->rowCount() > 0);
    for (int device = 0; device < mine->rowCount(); ++device) {
        if (mine->sharedItemFromIndex(mine->index(device, 0))->isLocal())
            QCOMPARE(mine->index(device, 1).data().toString(), QString());
    }
}

void tst_KSharedItemModel::deviceIcons_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("picture");
    QTest::newRow("phone") << "platform='android' version='3.08.022'" << ":/devices/phone.svg";
    QTest::newRow("computer") << "platform='linux' version='3.08.022'" << ":/devices/computer.svg";
    QTest::newRow("computer of an older version") << "version='3.06.000'" << ":/devices/old-computer.png";
}

// Each kind of a contact's device shows its own picture in the device list, at every size.
void tst_KSharedItemModel::deviceIcons()
{
    QFETCH(QString, record);
    QFETCH(QString, picture);
    const QString element = QStringLiteral("<connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5D7' %1/>").arg(record);
    KUserConnection* device = KUserConnection::createFromXML(testsupport::xmlElement(element), _session->bob);
    QVERIFY(device);
    QCOMPARE(device->iconName(), picture);
    auto model = modelOf(bobPath());
    QTRY_COMPARE(model->rowCount(), int(_session->bob->userShare()->childCount()));
    const int row = deviceRow(*model, device);
    QVERIFY(row >= 0);
    const QIcon icon = model->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 81}) {
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        QVERIFY2(!shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2).alpha() > 0,
                 qPrintable(QString::number(size)));
    }
}

void tst_KSharedItemModel::contactFolderAccess_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("droppable");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("status");
    QTest::newRow("visible only") << 1 << false << false << QStringLiteral("[WARNING]This folder is only visible");
    QTest::newRow("read") << 3 << false << false << QString();
    QTest::newRow("read/write") << 5 << true << false << QStringLiteral("[INFO]This folder can be written to");
    QTest::newRow("full") << 7 << true << true << QStringLiteral("[INFO]This folder can be written to");
}

void tst_KSharedItemModel::contactFolderAccess()
{
    QFETCH(int, access);
    QFETCH(bool, droppable);
    QFETCH(bool, editable);
    QFETCH(QString, status);
    KConnectionShare* computer = _session->computer(_session->bob, 0)->connectionShare();
    auto* folder = new KSharedFolder(QStringLiteral("music"), false, 40);
    folder->setSharedFolder(folder);
    folder->setAccess(access);
    folder->setBrowsable(true);
    computer->addChild(folder);
    auto model = modelOf(bobComputerPath() + QStringLiteral("/music"));
    QCOMPARE(model->node(), folder);
    QCOMPARE(bool(model->flags(QModelIndex()) & Qt::ItemIsDropEnabled), droppable);
    // Rows start from the folder's flags: a new directory of a full folder can be renamed.
    auto* directory = new KSharedDirectory(QStringLiteral("d"), false, 41);
    directory->setSharedFolder(folder);
    folder->addChild(directory);
    emit folder->childrenUpdated();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(bool(model->index(0, 0).flags() & Qt::ItemIsEditable), editable);
    QVERIFY(!(model->index(0, 1).flags() & Qt::ItemIsEditable));
    QCOMPARE(model->data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(), status);
    // A writable folder wears its badge at both sizes.
    QCOMPARE(!folder->accessOverlay(32).isNull(), droppable);
    QCOMPARE(!folder->accessOverlay(16).isNull(), droppable);
}

// A contact's folder wears its own icon from the lists' 16 px up to the large icon view, each size
// drawn for itself rather than a small one left small.
void tst_KSharedItemModel::folderIconForEveryView()
{
    KSharedFolder* folder = testsupport::contactFolder(_session->computer(_session->bob, 0)->connectionShare(),
                                                       QStringLiteral("music"), {});
    const QIcon icon = folder->icon();
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    QCOMPARE(icon.pixmap(QSize(81, 81)).size(), QSize(64, 64));
}

// A protected folder asks its page for the password; only the answer for the shown folder goes
// to the contact, with the password and try count given.
void tst_KSharedItemModel::protectedFolder()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KSharedFolder* locked = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("locked"), {});
    auto model = modelOf(bobComputerPath() + QStringLiteral("/locked"));
    QCOMPARE(model->node(), locked);
    // Shown while connected: its listing is asked for at once.
    QCOMPARE(testsupport::sentTypes(far, computer).size(), 1);

    QSignalSpy asked(model.get(), &KItemModel::passwordRequested);
    emit locked->childrenProtected(2);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0), (QVariantList{locked->path(), 2}));
    model->setPassword(locked->path() + QStringLiteral("\\other"), QStringLiteral("secret12"), 2);
    QVERIFY(testsupport::sentTypes(far, computer).isEmpty());
    model->setPassword(locked->path(), QStringLiteral("secret12"), 2);
    QCOMPARE(testsupport::sentTypes(far, computer).size(), 1);
}

// A contact's notice that one of its folders changed lists the shown folder again at once when it
// is that folder or lies in it; a notice about another folder asks nothing for the page.
void tst_KSharedItemModel::changeNoticeListsTheShownFolderAgain()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KSharedFolder* music = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("music"), {});
    KSharedFolder* films = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("films"), {});
    auto* live = new KSharedDirectory(QStringLiteral("live"), false, 900);
    live->setSharedFolder(music);
    music->addChild(live);
    auto model = modelOf(bobComputerPath() + QStringLiteral("/music/live"));
    QCOMPARE(model->node(), live);
    QCOMPARE(testsupport::sentTypes(far, computer).size(), 1);

    const auto notice = [&](const KSharedFolder* folder) {
        const testsupport::Arrived modified =
            testsupport::arrive(KCnxMsgOut() << SHARINGMSG_OBJECTSMODIFIED << qint32(folder->id()), computer);
        computer->connectionShare()->msgEvent(modified.type, modified.message.get());
        return testsupport::sentTo(far, computer);
    };
    QVERIFY(notice(films).isEmpty());
    const QList<testsupport::SentMessage> sent = notice(music);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_REQUESTOBJECTS));
    quint32 version = 0;
    QString path;
    *sent.first().message >> version >> path;
    QCOMPARE(path, live->path());
}

// Files that leave together leave the rows in a step or a few, not one each: a sorting proxy pays
// for every step with the whole list. A notice deleting every other file resets the rows once;
// the computer going takes the rest in one range.
void tst_KSharedItemModel::manyRowsLeaveAtOnce()
{
    _session->connect(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    KSharedFolder* films = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("films"), names);
    auto model = modelOf(bobComputerPath() + QStringLiteral("/films"));
    QCOMPARE(model->node(), films);
    emit films->childrenUpdated();
    QTRY_COMPARE(model->rowCount(), 200);
    QSignalSpy removals(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    KCnxMsgOut notice;
    notice << SHARINGMSG_OBJECTSDELETED << qint16(100);
    QStringList kept;
    const QList<KSharedItem*> files = films->children();
    for (int i = 0; i < files.size(); ++i) {
        if (i % 2 == 0)
            notice << qint32(files.at(i)->id());
        else
            kept << files.at(i)->name();
    }
    const testsupport::Arrived deleted = testsupport::arrive(notice, computer);
    computer->connectionShare()->msgEvent(deleted.type, deleted.message.get());
    QCOMPARE(rowNames(*model), kept);
    QCOMPARE(removals.size() + resets.size(), 1);

    removals.clear();
    _session->disconnect(_session->bob, 0);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(removals.size(), 1);
    QCOMPARE(removals.first().at(1).toInt(), 0);
    QCOMPARE(removals.first().at(2).toInt(), 99);
}

namespace {
QList<QAction*> tableActions(const QList<int>& ids)
{
    QList<QAction*> result;
    for (int id : ids)
        result << App->actions->action(id);
    return result;
}
} // namespace

// The shown node's own actions: parent folder everywhere but my user share, sharing a folder on
// my device, creating and uploading only where the contact's folder can be written to.
void tst_KSharedItemModel::backgroundActions()
{
    QCOMPARE(modelOf(KUserMe::me()->userShare()->path())->actions(), QList<QAction*>());
    QCOMPARE(modelOf(KUserMe::me()->connectionShareMe()->path())->actions(),
             tableActions({ITEMACTION_PARENTFOLDER, SHAREDITEMACTION_SHARENEWFOLDER}));

    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KSharedFolder* readOnly = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("r"), {});
    readOnly->setAccess(3);
    KSharedFolder* writable = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("w"), {});
    writable->setAccess(5);
    QCOMPARE(modelOf(bobComputerPath() + QStringLiteral("/r"))->actions(), tableActions({ITEMACTION_PARENTFOLDER}));
    auto model = modelOf(bobComputerPath() + QStringLiteral("/w"));
    QCOMPARE(model->actions(), tableActions({ITEMACTION_PARENTFOLDER, SHAREDITEMACTION_CREATEDIRECTORY,
                                             SHAREDITEMACTION_UPLOADOBJECT}));
    testsupport::sentTypes(far, computer);

    // Up from the folder selects it in its computer's listing; creating a directory asks bob.
    QSignalSpy paths(model.get(), &KItemModel::pathRequested);
    QVERIFY(model->doAction(ITEMACTION_PARENTFOLDER, {}, nullptr));
    QCOMPARE(paths.takeFirst(), (QVariantList{model->pathFromSharedPath(computer->connectionShare()->path()),
                                              QStringLiteral("selectitem:w")}));
    QVERIFY(model->doAction(SHAREDITEMACTION_CREATEDIRECTORY, {}, nullptr));
    QVERIFY(writable->testState(SHAREDSTATE_CREATINGDIRECTORY));
    QCOMPARE(testsupport::sentTypes(far, computer).size(), 1);
}

QUILLMESH_TEST_MAIN(tst_KSharedItemModel)
#include "tst_KSharedItemModel.moc"
