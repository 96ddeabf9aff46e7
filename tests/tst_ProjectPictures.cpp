// The pictures drawn for the project are the ones the program shows: a resource name given twice
// (by two resource files, or by a resource file and the icon theme) is served from one of them
// only, and the other picture silently never appears.
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>

#include "utils/resources.h"

class tst_ProjectPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { utils::initResources(); }
    void everyDrawnPictureIsServed_data();
    void everyDrawnPictureIsServed();
};

void tst_ProjectPictures::everyDrawnPictureIsServed_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("file");
    const QDir folder(QFINDTESTDATA("../resources"));
    QVERIFY(folder.exists());
    for (const QString& name : folder.entryList({QStringLiteral("*.qrc")}, QDir::Files)) {
        QFile qrc(folder.filePath(name));
        QDomDocument document;
        QVERIFY(qrc.open(QIODevice::ReadOnly) && document.setContent(&qrc));
        for (QDomElement group = document.documentElement().firstChildElement(QStringLiteral("qresource"));
             !group.isNull(); group = group.nextSiblingElement(QStringLiteral("qresource"))) {
            QString prefix = group.attribute(QStringLiteral("prefix"));
            if (!prefix.endsWith(u'/'))
                prefix += u'/';
            for (QDomElement file = group.firstChildElement(QStringLiteral("file")); !file.isNull();
                 file = file.nextSiblingElement(QStringLiteral("file"))) {
                const QString alias = file.attribute(QStringLiteral("alias"), file.text());
                const QString resource = u':' + prefix + alias;
                QTest::newRow(qPrintable(resource)) << resource << folder.filePath(file.text());
            }
        }
    }
}

void tst_ProjectPictures::everyDrawnPictureIsServed()
{
    QFETCH(QString, resource);
    QFETCH(QString, file);
    QFile served(resource);
    QFile drawn(file);
    QVERIFY2(served.open(QIODevice::ReadOnly), qPrintable(resource));
    QVERIFY2(drawn.open(QIODevice::ReadOnly), qPrintable(file));
    QVERIFY2(served.readAll() == drawn.readAll(), qPrintable(resource + QStringLiteral(" is not ") + file));
}

QTEST_GUILESS_MAIN(tst_ProjectPictures)
#include "tst_ProjectPictures.moc"
