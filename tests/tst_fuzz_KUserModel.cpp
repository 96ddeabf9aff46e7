#include <QDataStream>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>

#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserDrag.h"
#include "KUserList.h"
#include "KUserModel.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

// Random "kobject/user" drag data dropped on a group of the user list: any application can put
// such data on the clipboard. Nothing is read outside the data (AddressSanitizer watches), only
// known users come out, and nothing is sent unless exactly one user is named.
class tst_fuzz_KUserModel : public QObject {
    Q_OBJECT
private slots:
    void randomDrops();
};

void tst_fuzz_KUserModel::randomDrops()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    App->network->users()->updateUserFromXml(xmlElement(QStringLiteral("<banneduser id='16' name='fred'/>")), true);
    KUserModel model(nullptr);
    model.setPath(QStringLiteral("users://-1:all/4:Friends"));
    QVERIFY(model.userSet());
    const KUserList* users = App->network->users();

    QRandomGenerator random = testsupport::fuzzRandom(0x5eed2011);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        for (int pair = random.bounded(0, 4); pair > 0; --pair)
            stream << qint32(random.bounded(2) ? 16 : random.generate()) << qint32(random.generate());
        if (!bytes.isEmpty() && random.bounded(3) == 0)
            bytes = testsupport::mutatedMessage(bytes, random);
        for (const auto& [user, from] : KUserDrag::read(bytes, users))
            QCOMPARE(user, users->userFromId(16));
        QMimeData data;
        data.setData(QStringLiteral("kobject/user"), bytes);
        // A blocked user is taken into no group by a drop: nothing is sent.
        QVERIFY(!model.dropMimeData(&data, Qt::MoveAction, -1, -1, QModelIndex()));
    }
    QCOMPARE(users->userFromId(16)->updatingType(), int(OBJECTUPDATING_NONE));
    App->network->deleteSessionModel();
}

QUILLMESH_TEST_MAIN(tst_fuzz_KUserModel)
#include "tst_fuzz_KUserModel.moc"
