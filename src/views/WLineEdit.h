#pragma once
// The filter and search field of tool bars: a line edit with a clear button inside its right
// end, for searches a search button at the very right, a faint help text while it is empty and
// unfocused, and an optional flat tool-bar look.
#include <QLineEdit>

class WLineEditButton;

enum ELineEditBehaviour : int {
    LINEEDITBEHAVIOUR_FILTER = 1,
    LINEEDITBEHAVIOUR_SEARCH = 2,
};

class WLineEdit : public QLineEdit {
    Q_OBJECT
public:
    WLineEdit(ELineEditBehaviour behaviour, QWidget* parent);

    ELineEditBehaviour behaviour() const { return m_behaviour; }
    QString helpText() const { return m_helpText; }
    void setHelpText(const QString& text);
    // Where the help text is drawn, cut at its end when it is longer.
    QRect helpTextRect() const;
    void setToolBarFrame(bool toolBarFrame);
    WLineEditButton* clearButton() const { return m_clear; }
    // Null for a filter field.
    WLineEditButton* searchButton() const { return m_search; }

    QSize minimumSizeHint() const override;

signals:
    // The clear button emptied the field.
    void clearClicked();

public slots:
    void clearFromClearButton();
    void showHideClearButton();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ELineEditBehaviour m_behaviour;
    WLineEditButton* m_clear;
    WLineEditButton* m_search = nullptr;
    QString m_helpText;
    bool m_toolBarFrame = false;
};
