// The path bar fed with random paths (the names in them come from contacts: folder and device
// names, display names), at random widths, painted and clicked: no crash, every request is a path
// of the breadcrumbs shown.
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "TestMain.h"
#include "TestSupport.h"
#include "views/WPath.h"

class tst_fuzz_WPath : public QObject {
    Q_OBJECT
private slots:
    void randomPaths();
};

void tst_fuzz_WPath::randomPaths()
{
    const QString alphabet = QStringLiteral("/:?ab- \u00e9\u4e2d");
    QRandomGenerator random = testsupport::fuzzRandom(2026);
    WPath bar(nullptr);
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy requested(&bar, &WPath::pathRequested);
    for (int round = 0, rounds = testsupport::fuzzRounds(1500); round < rounds; ++round) {
        QString path = random.bounded(4) ? QStringLiteral("folders://") : QString();
        const int length = int(random.bounded(60));
        for (int i = 0; i < length; ++i)
            path += alphabet.at(int(random.bounded(alphabet.size())));
        if (path.isEmpty() || !path.contains(QLatin1String("://")))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^ASSERT: pi >= 0")));
        bar.setPath(path);
        bar.resize(int(random.bounded(20, 400)), bar.height());
        bar.grab();
        QStringList shown;
        for (const WPath::TPathFolder& folder : bar.folders())
            shown << folder.path;
        QVERIFY(bar.firstVisible() >= 1 && bar.firstVisible() <= std::max<qsizetype>(1, shown.size()));
        requested.clear();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(int(random.bounded(bar.width())), bar.height() / 2));
        for (const QList<QVariant>& request : requested)
            QVERIFY2(shown.contains(request.at(0).toString()), qPrintable(path));
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_WPath)
#include "tst_fuzz_WPath.moc"
