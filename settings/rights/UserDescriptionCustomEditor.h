#pragma once

#include <QLineEdit>

// The editor of a device's user description: a plain single-line editor.
class UserDescriptionCustomEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit UserDescriptionCustomEditor(QWidget *parent = nullptr);
};
