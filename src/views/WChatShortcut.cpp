/*
 * Runs a dialog that ties a key sequence to the picture at a given address. The constructor shows
 * the picture from the cache and looks up its present sequence, which may be empty. OK leads to
 * acceptShortcut(), which uses that remembered sequence to tell a rename from a new shortcut. Both
 * the cache and the shortcuts may be absent, so each use checks for null.
 */
#include "views/WChatShortcut.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "views/KChatViews.h"
#include "views/WError.h"

WChatShortcut::WChatShortcut(const QString& url, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , _picture(new QLabel(this))
    , _sequence(new QLineEdit(this))
    , _url(url)
{
    setTitle(tr("Shortcuts"));
    setSubTitle(tr("Type in the shortcut for this picture"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/chat.png")));

    KNetworkCache* cache = KChatViews::cache();
    auto* movie = new QMovie(this);
    // The movie reads from the buffer while it plays and does not own it, so the buffer is made
    // its child to live as long. The data must be set before opening, as QBuffer ignores setData()
    // once open.
    auto* buffer = new QBuffer(movie);
    buffer->setData(cache ? cache->ressourceData(url) : QByteArray());
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    _picture->setMovie(movie);
    movie->start();
    _picture->setAlignment(Qt::AlignCenter);
    _picture->setFrameShape(QFrame::StyledPanel);
    _picture->setObjectName(QStringLiteral("picture"));

    const KChatShortcuts* shortcuts = KChatViews::shortcuts();
    _currentSequence = shortcuts ? shortcuts->sequenceByUrl().value(url) : QString();
    _sequence->setObjectName(QStringLiteral("sequence"));
    _sequence->setMaxLength(MAX_SEQUENCE);
    _sequence->setText(_currentSequence);
    connect(_sequence, &QLineEdit::textEdited, this, &WChatShortcut::sequenceChanged);
    auto* label = new QLabel(tr("&Key sequence :"), this);
    label->setBuddy(_sequence);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_picture, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(_sequence);
    layout->addLayout(row);
    _sequence->setFocus();

    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WChatShortcut::acceptShortcut);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QWidget::close);
    // textEdited fires only for the user's typing, not for setText(), so the first state of the OK
    // button is set by hand.
    sequenceChanged();
}

void WChatShortcut::sequenceChanged()
{
    // Blanks alone make no sequence: the shortcuts file does not keep them, and the shortcut
    // would be gone at the next sign-in.
    if (QPushButton* ok = buttonBox()->button(QDialogButtonBox::Ok))
        ok->setEnabled(!_sequence->text().trimmed().isEmpty());
}

void WChatShortcut::acceptShortcut()
{
    // Sequences are compared and stored in lower case: with "lol" in place, typing "LOL" counts as
    // no change.
    const QString sequence = _sequence->text().toLower();
    KChatShortcuts* shortcuts = KChatViews::shortcuts();
    // This must precede the search for duplicates, where the picture's own sequence would be found
    // and refused as already used.
    if (sequence == _currentSequence || !shortcuts) {
        accept();
        return;
    }
    if (shortcuts->urlBySequence().contains(sequence)) {
        // Returning without accept() keeps the dialog open, so another sequence can be typed.
        new WError(tr("Invalid sequence"), tr("This key sequence is already used. Please use another key sequence."), this,
                   _sequence, true);
        return;
    }
    if (!_currentSequence.isEmpty()) {
        shortcuts->modifyShortcutSequence(_url, sequence);
    } else {
        // The picture becomes one of mine, so that it is served to contacts as my own.
        KNetworkCache* cache = KChatViews::cache();
        // The size starts out invalid and is passed by pointer for the cache to fill. The new
        // shortcut then uses the name the cache returns, not the original address.
        QSize size(-1, -1);
        const QString name = cache ? cache->createRessourceData(cache->ressourceData(_url), &size) : QString();
        if (!name.isEmpty())
            shortcuts->createShortcut(sequence, name, size);
    }
    accept();
}
