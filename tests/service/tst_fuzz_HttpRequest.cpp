// The stand-in's request reader under random input: it never reads past its limits, gives the
// same result however the bytes are split, and rejects rather than guesses.
#include <QRandomGenerator>
#include <QTest>

#include "Form.h"
#include "HttpRequest.h"
#include "TestSupport.h"

using standin::HttpRequest;

namespace {
constexpr int ROUNDS = 3000;

// Well-formed requests to start from, so that a few changed bytes still get past the first checks.
// Both lengths match their bodies: "u=a%20b&p=c" is 11 bytes and "types%5B0%5D=USER&x=1" is 21.
const QList<QByteArray>& seeds()
{
    static const QList<QByteArray> requests = {
        "POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: 11\r\nHost: x\r\n\r\nu=a%20b&p=c",
        "GET /rest/distantlogs?line=a%09b&severity=2 HTTP/1.1\r\n\r\n",
        "POST /commands/cmd_getobjects.php HTTP/1.1\r\nContent-Length: 21\r\n\r\ntypes%5B0%5D=USER&x=1",
    };
    return requests;
}

// Makes one to five edits, since bounded() leaves out its upper end: a byte is overwritten, one to
// four bytes are removed, or a run of the data itself is copied in. The loop stops on empty data
// because there is no position left to draw.
QByteArray mutate(QByteArray data, QRandomGenerator& random)
{
    for (int i = random.bounded(1, 6); i > 0 && !data.isEmpty(); --i) {
        const int at = random.bounded(int(data.size()));
        switch (random.bounded(3)) {
        case 0: data[at] = char(random.bounded(256)); break;
        case 1: data.remove(at, random.bounded(1, 5)); break;
        default: data.insert(at, data.mid(random.bounded(int(data.size())), random.bounded(1, 30))); break;
        }
    }
    return data;
}

struct Outcome {
    HttpRequest::State state;
    QByteArray method;
    QByteArray path;
    QByteArray body;
    bool operator==(const Outcome&) const = default;
};

Outcome readWhole(const QByteArray& bytes)
{
    HttpRequest request;
    request.feed(bytes);
    return {request.state(), request.method(), request.path(), request.body()};
}

// Cuts the input into pieces of one to eight bytes; mid() clips the last one. Feeding goes on
// after the request is complete or rejected, so bytes after the end must leave the same result as
// in readWhole().
Outcome readInPieces(const QByteArray& bytes, QRandomGenerator& random)
{
    HttpRequest request;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = random.bounded(1, 9);
        request.feed(bytes.mid(at, piece));
        at += piece;
    }
    return {request.state(), request.method(), request.path(), request.body()};
}
} // namespace

class tst_fuzz_HttpRequest : public QObject {
    Q_OBJECT
private slots:
    void anyBytes();
    void hugeInputStaysBounded();
};

void tst_fuzz_HttpRequest::anyBytes()
{
    QRandomGenerator random = testsupport::fuzzRandom(47443);
    // The rounds take the seeds in turn: 0, 3 and 6 start from the first one.
    for (int round = 0, rounds = testsupport::fuzzRounds(ROUNDS); round < rounds; ++round) {
        const QByteArray input = mutate(seeds().at(round % seeds().size()), random);
        const Outcome whole = readWhole(input);
        QVERIFY(whole == readInPieces(input, random));
        QVERIFY(whole.body.size() <= HttpRequest::MAX_BODY_BYTES);
        if (whole.state == HttpRequest::State::Complete) {
            // A completed body need not be a valid form; when it is one, no field may have an
            // empty name.
            const std::optional<standin::Form> form = standin::Form::parse(whole.body);
            if (form) {
                for (const auto& [name, value] : form->fields())
                    QVERIFY(!name.isEmpty());
            }
        }
    }
}

void tst_fuzz_HttpRequest::hugeInputStaysBounded()
{
    // At most 100 KiB without a line end: the head has to be refused by then, and the loop stops
    // as soon as the state changes.
    HttpRequest head;
    for (int i = 0; i < 100 && head.state() == HttpRequest::State::Incomplete; ++i)
        head.feed(QByteArray(1024, 'a'));
    QCOMPARE(head.state(), HttpRequest::State::TooLarge);

    // 60000 copies of a 13-byte field make 780000 bytes, less the last "&". They all name index 0,
    // so the array must end up with one entry.
    QByteArray form = QByteArray("ids%5B0%5D=1&").repeated(60000);
    form.chop(1);
    QVERIFY(standin::Form::parse(form).has_value());
    QCOMPARE(standin::Form::parse(form)->array(QStringLiteral("ids")).size(), 1);
}

QTEST_GUILESS_MAIN(tst_fuzz_HttpRequest)
#include "tst_fuzz_HttpRequest.moc"
