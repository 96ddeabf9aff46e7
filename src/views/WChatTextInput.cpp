/*
 * Wires the editor inherited from WTextInput to a Send button, a typing label and the stored
 * formatting. An edit reaches textChanged, which reapplies the chosen style when the text is empty
 * and then emits the new text, and updateAccept, which enables Send. Return clicks Send, and that
 * click emits accepted; sending itself is left to the receiver. updateStyle also calls saveState,
 * and restoreState loads the same two settings back into the controls.
 */
#include "views/WChatTextInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "KMain.h"
#include "KNetwork.h"
#include "views/KChatViews.h"
#include "views/WChatTextEdit.h"
#include "views/WColorButton.h"
#include "views/WSmileyButton.h"
#include "views/WToolBar.h"

namespace {
// Names under which the settings hold the choice; renaming one makes restoreState miss what was
// saved before and fall back to its default.
const QString FONT_KEY = QStringLiteral("WChatTextInputQFont");
const QString COLOR_KEY = QStringLiteral("WChatTextInputQColor");
constexpr int LABEL_MIN_WIDTH = 180;
constexpr int ROW_MARGIN = 3;

} // namespace

WChatTextInput::WChatTextInput(QWidget* parent)
    : WTextInput(false, parent)
    , _label(new QLabel(this))
    , _send(new QPushButton(tr("Send"), this))
{
    _send->setObjectName(QStringLiteral("send"));
    _send->setEnabled(false);
    connect(_send, &QPushButton::clicked, this, &WChatTextInput::accepted);
    _label->setObjectName(QStringLiteral("typing"));
    _label->setTextFormat(Qt::PlainText);
    _label->hide();
    _label->setMinimumWidth(LABEL_MIN_WIDTH);
    _label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    _edit->setAccessibleName(tr("Message"));
    _edit->acceptPictures = true;
    _edit->returnSends = true;
    _edit->setContentsMargins(3, 0, 0, 3);
    connect(_edit, &QTextEdit::textChanged, this, qOverload<>(&WChatTextInput::textChanged));
    connect(_edit, &QTextEdit::textChanged, this, &WChatTextInput::updateAccept);
    // Return goes through the button rather than straight to accepted, because click() does
    // nothing on a disabled button: an empty input cannot be sent this way.
    connect(_edit, &WChatTextEdit::returnPressed, _send, &QAbstractButton::click);

    auto* smileys = new WSmileyButton(this);
    smileys->setFocusPolicy(Qt::NoFocus);
    _smileyButton = smileys;
    connect(smileys, &WSmileyButton::shortcutSelected, this, &WTextInput::insertShortcut);

    addToolAction(_bold);
    addToolAction(_italic);
    addToolAction(_underline);
    _toolBar->addSpacing();
    _toolBar->addWidget(_color);
    _toolBar->addSpacing();
    _toolBar->addSpacing();
    _toolBar->addWidget(smileys);
    _toolBar->addSpacing();
    _toolBar->addAction(_link);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(ROW_MARGIN, ROW_MARGIN, ROW_MARGIN, ROW_MARGIN);
    row->addWidget(_label);
    row->addStretch();
    row->addWidget(_send);
    // The cast is unchecked, so the base constructor must have installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    restoreState();
}

void WChatTextInput::addToolAction(QAction* action)
{
    _toolBar->addAction(action);
}

QTextCharFormat WChatTextInput::charFormatFromControls() const
{
    return formatFromControls(QFont());
}

void WChatTextInput::updateControlsFromCharFormat(const QTextCharFormat& format)
{
    applyFormatToControls(format);
}

void WChatTextInput::updateStyle()
{
    WTextInput::updateStyle();
    saveState();
}

void WChatTextInput::updateAccept()
{
    // The document is asked, not its plain text trimmed: a single space or a lone picture counts
    // as content and enables Send.
    _send->setEnabled(!_edit->document()->isEmpty());
}

void WChatTextInput::textChanged()
{
    const QString text = _edit->toPlainText();
    {
        // updateStyle may alter the editor, whose textChanged would lead back here. Both objects
        // stay silent until the block ends, so the emit below still gets out.
        const QSignalBlocker blockInput(this);
        const QSignalBlocker blockEdit(_edit);
        // Typing into an emptied input uses the chosen formatting again.
        if (text.isEmpty())
            updateStyle();
    }
    emit textChanged(text);
}

void WChatTextInput::updateLabel(const QString& text, bool visible)
{
    _label->setText(text);
    _label->setVisible(visible);
    _label->resize(_label->sizeHint());
    _label->raise();
}

void WChatTextInput::setText(const QString& html)
{
    if (!html.isEmpty()) {
        _edit->setHtml(html);
    } else {
        _edit->setPlainText(QString());
        // Runs from the event loop, after the caller has finished with the input.
        QMetaObject::invokeMethod(this, &WChatTextInput::updateStyle, Qt::QueuedConnection);
    }
    _edit->moveCursor(QTextCursor::End);
}

void WChatTextInput::restoreState()
{
    const QSettings* settings = KChatViews::settings();
    QFont font;
    if (!font.fromString(settings ? settings->value(FONT_KEY, QStringLiteral("Tahoma")).toString() : QStringLiteral("Tahoma")))
        font.fromString(QStringLiteral("Tahoma"));
    QColor colour = settings ? settings->value(COLOR_KEY).value<QColor>() : QColor();
    // No settings, no stored entry or one that is not a colour all end here with an invalid
    // colour.
    if (!colour.isValid())
        colour = palette().color(QPalette::Text);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(colour);
    updateControlsFromCharFormat(format);
}

void WChatTextInput::saveState() const
{
    utils::SettingsStore* settings = KChatViews::settings();
    if (!settings)
        return;
    const QTextCharFormat format = charFormatFromControls();
    const QString font = format.font().toString();
    const QColor colour = format.foreground().color();
    // An unchanged choice ends here, so emptying the input again and again costs no write or sync.
    if (settings->value(FONT_KEY).toString() == font && settings->value(COLOR_KEY).value<QColor>() == colour)
        return;
    settings->setValue(FONT_KEY, font);
    settings->setValue(COLOR_KEY, colour);
    settings->sync();
}

void WChatTextInput::wheelEvent(QWheelEvent* event)
{
    if (QWidget* parent = parentWidget())
        QCoreApplication::sendEvent(parent, event);
    if (event->modifiers() & Qt::ControlModifier)
        return;
    QWidget::wheelEvent(event);
}
