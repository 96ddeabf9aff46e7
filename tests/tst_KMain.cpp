#include <QSettings>
#include <QTest>

#include "KMain.h"

class tst_KMain : public QObject {
    Q_OBJECT
private slots:
    void constructs();
};

void tst_KMain::constructs()
{
    QCOMPARE(App->applicationName(), QStringLiteral("Quillmesh"));
}

int main(int argc, char* argv[])
{
    KMain app(argc, argv);
    app.init();
    tst_KMain t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_KMain.moc"
