/*
 * Keeps formatting controls and the character format of an embedded text edit in step, in both
 * directions. A toggle or a new colour leads to updateStyle, which builds a format from the
 * controls and sets it on the edit. A format change in the edit comes back through updateControls
 * to applyFormatToControls. The controls are thus the shared state: text typed next takes its look
 * from them, and links are kept from changing them.
 */
#include "views/WTextInput.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "views/WChatTextEdit.h"
#include "views/WColorButton.h"
#include "views/WLinkEdit.h"
#include "views/WToolBar.h"

namespace {
constexpr int BUTTON_EXTRA_HEIGHT = 10;
constexpr int WEIGHT_BOLD_FROM = 500;

// The text must hold a %1 for the shortcut: "Bold (%1)" becomes "Bold (Ctrl+B)" where the
// platform's bold key is Ctrl+B.
QAction* toggle(const QString& icon, const QString& text, QKeySequence::StandardKey key, QObject* parent)
{
    const QKeySequence shortcut(key);
    auto* action = new QAction(QIcon(icon), text.arg(shortcut.toString(QKeySequence::PortableText)), parent);
    action->setShortcut(shortcut);
    action->setCheckable(true);
    return action;
}
} // namespace

WTextInput::WTextInput(bool withToolBar, QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    _color = new WColorButton(this);
    // Without focus of its own, a click on the button leaves the keyboard in the text.
    _color->setFocusPolicy(Qt::NoFocus);
    _color->setFixedHeight(QFontMetrics(font()).height() + BUTTON_EXTRA_HEIGHT);

    const QKeySequence linkKey(Qt::CTRL | Qt::Key_L);
    _link = new QAction(QIcon(QStringLiteral(":/actions/addlink")), tr("Add link"), this);
    _link->setShortcut(linkKey);
    _link->setToolTip(tr("Add link (%1)").arg(linkKey.toString(QKeySequence::PortableText)));
    _link->setObjectName(QStringLiteral("addLink"));
    connect(_link, &QAction::triggered, this, &WTextInput::callCreateLink);

    _bold = toggle(QStringLiteral(":/actions/bold.png"), tr("Bold (%1)"), QKeySequence::Bold, this);
    _italic = toggle(QStringLiteral(":/actions/italic.png"), tr("Italic (%1)"), QKeySequence::Italic, this);
    _underline = toggle(QStringLiteral(":/actions/underline.png"), tr("Underline (%1)"), QKeySequence::Underline, this);
    // QAction emits triggered on a click or shortcut but not on setChecked, so
    // applyFormatToControls can set the toggles without restyling the text.
    for (QAction* action : {_bold, _italic, _underline})
        connect(action, &QAction::triggered, this, [this] { updateStyle(); });

    _edit = new WChatTextEdit(false, this);
    _edit->setObjectName(QStringLiteral("edit"));
    _edit->setAccessibleName(tr("Text"));
    _edit->acceptPictures = false;
    _edit->returnSends = false;
    _edit->setTabChangesFocus(true);
    connect(_edit, &QTextEdit::currentCharFormatChanged, this, &WTextInput::updateControls);
    connect(_edit, &QTextEdit::cursorPositionChanged, this, &WTextInput::updateLinkStyle);
    setFocusProxy(_edit);

    _toolBar = new WToolBar(Qt::ToolButtonIconOnly, this);
    // The actions and the colour button exist even without a filled toolbar, because
    // formatFromControls reads them. A virtual call from a constructor runs this class's
    // addToolAction, not an override.
    if (withToolBar) {
        addToolAction(_bold);
        addToolAction(_italic);
        addToolAction(_underline);
        _toolBar->addWidget(_color);
        addToolAction(_link);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_toolBar);
    layout->addWidget(_edit);
    connect(_color, &WColorButton::colorChanged, this, &WTextInput::updateStyleAndSetFocus);
}

// An invalid size recommends none to the enclosing layout, in place of the size this widget's own
// layout would ask for.
QSize WTextInput::sizeHint() const
{
    return QSize(-1, -1);
}

void WTextInput::addToolAction(QAction* action)
{
    auto* button = new QToolButton(_toolBar);
    button->setDefaultAction(action);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(QFontMetrics(font()).height() + BUTTON_EXTRA_HEIGHT);
    _toolBar->addWidget(button);
}

