#include <QPixmap>
#include <QTest>

#include "utils/resources.h"

// The pictures the account, invitation and profile dialogs name by resource path: a misspelt
// alias would leave the dialog without its picture and nothing else would notice.
class tst_DialogPictures : public QObject {
    Q_OBJECT
private slots:
    // The pictures are compiled into the client library, which may be static.
    void initTestCase() { utils::initResources(); }
    void everyNamedPictureExists_data();
    void everyNamedPictureExists();
};

void tst_DialogPictures::everyNamedPictureExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    for (const char* name : {"wdialog/adduser", "wdialog/answerinvitations", "wdialog/createuser", "wdialog/editmyuser",
                             "wdialog/editpassword.png", "wdialog/edituser", "wdialog/retrievepassword", "wrenamedevice/1"})
        QTest::newRow(name) << QStringLiteral(":/%1").arg(QLatin1String(name)) << 48;
    for (const char* name : {"wcreateuser/1", "wcreateuser/2", "wcreateuser/3"})
        QTest::newRow(name) << QStringLiteral(":/%1").arg(QLatin1String(name)) << 24;
    for (const char* name : {"profile/availability.png", "profile/hobbies.png", "profile/local.png", "profile/private.png",
                             "profile/public.png", "weditnotifications/email"})
        QTest::newRow(name) << QStringLiteral(":/%1").arg(QLatin1String(name)) << 16;
    // Action pictures of the contacts pane, taken from the icon theme.
    QTest::newRow("actions/add.png") << ":/actions/add.png" << 16;
    QTest::newRow("actions/creategroup.png") << ":/actions/creategroup.png" << 16;
}

void tst_DialogPictures::everyNamedPictureExists()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QPixmap picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path));
    QCOMPARE(picture.size(), QSize(size, size));
}

QTEST_MAIN(tst_DialogPictures)
#include "tst_DialogPictures.moc"
