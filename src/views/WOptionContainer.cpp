/*
 * Builds the settings pages, wraps each in a WOption and adds the wrappers as tabs in list order,
 * so an index into m_options is also a tab index. Tab changes copy the current page's description
 * into the dialog's subtitle. The OK button goes through acceptIfValid, which can hold the dialog
 * open on the Network page.
 */
#include "views/WOptionContainer.h"

#include "KMain.h"
#include "KNetwork.h"
#include "views/WChatOptions.h"
#include "views/WGeneralOptions.h"
#include "views/WNetworkOptions.h"
#include "views/WOption.h"
#include "views/WTrafficOptions.h"

namespace {
constexpr QSize SIZE_HINT(500, 570);
} // namespace

WOptionContainer::WOptionContainer(QWidget* parent)
    : WTabDialog(parent)
{
    addOptionPages();
    for (WOption* option : std::as_const(m_options))
        addTab(option, option->icon(), option->title());
    setCurrentOptionPage(OPTIONTYPE_NETWORK);
    setTitle(tr("Options"));
    setWindowTitle(tr("Options"));
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WOptionContainer::acceptIfValid);
    connect(this, &WTabDialog::currentChanged, this, &WOptionContainer::onCurrentChanged);
    // The connection comes after the first page was chosen, so the subtitle for that page is set
    // by hand.
    onCurrentChanged(currentIndex());
}

WOptionContainer* WOptionContainer::showOptions(QWidget* parent, __EOPTIONTYPE type)
{
    auto* dialog = new WOptionContainer(parent);
    dialog->setCurrentOptionPage(type);
    dialog->show();
    return dialog;
}

int WOptionContainer::toInt(__EOPTIONTYPE type)
{
    // General is tab 0 and the others sit one above their value: OPTIONTYPE_CHAT, 2, gives tab 3.
    // OPTIONTYPE_GENERAL, 4, and values out of range give 0.
    return int(type) >= 0 && int(type) < OPTIONTYPE_OTHER ? int(type) + 1 : 0;
}

void WOptionContainer::setCurrentOptionPage(__EOPTIONTYPE type)
{
    setCurrentTab(toInt(type));
}

QSize WOptionContainer::sizeHint() const
{
    return SIZE_HINT;
}

void WOptionContainer::onCurrentChanged(int index)
{
    // value() gives null for an index outside the list, such as -1 for no tab.
    const WOption* option = m_options.value(index);
    if (option && option->description() != subTitle()) {
        setSubTitle(option->description());
        update();
    }
}

void WOptionContainer::acceptIfValid()
{
    if (m_network && m_network->chosenPort() == 0) {
        // The page comes to the front first, so that what checkPort reports is seen.
        setCurrentOptionPage(OPTIONTYPE_NETWORK);
        m_network->checkPort();
        return;
    }
    accept();
}

// Signing in or out while the dialog is open leaves the tabs as they were built.
void WOptionContainer::addOptionPages()
{
    const bool opened = App && App->network && App->network->isOpened();
    // This order is the tab order that toInt counts on.
    createGeneralOption(true);
    createNetworkOption(true);
    createTrafficOption(opened);
    createChatOption(opened);
}

template <class Page>
Page* WOptionContainer::addOption(bool enabled)
{
    auto* page = new Page(nullptr);
    page->setApplySender(this);
    auto* option = new WOption(page->icon(), page->title(), this);
    option->setDescription(page->description());
    option->setWidget(page);
    option->setEnabled(enabled);
    m_options.append(option);
    return page;
}

void WOptionContainer::createGeneralOption(bool enabled)
{
    addOption<WGeneralOptions>(enabled);
}

void WOptionContainer::createNetworkOption(bool enabled)
{
    m_network = addOption<WNetworkOptions>(enabled);
}

void WOptionContainer::createTrafficOption(bool enabled)
{
    addOption<WTrafficOptions>(enabled);
}

void WOptionContainer::createChatOption(bool enabled)
{
    addOption<WChatOptions>(enabled);
}
