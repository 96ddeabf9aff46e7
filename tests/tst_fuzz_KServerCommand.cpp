// Service answers and form bodies under random and mutated input: the decoder never fails
// other than by a status, the log masker never leaks or breaks, and what the client encodes
// the stand-in decodes back to the same fields.
#include <QRandomGenerator>
#include <QTest>

#include "Form.h"
#include "KServerCommand.h"
#include "TestSupport.h"
#include "utils/logmask.h"

namespace {
constexpr int ROUNDS = 4000;

const QList<QByteArray>& seeds()
{
    static const QList<QByteArray> answers = {
        R"(<answer format="2" status="OK" sid="abc"><me id="1" name="a"><address key="00ff"/></me></answer>)",
        "<answer><status>WRONG_PASSWORD</status><sid>abc</sid><group><password>x</password></group></answer>",
        R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "&e;&e;">]><answer status="&e;"/>)",
        "<answer><message title='t' href='h'>x <b>y</b></message><status>AUTOFORMATTED</status></answer>",
    };
    return answers;
}

QByteArray mutate(QByteArray data, QRandomGenerator& random)
{
    const int edits = random.bounded(1, 8);
    for (int i = 0; i < edits && !data.isEmpty(); ++i) {
        const int at = random.bounded(int(data.size()));
        switch (random.bounded(4)) {
        case 0: data[at] = char(random.bounded(256)); break;
        case 1: data.remove(at, random.bounded(1, 6)); break;
        case 2: data.insert(at, data.mid(random.bounded(int(data.size())), random.bounded(1, 12))); break;
        default: data.truncate(at); break;
        }
    }
    return data;
}

// In an answer that is XML, the logged copy is XML too and holds no secret value.
bool masksEverySecret(const QByteArray& input)
{
    QDomDocument original;
    if (!original.setContent(input))
        return true;
    QDomDocument logged;
    if (!logged.setContent(utils::maskSecretsInXml(input)))
        return false;
    const QDomNodeList elements = logged.elementsByTagName(QStringLiteral("*"));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.item(i).toElement();
        const QDomNamedNodeMap attributes = element.attributes();
        for (int a = 0; a < attributes.size(); ++a) {
            const QDomNode attribute = attributes.item(a);
            if (utils::isSecretField(attribute.nodeName()) && attribute.nodeValue() != QLatin1String(utils::LOG_MASK))
                return false;
        }
        if (utils::isSecretField(element.tagName()) && element.firstChildElement().isNull()
            && element.text() != QLatin1String(utils::LOG_MASK))
            return false;
    }
    return true;
}

QString randomText(QRandomGenerator& random, int maxLength)
{
    QString text;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i) {
        const int kind = random.bounded(4);
        const char32_t c = kind == 0 ? char32_t(random.bounded(0x20, 0x7F))
            : kind == 1              ? char32_t(random.bounded(0xA0, 0xD7FF))
            : kind == 2              ? char32_t(random.bounded(0x10000, 0x10FFFF))
                                     : char32_t(QByteArrayView("&=+%[] ").at(random.bounded(7)));
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}
} // namespace

class tst_fuzz_KServerCommand : public QObject {
    Q_OBJECT
private slots:
    void decodeAnyAnswer();
    void bodyRoundTrip();
};

void tst_fuzz_KServerCommand::decodeAnyAnswer()
{
    QRandomGenerator random = testsupport::fuzzRandom(20251006);
    for (int round = 0, rounds = testsupport::fuzzRounds(ROUNDS); round < rounds; ++round) {
        const QByteArray seed = seeds().at(round % seeds().size());
        const QByteArray input = round % 5 == 0 ? QByteArray::number(random.generate64()).repeated(random.bounded(40))
                                                : mutate(seed, random);
        QDomDocument document;
        const EServerCommandError status = KServerCommand::decodeAnswer(input, document);
        QVERIFY(status == SERVERERROR_OK || !KServerCommand::errorName(status).isEmpty());
        if (status != SERVERERROR_DOESNOTRESPOND)
            QCOMPARE(document.documentElement().tagName(), QStringLiteral("answer"));
        QVERIFY2(masksEverySecret(input), input.constData());
    }
}

void tst_fuzz_KServerCommand::bodyRoundTrip()
{
    QRandomGenerator random = testsupport::fuzzRandom(3080022);
    for (int round = 0, rounds = testsupport::fuzzRounds(ROUNDS); round < rounds; ++round) {
        QList<QPair<QString, QString>> texts;
        QList<QPair<QString, QByteArray>> base64s;
        for (int i = random.bounded(6); i > 0; --i)
            texts.append({QStringLiteral("n") + randomText(random, 6), randomText(random, 20)});
        for (int i = random.bounded(3); i > 0; --i) {
            QByteArray bytes(random.bounded(40), '\0');
            for (char& b : bytes)
                b = char(random.bounded(256));
            base64s.append({QStringLiteral("b%1").arg(i), bytes});
        }
        const std::optional<standin::Form> form = standin::Form::parse(KServerCommand::encodeBody(texts, base64s));
        QVERIFY(form.has_value());
        QCOMPARE(form->fields().size(), texts.size() + base64s.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(form->fields().at(i), texts.at(i));
        for (qsizetype i = 0; i < base64s.size(); ++i)
            QCOMPARE(QByteArray::fromBase64(form->fields().at(texts.size() + i).second.toLatin1()), base64s.at(i).second);
    }
}

QTEST_GUILESS_MAIN(tst_fuzz_KServerCommand)
#include "tst_fuzz_KServerCommand.moc"
