/*
 * Builds the one-row search form and joins both ways of submitting it into one path: Return in the
 * name field clicks the button, the click runs acceptSearch(), and that emits the field's text as
 * typed. The background is painted by hand at each paint event, with colours taken from the
 * application's palette at that moment.
 */
#include "views/WSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int MARGIN = 2;
// Known by name to the meta-object system as soon as the library is loaded.
const int s_registered = qRegisterMetaType<WSearch*>();
} // namespace

WSearch::WSearch(QWidget* parent)
    : QWidget(parent)
{
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    m_category->addItem(tr("Tous"), 0);
    m_category->addItem(tr("Films"), 1);
    m_category->addItem(tr("Images"), 2);
    m_category->addItem(tr("Musique"), 3);
    // Picked by the number stored with the entry rather than by its position, so reordering the
    // entries keeps the same starting choice.
    m_category->setCurrentIndex(m_category->findData(0));
    m_category->setAccessibleName(tr("Category"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    auto* label = new QLabel(tr("Name:"), this);
    label->setBuddy(m_name);
    m_onlyNew = new QCheckBox(tr("Include only new elements"), this);
    m_onlyNew->setObjectName(QStringLiteral("onlyNew"));
    m_search = new QPushButton(tr("Search"), this);
    m_search->setObjectName(QStringLiteral("search"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->addWidget(m_category);
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addWidget(m_onlyNew);
    layout->addStretch();
    layout->addWidget(m_search);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_name);

    // Return goes through click(), which does nothing on a disabled button, so disabling the
    // button stops both ways.
    connect(m_name, &QLineEdit::returnPressed, m_search, &QPushButton::click);
    connect(m_search, &QPushButton::clicked, this, &WSearch::acceptSearch);
}

void WSearch::acceptSearch()
{
    emit searchAccepted(m_name->text());
}

void WSearch::paintEvent(QPaintEvent*)
{
    const QColor band = QApplication::palette().color(QPalette::Current, QPalette::AlternateBase);
    QPainter painter(this);
    painter.fillRect(rect(), band);
    painter.setPen(band.darker(120));
    // The last pixel row is height() - 1: a form 30 pixels high gets its line at y = 29.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
