#include <QSettings>
#include <QTest>

#include "KMain.h"
#include "TestMain.h"

class tst_KMain : public QObject {
    Q_OBJECT
private slots:
    void constructs();
};

void tst_KMain::constructs()
{
    QCOMPARE(App->applicationName(), QStringLiteral("Quillmesh"));
}

QUILLMESH_TEST_MAIN(tst_KMain)
#include "tst_KMain.moc"