// The weight, slant and underline of the base font are overwritten by the toggles.
// FontPropertiesSpecifiedOnly then copies just the properties set explicitly on the font, so the
// others are not pinned in the text.
QTextCharFormat WTextInput::formatFromControls(const QFont& base) const
{
    QFont font = base;
    font.setWeight(QFont::Weight(_bold->isChecked() ? QFont::Bold : QFont::Normal));
    font.setItalic(_italic->isChecked());
    font.setUnderline(_underline->isChecked());
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(QBrush(_color->color, Qt::SolidPattern));
    return format;
}

QTextCharFormat WTextInput::charFormatFromControls() const
{
    return formatFromControls(font());
}

void WTextInput::updateStyle()
{
    const QTextCharFormat format = charFormatFromControls();
    _edit->setCurrentCharFormat(format);
    _edit->setTextColor(format.foreground().color());
}

void WTextInput::updateStyleAndSetFocus()
{
    updateStyle();
    setFocus();
}

// A cursor in or just after a link would hand the link's format to the next typed text, so the
// format of the controls replaces it. With a selection this is skipped, as the format would be
// applied to the selected text and remove its link.
void WTextInput::updateLinkStyle()
{
    const QTextCursor cursor = _edit->textCursor();
    if (!cursor.hasSelection() && cursor.charFormat().isAnchor())
        updateStyle();
}

void WTextInput::updateControls()
{
    // With no text, the controls keep what the user chose instead of following the format of an
    // empty document.
    if (_edit->document()->isEmpty())
        return;
    applyFormatToControls(_edit->currentCharFormat());
}

void WTextInput::updateControlsFromCharFormat(const QTextCharFormat& format)
{
    if (_edit->document()->isEmpty())
        return;
    applyFormatToControls(format);
}

void WTextInput::applyFormatToControls(const QTextCharFormat& format)
{
    // The look of a link must not become the style of the text typed after it.
    if (format.isAnchor())
        return;
    // A medium weight of 500 leaves the toggle off, a demi-bold 600 turns it on.
    _bold->setChecked(format.fontWeight() > WEIGHT_BOLD_FROM);
    _italic->setChecked(format.fontItalic());
    _underline->setChecked(format.fontUnderline());
    const QColor colour = format.foreground().color();
    // The signal runs updateStyleAndSetFocus, which reads all the controls, so the toggles must be
    // set before it. The comparison ends the round: when the edit reports the same colour back,
    // nothing is emitted.
    if (colour != _color->color) {
        _color->color = colour;
        _color->updateColorButton();
        emit _color->colorChanged();
    }
}

void WTextInput::insertShortcut(const QString& name)
{
    _edit->insertImage(name);
}

void WTextInput::zoomIn(int points)
{
    doZoom(points);
}

void WTextInput::zoomOut(int points)
{
    doZoom(-points);
}

// The sign gives the direction, so zoomIn(-2) shrinks by 2 like zoomOut(2), and 0 does nothing.
void WTextInput::doZoom(int points)
{
    if (points > 0)
        _edit->zoomIn(points);
    else if (points < 0)
        _edit->zoomOut(-points);
}

QString WTextInput::toHtml() const
{
    return _edit->document()->isEmpty() ? QString() : _edit->toSmallHtml();
}

QString WTextInput::toSmallHtml() const
{
    return _edit->toSmallHtml();
}

QString WTextInput::toPlainText() const
{
    return _edit->toPlainText();
}

void WTextInput::setHtml(const QString& html)
{
    _edit->setText(html);
}

void WTextInput::selectAll()
{
    _edit->selectAll();
}

void WTextInput::clearText()
{
    _edit->clearText();
}

// A selection of table cells is complex and has no single run of text to offer, so the dialog then
// starts with an empty text, as it does without a selection. The edit changes when the dialog
// emits linkAccepted.
void WTextInput::callCreateLink()
{
    const QTextCursor cursor = _edit->textCursor();
    const QString text = cursor.hasSelection() && !cursor.hasComplexSelection() ? cursor.selectedText() : QString();
    WLinkEdit* dialog = WLinkEdit::createLink(text, this);
    connect(dialog, &WLinkEdit::linkAccepted, _edit, &WChatTextEdit::insertLink);
}
