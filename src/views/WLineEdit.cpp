/*
 * Keeps the buttons inside the line edit by way of its text margins: the constructor reserves
 * their width on the right, and resizeEvent lays them out there from the right edge inwards. A
 * change of text runs showHideClearButton, so the clear button is visible just while there is
 * something to clear. Painting goes in layers, with the optional tool-bar frame below the standard
 * line edit and the help text above it.
 */
#include "views/WLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "KStyle.h"
#include "utils/resources.h"
#include "views/WLineEditButton.h"

namespace {
constexpr int MINIMUM_SIZE = 8;
constexpr int FRAME_MARGIN = 3;
constexpr int HELP_GAP = 4;
constexpr int HELP_ALPHA = 92;
} // namespace

WLineEdit::WLineEdit(ELineEditBehaviour behaviour, QWidget* parent)
    : QLineEdit(parent)
    , m_behaviour(behaviour)
{
    utils::initResources();
    QMargins margins = textMargins();
    if (behaviour == LINEEDITBEHAVIOUR_SEARCH) {
        m_search = new WLineEditButton(QIcon(QStringLiteral(":/wlineedit/search")), true, this);
        m_search->setObjectName(QStringLiteral("search"));
        m_search->setToolTip(tr("Search"));
        m_search->setAccessibleName(m_search->toolTip());
        // A click is passed on as returnPressed, so a listener handles the button and the Enter
        // key through one signal.
        connect(m_search, &QAbstractButton::clicked, this, &QLineEdit::returnPressed);
        margins.setRight(margins.right() + m_search->sizeHint().width());
    }
    // The edge flag belongs to the rightmost button, which is this one when there is no search
    // button; m_search must be settled before this line.
    m_clear = new WLineEditButton(QIcon(QStringLiteral(":/wlineedit/clear")), !m_search, this);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setToolTip(tr("Clear"));
    m_clear->setAccessibleName(m_clear->toolTip());
    connect(m_clear, &QAbstractButton::clicked, this, &WLineEdit::clearFromClearButton);
    connect(this, &QLineEdit::textChanged, this, &WLineEdit::showHideClearButton);
    showHideClearButton();
    // Room is reserved even while the button is hidden, so the text area keeps its width as the
    // first character is typed. Each button is 11 + 8 = 19 pixels wide, so a search field reserves
    // 38.
    margins.setRight(margins.right() + m_clear->sizeHint().width());
    setTextMargins(margins);
}

void WLineEdit::setHelpText(const QString& text)
{
    m_helpText = text;
    // The help text says what the field is for: a screen reader names the field with it.
    setAccessibleName(text);
    update();
}

void WLineEdit::setToolBarFrame(bool toolBarFrame)
{
    // Without this return a repeated call with true would widen the margins by another 3 pixels a
    // side.
    if (toolBarFrame == m_toolBarFrame)
        return;
    m_toolBarFrame = toolBarFrame;
    if (toolBarFrame) {
        setFrame(false);
        QMargins margins = textMargins();
        margins.setLeft(margins.left() + FRAME_MARGIN);
        margins.setRight(margins.right() + FRAME_MARGIN);
        setTextMargins(margins);
        // The base class paints after the frame, so an opaque background would cover it.
        QPalette clear = palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            clear.setColor(QPalette::All, role, Qt::transparent);
        setPalette(clear);
    }
    update();
}

QSize WLineEdit::minimumSizeHint() const
{
    return QSize(MINIMUM_SIZE, MINIMUM_SIZE);
}

void WLineEdit::clearFromClearButton()
{
    // clear() emits textChanged first, so the button is already hidden and the field empty when
    // clearClicked goes out.
    clear();
    emit clearClicked();
}

void WLineEdit::showHideClearButton()
{
    m_clear->setVisible(!text().isEmpty());
}

void WLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    int right = width();
    // The order of the list decides the places. In a field 200 wide, search gets x = 181 and clear
    // x = 162; without a search button, clear gets 181. A hidden clear button is placed too, ready
    // to be shown.
    for (WLineEditButton* button : {m_search, m_clear}) {
        if (!button)
            continue;
        const int w = button->sizeHint().width();
        right -= w;
        button->setGeometry(right, 0, w, height());
    }
}

QRect WLineEdit::helpTextRect() const
{
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    // The style's rectangle does not account for the text margins, so they are taken off below to
    // keep the help text clear of the buttons.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
    const QMargins margins = textMargins();
    return contents.adjusted(margins.left() + HELP_GAP, 0, -(margins.right() + HELP_GAP), 0);
}

void WLineEdit::paintEvent(QPaintEvent* event)
{
    // This block ends its painter before the base class opens one, as a widget can have only one
    // active painter at a time.
    if (m_toolBarFrame) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QStyleOption option;
        option.initFrom(this);
        KStyle::drawToolBarFrame(&painter, &option);
    }
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || m_helpText.isEmpty() || hasFocus())
        return;
    const QRect help = helpTextRect();
    QColor colour = palette().color(QPalette::Text);
    colour.setAlpha(HELP_ALPHA);
    QPainter painter(this);
    painter.setPen(colour);
    painter.drawText(help, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_helpText, Qt::ElideRight, help.width()));
}
