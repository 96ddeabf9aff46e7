/*
 * Builds the news feed as a JSON array from fixed texts, filling in button and tab names taken
 * from the client's own translation catalogues. The requested code picks a row of texts, and that
 * row's code, not the requested one, picks the catalogue, so both stay in the same language. The
 * catalogues are loaded once, on the first request, and kept until the program ends.
 */
#include "NewsFeed.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTranslator>
#include <memory>

namespace standin {
namespace {
// The feed's own words in one language; %1 stands for the name of a button or tab of the client.
struct FeedTexts {
    // Compared exactly with the requested code and also used as the key into the catalogues, so it
    // must equal the code that the catalogue gives itself.
    const char* languageCode;
    const char* welcomeTitle;
    const char* welcome; // %1: the tab of a contact's shared folders
    const char* shareTitle;
    const char* share; // %1: the button that shares a folder
    const char* standIn;
};

// The first row is the fallback for unknown codes, so English has to stay on top. Both texts with
// a %1 are HTML and get their name through arg.
const FeedTexts FEED_TEXTS[] = {
    {"en", "Welcome to Quillmesh",
        "<p>Your contacts and their shared folders are on the left. Double-click a contact to see their profile, "
        "then open the <b>%1</b> tab to browse what they share.</p>",
        "Share a folder",
        "<p>Use <b>%1</b> in the bar above to choose a folder of your own; your contacts see it as soon as they are "
        "connected. <a href=\"faq.html\">Questions?</a></p>",
        "This is the local stand-in service"},
    {"fr", "Bienvenue dans Quillmesh",
        "<p>Vos contacts et leurs dossiers partagés sont à gauche. Double-cliquez sur un contact pour voir son "
        "profil, puis ouvrez l'onglet <b>%1</b> pour parcourir ce qu'il partage.</p>",
        "Partager un dossier",
        "<p>Choisissez un de vos dossiers avec <b>%1</b>, dans la barre du haut ; vos contacts le voient dès qu'ils "
        "sont connectés. <a href=\"faq.html\">Des questions ?</a></p>",
        "Ceci est le service local de remplacement"},
};

// The client's catalogues (compiled in from languages/), by the language code each gives itself.
const QHash<QString, std::shared_ptr<const QTranslator>>& clientCatalogues()
{
    static const QHash<QString, std::shared_ptr<const QTranslator>> catalogues = [] {
        QHash<QString, std::shared_ptr<const QTranslator>> found;
        const QDir folder(QStringLiteral(":/catalogues"));
        for (const QString& file : folder.entryList({QStringLiteral("quillmesh_*.qm")}, QDir::Files)) {
            auto catalogue = std::make_shared<QTranslator>();
            // A catalogue that fails to load is left out, and names in its language then appear as
            // their source texts. The key comes from a translation inside the catalogue, not from
            // the file name.
            if (catalogue->load(file, folder.path()))
                found.insert(catalogue->translate("KTranslator", "en"), catalogue);
        }
        return found;
    }();
    return catalogues;
}

// A text of the client as its catalogue of that language has it.
QString clientText(const QTranslator* catalogue, const char* context, const char* text)
{
    const QString translated = catalogue ? catalogue->translate(context, text) : QString();
    // A missing catalogue and a missing entry both leave the translation empty, so the source text
    // is used. Escaping is needed because the name is placed inside HTML.
    return (translated.isEmpty() ? QString::fromUtf8(text) : translated).toHtmlEscaped();
}
} // namespace

Answer newsFeed(const QString& languageCode)
{
    const FeedTexts* texts = &FEED_TEXTS[0];
    for (const FeedTexts& language : FEED_TEXTS) {
        // "fr" selects the French row, while "FR", "de" or an empty code keeps the first one.
        if (languageCode == QLatin1String(language.languageCode))
            texts = &language;
    }
    // The raw pointer stays valid after the temporary shared pointer is gone, because the static
    // table keeps its own reference.
    const QTranslator* catalogue = clientCatalogues().value(QLatin1String(texts->languageCode)).get();
    const QString foldersTab = clientText(catalogue, "WObjectPage", "Folders");
    const QString sharesButton = clientText(catalogue, "WNetworkWindow", "Shares");
    // The order here is the order in the feed. The "open" and "label" flags are written only on
    // the items where they are true.
    const QJsonArray items {
        QJsonObject {{QStringLiteral("title"), QString::fromUtf8(texts->welcomeTitle)},
            {QStringLiteral("content"), QString::fromUtf8(texts->welcome).arg(foldersTab)}, {QStringLiteral("open"), true}},
        QJsonObject {{QStringLiteral("title"), QString::fromUtf8(texts->shareTitle)},
            {QStringLiteral("content"), QString::fromUtf8(texts->share).arg(sharesButton)}},
        QJsonObject {{QStringLiteral("title"), QString::fromUtf8(texts->standIn)}, {QStringLiteral("label"), true},
            {QStringLiteral("content"), QString()}},
    };
    Answer answer;
    answer.body = QJsonDocument(items).toJson(QJsonDocument::Compact);
    answer.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    answer.status = QStringLiteral("OK");
    return answer;
}
} // namespace standin
