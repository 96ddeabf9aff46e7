// Placeholder expansion over random texts, as a catalogue may hold them: it always ends, and a
// text made of known placeholders and plain words comes back with every placeholder expanded.
#include <QRandomGenerator>
#include <QTest>

#include "KTranslator.h"
#include "TestMain.h"
#include "TestSupport.h"

class tst_fuzz_KTranslator : public QObject {
    Q_OBJECT
private slots:
    void randomTexts();
    void everyKnownPlaceholderExpands();
};

namespace {
QString pick(QRandomGenerator& random, const QStringList& pieces, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}
} // namespace

void tst_fuzz_KTranslator::randomTexts()
{
    QRandomGenerator random = testsupport::fuzzRandom(1106);
    const QStringList pieces = {"${", "}", "$", "{", "PRODUCTNAME", "FULLPRODUCTNAME", "PRODUCTDOMAIN", "LINKWEBSITE:",
                                "FROM", "x", " ", "\u00e9", "%1", "!"};
    for (int i = 0, rounds = testsupport::fuzzRounds(20000); i < rounds; ++i) {
        const QString text = pick(random, pieces, random.bounded(0, 30));
        const QString expanded = KTranslator::expandPlaceholders(text);
        if (!text.contains("${"))
            QCOMPARE(expanded, text);
    }
}

void tst_fuzz_KTranslator::everyKnownPlaceholderExpands()
{
    QRandomGenerator random = testsupport::fuzzRandom(1107);
    const QStringList pieces = {"${PRODUCTNAME}", "${FULLPRODUCTNAME}", "${PRODUCTDOMAIN}", "${LINKWEBSITE:news}", "a",
                                " ", "\u00e9t\u00e9"};
    for (int i = 0, rounds = testsupport::fuzzRounds(5000); i < rounds; ++i) {
        const QString text = pick(random, pieces, random.bounded(1, 12));
        const QString expanded = KTranslator::expandPlaceholders(text);
        QVERIFY2(!expanded.contains("${"), qPrintable(text + " -> " + expanded));
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_KTranslator)
#include "tst_fuzz_KTranslator.moc"
