#pragma once
// The "Options" dialog: one tab per group of settings (General, Network, Traffic, Chat), each
// built afresh at every opening; OK lets every page write its settings, in tab order.
#include <QList>

#include "views/WTabDialog.h"

class WNetworkOptions;
class WOption;

enum __EOPTIONTYPE : int {
    OPTIONTYPE_NETWORK = 0,
    OPTIONTYPE_TRAFFIC = 1,
    OPTIONTYPE_CHAT = 2,
    OPTIONTYPE_OTHER = 3,
    OPTIONTYPE_GENERAL = 4,
};

class WOptionContainer : public WTabDialog {
    Q_OBJECT
public:
    explicit WOptionContainer(QWidget* parent);

    // Opens a new dialog on a page; the opener does not wait for it.
    static WOptionContainer* showOptions(QWidget* parent, __EOPTIONTYPE type = OPTIONTYPE_GENERAL);

    void setCurrentOptionPage(__EOPTIONTYPE type);
    static int toInt(__EOPTIONTYPE type);
    QSize sizeHint() const override;
    QList<WOption*> options() const { return m_options; }

public slots:
    void onCurrentChanged(int index);
    // OK: the pages apply, unless the Network page's manual port is out of its range, which that
    // page then says, shown.
    void acceptIfValid();

private:
    void addOptionPages();
    void createGeneralOption(bool enabled);
    void createNetworkOption(bool enabled);
    void createTrafficOption(bool enabled);
    void createChatOption(bool enabled);
    template <class Page>
    Page* addOption(bool enabled);

    QList<WOption*> m_options;
    WNetworkOptions* m_network = nullptr;
};
