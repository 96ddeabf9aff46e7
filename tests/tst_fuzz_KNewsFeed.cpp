// The news feed reader fed with damaged and random answers: it never crashes, every picture it
// lists is an https address with its file inside the picture folder, and no link escapes.
#include <QRandomGenerator>
#include <QTest>

#include "KNewsFeed.h"
#include "TestMain.h"
#include "TestSupport.h"

class tst_fuzz_KNewsFeed : public QObject {
    Q_OBJECT
private slots:
    void randomAnswers();
};

void tst_fuzz_KNewsFeed::randomAnswers()
{
    const QByteArray seed
        = R"([{"title":"a","content":"<img src='https://h/p/../x.png'><a href='f.html'>x</a><img src=\"http://h/y\">","open":true,"label":false}])";
    const QByteArray alphabet = "[]{}\"':,/<>=.hqsimgrcef \\ul0";
    QRandomGenerator random = testsupport::fuzzRandom(4711);
    for (int round = 0, rounds = testsupport::fuzzRounds(3000); round < rounds; ++round) {
        QByteArray answer = seed;
        const int edits = int(random.bounded(1, 12));
        for (int i = 0; i < edits; ++i) {
            const int at = int(random.bounded(answer.size() + 1));
            switch (random.bounded(3)) {
            case 0:
                answer.insert(at, alphabet.at(int(random.bounded(alphabet.size()))));
                break;
            case 1:
                answer.remove(at, int(random.bounded(1, 4)));
                break;
            default:
                if (at < answer.size())
                    answer[at] = char(random.bounded(256));
            }
        }
        KNewsFeed::PictureList pictures;
        bool ok = false;
        const QList<NewsItem> items
            = KNewsFeed::parse(answer, QStringLiteral("/tmp/pictures"), QStringLiteral("https://b/"), &pictures, &ok);
        QVERIFY(ok || items.isEmpty());
        for (const auto& [address, file] : pictures) {
            QCOMPARE(address.scheme(), QStringLiteral("https"));
            QVERIFY(file.startsWith(QLatin1String("/tmp/pictures/")));
            QVERIFY(!file.mid(14).contains(u'/'));
        }
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_KNewsFeed)
#include "tst_fuzz_KNewsFeed.moc"
