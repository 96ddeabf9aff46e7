#pragma once
// The program's wizard: pages (QWizardPage, kept by id) shown one at a time on the dialog base,
// with Back, Next, Finish and Cancel. Each page decides its successor through nextId(); Next and
// Finish follow the current page's completeness. A busy overlay can cover the current page while
// it waits for the service.
#include <QList>
#include <QMap>
#include <QWizard>

#include "views/WDialog.h"

class QPushButton;
class QStackedLayout;
class QWizardPage;

class WWizard : public WDialog {
    Q_OBJECT
public:
    explicit WWizard(QWidget* parent);
    ~WWizard() override;

    // The first page added becomes the current page.
    void setPage(int id, QWizardPage* page);
    // Makes the page of the id current without touching the way back.
    void setStartId(int id);
    QWizardPage* currentPage() const;
    QAbstractButton* button(QWizard::WizardButton which) const;
    void setButtonText(QWizard::WizardButton which, const QString& text);
    // Honours NoBackButtonOnLastPage and NoCancelButton.
    void setOptions(QWizard::WizardOptions options);
    // Ids of the pages left by Next, the most recent last.
    QList<int> backIds() const { return _backIds; }

    // The busy overlay over the current page; navigation is disabled while it runs.
    void startProgress(const QString& text);
    void finishProgress(const QString& text);

public slots:
    void back();
    void next();
    void updateButtons();
    void deleteProgress();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void enterPage(QWizardPage* page, bool initialize);
    void leavePage(QWizardPage* page);

    QStackedLayout* m_stack;
    QMap<int, QWizardPage*> m_pages;
    QList<int> _backIds;
    QWizard::WizardOptions m_options;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
    WProgress* _progress = nullptr;
    bool m_destroying = false;
};
