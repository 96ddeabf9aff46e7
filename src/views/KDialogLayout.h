#pragma once
// The vertical form layout of dialogs: each caption stands above its field.
#include <QVBoxLayout>

class KDialogLayout : public QVBoxLayout {
    Q_OBJECT
public:
    explicit KDialogLayout(QWidget* parent);

    // A new label with the caption, made the field's buddy, then the field.
    void addField(const QString& caption, QWidget* field);
    // The caption widget (the field's buddy when it is a label), then the field.
    void addField(QWidget* caption, QWidget* field);
    // One widget as a row of its own.
    void addField(QWidget* widget);
};
